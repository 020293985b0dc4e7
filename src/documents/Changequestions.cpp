/*
 * Keeps at most one reload question per document and builds the question's text. Add either
 * refreshes the change code of the current or a waiting question, or appends a new one to the back
 * of a deque. Next takes waiting questions from the front, skipping any whose guarded document
 * pointer has gone null, so closed documents are dropped without being asked. ReloadQuestionText
 * combines the path, ChangeReason and a line counting the other waiting documents.
 */
#include "Changequestions.h"

#include "Filechange.h"

#include <algorithm>

bool TChangeQuestions::Add(QObject* document, int change)
{
    // A question already being asked only takes the newer reason, and false tells the caller
    // nothing new was queued.
    if (FCurrent.Document == document) {
        FCurrent.Change = change;
        return false;
    }
    const auto waiting = std::find_if(FWaiting.begin(), FWaiting.end(),
                                      [document](const TQuestion& question) { return question.Document == document; });
    if (waiting != FWaiting.end()) {
        waiting->Change = change;
        return false;
    }
    FWaiting.push_back({document, change});
    return true;
}

bool TChangeQuestions::Next()
{
    // Cleared first, so a false return leaves Current().Document null.
    FCurrent = {};
    while (!FWaiting.empty()) {
        TQuestion question = FWaiting.front();
        FWaiting.pop_front();
        // A QPointer nulled by a closed document is dropped here instead of becoming current.
        if (question.Document) {
            FCurrent = question;
            return true;
        }
    }
    return false;
}

int TChangeQuestions::Waiting() const
{
    return static_cast<int>(std::count_if(FWaiting.cbegin(), FWaiting.cend(),
                                          [](const TQuestion& question) { return !question.Document.isNull(); }));
}

std::vector<TChangeQuestions::TQuestion> TChangeQuestions::TakeWaiting()
{
    std::vector<TQuestion> taken;
    taken.reserve(FWaiting.size());
    for (TQuestion& question : FWaiting)
        if (question.Document)
            taken.push_back(std::move(question));
    // Entries of closed documents are discarded too; FCurrent is untouched.
    FWaiting.clear();
    return taken;
}

std::vector<QObject*> TChangeQuestions::WaitingDocuments() const
{
    std::vector<QObject*> documents;
    documents.reserve(FWaiting.size());
    for (const TQuestion& question : FWaiting)
        if (question.Document)
            documents.push_back(question.Document.data());
    return documents;
}

QString ChangeReason(int change)
{
    switch (change) {
    case SHCNE_RENAMEITEM:
        return QStringLiteral("File has been renamed");
    case SHCNE_DELETE:
        return QStringLiteral("File has been deleted");
    case SHCNE_UPDATEITEM:
        return QStringLiteral("File has been updated");
    default:
        return QStringLiteral("unknown");
    }
}

namespace {

QString OthersLine(int others, int discarding)
{
    QString line = others == 1 ? QStringLiteral("1 other document changed too")
                               : QStringLiteral("%1 other documents changed too").arg(others);
    if (discarding == 0)
        return line + u'.';
    // With others 1, discarding is 0 or 1, so "its" fits.
    if (others == 1)
        return line + QStringLiteral("; Yes to All discards its unsaved changes.");
    // Example: others 3, discarding 2 gives "3 other documents changed too; Yes to All discards
    // the unsaved changes of 2 of them."
    return line + QStringLiteral("; Yes to All discards the unsaved changes of %1 of them.").arg(discarding);
}

} // namespace

QString ReloadQuestionText(const TReloadQuestionFacts& facts)
{
    QString text = QStringLiteral("The file on disk has changed:\n\n%1\nReason: %2\n\n").arg(facts.Path, ChangeReason(facts.Change));
    if (facts.DiscardsChanges)
        text += QStringLiteral("The document has unsaved changes: reloading discards them.\n\n");
    if (facts.OthersWaiting > 0)
        text += OthersLine(facts.OthersWaiting, facts.OthersDiscarding) + QStringLiteral("\n\n");
    return text + QStringLiteral("Reload the file?");
}
