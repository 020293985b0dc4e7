#pragma once

#include "Synhighlighter.h"

#include <memory>
#include <vector>

// The languages coloured by the editor component's own lexers (QScintilla's
// and the ones it bundles) rather than by a highlighter of ours.
enum class TSynComponentLexer {
    Bash, Makefile, CMake, JSON, YAML, Markdown, Diff, Properties, Lua, Batch, SQL, TeX, Fortran, Verilog, VHDL,
    Tcl, D, Rust, Go, TypeScript
};

// One style of a component lexer: its number, its name (the lexer's own
// description of it) and its default colours and font style.
struct TSynLexerStyle {
    int style;
    const char* name;
    TColor foreground;
    TColor background;
    int fontStyle;
};

// A highlighter whose colouring a lexer of the editor component does. This
// side holds what needs no window: the scheme (one attribute per style the
// lexer names, so colours and styles are edited and stored like those of
// the other highlighters, in a "SYNTAX:" section of its own), the filter and
// the sample; the editor makes the lexer (editor/highlighters/Synlexerfactory)
// and the HTML export runs it over the text through the styler the program
// installs (SetComponentStyler in Synexporterhtml.h).
//
// Without a lexer, TokenizeLine gives each line as one run of the "Default"
// attribute: what the paged view of a huge file shows.
class TSynLexerSyn : public TSynCustomHighlighter {
public:
    explicit TSynLexerSyn(TSynComponentLexer lexer);

    QString ClassName() const override { return QStringLiteral("TSynLexerSyn"); }
    QString GetLanguageName() const override;
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    TSynComponentLexer Lexer() const { return FLexer; }
    // The lexer's style of the attribute at `index`.
    int StyleOfAttribute(int index) const;
    // The attribute that colours the style, or -1 for a style the scheme
    // does not name (drawn in the editor's own colours).
    int AttributeOfStyle(int style) const;
    // Every style the scheme names, with its default colours, in the
    // lexer's order.
    const std::vector<TSynLexerStyle>& Styles() const;

private:
    TSynComponentLexer FLexer;
    std::vector<int> FStyleOfAttribute;
    std::vector<int> FAttributeOfStyle;
    int FDefaultAttribute = 0;
};

// One highlighter per component lexer, in the order of TSynComponentLexer.
std::vector<std::unique_ptr<TSynCustomHighlighter>> CreateLexerHighlighters();
