/*
 * Provides googletest PrintTo overloads for QString, QByteArray and QStringList, so failed
 * assertions print quoted text and a list as {"a", "b"}.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt values in assertions.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList& items, std::ostream* out)
{
    *out << "{";
    for (qsizetype i = 0; i < items.size(); ++i)
        *out << (i ? ", \"" : "\"") << items[i].toStdString() << '"';
    *out << "}";
}
