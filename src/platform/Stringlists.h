#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QCollator;

// The class library's string-list conventions that persisted values rely on.

// Splits comma text: items are separated by commas and by white space (any
// character up to the blank); an item in double quotes may contain either, with
// "" standing for one quote. "a,,b" yields an empty middle item, and a trailing
// comma yields an empty last item.
QStringList CommaTextToList(const QString& text);

// Joins items as comma text, quoting an item that holds a blank, a control
// character, a comma or a double quote. A list of one empty item gives "".
QString ListToCommaText(const QStringList& items);

// Compares two texts ignoring letter case the way the user's locale orders them.
int CompareTextLocale(const QString& a, const QString& b);

// Sorts by CompareTextLocale; equal items keep their order.
void SortIgnoringCase(QStringList& items);
// The same in the order of `locale` instead of the user's.
void SortIgnoringCase(QStringList& items, const QLocale& locale);

// The order SortIgnoringCase gives, as the items' positions, with a
// comparison of its own: for a thread other than the user interface's (a
// collator may not be used by two threads at once), and for callers that keep
// something beside each item. Making one costs as much as opening a collator:
// keep it for many sorts.
class TNameOrder {
public:
    TNameOrder();
    ~TNameOrder();
    TNameOrder(const TNameOrder&) = delete;
    TNameOrder& operator=(const TNameOrder&) = delete;
    std::vector<qsizetype> Order(const QStringList& items) const;

private:
    std::unique_ptr<QCollator> FCollator;
    bool FFoldedUnits = false;
};

// Position of the first item equal to text ignoring letter case, or -1.
qsizetype IndexOfText(const QStringList& items, const QString& text);
