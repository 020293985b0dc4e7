#include "Application.h"
#include "Mainform.h"
#include "config/Configpath.h"
#include "platform/Exception.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lectorn"));
    QApplication::setApplicationVersion(QStringLiteral(LECTORN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lectorn, a fast source code viewer and light editor."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Files to open."), QStringLiteral("[files...]"));
    parser.process(application);

    QStringList files;
    for (const QString& argument : parser.positionalArguments())
        files << QFileInfo(argument).absoluteFilePath();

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
