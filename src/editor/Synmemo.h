#pragma once

#include "platform/Colors.h"
#include "editor/Textmodel.h"

#include <QPointer>
#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <functional>
#include <optional>

class TRegexSearchJob;
class TSynCustomHighlighter;
class QsciLexer;
struct TSynSearchHit;

// A place in the text: Char is the 1-based byte position in the line, Line
// the 1-based line.
struct TBufferCoord {
    int Char = 1;
    int Line = 1;
    bool operator==(const TBufferCoord&) const = default;
};

// What changed, as OnStatusChange reports it.
enum TSynStatusChange : int { scCaretX = 1, scCaretY = 2, scModified = 4, scReadOnly = 8 };

// Options of SearchReplace, SearchRegex and the replacing commands.
// ssoRegularExpression: the search text is a regular expression (TRegexSearch).
enum TSynSearchOption : int { ssoMatchCase = 1, ssoWholeWord = 2, ssoBackwards = 4, ssoRegularExpression = 8 };

// How a search of SearchRegex ended.
enum class TSearchOutcome { Found, NotFound, Cancelled, InvalidPattern };

// The editor control: QScintilla set up as a plain code editor (gutter with
// line numbers that sizes itself, a silver right-margin line after column 80,
// tab width 8, auto indent, smart tabs, drag-and-drop editing).
//
// The text is a file's text as UTF-8, in the file's encoding (Encoding: a
// mark decides; otherwise valid UTF-8, or UTF-8 with a few bad bytes, is
// UTF-8 and held as the file's own bytes; otherwise the code page the
// detector proposes, or the fallback). Bytes that have no character are kept
// as placeholders shown in hex (see Textencoding), so an unchanged text saves
// back to the same bytes, line ends included, and an edit changes no byte
// but its own. A byte-order mark that the file begins with is not part of the
// text: it is kept apart (ByteOrderMark) and stands in front of the text in
// GetFileBytes. Lines typed or
// pasted get the line end that the file used (LineEndStyle); a text without
// any line end takes LF, this platform's.
//
// Positions count bytes. A character index counts from 0 at the start of the
// text, each line counting its bytes plus 2 for its line end, whatever line
// end the file really has.
class TSynMemo : public QsciScintilla {
    Q_OBJECT
public:
    explicit TSynMemo(QWidget* parent = nullptr);
    ~TSynMemo() override;

    // Replaces the text by the file's bytes, read in pieces; throws Exception
    // with the operating system's message when it cannot be read.
    // `encoding`: read in that one (Reopen with Encoding); empty to detect.
    void LoadFromFile(const QString& path, const QByteArray& encoding = {});
    // Replaces the text by `bytes` (same rules as a file). The user's own
    // text, kept while no file held it, is shown as it is: its long lines
    // are not broken (TLongLines::Keep).
    enum class TLongLines { Break, Keep };
    void LoadFromBytes(QByteArrayView bytes, TLongLines longLines = TLongLines::Break,
                       const QByteArray& encoding = {});
    void Clear();
    // The text's bytes (UTF-8), without the file's byte-order mark.
    QByteArray GetBytes() const;
    // The file's bytes as saving writes them: the mark, then the text in the
    // file's encoding. A text with a character the encoding cannot hold is
    // written as UTF-8 behind UTF-8's mark here (the text is kept, as
    // snapshots need, and ReplaceWithFileBytes reads it back so); saving asks
    // EncodeFileBytes, which refuses it.
    QByteArray GetFileBytes() const;
    // The file's bytes in `encoding` with `mark`: nullopt, with where the
    // first character that it cannot hold stands, when it cannot hold the
    // text; a placeholder or a byte that is not UTF-8 cannot be written in
    // another encoding than the document's.
    struct TUnencodable {
        TBufferCoord Place;
        char32_t Character = 0;
    };
    std::optional<QByteArray> EncodeFileBytes(const QByteArray& encoding, TByteOrderMark mark,
                                              TUnencodable& failure) const;
    TByteOrderMark ByteOrderMark() const { return FByteOrderMark; }
    const QByteArray& Encoding() const { return FEncoding; }
    // The text is now the file's in `encoding` with `mark` (after saving it
    // so); the text stays as it is.
    void SetFileEncoding(const QByteArray& encoding, TByteOrderMark mark);
    // "LF", "CR LF", "CR" or "Mixed", as the file had them when loaded.
    QString LineEndCaption() const;
    // TContentHash of the byte-order mark and the text as they stand in the
    // editor (GetFileBytes when the encoding is UTF-8), without a copy.
    std::uint64_t FileBytesHash() const;
    // Replaces the whole text by a file's bytes as one edit that Undo takes
    // back, shown in the text's present encoding; a mark in front of them is
    // kept apart as loading does.
    void ReplaceWithFileBytes(QByteArrayView bytes);
    TLineEndStyle LineEndStyle() const { return FLineEndStyle; }
    // Lines longer than this many bytes cannot be laid out quickly: a text
    // that has one is shown with its long lines broken at this length (at a
    // character boundary), without highlighting, and stays read-only, since
    // what it shows is no longer the file's bytes.
    static constexpr qint64 LongLineLimit = 5000;
    bool LongLinesBroken() const { return FLongLinesBroken; }
    // The text was replaced by the user's own (restored) bytes: they are
    // shown as they are from now on.
    void ForgetBrokenLines() { FLongLinesBroken = false; }
    bool IsUtf8Text() const { return FUtf8; }

