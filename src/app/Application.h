#pragma once

#include <QApplication>
#include <functional>

// The application object. An error that reaches the event loop from a
// handler is shown in the standard error box and the program goes on, as a
// desktop program's users expect.
class TApplication : public QApplication {
    Q_OBJECT
public:
    // Also makes file operations fail with an error (EFBIG, EPIPE) where the
    // default action of SIGXFSZ and SIGPIPE would end the program and take
    // every unsaved text with it.
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // In the error box, or on standard error once a signal asked the program
    // to end: nobody may be there to answer a box then.
    static void ShowException(const QString& message);
};

// True once SIGTERM, SIGINT or SIGHUP asked the program to end.
bool ExitRequestedBySignal();

// Closes the frame, as File > Exit does, when the process receives SIGTERM,
// SIGINT or SIGHUP. The signal only writes to a pipe; the frame is closed
// from the event loop.
void InstallTerminationSignals(QObject* owner, std::function<void()> closeFrame);
