#include "Extensionrules.h"

#include "platform/Stringlists.h"

QString ExtensionOfEntry(const QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? text : text.mid(dot + 1);
}

QString NormalizePattern(const QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    QString pattern = dot < 0 ? u'.' + text : text.mid(dot);
    if (!pattern.contains(u'*'))
        pattern.prepend(u'*');
    return pattern;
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

bool IsStorablePattern(const QString& pattern)
{
    return !pattern.contains(u';') && !pattern.contains(u'|');
}

QStringList PatternsToList(const QString& patterns)
{
    return CommaTextToList(QString(patterns).replace(u';', u','));
}

QString ListToPatterns(const QStringList& items)
{
    return ListToCommaText(items).replace(u',', u';');
}
