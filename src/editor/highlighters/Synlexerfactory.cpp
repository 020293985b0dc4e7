/*
 * Builds the editor component's own lexer for a TSynLexerSyn, either a stock QScintilla lexer or
 * one of three small subclasses that supply Go, TypeScript and Rust words, through NewLexer, which
 * switches on the highlighter's lexer. CreateComponentLexer attaches a TSchemeBinding to that
 * lexer, so each attribute's colours land on the lexer style that StyleOfAttribute names and are
 * applied again on every change of the scheme. StyleWithComponentLexer instead runs the lexer in a
 * hidden editor and reads back one style number per byte of a text.
 */
#include "Synlexerfactory.h"

#include "Synlexersyn.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercmake.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerd.h>
#include <Qsci/qscilexerdiff.h>
#include <Qsci/qscilexerfortran.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerlua.h>
#include <Qsci/qscilexermakefile.h>
#include <Qsci/qscilexermarkdown.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertcl.h>
#include <Qsci/qscilexertex.h>
#include <Qsci/qscilexerverilog.h>
#include <Qsci/qscilexervhdl.h>
#include <Qsci/qscilexeryaml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>

namespace {

// Go through the C++ lexer, which knows its comments, strings, raw strings
// in back quotes and numbers; only the words differ.
class TGoLexer : public QsciLexerCPP {
public:
    // Back-quoted strings get the C++ lexer's raw-string style, which is where Go's back-quoted
    // literals belong.
    explicit TGoLexer(QObject* parent) : QsciLexerCPP(parent) { setHighlightBackQuotedStrings(true); }
    const char* language() const override { return "Go"; }
    const char* keywords(int set) const override
    {
        // Set 1 holds the primary keywords and set 2 the secondary words; every other set returns
        // no words, so the C++ lexer's remaining word lists are not used for Go.
        if (set == 1)
            return "break case chan const continue default defer else fallthrough for func go goto if import "
                   "interface map package range return select struct switch type var";
        if (set == 2)
            return "any bool byte comparable complex64 complex128 error float32 float64 int int8 int16 int32 int64 "
                   "rune string uint uint8 uint16 uint32 uint64 uintptr true false iota nil append cap clear close "
                   "complex copy delete imag len make max min new panic print println real recover";
        return nullptr;
    }
};

// TypeScript through the JavaScript mode of the C++ lexer, with its own
// words; template literals are strings in back quotes.
class TTypeScriptLexer : public QsciLexerJavaScript {
public:
    explicit TTypeScriptLexer(QObject* parent) : QsciLexerJavaScript(parent) { setHighlightBackQuotedStrings(true); }
    const char* language() const override { return "TypeScript"; }
    const char* keywords(int set) const override
    {
        // Only set 1 is replaced; set 2 and every other set return no words.
        if (set == 1)
            return "abstract any as asserts async await bigint boolean break case catch class const constructor "
                   "continue debugger declare default delete do else enum export extends false finally for from "
                   "function get global if implements import in infer instanceof interface is keyof let module "
                   "namespace never new null number object of override package private protected public readonly "
                   "require return satisfies set static string super switch symbol this throw true try type typeof "
                   "undefined unique unknown var void while with yield";
        return nullptr;
    }
};

// Rust has no lexer class of QScintilla's, but the lexer bundled with the
// component serves through its name.
class TRustLexer : public QsciLexer {
public:
    // The highlighter is held by reference, so it must outlive this lexer; NewLexer passes the one
    // the lexer is made for.
    TRustLexer(const TSynLexerSyn& highlighter, QObject* parent) : QsciLexer(parent), FHighlighter(highlighter) {}
    const char* language() const override { return "Rust"; }
    const char* lexer() const override { return "rust"; }
    QString description(int style) const override
    {
        // Maps the style number through the highlighter: style 7 gets the name of its attribute,
        // while style 8, which the Rust row does not list, maps to -1 and gets an empty string,
        // QScintilla's mark of a style not in use.
        const int attribute = FHighlighter.AttributeOfStyle(style);
        return attribute >= 0 ? FHighlighter.GetAttribute(attribute)->Name() : QString();
    }
    const char* keywords(int set) const override
    {
        if (set == 1)
            return "as async await break const continue crate dyn else enum extern false fn for if impl in let loop "
                   "match mod move mut pub ref return self Self static struct super trait true type union unsafe use "
                   "where while macro_rules";
        if (set == 2)
            return "bool char f32 f64 i8 i16 i32 i64 i128 isize str u8 u16 u32 u64 u128 usize String Vec Option "
                   "Result Box Some None Ok Err";
        return nullptr;
    }

private:
    const TSynLexerSyn& FHighlighter;
};

// Every lexer is made a child of `parent`; an enum value without a case here falls through to
// nullptr, which both callers treat as no lexer.
QsciLexer* NewLexer(const TSynLexerSyn& highlighter, QObject* parent)
{
    switch (highlighter.Lexer()) {
    case TSynComponentLexer::Bash: return new QsciLexerBash(parent);
    case TSynComponentLexer::Makefile: return new QsciLexerMakefile(parent);
    case TSynComponentLexer::CMake: return new QsciLexerCMake(parent);
    case TSynComponentLexer::JSON: return new QsciLexerJSON(parent);
    case TSynComponentLexer::YAML: return new QsciLexerYAML(parent);
    case TSynComponentLexer::Markdown: return new QsciLexerMarkdown(parent);
    case TSynComponentLexer::Diff: return new QsciLexerDiff(parent);
    case TSynComponentLexer::Properties: return new QsciLexerProperties(parent);
    case TSynComponentLexer::Lua: return new QsciLexerLua(parent);
    case TSynComponentLexer::Batch: return new QsciLexerBatch(parent);
    case TSynComponentLexer::SQL: return new QsciLexerSQL(parent);
    case TSynComponentLexer::TeX: return new QsciLexerTeX(parent);
    case TSynComponentLexer::Fortran: return new QsciLexerFortran(parent);
    case TSynComponentLexer::Verilog: return new QsciLexerVerilog(parent);
    case TSynComponentLexer::VHDL: return new QsciLexerVHDL(parent);
    case TSynComponentLexer::Tcl: return new QsciLexerTCL(parent);
    case TSynComponentLexer::D: return new QsciLexerD(parent);
    case TSynComponentLexer::Rust: return new TRustLexer(highlighter, parent);
    case TSynComponentLexer::Go: return new TGoLexer(parent);
    case TSynComponentLexer::TypeScript: return new TTypeScriptLexer(parent);
    }
    return nullptr;
}

// What SCI_GETSTYLEDTEXT takes (Scintilla's Sci_TextRange, whose header
// QScintilla does not install).
struct TTextRange {
    // Fields in Scintilla's order: the first byte, the end byte (exclusive) and the buffer that
    // receives the pairs.
    long cpMin;
    long cpMax;
    char* text;
};

// Sets each of bold, italic and underline from the flags, clearing any the base font had: a bold
// editor font with a style of 0 comes back not bold.
QFont StyledFont(const QFont& base, int style)
{
    QFont font = base;
    font.setBold((style & fsBold) != 0);
    font.setItalic((style & fsItalic) != 0);
    font.setUnderline((style & fsUnderline) != 0);
    return font;
}

// Keeps a lexer coloured by its highlighter's scheme; a child of the lexer,
// so it goes with it and stops listening then.
class TSchemeBinding : public QObject {
public:
    // Copies the editor's font and colours once; later changes to the editor's own font or colours
    // are not followed.
    TSchemeBinding(TSynLexerSyn* highlighter, QsciLexer* lexer, QsciScintilla* editor)
        : QObject(lexer), FHighlighter(highlighter), FLexer(lexer), FFont(editor->font()),
          FText(editor->color()), FPaper(editor->paper())
    {
        Apply();
        // The lexer hands each change on to the editor's styles, which repaints.
        FListenerId = FHighlighter->AddChangeListener([this] { Apply(); });
    }
    // Unregisters before the binding is destroyed, so the highlighter never calls Apply on a
    // deleted object.
    ~TSchemeBinding() override { FHighlighter->RemoveChangeListener(FListenerId); }

private:
    void Apply()
    {
        // Style -1 sets every style, so each one starts from the editor's font and colours; this
        // also wipes colours an earlier Apply gave to attributes, and leaves everything plain when
        // the highlighter is disabled.
        FLexer->setDefaultFont(FFont);
        FLexer->setDefaultColor(FText);
        FLexer->setDefaultPaper(FPaper);
        FLexer->setFont(FFont, -1);
        FLexer->setColor(FText, -1);
        FLexer->setPaper(FPaper, -1);
        if (!FHighlighter->Enabled())
            return;
        for (int index = 0; index < FHighlighter->GetAttribCount(); ++index) {
            const TSynHighlighterAttributes& attribute = *FHighlighter->GetAttribute(index);
            // The attribute's lexer style number: Makefile's Target attribute lands on style 5.
            const int style = FHighlighter->StyleOfAttribute(index);
            const QColor foreground = ColorToQColor(attribute.Foreground());
            const QColor background = ColorToQColor(attribute.Background());
            // An invalid colour from ColorToQColor falls back to the editor's text or paper
            // colour.
            FLexer->setColor(foreground.isValid() ? foreground : FText, style);
            FLexer->setPaper(background.isValid() ? background : FPaper, style);
            FLexer->setFont(StyledFont(FFont, attribute.Style()), style);
        }
    }

