#include "Synlexeradapter.h"

#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// Lines styled beyond the last visible one when attaching, so that a small
// scroll needs no new request.
constexpr long AttachMargin = 100;
// Style bytes are handed to Scintilla in chunks of at most this size.
constexpr std::size_t StyleChunk = 1 << 20;
// Bytes of text read at once, at least.
constexpr long TextWindow = 1 << 16;
// A request that starts more than this many bytes above the first line on
// screen colours the screen as an island (a few milliseconds of tokenising).
constexpr long FarBytes = 512 * 1024;
// The slices that colour the lines above an island: their length, and the
// lines coloured between two looks at the clock.
constexpr qint64 SliceMilliseconds = 4;
constexpr long SliceLines = 256;

QFont StyledFont(const QFont& base, int style)
{
    QFont font = base;
    font.setBold((style & fsBold) != 0);
    font.setItalic((style & fsItalic) != 0);
    font.setUnderline((style & fsUnderline) != 0);
    font.setStrikeOut((style & fsStrikeOut) != 0);
    return font;
}

} // namespace

TSynLexerAdapter::TSynLexerAdapter(TSynCustomHighlighter* highlighter, QsciScintilla* editor)
    : QsciLexerCustom(editor), FHighlighter(highlighter), FEditor(editor),
      FLanguage(highlighter->GetLanguageName().toUtf8()), FWasEnabled(highlighter->Enabled()),
      FHadStrikeOut(UsesStrikeOut())
{
    FEditorFont = editor->font();
    FEditorText = editor->color();
    FEditorPaper = editor->paper();
    setDefaultFont(FEditorFont);
    setDefaultColor(FEditorText);
    setDefaultPaper(FEditorPaper);
    ApplyStyles();
    FListenerId = FHighlighter->AddChangeListener([this] { HighlighterChanged(); });
    connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType, const char*, int, int linesAdded, int, int, int, int, int) {
                DocumentModified(position, modificationType, linesAdded);
            });
    editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, StrikeOutIndicator, QsciScintillaBase::INDIC_STRIKE);
}

TSynLexerAdapter::~TSynLexerAdapter()
{
    FHighlighter->RemoveChangeListener(FListenerId);
}

const char* TSynLexerAdapter::language() const
{
    return FLanguage.constData();
}

QString TSynLexerAdapter::description(int style) const
{
    if (style >= 0 && style < FHighlighter->GetAttribCount())
        return FHighlighter->GetAttribute(style)->Name();
    if (style == PlainStyle())
        return QStringLiteral("Plain text");
    return {};
}

QColor TSynLexerAdapter::defaultColor(int style) const
{
    if (style >= 0 && style < FHighlighter->GetAttribCount()) {
        const QColor color = ColorToQColor(FHighlighter->GetAttribute(style)->Foreground());
        if (color.isValid())
            return color;
    }
    return FEditorText;
}

QColor TSynLexerAdapter::defaultPaper(int style) const
{
    if (style >= 0 && style < FHighlighter->GetAttribCount()) {
        const QColor color = ColorToQColor(FHighlighter->GetAttribute(style)->Background());
        if (color.isValid())
            return color;
    }
    return FEditorPaper;
}

QFont TSynLexerAdapter::defaultFont(int style) const
{
    if (style >= 0 && style < FHighlighter->GetAttribCount())
        return StyledFont(FEditorFont, FHighlighter->GetAttribute(style)->Style());
    return FEditorFont;
}

bool TSynLexerAdapter::defaultEolFill(int) const
{
    return false;
}

void TSynLexerAdapter::setEditor(QsciScintilla* editor)
{
    QsciLexerCustom::setEditor(editor);
    if (editor) {
        // Attaching restyles the whole document at once; styles and line
        // states of an earlier lexer mean nothing here.
        FAttaching = true;
        FStyledLines = 0;
        FDirtyTo = -1;
        FIsland.reset();
    }
}

void TSynLexerAdapter::RefreshStyles()
{
    FEditorFont = FEditor->font();
    FEditorText = FEditor->color();
    FEditorPaper = FEditor->paper();
    setDefaultFont(FEditorFont);
    setDefaultColor(FEditorText);
    setDefaultPaper(FEditorPaper);
    ApplyStyles();
}

void TSynLexerAdapter::ApplyStyles()
{
    const int count = FHighlighter->GetAttribCount();
    for (int style = 0; style <= count; ++style) {
        setColor(defaultColor(style), style);
        setPaper(defaultPaper(style), style);
        setFont(defaultFont(style), style);
    }
}

bool TSynLexerAdapter::UsesStrikeOut() const
{
    for (int i = 0; i < FHighlighter->GetAttribCount(); ++i)
        if ((FHighlighter->GetAttribute(i)->Style() & fsStrikeOut) != 0)
            return true;
    return false;
}

