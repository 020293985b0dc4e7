#pragma once

#include "platform/Filedescriptor.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;

// One running program per user and configuration file. The first copy
// listens on a Unix socket named after the configuration file; a later start
// hands its files to it over that socket and ends, so that two windows never
// rewrite the same lists. Window-free: the frame only receives the requests.
//
// The conversation: the running copy greets each connection as soon as its
// event loop takes it ("lectorn-ready\n"), so a copy that is busy or stopped
// shows as no greeting within the wait; then the new start sends its request
// (EncodeOpenRequests) and closes.

// A file to open, with the character index to show (-1: where it opens), or
// the line and column to show (from 1; 0 when not given), which go before the
// index when a line is given.
struct TOpenRequest {
    QString FileName;
    qint64 Position = -1;
    int Line = 0;
    int Column = 0;
    bool operator==(const TOpenRequest&) const = default;
};

// The request as bytes: "lectorn-open 2\n", the count, then each file as its
// position, line, column and its name's bytes (lossless for names that are
// not UTF-8), every field ended by a NUL byte, which no file name holds. A
// request of the first form ("lectorn-open 1\n", no line and column), as an
// older start sends it, is still read.
QByteArray EncodeOpenRequests(const QList<TOpenRequest>& requests);

enum class TMessageState { Incomplete, Complete, Invalid };
// Reads a request; Incomplete while bytes are still to come. Bytes after a
// complete request make it Invalid.
TMessageState DecodeOpenRequests(const QByteArray& bytes, QList<TOpenRequest>& requests);

// The socket of the copy that runs on `iniPath`: in $XDG_RUNTIME_DIR, or in a
// folder of this user's own under /tmp, named after a hash of the file's
// canonical path (so two names of one file meet in one socket). Empty when no
// private folder can be had.
QString InstanceSocketPath(const QString& iniPath);

struct TInstanceClaim {
    enum Kind {
        // This copy is the first: the socket is bound and listening.
        Listening,
        // The running copy took the request: this start ends.
        HandedOver,
        // Neither: the program runs on its own (`Message` says why when the
        // user should know, e.g. a running copy that did not answer).
        Alone
    };
    Kind Result = Alone;
    int Socket = -1; // the listening socket, owned by the caller (Listening)
    QString Message;
};

inline constexpr int InstanceAnswerWaitMs = 10000;

// Becomes the listening copy or hands `requests` to the running one. The
// socket is taken atomically (bind), under a lock file that also guards the
// removal of a socket left behind by a copy that died, so two starts at the
// same moment end with one listener. Waits at most `answerWaitMs` for the
// running copy's greeting; never blocks longer than about twice that.
TInstanceClaim ClaimInstance(const QString& socketPath, const QList<TOpenRequest>& requests,
                             int answerWaitMs = InstanceAnswerWaitMs);

// Serves the listening socket from the event loop of the thread that makes
// it: greets each connection, reads its request and hands it to OnRequests.
// Closing it (or destroying it) stops listening at once and removes the
// socket file when it is still this copy's.
class TInstanceServer : public QObject {
public:
    TInstanceServer(int listeningSocket, QString socketPath, std::function<void(const QList<TOpenRequest>&)> onRequests,
                    QObject* parent = nullptr);
    ~TInstanceServer() override;
    void Close();

private:
    struct TConnection;
    void Accept();
    void Read(TConnection* connection);
    void Drop(TConnection* connection);

    TFileDescriptor FSocket;
    QString FSocketPath;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    std::function<void(const QList<TOpenRequest>&)> FOnRequests;
    QSocketNotifier* FNotifier = nullptr;
    std::vector<std::unique_ptr<TConnection>> FConnections;
};
