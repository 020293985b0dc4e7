// Replace and Replace All in the active document.
#include "Mainform.h"

#include "Documentmanager.h"
#include "config/Settingsschema.h"
#include "documents/Childform.h"
#include "editor/Regexsearch.h"
#include "editor/Synmemo.h"
#include "platform/Inifile.h"
#include "platform/Replacedialog.h"

#include <QAction>

namespace {

// Sets or clears one flag bit by `present`; for example options 0b101 with option 0b100 and
// present false gives 0b001, and other bits stay as they were.
int WithOption(int options, int option, bool present)
{
    return present ? options | option : options & ~option;
}

// TRegexSearch takes std::string, so dialog texts are passed to it as UTF-8 bytes.
std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

// The dialog is parented to the form. Each of its three buttons calls one handler, and every
// handler goes through ReplaceTarget first.
TReplaceDialog* TMainForm::CreateReplaceDialog()
{
    auto* dialog = new TReplaceDialog(this);
    dialog->setObjectName(QStringLiteral("ReplaceDialog1"));
    dialog->OnFind = [this] { ReplaceDialog1Find(); };
    dialog->OnReplace = [this] { ReplaceDialog1Replace(); };
    dialog->OnReplaceAll = [this] { ReplaceDialog1ReplaceAll(); };
    return dialog;
}

// The options are Find's (the same keys); the selected text is offered as
// the text to find.
void TMainForm::Replace1Click()
{
    TChildForm* document = FDocuments->ActiveDocument();
    if (!document)
        return;
    // The stored Find settings overwrite these three bits each time the dialog opens; frDown and
    // any other bits keep whatever the dialog already held.
    int options = ReplaceDialog1->Options();
    options = WithOption(options, frMatchCase, Settings::Read(*IniFile, Settings::MatchCase));
    options = WithOption(options, frWholeWord, Settings::Read(*IniFile, Settings::WholeWord));
    options = WithOption(options, frRegularExpression, Settings::Read(*IniFile, Settings::RegularExpression));
    ReplaceDialog1->SetOptions(options);
    const QString selected = document->SynMemo1->GetSelText();
    // A selection that spans lines is not offered, so the previous find text stays in place.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        ReplaceDialog1->SetFindText(selected);
    ReplaceDialog1->Execute();
}

// The document a button of the Replace dialog acts on, once the dialog's
// texts are known to be usable; else null, with the reason in the dialog
// (nothing is searched or changed then). The options are kept as Find keeps
// them.
TChildForm* TMainForm::ReplaceTarget(bool changesText)
{
    // With no active document, null is returned and no message is shown.
    TChildForm* document = FDocuments->ActiveDocument();
    if (!document)
        return nullptr;
    const int options = ReplaceDialog1->Options();
    // Plain-text searches skip both checks; only a regular expression can be refused here.
    if (options & frRegularExpression) {
        // This engine only validates the texts; the document does the actual search.
        TRegexSearch engine;
        engine.SetPattern(Utf8(ReplaceDialog1->FindText()));
        if (!engine.IsValid()) {
            ReplaceDialog1->ShowError(QString::fromStdString(RegexPatternError(Utf8(ReplaceDialog1->FindText()))));
            return nullptr;
        }
        // Find passes false, so its replacement text goes unchecked and a read-only document can
        // still be searched.
        if (changesText) {
            if (const std::optional<std::string> error = engine.ReplacementError(Utf8(ReplaceDialog1->ReplaceText()))) {
                ReplaceDialog1->ShowError(QStringLiteral("Not a valid replacement: ") + QString::fromStdString(*error));
                return nullptr;
            }
        }
    }
    // This check comes after the regex checks, so a bad pattern is reported first even in a
    // read-only document.
    if (changesText && document->SynMemo1->ReadOnly()) {
        ReplaceDialog1->ShowError(QStringLiteral("The document is read-only: nothing is replaced."));
        return nullptr;
    }
    {
        // The braces end the batch's scope before UpdateFile is called.
        const TIniFile::Batch batch(*IniFile);
        Settings::Write(*IniFile, Settings::MatchCase, (options & frMatchCase) != 0);
        Settings::Write(*IniFile, Settings::WholeWord, (options & frWholeWord) != 0);
        // DirectionUp is not written here, so Replace leaves the stored direction as Find last set
        // it.
        Settings::WriteAddedKey(*IniFile, Settings::RegularExpression, (options & frRegularExpression) != 0);
    }
    // Settings reach the file only after every check has passed; a refused attempt writes nothing.
    IniFile->UpdateFile();
    return document;
}

void TMainForm::ReplaceDialog1Find()
{
    // The Replace dialog's Find uses this dialog's options, not FindDialog1's.
    if (TChildForm* document = ReplaceTarget(false))
        document->FindInDocument(ReplaceDialog1->FindText(), ReplaceDialog1->Options());
}

void TMainForm::ReplaceDialog1Replace()
{
    if (TChildForm* document = ReplaceTarget(true))
        document->ReplaceInDocument(ReplaceDialog1->FindText(), ReplaceDialog1->ReplaceText(), ReplaceDialog1->Options());
}

void TMainForm::ReplaceDialog1ReplaceAll()
{
    // Replace All goes through the same checks as Replace, including the read-only refusal.
    if (TChildForm* document = ReplaceTarget(true))
        document->ReplaceAllInDocument(ReplaceDialog1->FindText(), ReplaceDialog1->ReplaceText(),
                                       ReplaceDialog1->Options());
}
