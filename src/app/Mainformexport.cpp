/*
 * Adds an Export as HTML command to the File menu and writes the active document's text, as its
 * highlighter colours it, to an HTML file the user names. The menu entry must be created once
 * File1 and ReopenWithEncoding1 exist, because it is placed relative to that action.
 */
#include "Mainform.h"

#include "Documentmanager.h"
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Synexporterhtml.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>

void TMainForm::CreateExportMenu()
{
    ExportHtml1 = new QAction(QStringLiteral("Export as &HTML..."), File1);
    ExportHtml1->setObjectName(QStringLiteral("ExportHtml1"));
    // Right after Save As, before the encoding commands.
    File1->insertAction(ReopenWithEncoding1, ExportHtml1);
    connect(ExportHtml1, &QAction::triggered, this, &TMainForm::ExportHtml1Click);
}

// Does nothing without an active document. The name offered is the document's file name with
// ".html" appended, so "/src/main.cpp" becomes "/src/main.cpp.html"; the export stops when
// AskNameNotOpen returns false.
void TMainForm::ExportHtml1Click()
{
    TChildForm* document = FDocuments->ActiveDocument();
    if (!document)
        return;
    QString chosen = document->FileName + QStringLiteral(".html");
    QFileDialog dialog(this, QStringLiteral("Export as HTML"));
    dialog.setObjectName(QStringLiteral("ExportDialog1"));
    dialog.setAccessibleName(QStringLiteral("Export as HTML"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("HTML Documents (*.htm *.html)"), QStringLiteral("All Files (*)")});
    if (!FDocuments->AskNameNotOpen(dialog, chosen))
        return;

    // The page goes to a temporary file that replaces the chosen one only
    // when it is complete.
    QSaveFile file(chosen);
    const TSynMemo& editor = *document->SynMemo1;
    // Each step runs only if the one before succeeded, so nothing is committed after a failed
    // write. An uncommitted QSaveFile discards its temporary file, which leaves the chosen file
    // untouched.
    const bool written = file.open(QIODevice::WriteOnly)
        && ExportHtml(editor.GetBytes(), editor.IsUtf8Text(), editor.Highlighter(),
                      QFileInfo(document->FileName).fileName(), file, palette())
        && file.commit();
    if (!written)
        QMessageBox::critical(this, QStringLiteral("File Error"),
                              QStringLiteral("Unable to export to %1: %2").arg(chosen, file.errorString()));
}