void TSynLexerAdapter::HighlighterChanged()
{
    ApplyStyles();
    const bool strikeOut = UsesStrikeOut();
    if (FHighlighter->Enabled() != FWasEnabled || strikeOut || FHadStrikeOut) {
        // The style numbers (or strike-out marks) in the document change:
        // style again from the top, lazily.
        FWasEnabled = FHighlighter->Enabled();
        FHadStrikeOut = strikeOut;
        Invalidate();
    }
    FEditor->viewport()->update();
}

void TSynLexerAdapter::Invalidate()
{
    FStyledLines = 0;
    FDirtyTo = -1;
    FIsland.reset();
    if (editor() != FEditor)
        return;
    if (FHadStrikeOut || UsesStrikeOut()) {
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, StrikeOutIndicator);
        FEditor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL,
                               FEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    }
    // Marks the document unstyled from 0 without styling anything now; the
    // next paint asks for what it shows.
    FEditor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, 0L);
}

void TSynLexerAdapter::DocumentModified(int position, int modificationType, int linesAdded)
{
    if ((modificationType & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)) == 0)
        return;
    // Text that arrives after attaching is styled on request like any other.
    FAttaching = false;
    const long line = FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    // Lines below an edit move with it.
    if (FStyledLines > line)
        FStyledLines = std::max(line, FStyledLines + linesAdded);
    if (FDirtyTo > line)
        FDirtyTo = std::max(line, FDirtyTo + linesAdded);
    const long lastEdited = line + std::max(linesAdded, 0);
    FDirtyTo = std::max(FDirtyTo, lastEdited);
    if (!FIsland)
        return;
    // The island moves with the lines above it and ends at an edit inside
    // it: the lines below the edit are asked for again when shown.
    if (line - std::min(linesAdded, 0) < FIsland->Start) {
        FIsland->Start += linesAdded;
        FIsland->End += linesAdded;
    } else if (line < FIsland->End) {
        FIsland->End = line;
    }
    if (FIsland->End <= FIsland->Start)
        FIsland.reset();
}

long TSynLexerAdapter::LastLineToShow() const
{
    const long firstVisible = FEditor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = FEditor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    const long lastDisplay = firstVisible + onScreen + AttachMargin;
    return FEditor->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(lastDisplay));
}

void TSynLexerAdapter::styleText(int start, int end)
{
    QsciScintilla* const editor = this->editor();
    if (!editor)
        return;
    if (FHighlighter->Enabled() && end > start) {
        const auto send = [editor](unsigned int message, long wParam = 0, long lParam = 0) {
            return editor->SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
        };
        const long documentLength = send(QsciScintillaBase::SCI_GETLENGTH);
        const long firstLine = send(QsciScintillaBase::SCI_LINEFROMPOSITION, start);
        long lastLine = send(QsciScintillaBase::SCI_LINEFROMPOSITION, std::max<long>(start, std::min<long>(end, documentLength) - 1));
        if (FAttaching)
            lastLine = std::min(lastLine, LastLineToShow());
        if (StyleIsland(firstLine, lastLine)) {
            FAttaching = false;
            return;
        }
    }
    StyleRange(start, end);
    // Coloured on from above into the island: its lines are coloured from
    // the true state as far as this went, and the rest is asked for again.
    if (FIsland && FStyledLines > FIsland->Start)
        FIsland.reset();
}

