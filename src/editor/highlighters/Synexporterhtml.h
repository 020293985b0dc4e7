#pragma once

#include "Synhighlighter.h"

#include <QByteArrayView>
#include <QPalette>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class TSynLexerSyn;

// Writes a text as one self-contained HTML page, coloured as the editor
// shows it: the lines inside a <pre>, each run of one attribute wrapped in
// <span class="hl-NAME"> (NAME from the attribute's name, see ClassName),
// and a <style> block with each class's colours and font style from the
// highlighter's current scheme. Runs of an attribute that draws in the
// editor's own colours and plain style get no span; a disabled or missing
// highlighter gives plain text.
//
// The page is UTF-8. The text's bytes are written as the editor shows them:
// as UTF-8 when `utf8` is set (a byte that does not begin a valid sequence
// becomes U+FFFD), otherwise each byte as its Latin-1 character. "&", "<"
// and ">" are escaped; a control character other than tab and form feed
// (NUL included) becomes its visible Unicode control picture (NUL -> U+2400
// "␀", DEL -> U+2421), the way the editor draws them as marks rather than
// dropping them. Tab and form feed are HTML white space and are written as
// they are, so that copying from the page gives the text back. Lines end in
// "\n".
//
// It streams: each line goes out as it is given, through a small buffer, so
// neither the text nor the page needs to be held in memory.
class TSynExporterHTML {
public:
    TSynExporterHTML(QIODevice& output, const TSynCustomHighlighter* highlighter, bool utf8,
                     const QPalette& palette = QPalette());

    // The page's head up to the opening <pre>; `title` is plain text (a file
    // name is shown as captions show it, see DisplayFileName).
    void WriteHeader(const QString& title);
    // One line, without its line end, in order from the first.
    void WriteLine(std::string_view line);
    // One line coloured by a component lexer: `styles` holds the lexer's
    // style of each of its bytes (for a TSynLexerSyn highlighter).
    void WriteStyledLine(std::string_view line, const unsigned char* styles);
    // Closes the page and flushes it; false when the output refused bytes.
    bool Finish();

    // "hl-" + the attribute's name in lower case with blanks as "-"
    // ("Reserved Word" -> "hl-reserved-word").
    // Any character other than a letter, a digit, "-" or "_" becomes "-"
    // too ("C++ comment" -> "hl-c---comment"), so that the class can be
    // written in a style sheet as it is.
    static QString ClassName(const QString& attributeName);

private:
    void WriteRun(std::string_view text, std::uint32_t attribute);
    void WriteText(std::string_view text);
    void WriteUtf8Sequence(std::string_view text, std::size_t& at);
    void Flush();

    QIODevice& FOutput;
    const TSynCustomHighlighter* FHighlighter;
    bool FUtf8;
    QPalette FPalette;
    // Per attribute index: the class, empty for a run that needs no span.
    std::vector<std::string> FClasses;
    std::vector<TSynToken> FTokens;
    TSynRangeState FState = 0;
    bool FFirstLine = true;
    bool FFailed = false;
    std::string FBuffer;
};

// Runs a component lexer over a whole text, giving the style of each byte;
// false when it cannot (no lexer, no application to run it in). The program
// installs one (the lexers are the editor component's, so the running needs
// the widget library); without one such a highlighter's text is exported
// uncoloured.
using TComponentStyler = bool (*)(const TSynLexerSyn& highlighter, QByteArrayView text, std::vector<unsigned char>& styles);
void SetComponentStyler(TComponentStyler styler);

// The whole text (a document's bytes) as a page; lines end at CR LF, LF or
// CR, as the editor splits them. False when the output refused bytes.
bool ExportHtml(QByteArrayView text, bool utf8, const TSynCustomHighlighter* highlighter, const QString& title,
                QIODevice& output, const QPalette& palette = QPalette());

// A file as a page. It is read twice, in pieces (for a highlighter that a
// component lexer colours, the second time whole, as the lexer needs it): once to decide between
// UTF-8 and Latin-1 as the editor does, once to write. Only regular files
// are read. On failure `error` gets the system's one-line reason ("No such
// file or directory", "Is a directory", "Not a regular file") or "Cannot
// write the output", and the result is false.
bool ExportHtmlFile(const QString& path, const TSynCustomHighlighter* highlighter, QIODevice& output, QString& error,
                    const QPalette& palette = QPalette());
