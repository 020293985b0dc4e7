#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <vector>

// The questions "reload the changed file?" of every document whose file
// another program changed, asked one at a time in the order the changes came.
//
// A document has at most one question: a change while its question is asked
// or waits gives it the newest reason and keeps its place. A document that
// closes meanwhile is left out (the queue holds guarded pointers and never
// owns a document).
class TChangeQuestions {
public:
    struct TQuestion {
        QPointer<QObject> Document;
        // The event code of the newest change (TFileChange).
        int Change = 0;
    };

    // A document's file changed. True when the document had no question yet
    // (its question now waits at the end).
    bool Add(QObject* document, int change);
    // The question being asked; its Document is null while none is.
    const TQuestion& Current() const { return FCurrent; }
    // The oldest waiting question of a document still open becomes the
    // current one; false (and no current question) when none waits.
    bool Next();
    // Questions waiting behind the current one, of documents still open.
    int Waiting() const;
    // The waiting questions of documents still open, oldest first, taken out
    // of the queue; the current one stays.
    std::vector<TQuestion> TakeWaiting();
    // The documents of the waiting questions, oldest first (closed ones left
    // out).
    std::vector<QObject*> WaitingDocuments() const;

private:
    TQuestion FCurrent;
    std::deque<TQuestion> FWaiting;
};

// What the reload question says of one document.
struct TReloadQuestionFacts {
    QString Path;
    int Change = 0;
    // Reloading would throw away edits not saved yet.
    bool DiscardsChanges = false;
    // Other documents whose questions wait, and how many of those a reload
    // would take unsaved edits from.
    int OthersWaiting = 0;
    int OthersDiscarding = 0;
};

// "File has been renamed", "File has been deleted", "File has been updated",
// or "unknown" for any other event code.
QString ChangeReason(int change);
// The text of the question: "The file on disk has changed:" with the path
// and the reason, then a line for unsaved edits and one for the other
// documents (each only when there is something to say), then "Reload the
// file?".
QString ReloadQuestionText(const TReloadQuestionFacts& facts);
