#include "Stringlists.h"

#include <QCollator>
#include <algorithm>
#include <vector>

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

QCollator CaseInsensitiveCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

const QCollator& DefaultCollator()
{
    static const QCollator collator = CaseInsensitiveCollator(QLocale());
    return collator;
}

// Whether compare() is a plain comparison of case-folded code units: so it
// is without a collation library (the C locale), and there the sort keys
// are the raw text, which a library's keys never are when case is ignored.
bool ComparesFoldedUnits(const QCollator& collator)
{
    return collator.sortKey(QStringLiteral("a")).compare(collator.sortKey(QStringLiteral("A"))) != 0;
}

char16_t FoldedUnit(char32_t unit)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : char16_t(unit);
    return char16_t(QChar::toCaseFolded(unit));
}

// Appends the text as that comparison sees it: simple case folding per code
// unit, where the second half of a surrogate pair is folded as part of its
// character and the first half is kept.
void AppendFoldedUnits(const QString& text, std::vector<char16_t>& out)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = in[i];
        if (QChar::isLowSurrogate(unit) && i > 0 && QChar::isHighSurrogate(in[i - 1]))
            out.push_back(QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(in[i - 1], unit))));
        else if (QChar::isSurrogate(unit))
            out.push_back(unit);
        else
            out.push_back(FoldedUnit(unit));
    }
}

// Folds each item once instead of once per comparison (about log2(n)
// times), all into one buffer: no allocation per item, and the memory goes
// back as a whole. Equal keys keep the items' order.
std::vector<qsizetype> OrderByFoldedUnits(const QStringList& items)
{
    struct Keyed {
        size_t start;
        qsizetype length;
        qsizetype index;
    };
    size_t units = 0;
    for (const QString& item : items)
        units += size_t(item.size());
    std::vector<char16_t> folded;
    folded.reserve(units);
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        keyed.push_back({folded.size(), items[i].size(), i});
        AppendFoldedUnits(items[i], folded);
    }
    const auto key = [&folded](const Keyed& item) { return QStringView(folded.data() + item.start, item.length); };
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int order = key(a).compare(key(b), Qt::CaseSensitive);
        return order < 0 || (order == 0 && a.index < b.index);
    });
    std::vector<qsizetype> order;
    order.reserve(keyed.size());
    for (const Keyed& item : keyed)
        order.push_back(item.index);
    return order;
}

std::vector<qsizetype> OrderWithCollator(const QStringList& items, const QCollator& collator, bool foldedUnits)
{
    if (foldedUnits)
        return OrderByFoldedUnits(items);
    // A collation library compares two texts faster than it makes their
    // sort keys: it stops at the first difference (measured over 100,000
    // file names), so there the comparison per pair stays.
    std::vector<qsizetype> order(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return collator.compare(items[a], items[b]) < 0; });
    return order;
}

void SortWithCollator(QStringList& items, const QCollator& collator)
{
    if (items.size() < 2)
        return;
    const std::vector<qsizetype> order = OrderWithCollator(items, collator, ComparesFoldedUnits(collator));
    QStringList sorted;
    sorted.reserve(items.size());
    for (const qsizetype index : order)
        sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
}

} // namespace

int CompareTextLocale(const QString& a, const QString& b)
{
    return DefaultCollator().compare(a, b);
}

void SortIgnoringCase(QStringList& items)
{
    SortWithCollator(items, DefaultCollator());
}

void SortIgnoringCase(QStringList& items, const QLocale& locale)
{
    SortWithCollator(items, CaseInsensitiveCollator(locale));
}

TNameOrder::TNameOrder() : FCollator(std::make_unique<QCollator>(CaseInsensitiveCollator(QLocale())))
{
    FFoldedUnits = ComparesFoldedUnits(*FCollator);
}

TNameOrder::~TNameOrder() = default;

std::vector<qsizetype> TNameOrder::Order(const QStringList& items) const
{
    return OrderWithCollator(items, *FCollator, FFoldedUnits);
}

qsizetype IndexOfText(const QStringList& items, const QString& text)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
