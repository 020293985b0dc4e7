/*
 * Shows one entry-list editor of the pattern kind inside a group box, with Cancel and OK below.
 * SetPatterns splits a ";"-separated filter into the list, and GetPatterns joins the list as it
 * stands back into that form, so the text handed in is what the user starts from. OK accepts only
 * when the list holds at least one pattern and otherwise shows a message and stays open; Cancel
 * rejects.
 */
#include "Extensionsform.h"

#include "Entrylisteditor.h"
#include "Extensionrules.h"
#include "config/Utilwidgets.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// GroupBox1 is declared, and so built, before Editor, which the initialiser list needs since
// Editor takes it as parent.
TExtensionsForm::TExtensionsForm(QWidget* parent)
    : QDialog(parent), GroupBox1(new QGroupBox(QStringLiteral(" File Extensions "), this)),
      Editor(new TEntryListEditor({"ListBox1", "Edit1", "pattern"}, TEntryListEditor::Kind::Patterns, GroupBox1)),
      BitBtn1(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this)),
      OkButton(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("ExtensionsForm"));
    setWindowTitle(QStringLiteral("File Extensions"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    NameControl(GroupBox1, "GroupBox1", "File extensions");
    NameControl(BitBtn1, "BitBtn1", "Cancel");
    NameControl(OkButton, "OkButton", "OK");
    OkButton->setDefault(true);
    // Keeps Cancel from taking over as the default button when it gets focus.
    BitBtn1->setAutoDefault(false);

    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(Editor);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Tab leaves the editor's last button for Cancel, then OK.
    setTabOrder(Editor->RemoveButton, BitBtn1);
    setTabOrder(BitBtn1, OkButton);

    connect(OkButton, &QPushButton::clicked, this, &TExtensionsForm::OkButtonClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    Editor->Edit->setFocus();
}

void TExtensionsForm::SetPatterns(const QString& text)
{
    Editor->SetItems(PatternsToList(text));
}

QString TExtensionsForm::GetPatterns() const
{
    return ListToPatterns(Editor->Items());
}

void TExtensionsForm::OkButtonClick()
{
    if (Editor->List->count() > 0)
        accept();
    else
        ShowMessage(this, QStringLiteral("Please specify the file extension(s)"));
}