bool TSynLexerAdapter::StyleIsland(long firstLine, long lastLine)
{
    const auto send = [this](unsigned int message, long wParam = 0, long lParam = 0) {
        return FEditor->SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
    };
    if (lastLine > LastLineToShow())
        return false;
    const long visibleFirst = send(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
    const long from = std::min(visibleFirst, lastLine);
    const long requestStart = send(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine);
    if (send(QsciScintillaBase::SCI_POSITIONFROMLINE, from) - requestStart <= FarBytes)
        return false;
    const long lineCount = send(QsciScintillaBase::SCI_GETLINECOUNT);
    const auto lineStart = [&](long line) {
        return line >= lineCount ? send(QsciScintillaBase::SCI_GETLENGTH) : send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    };
    if (FIsland && from >= FIsland->Start && from <= FIsland->End) {
        // Scrolled within the island, or on below it: its colouring goes on
        // from the state its last line left.
        if (lastLine >= FIsland->End) {
            const auto state = static_cast<TSynRangeState>(send(QsciScintillaBase::SCI_GETLINESTATE, FIsland->End - 1));
            StyleRange(lineStart(FIsland->End), lineStart(lastLine + 1), state);
            FIsland->End = lastLine + 1;
        }
    } else {
        // Coloured from the state a text starts in, which is the state of
        // most lines of most files; the slices find out.
        StyleRange(lineStart(from), lineStart(lastLine + 1), TSynRangeState(0));
        FIsland = TIsland{from, lastLine + 1, TSynRangeState(0)};
    }
    // Styling ends, for the editor, where it ended before the request.
    send(QsciScintillaBase::SCI_STARTSTYLING, requestStart);
    ScheduleSlice();
    return true;
}

void TSynLexerAdapter::ScheduleSlice()
{
    if (FSliceScheduled)
        return;
    FSliceScheduled = true;
    QTimer::singleShot(0, this, [this] {
        FSliceScheduled = false;
        ColourSlice();
    });
}

void TSynLexerAdapter::ColourSlice()
{
    if (!FIsland || editor() != FEditor || !FHighlighter->Enabled()) {
        FIsland.reset();
        return;
    }
    const auto send = [this](unsigned int message, long wParam = 0, long lParam = 0) {
        return FEditor->SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
    };
    const auto lineStart = [&](long line) {
        return line >= send(QsciScintillaBase::SCI_GETLINECOUNT) ? send(QsciScintillaBase::SCI_GETLENGTH)
                                                                 : send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    };
    QElapsedTimer clock;
    clock.start();
    while (FIsland && clock.elapsed() < SliceMilliseconds) {
        const long from = send(QsciScintillaBase::SCI_LINEFROMPOSITION, send(QsciScintillaBase::SCI_GETENDSTYLED));
        if (from >= FIsland->Start) {
            const TIsland island = *FIsland;
            FIsland.reset();
            const auto found = island.Start > 0
                                   ? static_cast<TSynRangeState>(send(QsciScintillaBase::SCI_GETLINESTATE, island.Start - 1))
                                   : TSynRangeState(0);
            if (from == island.Start && found == island.StartState) {
                // The island was coloured from the state it has: it stands.
                FStyledLines = std::max(FStyledLines, island.End);
                send(QsciScintillaBase::SCI_STARTSTYLING, lineStart(island.End));
            } else {
                StyleRange(lineStart(from), lineStart(island.End));
            }
            break;
        }
        StyleRange(lineStart(from), lineStart(std::min(FIsland->Start, from + SliceLines)));
    }
    if (FIsland)
        ScheduleSlice();
}

void TSynLexerAdapter::StyleRange(long start, long end, std::optional<TSynRangeState> fromState)
{
    QsciScintilla* const editor = this->editor();
    const bool island = fromState.has_value();
    const long documentLength = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long requestEnd = std::min<long>(end, documentLength);
    if (requestEnd <= start)
        return;
    const auto send = [editor](unsigned int message, long wParam = 0, long lParam = 0) {
        return editor->SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
    };
    long line = send(QsciScintillaBase::SCI_LINEFROMPOSITION, start);
    const long firstLine = line;
    long lastLine = send(QsciScintillaBase::SCI_LINEFROMPOSITION, requestEnd - 1);
    const long lineCount = send(QsciScintillaBase::SCI_GETLINECOUNT);
    const bool attaching = FAttaching && !island;
    FAttaching = FAttaching && island;
    if (attaching)
        lastLine = std::min(lastLine, LastLineToShow());
    long position = send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    send(QsciScintillaBase::SCI_STARTSTYLING, position);
    const char plain = static_cast<char>(PlainStyle());

    if (!FHighlighter->Enabled()) {
        // Plain text: one style, no states to keep.
        send(QsciScintillaBase::SCI_SETSTYLING, requestEnd - position, plain);
        return;
    }

    const bool strikeOut = UsesStrikeOut();
    if (strikeOut)
        send(QsciScintillaBase::SCI_SETINDICATORCURRENT, StrikeOutIndicator);

    // A window on the document's text, read without a copy; lines are found
    // here rather than asked of the editor one by one. The editor makes the
    // window contiguous by moving its gap, so the window covers what the
    // request needs, not the whole rest of the document.
    const char* text = nullptr;
    long textStart = 0;
    long textEnd = 0;
    const auto fetch = [&](long from, long length) {
        textEnd = std::min(documentLength, from + std::max(length, TextWindow));
        text = reinterpret_cast<const char*>(send(QsciScintillaBase::SCI_GETRANGEPOINTER, from, textEnd - from));
        textStart = from;
        return text != nullptr;
    };
    if (!fetch(position, requestEnd - position))
        return;

    FStyles.clear();
    const auto flush = [&] {
        if (!FStyles.empty()) {
            editor->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(FStyles.size()), FStyles.data());
            FStyles.clear();
        }
    };

    TSynRangeState state = island ? *fromState
                           : line > 0 ? static_cast<TSynRangeState>(send(QsciScintillaBase::SCI_GETLINESTATE, line - 1))
                                      : 0;
    const long dirtyTo = FDirtyTo;
    const long styledBefore = FStyledLines;
    bool stateUnchanged = false; // the previous line left the state stored for it
    for (; line < lineCount && position < documentLength; ++line) {
        if (line > lastLine && (island || stateUnchanged || line >= styledBefore || attaching))
            break; // past the request, go on only while states disagree over lines styled before
        if (stateUnchanged && !island && !attaching && line > dirtyTo && line < styledBefore) {
            // This line and those below it up to the end of what was styled
            // before are unchanged and start in their old state: their
            // styles and states hold. Skip them.
            const long skipTo = std::min(styledBefore, lastLine + 1);
            flush();
            line = std::min(skipTo, lineCount);
            position = send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
            if (position < 0)
                break;
            send(QsciScintillaBase::SCI_STARTSTYLING, position);
            if (line > lastLine || line >= lineCount)
                break;
            state = static_cast<TSynRangeState>(send(QsciScintillaBase::SCI_GETLINESTATE, line - 1));
        }

        // The line's text without its line end (LF, CR LF or a lone CR).
        if (position < textStart || position + 1 >= textEnd) {
            if (!fetch(position, TextWindow))
                break;
        }
        const char* lineStart = text + (position - textStart);
        long remaining = textEnd - position;
        long lineLength = 0;
        for (;;) {
            while (lineLength < remaining && lineStart[lineLength] != '\n' && lineStart[lineLength] != '\r')
                ++lineLength;
            // The line end must lie inside the window with the byte after it
            // (a CR may start a CR LF pair); else widen the window.
            if (lineLength < remaining - 1 || textEnd >= documentLength)
                break;
            if (!fetch(position, 2 * (textEnd - position))) {
                flush();
                return;
            }
            lineStart = text;
            remaining = textEnd - position;
        }
        long endLength = 0;
        if (lineLength < remaining)
            endLength = (lineStart[lineLength] == '\r' && lineLength + 1 < remaining && lineStart[lineLength + 1] == '\n') ? 2 : 1;

        if (strikeOut)
            send(QsciScintillaBase::SCI_INDICATORCLEARRANGE, position, lineLength + endLength);
        FTokens.clear();
        const long colouredLength = std::min(lineLength, ColouredLineLength);
        TSynRangeState next
            = FHighlighter->TokenizeLine(std::string_view(lineStart, static_cast<std::size_t>(colouredLength)), state, FTokens);
        if (colouredLength < lineLength)
            next = state;
        const std::size_t base = FStyles.size();
        FStyles.resize(base + static_cast<std::size_t>(lineLength + endLength), plain);
        char* const styles = FStyles.data() + base;
        const auto attributeCount = static_cast<std::uint32_t>(FHighlighter->GetAttribCount());
        for (const TSynToken& token : FTokens) {
            // The contract keeps tokens inside the line; clamp anyway so that
            // a faulty highlighter cannot write past it.
            const std::size_t from = std::min<std::size_t>(token.start, static_cast<std::size_t>(colouredLength));
            const std::size_t to = std::min<std::size_t>(from + token.length, static_cast<std::size_t>(colouredLength));
            const char style = token.attribute < attributeCount ? static_cast<char>(token.attribute) : plain;
            std::memset(styles + from, style, to - from);
            if (strikeOut && style != plain && (FHighlighter->GetAttribute(style)->Style() & fsStrikeOut) != 0)
                send(QsciScintillaBase::SCI_INDICATORFILLRANGE, position + static_cast<long>(from), static_cast<long>(to - from));
        }
        // The line end takes the style of the line's last byte.
        if (lineLength > 0 && endLength > 0 && colouredLength == lineLength)
            std::memset(styles + lineLength, styles[lineLength - 1], static_cast<std::size_t>(endLength));
        if (FStyles.size() >= StyleChunk)
            flush();

        const auto stored = static_cast<TSynRangeState>(send(QsciScintillaBase::SCI_GETLINESTATE, line));
        if (stored != next)
            send(QsciScintillaBase::SCI_SETLINESTATE, line, static_cast<long>(next));
        stateUnchanged = !island && stored == next && line < styledBefore;
        state = next;
        position += lineLength + endLength;
    }
    flush();
    if (island)
        return;
    // Lines styled so far form one run from the top only when this request
    // started inside the earlier run.
    if (firstLine <= FStyledLines)
        FStyledLines = std::max(FStyledLines, line);
    if (line > dirtyTo || position >= documentLength)
        FDirtyTo = -1;
}
