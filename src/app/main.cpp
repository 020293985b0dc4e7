#include "Application.h"
#include "Commandline.h"
#include "Exportcommand.h"
#include "Instancechannel.h"
#include "Documentmanager.h"
#include "Mainform.h"
#include "config/Configpath.h"
#include "editor/highlighters/Synexporterhtml.h"
#include "editor/highlighters/Synlexerfactory.h"
#include "platform/Exception.h"
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <memory>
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
// before anything that would connect to one, on the offscreen platform,
// where the editor component's lexers can still colour a text in an editor
// that is never shown.
int ExportWithoutWindow(int argc, char** argv, const QStringList& arguments)
{
    // Standard error carries the command's own messages only, not the
    // platform's notes (such as a missing XDG_RUNTIME_DIR).
    static const QtMessageHandler defaultHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            defaultHandler(type, context, message);
    });
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetComponentStyler(&StyleWithComponentLexer);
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

// The running copy opens what it can; what is no file is said here, on the
// terminal of the start that named it.
void ReportNotFiles(const QStringList& files)
{
    for (const QString& file : files) {
        struct stat info {};
        QString reason;
        TFileDescriptor opened(OpenRegularFile(file, info, reason));
        if (opened.get() < 0)
            std::fprintf(stderr, "lectorn: %s: %s\n", EncodeFileName(file).constData(), reason.toLocal8Bit().constData());
    }
}

// Files handed over by a later start: opened, and the frame comes to the front.
void OpenHandedFiles(TMainForm& frame, const QList<TOpenRequest>& requests)
{
    frame.setWindowState((frame.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    frame.show();
    frame.raise();
    frame.activateWindow();
    for (const TOpenRequest& request : requests) {
        if (request.Line > 0)
            frame.DocumentManager().OpenFileAt(request.FileName, request.Line, request.Column);
        else
            frame.DocumentManager().OpenFile(request.FileName, request.Position);
    }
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
    // checked against the options the program takes.
    const QCommandLineOption newInstance(QString::fromLatin1(NewInstanceOption));
    parser.addOption(newInstance);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Files to open."), QStringLiteral("[files...]"));
    parser.process(application);

    // The names as given, byte for byte: the parser's decoding would replace
    // bytes that are not UTF-8. The application object has already taken its
    // own options out of argv, and the parser has refused unknown ones.
    QStringList names;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (optionsEnded || !argument.startsWith('-') || argument.size() == 1)
            names << DecodeFileName(argument);
    }
    const QList<TFilePlace> places = FilePlaces(names, [](const QString& name) {
        struct stat info {};
        return ::lstat(EncodeFileName(name).constData(), &info) == 0;
    });
    QList<TOpenRequest> requests;
    QList<TDocumentManager::TStartupFile> startupFiles;
    QStringList files;
    for (const TFilePlace& place : places) {
        const QString& name = place.FileName;
        const QString path = QDir::isAbsolutePath(name) ? QDir::cleanPath(name)
                                                        : QDir::cleanPath(DecodeFileName(CurrentFolder()) + u'/' + name);
        files << path;
        requests << TOpenRequest{path, -1, place.Line, place.Column};
        startupFiles << TDocumentManager::TStartupFile{path, place.Line, place.Column};
    }

    const QString iniPath = ConfigFilePath(QCoreApplication::applicationFilePath());
    std::unique_ptr<TInstanceServer> server;
    TMainForm* handoverFrame = nullptr;
    if (!parser.isSet(newInstance)) {
        const QString socketPath = InstanceSocketPath(iniPath);
        const TInstanceClaim claim = ClaimInstance(socketPath, requests);
        if (claim.Result == TInstanceClaim::HandedOver) {
            ReportNotFiles(files);
            return 0;
        }
        if (!claim.Message.isEmpty())
            std::fprintf(stderr, "lectorn: %s\n", claim.Message.toLocal8Bit().constData());
        if (claim.Result == TInstanceClaim::Listening)
            server = std::make_unique<TInstanceServer>(claim.Socket, socketPath, [&handoverFrame](const QList<TOpenRequest>& requests) {
                if (handoverFrame)
                    OpenHandedFiles(*handoverFrame, requests);
            });
        // Once the frame is gone, a new start becomes the running copy itself
        // instead of waiting for a greeting that would never come.
        QObject::connect(&application, &QCoreApplication::aboutToQuit, [&server] {
            if (server)
                server->Close();
        });
    }

    try {
        TMainForm frame(iniPath);
        frame.DocumentManager().SetStartupPlaces(startupFiles);
        InstallTerminationSignals(&frame, [&frame] {
            frame.DocumentManager().KeepUnsavedTexts();
            frame.close();
            // Every event loop ends, also that of a box open at the moment,
            // which then returns as if cancelled.
            QCoreApplication::exit(0);
        });
        frame.show();
        handoverFrame = &frame;
        TApplication::exec();
        handoverFrame = nullptr;
    } catch (const Exception& error) {
        handoverFrame = nullptr;
        TApplication::ShowException(error.Message());
    } catch (const std::exception& error) {
        handoverFrame = nullptr;
        TApplication::ShowException(QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
