// Find and Find Next in the active document.
#include "platform/Finddialog.h"
#include "Mainform.h"
#include "Documentmanager.h"
#include "documents/Childform.h"
#include "config/Settingsschema.h"
#include "platform/Inifile.h"
#include "editor/Regexsearch.h"
#include "editor/Synmemo.h"

namespace {

// Sets or clears one flag bit according to `present`, leaving the rest untouched.
int WithOption(int options, int option, bool present)
{
    return present ? options | option : options & ~option;
}

// An empty result means the pattern compiles; FindDialog1Find relies on that meaning.
QString PatternError(const QString& pattern)
{
    return QString::fromStdString(RegexPatternError(pattern.toUtf8().toStdString()));
}

} // namespace

// The show and close callbacks tell the document manager whether the Find dialog is open.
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
    options = WithOption(options, frRegularExpression, Settings::Read(*IniFile, Settings::RegularExpression));
    // Unlike Replace, the direction is restored as well: a stored DirectionUp of true clears
    // frDown.
    options = WithOption(options, frDown, !Settings::Read(*IniFile, Settings::DirectionUp));
    FindDialog1->SetOptions(options);
    const QString selected = document->SynMemo1->GetSelText();
    // Any non-empty selection is offered, including one that spans lines.
    if (!selected.isEmpty())
        FindDialog1->SetFindText(selected);
    FindDialog1->Execute();
}

// A regular expression that does not compile is refused in the dialog, with
// the engine's reason; nothing is searched and nothing is written.
void TMainForm::FindDialog1Find()
{
    // The pattern is checked and settings are written even with no active document;
    // SearchActiveDocument then does nothing.
    const int options = FindDialog1->Options();
    if (options & frRegularExpression) {
        const QString error = PatternError(FindDialog1->FindText());
        if (!error.isEmpty()) {
            FindDialog1->ShowError(error);
            return;
        }
    }
    {
        const TIniFile::Batch batch(*IniFile);
        Settings::Write(*IniFile, Settings::MatchCase, (options & frMatchCase) != 0);
        Settings::Write(*IniFile, Settings::WholeWord, (options & frWholeWord) != 0);
        // The direction is stored as the inverse of frDown.
        Settings::Write(*IniFile, Settings::DirectionUp, (options & frDown) == 0);
        Settings::WriteAddedKey(*IniFile, Settings::RegularExpression, (options & frRegularExpression) != 0);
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
    // Clearing frDown in a copy leaves the dialog's own direction unchanged for later Find Next.
    RepeatFind(FindDialog1->Options() & ~frDown);
}

void TMainForm::RepeatFind(int options)
{
    // With this setting on, a current selection replaces the find text. Neither repeat path
    // validates a regex or writes settings.
    if (Settings::Read(*IniFile, Settings::SearchHighlightedText)) {
        const TChildForm* document = FDocuments->ActiveDocument();
        if (document && document->SynMemo1->GetSelAvail())
            FindDialog1->SetFindText(document->SynMemo1->GetSelText());
    }
    // With nothing to search for, the Find dialog opens instead, and it may pick up the selection.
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
    // Empty text or no active document makes the search a no-op.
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
