#include "Stringlists.h"

#include <QCollator>
#include <algorithm>

namespace {

constexpr QChar Delimiter = u',';
constexpr QChar QuoteChar = u'"';

bool IsBlankOrControl(QChar c) { return c.unicode() <= u' '; }

// Reads a quoted item starting at the opening quote; leaves `pos` after the
// closing quote (or at the end when the quote is never closed).
QString ExtractQuoted(const QString& text, qsizetype& pos)
{
    QString item;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c == QuoteChar) {
            if (pos < text.size() && text[pos] == QuoteChar) {
                item += QuoteChar;
                ++pos;
                continue;
            }
            break;
        }
        item += c;
    }
    return item;
}

void SkipBlanks(const QString& text, qsizetype& pos)
{
    while (pos < text.size() && IsBlankOrControl(text[pos]) && text[pos] != QChar(0))
        ++pos;
}

} // namespace

QStringList CommaTextToList(const QString& text)
{
    QStringList items;
    qsizetype pos = 0;
    SkipBlanks(text, pos);
    while (pos < text.size()) {
        if (text[pos] == QuoteChar) {
            items << ExtractQuoted(text, pos);
        } else {
            const qsizetype start = pos;
            while (pos < text.size() && !IsBlankOrControl(text[pos]) && text[pos] != Delimiter)
                ++pos;
            items << text.mid(start, pos - start);
        }
        SkipBlanks(text, pos);
        if (pos < text.size() && text[pos] == Delimiter) {
            if (pos + 1 == text.size())
                items << QString();
            ++pos;
            SkipBlanks(text, pos);
        } else if (pos < text.size() && text[pos] == QChar(0)) {
            break;
        }
    }
    return items;
}

QString ListToCommaText(const QStringList& items)
{
    if (items.size() == 1 && items.first().isEmpty())
        return QString(2, QuoteChar);
    QStringList quoted;
    quoted.reserve(items.size());
    for (const QString& item : items) {
        const bool needsQuotes = std::any_of(item.begin(), item.end(), [](QChar c) {
            return IsBlankOrControl(c) || c == QuoteChar || c == Delimiter;
        });
        if (!needsQuotes) {
            quoted << item;
            continue;
        }
        QString doubled = item;
        doubled.replace(QuoteChar, QStringLiteral("\"\""));
        quoted << QuoteChar + doubled + QuoteChar;
    }
    return quoted.join(Delimiter);
}

namespace {
const QCollator& CaseInsensitiveCollator()
{
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}
} // namespace

int CompareTextLocale(const QString& a, const QString& b)
{
    return CaseInsensitiveCollator().compare(a, b);
}

void SortIgnoringCase(QStringList& items)
{
    const QCollator& collator = CaseInsensitiveCollator();
    std::stable_sort(items.begin(), items.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

qsizetype IndexOfText(const QStringList& items, const QString& text)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
