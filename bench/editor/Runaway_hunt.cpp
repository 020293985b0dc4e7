// Looks for runaways in real files: a line after which a highlighter colours
// everything to the end of the file as a string or a comment, the mark of a
// construct it misreads. Each file gets the highlighter its extension picks
// (the first one when several match). Not a test: bench/editor/hunt-runaways.sh
// feeds it files unpacked from Debian packages.
//
// Usage: hunt-runaways [--min-lines N] FILE...
// Prints "path:line: Highlighter: the last N lines are Attribute" per runaway,
// then "FIGURE runaway_files <count>" and "FIGURE hunted_files <count>".

#include "config/Syntaxsettings.h"
#include "editor/highlighters/Synhighlighters.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::set<QString> QuotedAttributes = {
    QStringLiteral("String"), QStringLiteral("Comment"), QStringLiteral("Documentation"),
    QStringLiteral("CDATA Section"), QStringLiteral("DOCTYPE Section"), QStringLiteral("Attribute Value"),
    QStringLiteral("Value"), QStringLiteral("Processing Instruction"), QStringLiteral("Assembler")};

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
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
    return lines;
}

// Ends of the file that are data or documentation by the language's own rules.
bool IsLegitimateTail(std::string_view line)
{
    return line.starts_with("__END__") || line.starts_with("__DATA__") || line.starts_with("=")
        || line.starts_with("\"\"\"") || line.starts_with("'''");
}

// The attribute that colours every non-blank byte of the line, or -1 when
// the line mixes attributes; -2 for a blank line.
int LineAttribute(const TSynCustomHighlighter& highlighter, std::string_view line, const std::vector<TSynToken>& tokens)
{
    int attribute = -2;
    for (const TSynToken& token : tokens) {
        const std::string_view text = line.substr(token.start, token.length);
        if (text.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        if (attribute == -2)
            attribute = static_cast<int>(token.attribute);
        else if (attribute != static_cast<int>(token.attribute))
            return -1;
    }
    (void)highlighter;
    return attribute;
}

bool Hunt(const std::vector<TSynCustomHighlighter*>& highlighters, const QString& path, std::size_t minLines)
{
    const std::vector<TSynCustomHighlighter*> candidates = HighlighterCandidates(highlighters, path);
    if (candidates.empty())
        return false;
    const TSynCustomHighlighter& highlighter = *candidates.front();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const std::vector<std::string_view> lines = SplitLines(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::vector<int> attributes(lines.size());
    std::vector<TSynToken> tokens;
    TSynRangeState state = 0;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        tokens.clear();
        state = highlighter.TokenizeLine(lines[row], state, tokens);
        attributes[row] = LineAttribute(highlighter, lines[row], tokens);
    }
    // The run of quoted lines at the end of the file (blank lines included).
    std::size_t first = lines.size();
    int runAttribute = -2;
    while (first > 0) {
        const int attribute = attributes[first - 1];
        if (attribute == -2) {
            --first;
            continue;
        }
        if (attribute < 0 || !QuotedAttributes.count(highlighter.GetAttribute(attribute)->Name()))
            break;
        if (runAttribute != -2 && attribute != runAttribute)
            break;
        runAttribute = attribute;
        --first;
    }
    std::size_t quoted = 0;
    for (std::size_t row = first; row < lines.size(); ++row)
        quoted += attributes[row] != -2;
    if (runAttribute < 0 || quoted < minLines)
        return false;
    // The line where it turned: the last one before the run, or the run's
    // first when the file starts inside it.
    const std::size_t turn = first > 0 ? first - 1 : 0;
    std::size_t firstQuoted = first;
    while (firstQuoted < lines.size() && attributes[firstQuoted] == -2)
        ++firstQuoted;
    if (IsLegitimateTail(lines[firstQuoted]) || IsLegitimateTail(lines[turn]))
        return false;
    // A run whose first line opens the comment or string itself (a closing
    // block of documentation, a commented-out tail) is the file's own; a
    // here-document runs to its terminator, which the file may end with.
    tokens.clear();
    highlighter.TokenizeLine(lines[firstQuoted], 0, tokens);
    for (const TSynToken& token : tokens) {
        if (lines[firstQuoted].substr(token.start, token.length).find_first_not_of(" \t") == std::string_view::npos)
            continue;
        if (static_cast<int>(token.attribute) == runAttribute)
            return false;
        break;
    }
    if (lines[turn].find("<<") != std::string_view::npos && runAttribute >= 0
        && highlighter.GetAttribute(runAttribute)->Name() == QLatin1String("String"))
        return false;
    std::printf("%s:%zu: %s: the last %zu lines are %s: %.*s\n", QFile::encodeName(path).constData(), turn + 1,
                highlighter.Name().toUtf8().constData(), quoted,
                highlighter.GetAttribute(runAttribute)->Name().toUtf8().constData(),
                static_cast<int>(std::min<std::size_t>(lines[turn].size(), 160)), lines[turn].data());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t minLines = 20;
    int first = 1;
    if (argc > 2 && std::string_view(argv[1]) == "--min-lines") {
        minLines = static_cast<std::size_t>(std::atoi(argv[2]));
        first = 3;
    }
    const auto owned = CreateHighlighters();
    std::vector<TSynCustomHighlighter*> highlighters;
    for (const auto& highlighter : owned)
        highlighters.push_back(highlighter.get());
    int runaways = 0;
    for (int i = first; i < argc; ++i)
        runaways += Hunt(highlighters, QFile::decodeName(argv[i]), minLines) ? 1 : 0;
    std::printf("FIGURE runaway_files %d\nFIGURE hunted_files %d\n", runaways, argc - first);
    return 0;
}