    // The highlighter is shared, not owned; null shows plain text, as does a
    // text whose long lines are broken.
    void SetHighlighter(TSynCustomHighlighter* highlighter);
    TSynCustomHighlighter* Highlighter() const { return FHighlighter; }
    // Under one of the component's own lexers, colouring again marks the
    // text uncoloured from `start` instead of colouring it to `end` at once:
    // the editor colours what it shows, and the rest in idle time.
    void recolor(int start = 0, int end = -1) override;

    // Reports a caret moved since the last report now, not at the editor's
    // next update (OnStatusChange).
    void CheckCaretChange();
    int CaretX() const;
    int CaretY() const;
    TBufferCoord CaretXY() const;
    // Moves the caret and drops the selection.
    void SetCaretXY(const TBufferCoord& place);
    bool GetSelAvail() const;
    QString GetSelText() const;
    TBufferCoord GetBlockBegin() const;
    TBufferCoord GetBlockEnd() const;
    void SetBlockBegin(const TBufferCoord& place);
    void SetBlockEnd(const TBufferCoord& place);

    // Character index <-> place; indexes past the end give the end of the text.
    TBufferCoord CharIndexToRowCol(qint64 index) const;
    qint64 RowColToCharIndex(const TBufferCoord& place) const;
    // Caret to the character index, no selection.
    void SetSelStart(qint64 index);
    // Selects from one character index to another, the caret at the second,
    // and scrolls the selection into view sideways.
    void SetSelection(qint64 anchorIndex, qint64 caretIndex);
    // Caret to column 1 of `line` (limited to the first and last line), no
    // selection, the line scrolled to the middle of the view.
    void GotoLineAndCenter(int line);
    // Scrolls so that the caret's line is vertically centred.
    void CenterCaretLine();

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly);
    bool Modified() const { return isModified(); }
    // False marks the text as saved. True marks a text that no file holds
    // (its file went away): it stays modified until it is saved, whatever is
    // undone or redone; the text and its undo history are unchanged.
    void SetModified(bool modified);

    // Draws one line (1-based; -1 for none) in the given colours.
    void SetSpecialLine(int line, TColor foreground, TColor background);

    // Points added to every font of the editor, line numbers included,
    // within MinZoom..MaxZoom (the editor's own limits). Ctrl+wheel and the
    // editor's zoom keys change it too; ZoomChanged tells of every change.
    static constexpr int MinZoom = -10;
    static constexpr int MaxZoom = 20;
    int Zoom() const;
    void SetZoom(int zoom);
    // Long lines continue on the next rows at a word's start, not beyond the
    // right edge.
    bool WordWrap() const { return wrapMode() != WrapNone; }
    void SetWordWrap(bool wrap);

    // Finds `search` from the caret (forwards, or backwards with
    // ssoBackwards), selects the match and scrolls it into view. No wrap
    // around. A non-empty `replace` is not supported: the editor only finds.
    // Returns the number of matches found (0 or 1).
    int SearchReplace(const QString& search, const QString& replace, int options);

    // Finds the regular expression `pattern` from the caret and selects the
    // match as SearchReplace does (ssoMatchCase, ssoWholeWord, ssoBackwards).
    // A text that takes longer than a few milliseconds is searched in slices
    // between turns of the event loop, on the editor's own bytes: `done` runs
    // when the search is over (at once when it is quick). Escape anywhere in
    // the program, a change of the text, CancelSearch and the next search end
    // a running one as Cancelled.
    void SearchRegex(const QString& pattern, int options, std::function<void(TSearchOutcome)> done);
    bool IsSearching() const;
    void CancelSearch();
    // The engine's message for a regular expression that does not compile as
    // this text is encoded; empty when it compiles.
    QString RegexError(const QString& pattern) const;

    // Replace: when the selection is a match of `search` (with `options`, as
    // SearchReplace or, with ssoRegularExpression, SearchRegex would find
    // it), replaces it with `replacement` (with \1..\9 for a regular
    // expression's groups) and returns true. Nothing on a read-only text.
    bool ReplaceSelection(const QString& search, const QString& replacement, int options);
    // Replaces every match from the start of the text to its end, as one
    // step of undo; returns how many. Matches are found in the text as it
    // was (a replacement is never searched again).
    int ReplaceAll(const QString& search, const QString& replacement, int options);

    std::function<void(int changes)> OnStatusChange;

