// Find in the document and Go To Line.
#include "Childform.h"

#include "Linenumberform.h"
#include "config/Utilwidgets.h"
#include "platform/Finddialog.h"
#include "Documenthost.h"
#include "editor/Pagedview.h"
#include "editor/Synmemo.h"

#include <QPointer>

#include <algorithm>
#include <climits>

#include <optional>
#include <utility>

namespace {

// The same text goes to the status panel and, while the Find dialog is on screen, to a message box
// as well.
const QString NoMoreMatches = QStringLiteral("No More Matches Found!");

// Translates Find dialog flags into editor search flags. A missing frDown means backwards, so 0
// gives ssoBackwards alone, and frDown | frMatchCase gives ssoMatchCase alone.
int EditorSearchOptions(int findOptions)
{
    int options = 0;
    if (!(findOptions & frDown))
        options |= ssoBackwards;
    if (findOptions & frMatchCase)
        options |= ssoMatchCase;
    if (findOptions & frWholeWord)
        options |= ssoWholeWord;
    if (findOptions & frRegularExpression)
        options |= ssoRegularExpression;
    return options;
}

} // namespace

void TChildForm::FindInDocument(const QString& Text, int Options)
{
    if (PagedView) {
        // On a worker; the view selects the match or says there is none.
        ShowStatus(QStringLiteral("Searching... (Escape stops)"));
        PagedView->Find(Text.toUtf8(), {bool(Options & frMatchCase), bool(Options & frWholeWord),
                                        bool(Options & frRegularExpression), !(Options & frDown)});
        return;
    }
    const int options = EditorSearchOptions(Options);
    // Backwards from a selection (usually the last match) starts in front of
    // it, so the selection itself is not found again.
    std::optional<std::pair<TBufferCoord, TBufferCoord>> droppedBlock;
    if ((options & ssoBackwards) && SynMemo1->GetSelAvail()) {
        droppedBlock.emplace(SynMemo1->GetBlockBegin(), SynMemo1->GetBlockEnd());
        // Moving the caret to the block's start drops the selection. droppedBlock keeps it so that
        // FinishFind can put it back when nothing is found.
        SynMemo1->SetCaretXY(droppedBlock->first);
    }
    // A plain search finishes within the call, and a nonzero result from SearchReplace counts as
    // found.
    if (!(options & ssoRegularExpression)) {
        const bool found = SynMemo1->SearchReplace(Text, QString(), options) != 0;
        FinishFind(found ? TSearchOutcome::Found : TSearchOutcome::NotFound, droppedBlock, Text);
        return;
    }
    // A regular expression search reports through the callback instead. The lambda holds its own
    // copies of the dropped block and the text, since it may run after this method returns.
    SynMemo1->SearchRegex(Text, options, [this, droppedBlock, Text](TSearchOutcome outcome) {
        FinishFind(outcome, droppedBlock, Text);
    });
    // The status shows only while the search still runs after the call. A search already done has
    // reported through FinishFind.
    if (SynMemo1->IsSearching())
        ShowStatus(QStringLiteral("Searching... (Esc to stop)"));
}

void TChildForm::FinishFind(TSearchOutcome outcome,
                            const std::optional<std::pair<TBufferCoord, TBufferCoord>>& droppedBlock,
                            const QString& Text)
{
    // Clears only the editor's own searching message, so any other status text stays.
    if (StatusText() == QLatin1String("Searching... (Esc to stop)"))
        ShowStatus(QString());
    if (outcome == TSearchOutcome::Found)
        return;

    // With no match, a selection dropped for a backwards search comes back, so the next Find
    // Previous starts from the same place.
    if (droppedBlock) {
        SynMemo1->SetBlockBegin(droppedBlock->first);
        SynMemo1->SetBlockEnd(droppedBlock->second);
    }
    if (outcome == TSearchOutcome::Cancelled) {
        ShowStatus(QStringLiteral("Search stopped"));
        return;
    }
    if (outcome == TSearchOutcome::InvalidPattern) {
        ShowError(SynMemo1->RegexError(Text));
        return;
    }
    ShowNoMoreMatches();
}

void TChildForm::ShowNoMoreMatches()
{
    ShowError(NoMoreMatches);
    // The modeless Find dialog may hide the status line, so a message box says it as well.
    if (FHost && FHost->IsFindDialogShown()) {
        const QPointer<TChildForm> self(this);
        ShowMessage(window(), NoMoreMatches);
        // The box runs its own event loop; the document may be gone after it.
        if (self)
            ShowStatus(QString());
    }
}

void TChildForm::ReplaceInDocument(const QString& Text, const QString& Replacement, int Options)
{
    // Replacing always runs forward because frDown is added. The following find then moves on to
    // the next match.
    SynMemo1->ReplaceSelection(Text, Replacement, EditorSearchOptions(Options | frDown));
    FindInDocument(Text, Options | frDown);
}

void TChildForm::ReplaceAllInDocument(const QString& Text, const QString& Replacement, int Options)
{
    const int count = SynMemo1->ReplaceAll(Text, Replacement, EditorSearchOptions(Options | frDown));
    // For example, 0 shows the error, 1 shows "1 occurrence replaced", and 3 shows "3 occurrences
    // replaced".
    if (count == 0)
        ShowError(QStringLiteral("No Matches Found!"));
    else
        ShowStatus(count == 1 ? QStringLiteral("1 occurrence replaced")
                              : QStringLiteral("%1 occurrences replaced").arg(count));
}

void TChildForm::GoToLine1Click()
{
    TGoToLineForm dialog(window());
    // The paged caret line is 64-bit and 0-based. It is shown 1-based, capped at INT_MAX because
    // the dialog holds an int.
    dialog.SetLineNumber(PagedView ? int(std::min<std::uint64_t>(PagedView->Caret().Line + 1, INT_MAX))
                                   : SynMemo1->CaretY());
    const QPointer<TChildForm> self(this);
    // The dialog runs its own event loop; the document may be gone after it.
    if (dialog.exec() != QDialog::Accepted || !self)
        return;
    if (PagedView)
        PagedView->ShowPlace(std::uint64_t(std::max(dialog.GetLineNumber(), 1) - 1), 0, 0);
    else
        SynMemo1->GotoLineAndCenter(dialog.GetLineNumber());
}

void TChildForm::ShowPlace(int line, int column)
{
    if (PagedView) {
        // The same mapping as Go To Line. The paged view gets no column.
        PagedView->GoToLine(std::uint64_t(std::max(line, 1) - 1));
        return;
    }
    SynMemo1->GotoLineAndCenter(line);
    // A column of 1 or less leaves the caret where GotoLineAndCenter put it.
    if (column > 1)
        SynMemo1->SetCaretXY({column, SynMemo1->CaretY()});
    // Records the line the caret actually reached and repaints it as the marked line.
    MarkedLine = SynMemo1->CaretY();
    RepaintMarkedLine();
}
