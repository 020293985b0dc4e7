// Feeds arbitrary bytes to the languages the editor component's own lexers
// colour, through the program's editor and through the HTML export (which
// runs the lexer in an editor it never shows), on the offscreen platform.
// The input's first byte chooses the language, the rest is the text.
// Properties checked, besides "no crash, no hang, no sanitizer report" (the
// component itself is not instrumented; our side of it is):
// - the editor colours the whole text (its styled end reaches the text's);
// - the export styles every byte, and its page is valid UTF-8 that opens as
//   many spans as it closes, as UTF-8 and as Latin-1.
// The application and one editor per language are made once.
#include "editor/Synmemo.h"
#include "editor/highlighters/Synexporterhtml.h"
#include "editor/highlighters/Synhighlighters.h"
#include "editor/highlighters/Synlexerfactory.h"
#include "editor/highlighters/Synlexersyn.h"

#include <QApplication>
#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void Broken(const char* what, const TSynCustomHighlighter& highlighter, std::size_t size)
{
    std::fprintf(stderr, "%s: %s, text of %zu bytes\n", what, highlighter.Name().toUtf8().constData(), size);
    std::abort();
}

struct TLanguage {
    TSynLexerSyn* highlighter;
    std::unique_ptr<TSynMemo> editor;
};

std::vector<TLanguage>& Languages()
{
    static const auto highlighters = CreateHighlighters();
    static std::vector<TLanguage> languages = [] {
        std::vector<TLanguage> made;
        for (const auto& highlighter : highlighters)
            if (auto* lexer = dynamic_cast<TSynLexerSyn*>(highlighter.get())) {
                auto editor = std::make_unique<TSynMemo>();
                editor->SetHighlighter(lexer);
                made.push_back({lexer, std::move(editor)});
            }
        return made;
    }();
    return languages;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    SetComponentStyler(&StyleWithComponentLexer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    TLanguage& language = Languages()[data[0] % Languages().size()];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    TSynMemo& editor = *language.editor;
    editor.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    if (editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) != text.size())
        Broken("the editor did not colour the whole text", *language.highlighter, size);

    std::vector<unsigned char> styles;
    if (!StyleWithComponentLexer(*language.highlighter, text, styles) || styles.size() != static_cast<std::size_t>(text.size()))
        Broken("the export's lexer did not style every byte", *language.highlighter, size);
    for (const bool utf8 : {true, false}) {
        QByteArray page;
        QBuffer buffer(&page);
        buffer.open(QIODevice::WriteOnly);
        if (!ExportHtml(text, utf8, language.highlighter, QStringLiteral("fuzz"), buffer))
            Broken("export failed", *language.highlighter, size);
        if (!page.isValidUtf8())
            Broken("export is not UTF-8", *language.highlighter, size);
        if (page.count("<span") != page.count("</span>"))
            Broken("export leaves spans open", *language.highlighter, size);
    }
    return 0;
}