signals:
    void ZoomChanged(int zoom);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TRegexSearchJob;
    // Selects a match found from the caret, the caret at its far end in the
    // direction of the search.
    void SelectFound(const TSynSearchHit& hit, bool backwards);
    const char* CharacterPointer() const;
    class TWritableWhileLoading;
    class TQuietWhileLoading;
    void AppendLoaded(QByteArrayView bytes);
    void FinishLoading(const TTextLoader& loader, TLongLines longLines = TLongLines::Break);
    // The loaded bytes, not UTF-8 after all, decoded in FEncoding in place;
    // the scan of the decoded text.
    TTextScanner DecodeLoadedText();
    void BreakLongLines();
    void ShowPlaceholdersInHex();
    void AttachLexer();
    void ApplyDefaults();
    // Sizes the line-number margin for the line count's digits at the
    // present zoom (again when either changes).
    void UpdateGutterWidth();
    void ModifiedChanged();
    void TellReadersOfEdit(int position, int type, const char* text, int length);
    void TellReadersOfCaret();
    bool SmartTab();
    qint64 Length() const;
    qint64 LinePosition(int line0) const;
    qint64 LineEndPosition(int line0) const;
    int LineOfPosition(qint64 position) const;
    qint64 PositionOf(const TBufferCoord& place) const;
    TBufferCoord PlaceOf(qint64 position) const;
    qint64 LineStartIndex(int line0) const;
    void Notify(int changes);

    TSynCustomHighlighter* FHighlighter = nullptr;
    // The lexer drawing FLexerHighlighter: an adapter of ours, or the
    // component's own for a TSynLexerSyn.
    QsciLexer* FLexer = nullptr;
    TSynCustomHighlighter* FLexerHighlighter = nullptr;
    bool FComponentLexer = false;
    TLineEndStyle FLineEndStyle = TLineEndStyle::LF;
    bool FUtf8 = true;
    qint64 FReaderCaret = -1;
    qint64 FReaderAnchor = -1;
    TByteOrderMark FByteOrderMark = TByteOrderMark::None;
    QByteArray FEncoding = "UTF-8";
    bool FMixedLineEnds = false;
    // Bytes every line end takes when the text's line ends are all alike; 0
    // when they are mixed.
    int FUniformLineEnd = 1;
    int FLastCaretX = 1;
    int FLastCaretY = 1;
    int FGutterDigits = 0;
    int FGutterZoom = 0;
    int FSpecialLine = -1;
    QPointer<QObject> FSearchJob; // the TRegexSearchJob of a search in slices
    bool FLongLinesBroken = false;
};
