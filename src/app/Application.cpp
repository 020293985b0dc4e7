/*
 * Defines the application object, which turns an exception escaping an event handler into an error
 * message instead of ending the program. Termination signals are handled with a self-pipe. The
 * signal handler only writes a byte to the pipe. A socket notifier on the read end wakes the event
 * loop, drains the pipe, sets SignalledExit and calls the close function. That flag is shared:
 * ShowException then writes to standard error instead of opening a box, and ExitRequestedBySignal
 * reports it. The notifier delivers only while the event loop runs.
 */
#include "Application.h"

#include "platform/Exception.h"

#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// These stay -1 until pipe2 succeeds. If pipe2 fails, no handler is installed, so the handler
// never writes to -1.
int SignalPipe[2] = {-1, -1};
bool SignalledExit = false;

void OnTerminationSignal(int)
{
    // A signal handler may only make async-signal-safe calls; write qualifies, while any Qt call
    // would not. The byte's value is never read.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        // When an exception is caught, false is returned: the event counts as unhandled and the
        // loop goes on.
        return QApplication::notify(receiver, event);
    } catch (const Exception& error) {
        ShowException(error.Message());
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void TApplication::ShowException(const QString& message)
{
    if (SignalledExit) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QApplication::applicationName()), qPrintable(message));
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
}

bool ExitRequestedBySignal()
{
    return SignalledExit;
}

void InstallTerminationSignals(QObject* owner, std::function<void()> closeFrame)
{
    // O_NONBLOCK means a full pipe makes the handler's write fail instead of blocking inside the
    // signal handler, and it lets the drain loop end when the pipe is empty. O_CLOEXEC keeps both
    // ends out of child processes.
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [closeFrame = std::move(closeFrame)] {
        char drained[64];
        // The whole pipe is drained, so several signals arriving together close the frame once per
        // wakeup.
        while (::read(SignalPipe[0], drained, sizeof drained) > 0) {
        }
        SignalledExit = true;
        closeFrame();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
