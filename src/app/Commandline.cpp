#include "Commandline.h"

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

QString CommandLineHelp(const QString& programName)
{
    constexpr int NameWidth = 22;
    QString text = QStringLiteral("Usage: %1 [options] [files...]\n"
                                  "Lectorn, a fast source code viewer and light editor.\n\n"
                                  "Options:\n")
                       .arg(programName);
    for (const TOptionHelp& option : Options)
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(option.names), -NameWidth).arg(QLatin1String(option.text));
    text += QStringLiteral("\nThe options of the Qt toolkit (-platform NAME, -style NAME, ...) are accepted too.\n\n"
                           "Arguments:\n"
                           "  %1  Files to open.\n")
                .arg(QStringLiteral("files"), -NameWidth);
    return text;
}

QString CommandLineVersion()
{
    return QStringLiteral("Lectorn " LECTORN_VERSION "\n");
}