    TSynLexerSyn* FHighlighter;
    QsciLexer* FLexer;
    QFont FFont;
    QColor FText;
    QColor FPaper;
    int FListenerId = 0;
};

} // namespace

QsciLexer* CreateComponentLexer(TSynLexerSyn* highlighter, QsciScintilla* editor)
{
    // The lexer becomes the editor's child, and the binding, if made, the lexer's.
    QsciLexer* lexer = NewLexer(*highlighter, editor);
    if (lexer)
        new TSchemeBinding(highlighter, lexer, editor);
    return lexer;
}

bool StyleWithComponentLexer(const TSynLexerSyn& highlighter, QByteArrayView text, std::vector<unsigned char>& styles)
{
    styles.clear();
    // QsciScintilla is a widget, which needs a QApplication; with only a QCoreApplication, or none
    // (instance() is null and the cast gives null), this returns false with `styles` empty.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    // A local editor that is never shown; the lexer, its child, is destroyed with it on return.
    QsciScintilla editor;
    QsciLexer* lexer = NewLexer(highlighter, &editor);
    if (!lexer)
        return false;
    editor.setUtf8(true);
    editor.setLexer(lexer);
    // Appended in one piece: the text may hold NUL bytes.
    editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    // Styles the whole document now (an end of -1 means the document's end) instead of waiting for
    // painting to ask.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    styles.resize(static_cast<std::size_t>(text.size()));
    // The styled text comes as pairs of a byte and its style.
    constexpr long Window = 1 << 20;
    // Room for Window pairs plus the two NUL bytes Scintilla writes after them.
    std::vector<char> pairs(static_cast<std::size_t>(2 * Window + 2));
    // Reads in windows of 1 MiB: a 2,621,440-byte text is read as [0, 1048576), [1048576, 2097152)
    // and [2097152, 2621440).
    for (long from = 0; from < text.size(); from += Window) {
        const long to = std::min<long>(text.size(), from + Window);
        TTextRange range{from, to, pairs.data()};
        editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0UL, &range);
        // The style of byte `at` is the second byte of its pair: at = from + 3 reads pairs[7].
        for (long at = from; at < to; ++at)
            styles[static_cast<std::size_t>(at)] = static_cast<unsigned char>(pairs[static_cast<std::size_t>(2 * (at - from) + 1)]);
    }
    // Each entry is a Scintilla style number; AttributeOfStyle turns it into an attribute index,
    // or -1.
    return true;
}
