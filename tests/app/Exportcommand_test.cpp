/*
 * Tests the command-line HTML export. RunExportCommand takes the argument list, a settings file
 * path and two output devices; it writes either the page or a one-line error and returns the exit
 * status. The ExportCommand fixture gives each test a temporary folder, writes input files into it
 * and captures both devices into byte arrays, clearing them before every run. Further tests check
 * how IsExportCommand recognises the option, and run the built program as a separate process with
 * no display.
 */
#include "app/Exportcommand.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class ExportCommand : public ::testing::Test {
protected:
    // Writes the bytes to a file in the temporary folder and returns its path. A failed open is
    // recorded as a failure, but the path is still returned.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Runs the command on a private INI file; the exit status.
    int Run(const QStringList& arguments)
    {
        Output.clear();
        Errors.clear();
        // The QBuffers write into the fixture's arrays, so the captured text outlives the buffers
        // that go out of scope on return.
        QBuffer output(&Output), errors(&Errors);
        output.open(QIODevice::WriteOnly);
        errors.open(QIODevice::WriteOnly);
        // The settings path points into the temporary folder, so a test configures the export by
        // writing that file there before it runs.
        return RunExportCommand(arguments, Folder.filePath(QStringLiteral("lectorn.ini")), output, errors);
    }

    QTemporaryDir Folder;
    QByteArray Output;
    QByteArray Errors;
};

TEST_F(ExportCommand, ChoosesTheHighlighterAsOpeningTheFileWould)
{
    struct Case {
        const char* name;
        QByteArray text;
        QStringList extra;
        const char* fragment; // empty: no span at all
    };
    // Each case gives a file name, its text, extra options and a span the page must contain.
    const std::vector<Case> cases = {
        {"main.cpp", "int x;", {}, "<span class=\"hl-reserved-word\">int</span>"},
        {"MAIN.CPP", "int x;", {}, "<span class=\"hl-reserved-word\">int</span>"},
        // Pascal and PHP both list .inc: the first candidate, Pascal, is taken.
        {"unit.inc", "begin end;", {}, "<span class=\"hl-reserved-word\">begin</span>"},
        {"README", "int x; // c", {}, ""},
        {"notes.txt", "def f(): pass", {"--syntax", "python"}, "<span class=\"hl-reserved-word\">def</span>"},
        {"notes.txt", "int x;", {"--syntax=C/C++"}, "<span class=\"hl-reserved-word\">int</span>"},
        {"form.dfm", "object Form1: TForm1\nend\n", {}, "<span class=\"hl-key\">object</span>"},
    };
    for (const Case& row : cases) {
        const QString path = Write(QString::fromLatin1(row.name), row.text);
        EXPECT_EQ(Run(QStringList{QStringLiteral("--export-html"), path} + row.extra), 0) << row.name << Errors.constData();
        EXPECT_TRUE(Errors.isEmpty()) << row.name;
        EXPECT_TRUE(Output.startsWith("<!DOCTYPE html>\n")) << row.name;
        // An empty fragment means the file gets no highlighter, so no span may appear at all.
        if (*row.fragment)
            EXPECT_TRUE(Output.contains(row.fragment)) << row.name << "\n" << Output.constData();
        else
            EXPECT_FALSE(Output.contains("<span")) << row.name << "\n" << Output.constData();
    }
}

