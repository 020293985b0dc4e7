/*
 * Handles the command line before any window exists. EarlyCommand scans the arguments for help or
 * version, stepping over the values of options that take one and stopping at "--". FilePlaces
 * turns file arguments into a name, line and column, and considers the place forms only for names
 * that do not exist; PlaceNumber and SplitPlace parse those forms. CommandLineHelp formats the
 * Options table in two aligned columns and appends the usage notes for arguments.
 */
#include "Commandline.h"

#include <algorithm>
#include <climits>

namespace {

struct TOptionHelp {
    const char* names;
    const char* text;
};

// Every option, in the order `--help` lists them. The export's two options
// are parsed by Exportcommand; the others by main.
const TOptionHelp Options[] = {
    {"-h, --help", "Shows this help and exits."},
    {"-v, --version", "Shows the version and exits."},
    {"--new-instance", "Starts a separate copy of the program, even when one is already running on the same "
                       "configuration file (otherwise the files are handed to that copy)."},
    {"--export-html FILE", "Writes FILE as a coloured HTML page to standard output, without a window, and exits."},
    {"--syntax NAME", "With --export-html: the highlighter to use, by language name (\"C/C++\") or component "
                      "name (\"Cpp\"), without regard to case."},
};

// A line or column number: digits only; one too large for an int stays the
// largest, which goes to the last line. 0 when `text` is no number.
int PlaceNumber(QStringView text)
{
    // Rejecting text longer than 40 characters bounds the loop. Because value is clamped to
    // INT_MAX after each digit, value * 10 + 9 always fits in a qint64.
    if (text.isEmpty() || text.size() > 40)
        return 0;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        // "99999999999" stops growing at INT_MAX, so it opens at the last line.
        value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), INT_MAX);
    }
    return std::max<int>(int(value), 1);
}

// "NAME:LINE" or "NAME:LINE:COL", with one ":" more allowed at the end.
bool SplitPlace(const QString& argument, TFilePlace& place)
{
    QStringView text(argument);
    // Dropping one trailing colon turns "a.c:12:" into "a.c:12".
    if (text.endsWith(u':'))
        text.chop(1);
    const qsizetype last = text.lastIndexOf(u':');
    // last <= 0 covers both a missing colon and a colon in the first position, which would leave
    // an empty name.
    if (last <= 0 || PlaceNumber(text.mid(last + 1)) == 0)
        return false;
    // Traced: "a.c:12:5" gives last 6 and before 3, so the middle part "12" is a number and the
    // result is {a.c, 12, 5}. "src:x:7" has the non-number "x" in the middle, so the name is
    // "src:x" and the line is 7.
    const qsizetype before = text.lastIndexOf(u':', last - 1);
    if (before > 0 && PlaceNumber(text.mid(before + 1, last - before - 1)) != 0) {
        place = {text.left(before).toString(), PlaceNumber(text.mid(before + 1, last - before - 1)),
                 PlaceNumber(text.mid(last + 1))};
        return true;
    }
    place = {text.left(last).toString(), PlaceNumber(text.mid(last + 1)), 0};
    return true;
}

bool TakesValue(const QString& argument)
{
    return argument == QLatin1String("--export-html") || argument == QLatin1String("--syntax");
}

} // namespace

TEarlyCommand EarlyCommand(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (TakesValue(argument)) {
            // The value is skipped, so "--export-html -h" treats "-h" as the file name.
            ++i;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")
                   || argument == QLatin1String("-?") || argument == QLatin1String("--help-all")) {
            return TEarlyCommand::Help;
        } else if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
            return TEarlyCommand::Version;
        }
    }
    return TEarlyCommand::None;
}

QList<TFilePlace> FilePlaces(const QStringList& names, const std::function<bool(const QString&)>& exists)
{
    QList<TFilePlace> places;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        TFilePlace place{name};
        if (!exists(name)) {
            // "+LINE NAME" applies only when a next argument exists. Otherwise "+12" goes through
            // SplitPlace, fails there, and stays a plain name, because SplitPlace assigns nothing
            // when it fails.
            const int line = name.startsWith(u'+') ? PlaceNumber(QStringView(name).mid(1)) : 0;
            if (line != 0 && i + 1 < names.size()) {
                // The next argument is consumed as the file name and is not checked with exists.
                place = {names[++i], line, 0};
            } else {
                SplitPlace(name, place);
            }
        }
        places << place;
    }
    return places;
}

QString CommandLineHelp(const QString& programName)
{
    // A negative field width pads on the right, so names left-align in a 22-character column.
    // Longer names would push their text out of line, and the description text is not wrapped.
    constexpr int NameWidth = 22;
    QString text = QStringLiteral("Usage: %1 [options] [files...]\n"
                                  "Lectorn, a fast source code viewer and light editor.\n\n"
                                  "Options:\n")
                       .arg(programName);
    for (const TOptionHelp& option : Options)
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(option.names), -NameWidth).arg(QLatin1String(option.text));
    text += QStringLiteral("\nThe options of the Qt toolkit (-platform NAME, -style NAME, ...) are accepted too.\n\n"
                           "Arguments:\n"
                           "  %1  Files to open.\n"
                           "  %2  Opens FILE at that line (and column), as compilers and grep print places;\n"
                           "  %3  only when no file of the whole name exists.\n"
                           "  %4  Opens FILE at LINE.\n")
                .arg(QStringLiteral("files"), -NameWidth)
                .arg(QStringLiteral("FILE:LINE[:COL]"), -NameWidth)
                .arg(QString(), -NameWidth)
                .arg(QStringLiteral("+LINE FILE"), -NameWidth);
    return text;
}

QString CommandLineVersion()
{
    // LECTORN_VERSION must expand to a string literal, which is joined to the others at compile
    // time.
    return QStringLiteral("Lectorn " LECTORN_VERSION "\n");
}
