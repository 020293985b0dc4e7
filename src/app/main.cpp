#include "Application.h"
#include "Commandline.h"
#include "Exportcommand.h"
#include "Mainform.h"
#include "config/Configpath.h"
#include "platform/Exception.h"
#include "platform/Filenames.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

QByteArray CurrentFolder()
{
    QByteArray folder(4096, '\0');
    while (!::getcwd(folder.data(), static_cast<size_t>(folder.size()))) {
        if (errno != ERANGE)
            return QByteArrayLiteral(".");
        folder.resize(folder.size() * 2);
    }
    return QByteArray(folder.constData());
}

// The HTML export writes to standard output and needs no display, so it runs
// before anything that would connect to one.
int ExportWithoutWindow(int argc, char** argv, const QStringList& arguments)
{
    QCoreApplication core(argc, argv);
    QFile output, errors;
    output.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
    errors.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
    return RunExportCommand(arguments, ConfigFilePath(QCoreApplication::applicationFilePath()), output, errors);
}

// Help and version need no display either: printed before the application
// object would try to reach one.
int AnswerWithoutWindow(TEarlyCommand command, const char* programPath)
{
    const QString programName = DecodeFileName(QByteArrayView(programPath)).section(u'/', -1);
    const QByteArray text = (command == TEarlyCommand::Help ? CommandLineHelp(programName) : CommandLineVersion()).toLocal8Bit();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Decoded as file names, byte for byte, since one of them is the file to export.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << DecodeFileName(QByteArrayView(argv[i]));
    if (const TEarlyCommand command = EarlyCommand(arguments); command != TEarlyCommand::None)
        return AnswerWithoutWindow(command, argc > 0 ? argv[0] : "lectorn");
    if (IsExportCommand(arguments))
        return ExportWithoutWindow(argc, argv, arguments);

    TApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lectorn"));
    QApplication::setApplicationVersion(QStringLiteral(LECTORN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lectorn, a fast source code viewer and light editor."));
    // Help and version were answered above; what reaches the parser is
    // checked against the options the program takes: files alone.
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Files to open."), QStringLiteral("[files...]"));
    parser.process(application);

    // The names as given, byte for byte: the parser's decoding would replace
    // bytes that are not UTF-8. The application object has already taken its
    // own options out of argv, and the parser has refused unknown ones.
    QStringList files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (optionsEnded || !argument.startsWith('-') || argument.size() == 1) {
            const QString name = DecodeFileName(argument);
            files << (QDir::isAbsolutePath(name) ? QDir::cleanPath(name)
                                                 : QDir::cleanPath(DecodeFileName(CurrentFolder()) + u'/' + name));
        }
    }

    try {
        TMainForm frame(ConfigFilePath(QCoreApplication::applicationFilePath()));
        frame.SetStartupFiles(files);
        InstallTerminationSignals(&frame, [&frame] {
            frame.KeepUnsavedTexts();
            frame.close();
        });
        frame.show();
        TApplication::exec();
    } catch (const Exception& error) {
        TApplication::ShowException(error.Message());
    } catch (const std::exception& error) {
        TApplication::ShowException(QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
