/*
 * Turns one file into a highlighted HTML page without opening a window. IsExportCommand decides
 * from the arguments whether this mode applies. RunExportCommand then parses the arguments, builds
 * the highlighters with the syntax settings and fallback encoding read from the ini file, and
 * picks a highlighter by its --syntax name or else by the file. It writes the page to `output`.
 * Each failure is written to `errors` after "lectorn: " and gives status 1, success gives 0, and
 * form files are turned into text before they are exported.
 */
#include "Exportcommand.h"

#include "config/Settingsschema.h"
#include "config/Syntaxdetection.h"
#include "config/Syntaxsettings.h"
#include "editor/Textmodel.h"
#include "editor/highlighters/Synexporterhtml.h"
#include "editor/highlighters/Synhighlighters.h"
#include "platform/Exception.h"
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"
#include "platform/Formconvert.h"
#include "platform/Inifile.h"

#include <QFileInfo>
#include <QIODevice>

namespace {

const QString ExportOption = QStringLiteral("--export-html");
const QString SyntaxOption = QStringLiteral("--syntax");

struct TExportArguments {
    QString file;
    QString syntax;
    bool syntaxGiven = false;
};

// The value of `option` at `index`, as "--option=value" or "--option value";
// moves `index` past what it used. False when it is not that option.
bool TakeOption(const QStringList& arguments, qsizetype& index, const QString& option, QString& value, QString& error)
{
    const QString& argument = arguments[index];
    if (argument.startsWith(option + u'=')) {
        value = argument.mid(option.size() + 1);
        return true;
    }
    if (argument != option)
        return false;
    // When the option is the last argument, the error is set but true is still returned: the
    // caller takes the argument as this option, and its loop stops on the error.
    if (index + 1 >= arguments.size()) {
        error = option + QStringLiteral(" needs a value");
        return true;
    }
    // The next argument is the value, and `index` moves onto it so that the caller's increment
    // skips it. For ["--syntax", "Pascal"] at index 0, the value is "Pascal", index becomes 1 and
    // the loop goes on at 2.
    value = arguments[++index];
    return true;
}

bool ParseArguments(const QStringList& arguments, TExportArguments& parsed, QString& error)
{
    bool fileGiven = false;
    // Every argument must be one of the two options; the first error ends the loop, and that error
    // is the one reported.
    for (qsizetype i = 0; i < arguments.size() && error.isEmpty(); ++i) {
        QString value;
        if (TakeOption(arguments, i, ExportOption, value, error)) {
            // A second export option is an error.
            if (fileGiven)
                error = ExportOption + QStringLiteral(" takes one file");
            parsed.file = value;
            fileGiven = true;
        } else if (TakeOption(arguments, i, SyntaxOption, value, error)) {
            parsed.syntax = value;
            parsed.syntaxGiven = true;
        } else {
            error = QStringLiteral("unexpected argument '%1'").arg(arguments[i]);
        }
    }
    // "--export-html=" with nothing after the sign gives an empty name, which counts as no file.
    if (error.isEmpty() && parsed.file.isEmpty())
        error = ExportOption + QStringLiteral(" needs a file name");
    return error.isEmpty();
}

// Matches the language name or the highlighter's Name, ignoring case; the first highlighter in the
// list that matches is returned.
TSynCustomHighlighter* HighlighterNamed(const std::vector<TSynCustomHighlighter*>& highlighters, const QString& name)
{
    for (TSynCustomHighlighter* highlighter : highlighters)
        if (highlighter->GetLanguageName().compare(name, Qt::CaseInsensitive) == 0
            || highlighter->Name().compare(name, Qt::CaseInsensitive) == 0)
            return highlighter;
    return nullptr;
}

QString LanguageNames(const std::vector<TSynCustomHighlighter*>& highlighters)
{
    QStringList names;
    for (const TSynCustomHighlighter* highlighter : highlighters)
        names << highlighter->GetLanguageName();
    return names.join(QStringLiteral(", "));
}

// A form file is shown in its text notation, so it is exported in it too.
bool ExportFormFile(const QString& path, const TSynCustomHighlighter* highlighter, QIODevice& output, QString& error)
{
    QByteArray content;
    if (!ReadRegularFile(path, content, error))
        return false;
    QByteArray text;
    try {
        TFormFileFormat format = TFormFileFormat::Unknown;
        // A failed conversion throws Exception, whose message becomes the reported error.
        text = FormResourceToText(content, format);
    } catch (const Exception& failure) {
        error = failure.Message();
        return false;
    }
    // The page shows the text, without the byte-order mark of the file.
    const TMarkedText marked = SplitByteOrderMark(text);
    // The scanner tells the exporter whether the text is UTF-8.
    TTextScanner scanner;
    scanner.Add(marked.Text);
    if (!ExportHtml(marked.Text, scanner.IsUtf8(), highlighter, QFileInfo(path).fileName(), output)) {
        error = QStringLiteral("Cannot write the output");
        return false;
    }
    return true;
}

void WriteError(QIODevice& errors, const QString& message)
{
    errors.write((QStringLiteral("lectorn: ") + message + u'\n').toLocal8Bit());
}

} // namespace

// Either form of the export option switches to this mode, wherever it stands among the arguments.
bool IsExportCommand(const QStringList& arguments)
{
    for (const QString& argument : arguments)
        if (argument == ExportOption || argument.startsWith(ExportOption + u'='))
            return true;
    return false;
}

int RunExportCommand(const QStringList& arguments, const QString& iniPath, QIODevice& output, QIODevice& errors)
{
    TExportArguments parsed;
    QString error;
    if (!ParseArguments(arguments, parsed, error)) {
        WriteError(errors, error);
        return 1;
    }
    // `owned` keeps the highlighters alive to the end of the function; the plain pointers are for
    // the functions that take a list.
    const auto owned = CreateHighlighters();
    std::vector<TSynCustomHighlighter*> highlighters;
    for (const auto& highlighter : owned)
        highlighters.push_back(highlighter.get());
    const TIniFile iniFile(iniPath);
    LoadSyntaxSettings(iniFile, highlighters);
    // The encoding name is stored as a QString and handed on as Latin-1 bytes.
    SetFallbackEncoding(Settings::Read(iniFile, Settings::FallbackEncoding).toLatin1());

    TSynCustomHighlighter* highlighter = nullptr;
    if (parsed.syntaxGiven) {
        highlighter = HighlighterNamed(highlighters, parsed.syntax);
        if (!highlighter) {
            WriteError(errors, QStringLiteral("no syntax is named '%1'; the names are: %2")
                                   .arg(parsed.syntax, LanguageNames(highlighters)));
            return 1;
        }
    } else {
        // Opening the file would ask which one when several match; without
        // a window the first is taken.
        const std::vector<TSynCustomHighlighter*> candidates = HighlighterCandidatesOfFile(highlighters, parsed.file);
        highlighter = candidates.empty() ? nullptr : candidates.front();
    }

    // The highlighter named "Dfm" marks a form file, which needs the text conversion first; with
    // no highlighter the file is exported as plain text.
    const bool formFile = highlighter && highlighter->Name() == QLatin1String("Dfm");
    const bool done = formFile ? ExportFormFile(parsed.file, highlighter, output, error)
                               : ExportHtmlFile(parsed.file, highlighter, output, error);
    if (!done) {
        // The name byte for byte, as the user typed it.
        errors.write("lectorn: " + EncodeFileName(parsed.file) + ": " + error.toLocal8Bit() + '\n');
        return 1;
    }
    return 0;
}
