/*
 * Reads typed text into an extension for both extension lists and builds the pattern form from it.
 * It checks adds and replacements against the current items, and converts a filter's ";"-separated
 * patterns to list items and back by swapping separators around the comma-text helpers.
 */
#include "Extensionrules.h"

#include "platform/Stringlists.h"

QString ExtensionOfEntry(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype dot = trimmed.indexOf(u'.');
    // Only the first dot splits: in "x.tar.gz" it sits at 1, so mid(2) gives "tar.gz"; "*.CPP"
    // gives "cpp".
    const QString extension = (dot < 0 ? trimmed : trimmed.mid(dot + 1)).toLower();
    static const QString refused = QStringLiteral("*?[;,|/");
    // A second dot straight after the first ("..cpp" leaves ".cpp") or a trailing one ("cpp.")
    // refuses the text.
    if (extension.startsWith(u'.') || extension.endsWith(u'.'))
        return {};
    for (const QChar c : extension)
        if (refused.contains(c))
            return {};
    return extension;
}

QString NormalizePattern(const QString& text)
{
    const QString extension = ExtensionOfEntry(text);
    return extension.isEmpty() ? QString() : QStringLiteral("*.") + extension;
}

QString EntryRuleText(const QString& entryOfCpp)
{
    return QStringLiteral("cpp, .cpp and *.CPP all give %1: letter case is ignored.").arg(entryOfCpp);
}

bool CanAddEntry(const QStringList& items, const QString& text)
{
    return !text.isEmpty() && IndexOfText(items, text) < 0;
}

bool CanReplaceEntry(const QStringList& items, int position, const QString& entry)
{
    return position >= 0 && position < items.size() && CanAddEntry(items, entry)
        && items[position].compare(entry, Qt::CaseInsensitive) != 0;
}

QStringList PatternsToList(const QString& patterns)
{
    return CommaTextToList(QString(patterns).replace(u';', u','));
}

QString ListToPatterns(const QStringList& items)
{
    return ListToCommaText(items).replace(u',', u';');
}