// The page shows the text as opening the file does: a mark decides, a code
// page is decoded (here the configured fallback, since a word or two gives
// the detector nothing to go on), and a mark is no part of the text.
TEST_F(ExportCommand, DecodesTheFileByTheEditorsRules)
{
    // The fallback code page configured here decodes bytes that carry no byte-order mark.
    Write(QStringLiteral("lectorn.ini"), "[SETTINGS]\nFallbackEncoding=KOI8-R\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* shown; // UTF-8
    };
    // Each case pairs raw file bytes with UTF-8 bytes the page must contain. The last case shows
    // an invalid sequence ending as the U+FFFD character reference.
    const std::vector<Case> cases = {
        {"utf16.txt", QByteArray("\xFF\xFEx\0=\0\xAC\x20", 8), "x=\xE2\x82\xAC"},
        {"utf32.txt", QByteArray("\0\0\xFE\xFF\0\0\0\xE9", 8), "\xC3\xA9"},
        {"koi8.txt", "\xF0\xD2\xC9\xD7\xC5\xD4", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"bad-utf8.txt", "\xC3\xBC\xC3\xBC\xFF", "\xC3\xBC\xC3\xBC&#xFFFD;"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(Run({QStringLiteral("--export-html"), Write(QString::fromLatin1(row.name), row.bytes)}), 0)
            << row.name << Errors.constData();
        EXPECT_TRUE(Output.contains(row.shown)) << row.name << "\n" << Output.constData();
        // The UTF-8 byte-order mark must not be carried into the page.
        EXPECT_FALSE(Output.contains("\xEF\xBB\xBF")) << row.name;
    }
}

TEST_F(ExportCommand, UsesTheSchemesAndFiltersOfTheConfigurationFile)
{
    // Comment (Attr3 of Cpp) red and bold; .txt files given to Python.
    Write(QStringLiteral("lectorn.ini"), "[SYNTAX:Cpp]\nAttr3=536870911,255,1\n"
                                         "[SYNTAX:Python]\nFilter=Text as Python (*.txt)|*.txt\n");
    // A .c file goes to the Cpp highlighter, and the configured style appears as the CSS rule for
    // the comment class.
    EXPECT_EQ(Run({QStringLiteral("--export-html"), Write(QStringLiteral("a.c"), "// c")}), 0);
    EXPECT_TRUE(Output.contains(".hl-comment { color: #ff0000; font-weight: bold; }")) << Output.constData();
    // The configured filter takes precedence over the extension, so a .txt file is coloured as
    // Python.
    EXPECT_EQ(Run({QStringLiteral("--export-html"), Write(QStringLiteral("a.txt"), "def f(): pass")}), 0);
    EXPECT_TRUE(Output.contains("<span class=\"hl-reserved-word\">def</span>")) << Output.constData();
}

TEST_F(ExportCommand, FailsWithOneLineAndStatusOne)
{
    const QString missing = Folder.filePath(QStringLiteral("missing.c"));
    const QString fifo = Folder.filePath(QStringLiteral("pipe.c"));
    // The named pipe lets a case show that a file that is not regular is refused instead of read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString file = Write(QStringLiteral("a.c"), "x");
    const QString broken = Write(QStringLiteral("broken.dfm"), "XYZ binary");
    struct Case {
        QStringList arguments;
        QString error;
    };
    // Each case must give exit status 1, exactly this one error line prefixed with the program's
    // name, and no output. An unknown syntax name lists every accepted name in order.
    const std::vector<Case> cases = {
        {{"--export-html", missing}, "lectorn: " + missing + ": No such file or directory\n"},
        {{"--export-html", Folder.path()}, "lectorn: " + Folder.path() + ": Is a directory\n"},
        {{"--export-html", fifo}, "lectorn: " + fifo + ": Not a regular file\n"},
        {{"--export-html"}, "lectorn: --export-html needs a value\n"},
        {{"--export-html", file, "--syntax"}, "lectorn: --syntax needs a value\n"},
        {{"--export-html", file, "extra"}, "lectorn: unexpected argument 'extra'\n"},
        {{"--export-html", file, "--export-html", file}, "lectorn: --export-html takes one file\n"},
        {{"--export-html", file, "--syntax", "Cobol"},
         "lectorn: no syntax is named 'Cobol'; the names are: C/C++, Object Pascal, Borland Forms, INI, Java, Perl, "
         "PHP, x86 Assembly, XML, C#, Cascading Style Sheet, HTML, JavaScript, MS VBScript, Python, Ruby, Visual "
         "Basic, Bash, Makefile, CMake, JSON, YAML, Markdown, Diff, Properties, Lua, Batch, SQL, TeX, Fortran, "
         "Verilog, VHDL, Tcl, D, Rust, Go, TypeScript\n"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(Run(row.arguments), 1) << row.arguments.join(u' ').toStdString();
        EXPECT_EQ(QString::fromLocal8Bit(Errors), row.error);
        EXPECT_TRUE(Output.isEmpty()) << row.arguments.join(u' ').toStdString();
    }
    // A form file that does not convert says where.
    EXPECT_EQ(Run({QStringLiteral("--export-html"), broken}), 1);
    // The form error ends with a byte offset that is not fixed here. Only the start is compared,
    // and the newline count proves it is a single line.
    EXPECT_TRUE(Errors.startsWith(("lectorn: " + broken + ": Invalid form data at byte ").toLocal8Bit())) << Errors.constData();
    EXPECT_EQ(Errors.count('\n'), 1);
}

TEST(ExportCommandLine, RecognisedOnlyByItsOption)
{
    // The option is recognised as a separate argument followed by a value, or joined to it with an
    // equals sign. A longer option that starts the same way is not.
    EXPECT_TRUE(IsExportCommand({QStringLiteral("--export-html"), QStringLiteral("a.c")}));
    EXPECT_TRUE(IsExportCommand({QStringLiteral("--export-html=a.c")}));
    EXPECT_FALSE(IsExportCommand({QStringLiteral("a.c"), QStringLiteral("--export-htmlx")}));
    EXPECT_FALSE(IsExportCommand({}));
}

// The program itself, where no display can be reached: were a window made,
// the platform plugin would abort the program.
TEST_F(ExportCommand, ProgramWritesToStandardOutputWithoutADisplay)
{
    const QString program = Folder.filePath(QStringLiteral("lectorn"));
    // The built binary is copied into the temporary folder and run from there.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LECTORN_BINARY_DIR "/bin/lectorn"), program));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // With xcb forced and no DISPLAY left in the environment, no display connection can be made.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const auto run = [&](const QStringList& arguments, QByteArray& output, QByteArray& errors) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        output = process.readAllStandardOutput();
        errors = process.readAllStandardError();
        // An abnormal exit returns -1, so it can never pass as status 0 or 1.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QByteArray output, errors;
    EXPECT_EQ(run({QStringLiteral("--export-html"), Write(QStringLiteral("a.py"), "x = 'a < b'\n")}, output, errors), 0)
        << errors.constData();
    EXPECT_TRUE(output.startsWith("<!DOCTYPE html>\n"));
    // The < inside the string is escaped as &lt; within the span, and the last line ends just
    // before </pre>.
    EXPECT_TRUE(output.contains("<span class=\"hl-string\">'a &lt; b'</span>\n</pre>")) << output.constData();
    EXPECT_TRUE(errors.isEmpty()) << errors.constData();

    // A language of the component's lexers is coloured too, without a display.
    EXPECT_EQ(run({QStringLiteral("--export-html"), Write(QStringLiteral("build"), "#!/bin/sh\nif true; then :; fi\n")},
                  output, errors),
              0)
        << errors.constData();
    // The file has no extension and is coloured from its first line, using the lexer's keyword
    // class.
    EXPECT_TRUE(output.contains("<span class=\"hl-keyword\">if</span>")) << output.constData();
    EXPECT_TRUE(errors.isEmpty()) << errors.constData();

    const QString missing = Folder.filePath(QStringLiteral("missing.py"));
    EXPECT_EQ(run({QStringLiteral("--export-html"), missing}, output, errors), 1);
    // The expected error line is converted with toLocal8Bit before being compared with the raw
    // bytes the process wrote.
    EXPECT_EQ(errors, ("lectorn: " + missing + ": No such file or directory\n").toLocal8Bit());
    EXPECT_TRUE(output.isEmpty());
}

} // namespace
