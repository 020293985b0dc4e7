// Feeds arbitrary bytes, split into lines at CR and LF, to every highlighter
// the factory makes. Properties checked, besides "no crash, no hang, no
// sanitizer report":
// - the tokens of a line cover it exactly, in order, each at least one byte,
//   with an attribute index in range;
// - the same line in the same state gives the same tokens and end state;
// - the highlighters accept any state, not only those they produced: the
//   input is tokenised a second time from a state taken from its first bytes
//   (an editor may hold line states a highlighter did not make);
// - tokenising finishes: libFuzzer's -timeout reports a line that loops;
// - the HTML export of the input, as UTF-8 and as Latin-1, is valid UTF-8
//   and opens as many spans as it closes. One highlighter per input exports
//   (chosen by the input's length): an export writes a whole page with its
//   style sheet, which would cost more than all the tokenising.
// The highlighters are made once; an input costs only its own work.
#include "editor/highlighters/Synexporterhtml.h"
#include "editor/highlighters/Synhighlighters.h"

#include <QBuffer>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Broken(const char* what, const TSynCustomHighlighter& highlighter, std::string_view line)
{
    std::fprintf(stderr, "%s: %s, line of %zu bytes\n", what, highlighter.Name().toUtf8().constData(), line.size());
    std::abort();
}

void CheckLines(const TSynCustomHighlighter& highlighter, const std::vector<std::string_view>& lines, TSynRangeState state)
{
    static std::vector<TSynToken> tokens, again;
    for (std::string_view line : lines) {
        tokens.clear();
        const TSynRangeState next = highlighter.TokenizeLine(line, state, tokens);
        std::size_t position = 0;
        for (const TSynToken& token : tokens) {
            if (token.start != position)
                Broken("tokens leave a gap or overlap", highlighter, line);
            if (token.length == 0)
                Broken("empty token", highlighter, line);
            if (token.attribute >= static_cast<std::uint32_t>(highlighter.GetAttribCount()))
                Broken("attribute out of range", highlighter, line);
            position += token.length;
        }
        if (position != line.size())
            Broken("tokens do not cover the line", highlighter, line);
        again.clear();
        if (highlighter.TokenizeLine(line, state, again) != next || again.size() != tokens.size()
            || (!tokens.empty() && std::memcmp(again.data(), tokens.data(), tokens.size() * sizeof(TSynToken)) != 0))
            Broken("same line and state, different result", highlighter, line);
        state = next;
    }
}

void CheckExport(const TSynCustomHighlighter& highlighter, std::string_view text)
{
    for (const bool utf8 : {true, false}) {
        QByteArray page;
        QBuffer buffer(&page);
        buffer.open(QIODevice::WriteOnly);
        if (!ExportHtml(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), utf8, &highlighter,
                        QStringLiteral("fuzz"), buffer))
            Broken("export failed", highlighter, text);
        if (!page.isValidUtf8())
            Broken("export is not UTF-8", highlighter, text);
        if (page.count("<span") != page.count("</span>"))
            Broken("export leaves spans open", highlighter, text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto highlighters = CreateHighlighters();
    static std::vector<std::string_view> lines;
    lines.clear();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    lines.push_back(text.substr(start));

    TSynRangeState arbitrary = 0;
    if (size > 0)
        std::memcpy(&arbitrary, data, std::min<std::size_t>(size, sizeof arbitrary));
    for (const auto& highlighter : highlighters) {
        CheckLines(*highlighter, lines, 0);
        CheckLines(*highlighter, lines, arbitrary);
    }
    CheckExport(*highlighters[size % highlighters.size()], text);
    return 0;
}
