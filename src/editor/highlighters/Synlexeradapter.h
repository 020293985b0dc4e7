#pragma once

#include "Synhighlighter.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QColor>
#include <QFont>

#include <optional>
#include <vector>

class QsciScintilla;

// Lets one QScintilla editor draw its text with a shared highlighter. One
// adapter per editor (a QScintilla lexer serves one editor); the highlighter
// is not owned and must outlive the adapter.
//
// Style number = attribute index; one more style, PlainStyle(), is the
// editor's own colours, used for all text while the highlighter is not
// Enabled(). Every style uses the editor's font as it was when the adapter
// was made (RefreshStyles() reads it again), with the attribute's bold,
// italic and underline; strike-out, which Scintilla styles cannot show, is
// drawn with an indicator. Colours clNone stand for the editor's own text and
// paper colours.
//
// Styling is lazy and incremental. Each line keeps, as its Scintilla line
// state, the highlighter state it leaves for the next line. A request styles
// from the requested line, starting in the state the previous line left, to
// the end of the request; it goes on past the end only while the state left
// at a line differs from the one stored there, over lines styled before.
// Within a request, once past every line edited since the last styling, a
// line that leaves the state stored there ends the work on the lines below
// it that were styled before: their styles and states still hold, so an edit
// that changes no state restyles only its own line. Attaching to an editor
// styles only what can be shown, not the whole document. Only the adapter may
// set the editor's styles and line states.
//
// A request for lines on screen far below what was styled (a jump to the end
// of a large document) does not colour everything above them at once: the
// lines on screen are coloured from the state a text starts in, as an
// "island", and the lines from the end of what was styled down to the island
// are coloured in slices of a few milliseconds between turns of the event
// loop. When the slices reach the island and find the state it was coloured
// from, the island stands; otherwise its lines are coloured again. Either
// way the result is that of colouring from the top. The editor is told that
// styling ends where the slices are, so that it asks again for whatever it
// shows below them; lines inside the island are not coloured twice.
//
// A line longer than ColouredLineLength is coloured up to that length and
// plain after it, and leaves the state it started in: tokenising megabytes
// of one line on each key typed into it would hold the window, and what a
// cut-off token would leave is no better a guess than the state before it.
class TSynLexerAdapter : public QsciLexerCustom {
    Q_OBJECT

public:
    // Does not attach itself: call editor->setLexer(adapter) afterwards. The
    // adapter is a child of `editor`.
    TSynLexerAdapter(TSynCustomHighlighter* highlighter, QsciScintilla* editor);
    ~TSynLexerAdapter() override;

    TSynCustomHighlighter* Highlighter() const { return FHighlighter; }
    int PlainStyle() const { return FHighlighter->GetAttribCount(); }
    // Bytes of a line that are coloured; the rest of a longer line is plain.
    static constexpr long ColouredLineLength = 65536;
    // The indicator that draws strike-out.
    static constexpr int StrikeOutIndicator = 9;

    // Reads the editor's font and colours again and applies the attributes.
    void RefreshStyles();

    const char* language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    bool defaultEolFill(int style) const override;
    void setEditor(QsciScintilla* editor) override;
    void styleText(int start, int end) override;

    // Lines still to be coloured in slices (0: all that was asked for is).
    bool ColouringPending() const { return FIsland.has_value(); }

private:
    // Lines coloured from a state taken for granted, [Start, End).
    struct TIsland {
        long Start = 0;
        long End = 0;
        TSynRangeState StartState = 0;
    };

    void HighlighterChanged();
    // Styles [start, end) as requested. With `fromState`, the lines are
    // coloured from that state, unconditionally, as an island; otherwise
    // from the state stored above them, as described above.
    void StyleRange(long start, long end, std::optional<TSynRangeState> fromState = std::nullopt);
    // A request far below the styled lines: the island on screen.
    bool StyleIsland(long firstLine, long lastLine);
    void ScheduleSlice();
    void ColourSlice();
    void ApplyStyles();
    void Invalidate();
    void DocumentModified(int position, int modificationType, int linesAdded);
    bool UsesStrikeOut() const;
    long LastLineToShow() const;

    TSynCustomHighlighter* FHighlighter;
    QsciScintilla* FEditor;
    int FListenerId = 0;
    QByteArray FLanguage;
    QFont FEditorFont;
    QColor FEditorText;
    QColor FEditorPaper;
    bool FWasEnabled;
    bool FHadStrikeOut;
    // The next request comes from attaching to the editor: style only what shows.
    bool FAttaching = false;
    // Lines [0, FStyledLines) have styles and line states from an earlier
    // request, except lines edited since, which all lie at or before line
    // FDirtyTo (-1: no edit).
    long FStyledLines = 0;
    long FDirtyTo = -1;
    std::vector<TSynToken> FTokens;
    std::vector<char> FStyles;
    std::optional<TIsland> FIsland;
    // Lines below the island's end that the slices colour after dropping an
    // island that was coloured from the wrong state.
    long FSliceTarget = -1;
    bool FSliceScheduled = false;
};
