// The Folders page of the panel: the shell folder tree.

#include "Mainform.h"

#include "config/Utilfunctions.h"
#include "shell/Foldertree.h"

#include <QTabWidget>

void TMainForm::CreateFoldersTreeView()
{
    FoldersTreeView = new TFolderTree(FoldersTabSheet);
    FoldersTreeView->setObjectName(QStringLiteral("FoldersTreeView"));
    FoldersTreeView->setAccessibleName(QStringLiteral("Folders"));
    FoldersTreeView->setIndentation(19);
    FoldersTreeView->OnChange = [this](TFolderTree*) { FoldersTreeViewChange(); };
    FoldersTreeView->SetActive(true);
}

void TMainForm::FoldersTreeViewChange()
{
    // A change made while another page is active (a bookmark set as the
    // current folder) leaves that page's list alone.
    if (PageControl1 == nullptr || PageControl1->currentWidget() != FoldersTabSheet)
        return;
    FillFileList(FoldersTreeView->Directory());
}
