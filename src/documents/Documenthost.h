#pragma once

class QString;
class TSynCustomHighlighter;

// What a document window needs of the frame that holds it. The frame
// implements it; documents reach it through `DocumentHost` and never include
// the frame, so they can also live alone (in tests, null host).
class TDocumentHost {
public:
    // A document came or went: the frame updates its menus once the event
    // loop runs again.
    virtual void PostChildChanged() = 0;
    // The form highlighter, whose files load and save through the form
    // conversion; null when the table has none.
    virtual TSynCustomHighlighter* Dfm() const = 0;
    // The highlighter for a file by its extension (several candidates let the
    // user choose); null means plain text.
    virtual TSynCustomHighlighter* PickHighlighter(const QString& FileName) = 0;
    // The text of a document was changed: the save commands show.
    virtual void DocumentModified() = 0;
    // Whether the modeless Find dialog is on screen.
    virtual bool IsFindDialogShown() const = 0;

protected:
    ~TDocumentHost() = default;
};

// The frame, from its construction to its destruction; null otherwise.
inline TDocumentHost* DocumentHost = nullptr;
// Set while the program ends, so closing documents do not update the menus.
inline bool ApplicationTerminating = false;
