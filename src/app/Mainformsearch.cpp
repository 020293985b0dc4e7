// Find and Find Next in the active document.
#include "platform/Finddialog.h"
#include "Mainform.h"
#include "Documentmanager.h"
#include "documents/Childform.h"
#include "config/Settingsschema.h"
#include "platform/Inifile.h"
#include "editor/Synmemo.h"

namespace {

int WithOption(int options, int option, bool present)
{
    return present ? options | option : options & ~option;
}

} // namespace

TFindDialog* TMainForm::CreateFindDialog()
{
    auto* dialog = new TFindDialog(this);
    dialog->setObjectName(QStringLiteral("FindDialog1"));
    dialog->OnFind = [this] { FindDialog1Find(); };
    dialog->OnShow = [this] { FindDialog1Show(); };
    dialog->OnClose = [this] { FindDialog1Close(); };
    return dialog;
}

void TMainForm::Find1Click()
{
    TChildForm* document = FDocuments->ActiveDocument();
    if (!document)
        return;
    int options = FindDialog1->Options();
    options = WithOption(options, frMatchCase, Settings::Read(*IniFile, Settings::MatchCase));
    options = WithOption(options, frWholeWord, Settings::Read(*IniFile, Settings::WholeWord));
    options = WithOption(options, frDown, !Settings::Read(*IniFile, Settings::DirectionUp));
    FindDialog1->SetOptions(options);
    const QString selected = document->SynMemo1->GetSelText();
    if (!selected.isEmpty())
        FindDialog1->SetFindText(selected);
    FindDialog1->Execute();
}

void TMainForm::FindDialog1Find()
{
    const int options = FindDialog1->Options();
    {
        const TIniFile::Batch batch(*IniFile);
        Settings::Write(*IniFile, Settings::MatchCase, (options & frMatchCase) != 0);
        Settings::Write(*IniFile, Settings::WholeWord, (options & frWholeWord) != 0);
        Settings::Write(*IniFile, Settings::DirectionUp, (options & frDown) == 0);
    }
    IniFile->UpdateFile();
    SearchActiveDocument(FindDialog1->FindText());
}

void TMainForm::FindNext1Click()
{
    RepeatFind(FindDialog1->Options());
}

// Always upwards, whatever direction the dialog holds.
void TMainForm::FindPrevious1Click()
{
    RepeatFind(FindDialog1->Options() & ~frDown);
}

void TMainForm::RepeatFind(int options)
{
    if (Settings::Read(*IniFile, Settings::SearchHighlightedText)) {
        const TChildForm* document = FDocuments->ActiveDocument();
        if (document && document->SynMemo1->GetSelAvail())
            FindDialog1->SetFindText(document->SynMemo1->GetSelText());
    }
    if (FindDialog1->FindText().isEmpty())
        Find1Click();
    else
        SearchActiveDocument(FindDialog1->FindText(), options);
}

void TMainForm::SearchActiveDocument(const QString& Text)
{
    SearchActiveDocument(Text, FindDialog1->Options());
}

void TMainForm::SearchActiveDocument(const QString& Text, int Options)
{
    TChildForm* document = FDocuments->ActiveDocument();
    if (Text.isEmpty() || !document)
        return;
    document->FindInDocument(Text, Options);
}

void TMainForm::FindDialog1Show()
{
    FDocuments->SetFindDialogShown(true);
}

void TMainForm::FindDialog1Close()
{
    FDocuments->SetFindDialogShown(false);
}
