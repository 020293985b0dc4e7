#include "app/Commandline.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <climits>
#include <QTemporaryDir>

namespace {

TEST(CommandLine, HelpAndVersionAreFoundWhereverTheyStandBeforeTheFiles)
{
    struct Case {
        QStringList arguments;
        TEarlyCommand expected;
    };
    const std::vector<Case> cases = {
        {{"--help"}, TEarlyCommand::Help},
        {{"-h"}, TEarlyCommand::Help},
        {{"a.c", "--help-all"}, TEarlyCommand::Help},
        {{"--version"}, TEarlyCommand::Version},
        {{"-v", "a.c"}, TEarlyCommand::Version},
        {{"a.c", "b.c"}, TEarlyCommand::None},
        {{}, TEarlyCommand::None},
        // File names after "--", and the values of the export's options.
        {{"--", "--help"}, TEarlyCommand::None},
        {{"--export-html", "--help"}, TEarlyCommand::None},
        {{"--export-html", "a.c", "--syntax", "-v"}, TEarlyCommand::None},
        {{"--export-html=a.c", "--version"}, TEarlyCommand::Version},
        {{"--helpful"}, TEarlyCommand::None},
    };
    for (const Case& row : cases)
        EXPECT_EQ(EarlyCommand(row.arguments), row.expected) << row.arguments.join(u' ').toStdString();
}

TEST(CommandLine, PlacesAreReadOnlyWhenTheWholeNameIsNoFile)
{
    // What exists in the folder the program starts in.
    const QStringList existing = {"a.c", "odd:12", "+5", "dir:3:4"};
    const auto exists = [&](const QString& name) { return existing.contains(name); };
    struct Case {
        QStringList arguments;
        QList<TFilePlace> expected;
    };
    const std::vector<Case> cases = {
        {{"a.c"}, {{"a.c", 0, 0}}},
        {{"a.c:12"}, {{"a.c", 12, 0}}},
        {{"a.c:12:7"}, {{"a.c", 12, 7}}},
        // As gcc and grep -n print them, the colon after the place included.
        {{"src/a.c:12:7:"}, {{"src/a.c", 12, 7}}},
        {{"a.c:12:"}, {{"a.c", 12, 0}}},
        {{"+40", "a.c"}, {{"a.c", 40, 0}}},
        {{"+40", "a.c", "b.c:2"}, {{"a.c", 40, 0}, {"b.c", 2, 0}}},
        // Names that exist as they are stay names.
        {{"odd:12"}, {{"odd:12", 0, 0}}},
        {{"dir:3:4"}, {{"dir:3:4", 0, 0}}},
        {{"+5", "a.c"}, {{"+5", 0, 0}, {"a.c", 0, 0}}},
        // A name with a colon before the numbers keeps it; what is no number is no place.
        {{"c:/x.c:9"}, {{"c:/x.c", 9, 0}}},
        {{"a.c:x"}, {{"a.c:x", 0, 0}}},
        {{"a.c:12:x"}, {{"a.c:12:x", 0, 0}}},
        {{"a.c:-3"}, {{"a.c:-3", 0, 0}}},
        {{":12"}, {{":12", 0, 0}}},
        {{"+x", "a.c"}, {{"+x", 0, 0}, {"a.c", 0, 0}}},
        {{"+7"}, {{"+7", 0, 0}}},
        // Line 0 is the first line; a number no line reaches is the last line.
        {{"a.c:0"}, {{"a.c", 1, 0}}},
        {{"a.c:99999999999999999999"}, {{"a.c", INT_MAX, 0}}},
    };
    for (const Case& row : cases) {
        const QList<TFilePlace> places = FilePlaces(row.arguments, exists);
        EXPECT_EQ(places, row.expected) << row.arguments.join(u' ').toStdString() << " -> "
                                        << (places.isEmpty() ? std::string() : places.first().FileName.toStdString());
    }
}

// The program itself, with no display to reach: a window, or even the
// application object, would make the platform plugin abort it.
TEST(CommandLine, ProgramAnswersHelpAndVersionWithoutADisplay)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("lectorn"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LECTORN_BINARY_DIR "/bin/lectorn"), program));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    const auto run = [&](const QStringList& arguments, QByteArray& output) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QByteArray output;
    EXPECT_EQ(run({QStringLiteral("--version")}, output), 0);
    EXPECT_EQ(output, "Lectorn " LECTORN_VERSION "\n");
    EXPECT_EQ(run({QStringLiteral("--help")}, output), 0);
    EXPECT_TRUE(output.startsWith("Usage: lectorn [options] [files...]\n")) << output.constData();
    for (const char* option :
         {"--help", "--version", "--new-instance", "--export-html FILE", "--syntax NAME", "FILE:LINE[:COL]", "+LINE FILE"})
        EXPECT_TRUE(output.contains(option)) << option;
    EXPECT_TRUE(folder.isValid());
}

} // namespace
