#pragma once

class QString;
class TSynCustomHighlighter;

// What a document window needs of what holds it. The document manager
// implements it and hands itself to each document it makes; documents never
// include the frame, so they can also live alone (in tests, null host).
class TDocumentHost {
public:
    // A document came or went: the menus follow once the event loop runs
    // again (not while the program ends).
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

