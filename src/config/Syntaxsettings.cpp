/*
 * Loads the highlighter table from its configuration sections, saves it back, and builds the file
 * dialogs' filter text from each highlighter's DefaultFilter string. LoadSyntaxSettings replaces
 * every DefaultFilter with the stored one, and the helpers below parse that stored text.
 * FilterMatches, HighlighterCandidates and HighlighterDisplayName all split it at its first "|".
 * DialogNameFilters turns the combined string that LoadSyntaxSettings returns into Qt's
 * name-filter form.
 */
#include "Syntaxsettings.h"

#include "Settingsschema.h"
#include "platform/Inifile.h"
#include "platform/Stringlists.h"
#include "platform/Textscan.h"
#include "editor/highlighters/Synhighlighter.h"
#include "editor/highlighters/Synlexersyn.h"

QString LoadSyntaxSettings(const TIniFile& iniFile, const std::vector<TSynCustomHighlighter*>& highlighters)
{
    QString dialogFilter;
    for (TSynCustomHighlighter* highlighter : highlighters) {
        const QString section = Settings::SyntaxSection(highlighter->Name());
        highlighter->SetEnabled(Settings::Read(iniFile, section, Settings::SyntaxEnabled));
        highlighter->SetDefaultFilter(
            Settings::Read(iniFile, section, Settings::SyntaxFilter, highlighter->DefaultFilter()));
        // Read after SetDefaultFilter, so the dialog filter lists the stored filter rather than
        // the built-in one.
        dialogFilter += highlighter->DefaultFilter() + u'|';
        // Attribute keys count from 1, while GetAttribute counts from 0. A missing key reads as
        // empty text, the scan fails, and the attribute keeps what it had.
        for (int n = 1; n <= highlighter->GetAttribCount(); ++n) {
            const QString value = iniFile.ReadString(section, Settings::SyntaxAttributeKey(n), QString());
            int numbers[3] = {};
            if (!ScanIntegers(value, 3, true, numbers))
                continue;
            TSynHighlighterAttributes* attribute = highlighter->GetAttribute(n - 1);
            attribute->SetBackground(numbers[0]);
            attribute->SetForeground(numbers[1]);
            attribute->SetStyleFromInt(numbers[2]);
        }
    }
    return dialogFilter + QStringLiteral("All Files (*.*)|*.*");
}

void SaveSyntaxSettings(TIniFile& iniFile, const std::vector<TSynCustomHighlighter*>& highlighters)
{
    TIniFile::Batch batch(iniFile);
    for (const TSynCustomHighlighter* highlighter : highlighters) {
        const QString section = Settings::SyntaxSection(highlighter->Name());
        // Erasing first drops keys that the highlighter no longer writes, such as attribute
        // numbers above its current GetAttribCount.
        iniFile.EraseSection(section);
        Settings::Write(iniFile, section, Settings::SyntaxEnabled, highlighter->Enabled());
        Settings::Write(iniFile, section, Settings::SyntaxFilter, highlighter->DefaultFilter());
        for (int n = 1; n <= highlighter->GetAttribCount(); ++n) {
            const TSynHighlighterAttributes* attribute = highlighter->GetAttribute(n - 1);
            iniFile.WriteString(section, Settings::SyntaxAttributeKey(n),
                                QStringLiteral("%1,%2,%3")
                                    .arg(attribute->Background())
                                    .arg(attribute->Foreground())
                                    .arg(attribute->GetStyleFromInt()));
        }
    }
}

QString DescriptionOfFilter(const QString& filter)
{
    // indexOf gives -1 when there is no "|" or "(", and left(-1) returns the whole text. For
    // example, "C++ files (*.cpp;*.h)|*.cpp;*.h" becomes "C++ files ", and then "C++ files".
    QString description = filter.left(filter.indexOf(u'|'));
    description = description.left(description.indexOf(u'('));
    return description.trimmed();
}

QString PatternsOfFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    return bar < 0 ? filter : filter.mid(bar + 1);
}

QString ComposeFilter(const QString& name, const QString& patterns)
{
    const QString trimmed = name.trimmed();
    // For example, " Rust " with "*.rs" gives "Rust (*.rs)|*.rs".
    QString filter = QStringLiteral("%1 (%2)|%2").arg(trimmed, patterns);
    if (filter.size() <= TIniFile::MaxValueLength)
        return filter;
    filter = trimmed + u'|' + patterns;
    return filter.size() <= TIniFile::MaxValueLength ? filter : QString();
}

bool FilterMatches(const TSynCustomHighlighter& highlighter, const QString& pattern)
{
    const QString& filter = highlighter.DefaultFilter();
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return false;
    // For example, "*.cpp;*.h" becomes "*.CPP,*.H", which comma text splits into "*.CPP" and
    // "*.H".
    const QString patterns = filter.mid(bar + 1).toUpper().replace(u';', u',');
    return IndexOfText(CommaTextToList(patterns), pattern) >= 0;
}

QString ExtensionPattern(const QString& fileName)
{
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last path component is searched, so a dot in a folder name does not count.
    // "/src/a.tar.gz" gives "*.GZ", and "Makefile" gives "*".
    return u'*' + (dot >= 0 ? name.mid(dot).toUpper() : QString());
}

std::vector<TSynCustomHighlighter*> HighlighterCandidates(const std::vector<TSynCustomHighlighter*>& highlighters,
                                                          const QString& fileName)
{
    const QString pattern = ExtensionPattern(fileName);
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    std::vector<TSynCustomHighlighter*> own;
    std::vector<TSynCustomHighlighter*> component;
    // A path ending in "/" has an empty name, which is not tried as a pattern.
    for (TSynCustomHighlighter* highlighter : highlighters)
        if (FilterMatches(*highlighter, pattern) || (!name.isEmpty() && FilterMatches(*highlighter, name)))
            (dynamic_cast<const TSynLexerSyn*>(highlighter) ? component : own).push_back(highlighter);
    // The program's own highlighters keep the patterns they list.
    return own.empty() ? component : own;
}

QString HighlighterDisplayName(const TSynCustomHighlighter& highlighter)
{
    const QString& filter = highlighter.DefaultFilter();
    // Unlike DescriptionOfFilter, this keeps the "(patterns)" part and does not trim. "Rust
    // (*.rs)|*.rs" gives "Rust (*.rs)".
    const QString description = filter.left(filter.indexOf(u'|') >= 0 ? filter.indexOf(u'|') : filter.size());
    return description.isEmpty() ? highlighter.GetLanguageName() : description;
}

int FilterIndexOf(const std::vector<TSynCustomHighlighter*>& highlighters, const TSynCustomHighlighter* highlighter)
{
    for (size_t i = 0; i < highlighters.size(); ++i)
        if (highlighters[i] == highlighter)
            return static_cast<int>(i) + 1;
    // The position after the table matches the "All Files" entry that LoadSyntaxSettings appends
    // last.
    return static_cast<int>(highlighters.size()) + 1;
}

QStringList DialogNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList nameFilters;
    // Parts are taken in description/patterns pairs, and an unpaired last part is dropped. For
    // example, "C (*.c)|*.c;*.h|All Files (*.*)|*.*" gives "C (*.c) (*.c *.h)" and "All Files
    // (*.*) (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern.trimmed() == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        nameFilters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return nameFilters;
}
