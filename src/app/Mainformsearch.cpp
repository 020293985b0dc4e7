// Find and Find Next in the active document.
#include "platform/Finddialog.h"
#include "Mainform.h"
#include "documents/Childform.h"
#include "platform/Inifile.h"
#include "editor/Synmemo.h"

namespace {

const QString SearchOptions = QStringLiteral("SEARCHOPTIONS");
const QString MatchCaseKey = QStringLiteral("MatchCase");
const QString WholeWordKey = QStringLiteral("WholeWord");
const QString DirectionUpKey = QStringLiteral("DirectionUp");
const QString SearchHighlightedTextKey = QStringLiteral("SearchHighlightedText");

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
    TChildForm* document = ActiveDocument();
    if (!document)
        return;
    int options = FindDialog1->Options();
    options = WithOption(options, frMatchCase, IniFile->ReadBool(SearchOptions, MatchCaseKey, false));
    options = WithOption(options, frWholeWord, IniFile->ReadBool(SearchOptions, WholeWordKey, false));
    options = WithOption(options, frDown, !IniFile->ReadBool(SearchOptions, DirectionUpKey, false));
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
        IniFile->WriteBool(SearchOptions, MatchCaseKey, (options & frMatchCase) != 0);
        IniFile->WriteBool(SearchOptions, WholeWordKey, (options & frWholeWord) != 0);
        IniFile->WriteBool(SearchOptions, DirectionUpKey, (options & frDown) == 0);
    }
    IniFile->UpdateFile();
    SearchActiveDocument(FindDialog1->FindText());
}

void TMainForm::FindNext1Click()
{
    if (IniFile->ReadBool(SearchOptions, SearchHighlightedTextKey, false)) {
        const TChildForm* document = ActiveDocument();
        if (document && document->SynMemo1->GetSelAvail())
            FindDialog1->SetFindText(document->SynMemo1->GetSelText());
    }
    if (FindDialog1->FindText().isEmpty())
        Find1Click();
    else
        SearchActiveDocument(FindDialog1->FindText());
}

void TMainForm::SearchActiveDocument(const QString& Text)
{
    TChildForm* document = ActiveDocument();
    if (Text.isEmpty() || !document)
        return;
    document->FindInDocument(Text, FindDialog1->Options());
}

void TMainForm::FindDialog1Show()
{
    FindDialogShown = true;
}

void TMainForm::FindDialog1Close()
{
    FindDialogShown = false;
}
