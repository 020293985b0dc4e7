// Feeds arbitrary bytes to the highlighters' settings as the INI file that
// holds their "SYNTAX:" sections, and checks, besides "no crash, no hang, no
// sanitizer report":
// - the dialogs' filter is each highlighter's filter and "|", in table order,
//   then "All Files (*.*)|*.*";
// - what was read is written back and read again to the very same settings
//   (enabled, filter, every attribute's colours and style): the settings
//   dialog's OK keeps what it did not change;
// - the filter helpers take any filter: its parts, its name filters, the
//   candidates for a file name; a filter composed of a name and patterns that
//   hold no "|" or "(" gives them back.
#include "config/Syntaxsettings.h"
#include "editor/highlighters/Synhighlighter.h"
#include "editor/highlighters/Synhighlighters.h"
#include "platform/Exception.h"
#include "platform/Inifile.h"
#include "support/Scratchfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void Broken(const char* what, const TSynCustomHighlighter* highlighter)
{
    std::fprintf(stderr, "%s: %s\n", what, highlighter ? highlighter->Name().toUtf8().constData() : "");
    std::abort();
}

// Copies of the table, set up once: each input starts them from the
// highlighters as made.
struct TTable {
    std::vector<std::unique_ptr<TSynCustomHighlighter>> Made = CreateHighlighters();
    std::vector<std::unique_ptr<TSynCustomHighlighter>> Owned;
    std::vector<TSynCustomHighlighter*> Read, Reread;

    TTable()
    {
        for (auto* list : {&Read, &Reread})
            for (const auto& highlighter : Made) {
                Owned.emplace_back(highlighter->Clone());
                list->push_back(Owned.back().get());
            }
    }
    void Reset()
    {
        for (std::size_t i = 0; i < Made.size(); ++i) {
            Read[i]->Assign(*Made[i]);
            Reread[i]->Assign(*Made[i]);
        }
    }
};

bool SameSettings(const TSynCustomHighlighter& a, const TSynCustomHighlighter& b)
{
    if (a.Enabled() != b.Enabled() || a.DefaultFilter() != b.DefaultFilter() || a.GetAttribCount() != b.GetAttribCount())
        return false;
    for (int i = 0; i < a.GetAttribCount(); ++i) {
        const TSynHighlighterAttributes& x = *a.GetAttribute(i);
        const TSynHighlighterAttributes& y = *b.GetAttribute(i);
        if (x.Background() != y.Background() || x.Foreground() != y.Foreground() || x.Style() != y.Style())
            return false;
    }
    return true;
}

void CheckFilterHelpers(const TSynCustomHighlighter& highlighter, const std::vector<TSynCustomHighlighter*>& table)
{
    const QString& filter = highlighter.DefaultFilter();
    const QString name = DescriptionOfFilter(filter);
    const QString patterns = PatternsOfFilter(filter);
    static_cast<void>(HighlighterDisplayName(highlighter));
    static_cast<void>(DialogNameFilters(filter + QStringLiteral("|")));
    if (!patterns.contains(u'|') && !patterns.contains(u'(') && !patterns.contains(u')')) {
        const QString composed = ComposeFilter(name, patterns);
        if (composed.size() > TIniFile::MaxValueLength)
            Broken("a composed filter is longer than the file keeps", &highlighter);
        if (!composed.isEmpty() && (PatternsOfFilter(composed) != patterns || DescriptionOfFilter(composed) != name))
            Broken("a composed filter does not give its parts back", &highlighter);
    }
    // A filter without "|" matches nothing. Comma text ends at a NUL, as the
    // class library's does, and a double quote groups what follows it.
    if (!filter.contains(u'|') || patterns.contains(QChar(0)) || patterns.contains(u'"'))
        return;
    for (const QString& pattern : patterns.split(u';')) {
        const QString trimmed = pattern.trimmed();
        // Comma text: blanks and control characters separate too, and a
        // byte that is not UTF-8 reads as a character comma text may take for one.
        const bool plain = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
            return c.isPrint() && !c.isSurrogate() && c != u',' && c != u'"' && c != u'/' && !c.isSpace();
        });
        if (!trimmed.startsWith(QStringLiteral("*.")) || trimmed.size() < 3 || !plain)
            continue;
        // A file named with the pattern's extension finds the highlighter.
        const QString fileName = QStringLiteral("/some/file") + trimmed.mid(1);
        if (ExtensionPattern(fileName) == trimmed.toUpper() && !FilterMatches(highlighter, trimmed.toUpper()))
            Broken("a highlighter does not match its own pattern", &highlighter);
        static_cast<void>(HighlighterCandidates(table, fileName));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TTable table;
    table.Reset();
    const QString path = ScratchFolder() + QStringLiteral("/lectorn.ini");
    const QString again = ScratchFolder() + QStringLiteral("/again.ini");
    WriteScratchFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    WriteScratchFile(again, QByteArray());

    const QString dialogFilter = LoadSyntaxSettings(TIniFile(path), table.Read);
    QString expected;
    for (const TSynCustomHighlighter* highlighter : table.Read)
        expected += highlighter->DefaultFilter() + u'|';
    if (dialogFilter != expected + QStringLiteral("All Files (*.*)|*.*"))
        Broken("the dialogs' filter is not the highlighters' filters", nullptr);

    try {
        TIniFile written(again);
        SaveSyntaxSettings(written, table.Read);
    } catch (const Exception&) {
        Broken("the settings could not be written", nullptr);
    }
    LoadSyntaxSettings(TIniFile(again), table.Reread);
    for (std::size_t i = 0; i < table.Read.size(); ++i) {
        if (!SameSettings(*table.Read[i], *table.Reread[i]))
            Broken("settings written and read again changed", table.Read[i]);
        CheckFilterHelpers(*table.Read[i], table.Read);
    }
    return 0;
}
