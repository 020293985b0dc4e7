#pragma once

#include <QApplication>
#include <functional>

// The application object. An error that reaches the event loop from a
// handler is shown in the standard error box and the program goes on, as a
// desktop program's users expect.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    static void ShowException(const QString& message);
};

// Closes the frame, as File > Exit does, when the process receives SIGTERM,
// SIGINT or SIGHUP. The signal only writes to a pipe; the frame is closed
// from the event loop.
void InstallTerminationSignals(QObject* owner, std::function<void()> closeFrame);
