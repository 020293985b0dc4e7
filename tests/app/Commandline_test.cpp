#include "app/Commandline.h"

#include <gtest/gtest.h>

#include <QProcess>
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
    for (const char* option : {"--help", "--version", "--new-instance", "--export-html FILE", "--syntax NAME"})
        EXPECT_TRUE(output.contains(option)) << option;
    EXPECT_TRUE(folder.isValid());
}

} // namespace
