/*
 * Tests the channel by which a second start hands files to a running copy. The first part covers
 * the byte messages: a round trip, and how partial, trailing or malformed input decodes. Next come
 * the socket path taken from the configuration file and its permissions. `ClaimInstance` either
 * binds the socket and returns `Listening` with its descriptor, or reaches a listener and returns
 * `HandedOver` or `Alone`. `TInstanceServer` wraps a listening descriptor and calls back with each
 * received list, so claims served in-process run on another thread while this one turns the event
 * loop. `TwoCopies` then starts a private copy of the real binary twice.
 */
#include "app/Instancechannel.h"
#include "platform/Filenames.h"
#include "platform/Inifile.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <future>
#include <latch>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Covers a name decoded from bytes that are not valid UTF-8 and hold '=' and a newline, a
// non-ASCII name, a name with a colon, and one request with two further values.
const QList<TOpenRequest> SomeRequests = {
    {QStringLiteral("/tmp/a.c"), -1},
    {DecodeFileName(QByteArrayView("/tmp/caf\xe9 = 1\n.txt")), 1234},
    {QStringLiteral("/tmp/\u00fcber.pas"), 0},
    {QStringLiteral("/tmp/b:c.h"), -1, 120, 7},
};

TEST(InstanceChannel, RequestsComeBackAsSentAndOnlyWhenWhole)
{
    // Both the empty list and the full set must survive encode and decode unchanged.
    for (const QList<TOpenRequest>& requests : {QList<TOpenRequest>{}, SomeRequests}) {
        const QByteArray bytes = EncodeOpenRequests(requests);
        QList<TOpenRequest> decoded;
        ASSERT_EQ(DecodeOpenRequests(bytes, decoded), TMessageState::Complete);
        EXPECT_EQ(decoded, requests);
        // Every shorter piece, as the socket may deliver it, waits for more.
        for (qsizetype length = 0; length < bytes.size(); ++length)
            EXPECT_EQ(DecodeOpenRequests(bytes.left(length), decoded), TMessageState::Incomplete) << length;
        // Any byte after a whole message makes it Invalid, not Complete.
        EXPECT_EQ(DecodeOpenRequests(bytes + 'x', decoded), TMessageState::Invalid);
    }
    QList<TOpenRequest> decoded;
    // Lengths are given explicitly because the literals hold NUL bytes, which would end a plain C
    // string early.
    for (const QByteArray& bad : {QByteArray("GET / HTTP/1.0\r\n"), QByteArray("lectorn-open 1\n-1\0", 18),
                                  QByteArray("lectorn-open 1\n1\0-2\0/a\0", 23), QByteArray("lectorn-open 1\n1\0" "5\0\0", 20),
                                  QByteArray("lectorn-open 1\nx\0", 17)})
        EXPECT_EQ(DecodeOpenRequests(bad, decoded), TMessageState::Invalid) << bad.toStdString();
    // A line or column that is no count of lines is refused.
    for (const QByteArray& bad : {QByteArray("lectorn-open 2\n1\0-1\0-1\0" "0\0/a\0", 28),
                                  QByteArray("lectorn-open 2\n1\0-1\0" "1\0" "99999999999\0/a\0", 37)})
        EXPECT_EQ(DecodeOpenRequests(bad, decoded), TMessageState::Invalid) << bad.toStdString();
}

// A start of the previous version sends no lines; the running copy still
// opens its files.
TEST(InstanceChannel, RequestWithoutLinesFromAnOlderStartIsRead)
{
    QList<TOpenRequest> decoded;
    // This message has no line fields; each request still decodes and equals one built from just a
    // name and one number.
    ASSERT_EQ(DecodeOpenRequests(QByteArray("lectorn-open 1\n2\0-1\0/a.c\0" "7\0/b.c\0", 32), decoded),
              TMessageState::Complete);
    EXPECT_EQ(decoded, (QList<TOpenRequest>{{QStringLiteral("/a.c"), -1}, {QStringLiteral("/b.c"), 7}}));
}

TEST(InstanceChannel, SocketIsPrivateAndNamedAfterTheConfigurationFile)
{
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("lectorn.ini"));
    // The socket path is derived from the configuration file's path.
    const QString path = InstanceSocketPath(ini);
    ASSERT_FALSE(path.isEmpty());
    // A "./" in the path and a symlinked folder give the same socket, so the path is resolved
    // before it is used; a different file name gives another.
    EXPECT_EQ(InstanceSocketPath(folder.path() + QStringLiteral("/./lectorn.ini")), path);
    ASSERT_TRUE(QFile::link(folder.path(), folder.filePath(QStringLiteral("link"))));
    EXPECT_EQ(InstanceSocketPath(folder.filePath(QStringLiteral("link/lectorn.ini"))), path);
    EXPECT_NE(InstanceSocketPath(folder.filePath(QStringLiteral("other.ini"))), path);
    struct stat info {};
    ASSERT_EQ(::stat(EncodeFileName(QFileInfo(path).path()).constData(), &info), 0);
    // The socket's folder has no group or other permission bits and belongs to the current user.
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

class InstanceClaims : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    QString Socket = Folder.filePath(QStringLiteral("s"));

    // Claims on another thread while this one runs the event loop, as the
    // running copy's does.
    TInstanceClaim ClaimServed(const QList<TOpenRequest>& requests, int waitMs = 5000)
    {
        // This thread processes events every 5 ms while the claim blocks, so a server living here
        // can answer. One more pass after the claim ends handles events the exchange left queued.
        auto claim = std::async(std::launch::async, [&] { return ClaimInstance(Socket, requests, waitMs); });
        while (claim.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return claim.get();
    }
};

TEST_F(InstanceClaims, SecondStartHandsItsFilesToTheFirst)
{
    // With no listener yet, the first claim binds the socket and returns its descriptor, which the
    // server takes over.
    const TInstanceClaim first = ClaimInstance(Socket, {});
    ASSERT_EQ(first.Result, TInstanceClaim::Listening);
    QList<QList<TOpenRequest>> received;
    // Each handed-over batch is appended, so the test can check exactly one arrived.
    TInstanceServer server(first.Socket, Socket, [&](const QList<TOpenRequest>& requests) { received << requests; });

    const TInstanceClaim second = ClaimServed(SomeRequests);
    EXPECT_EQ(second.Result, TInstanceClaim::HandedOver);
    QDeadlineTimer deadline(10000);
    while (received.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first(), SomeRequests);
    // Nothing named: the running copy only comes to the front.
    EXPECT_EQ(ClaimServed({}).Result, TInstanceClaim::HandedOver);
}

TEST_F(InstanceClaims, SocketLeftByACopyThatDiedIsTakenOver)
{
    // Closing the descriptor without removing the file leaves a socket that nobody listens on; the
    // next claim must bind in its place.
    const TInstanceClaim dead = ClaimInstance(Socket, {});
    ASSERT_EQ(dead.Result, TInstanceClaim::Listening);
    ::close(dead.Socket); // killed: the file stays behind
    ASSERT_TRUE(QFile::exists(Socket));
    const TInstanceClaim next = ClaimInstance(Socket, SomeRequests);
    EXPECT_EQ(next.Result, TInstanceClaim::Listening);
    ::close(next.Socket);
}

TEST_F(InstanceClaims, CopyThatDoesNotAnswerIsWaitedForOnlySoLong)
{
    // Listening, but its event loop never turns (busy, or stopped).
    const TInstanceClaim busy = ClaimInstance(Socket, {});
    ASSERT_EQ(busy.Result, TInstanceClaim::Listening);
    // Nothing turns the event loop here, so the listener never answers. The claim gives up after
    // 200 ms, runs alone and explains why in `Message`.
    const TInstanceClaim next = ClaimInstance(Socket, SomeRequests, 200);
    EXPECT_EQ(next.Result, TInstanceClaim::Alone);
    EXPECT_EQ(next.Message, "the running copy does not answer; running on its own");
    ::close(busy.Socket);
}

TEST_F(InstanceClaims, ClosedServerRemovesItsSocketSoTheNextStartListens)
{
    const TInstanceClaim first = ClaimInstance(Socket, {});
    ASSERT_EQ(first.Result, TInstanceClaim::Listening);
    {
        TInstanceServer server(first.Socket, Socket, {});
        // `Close` removes the socket file. The claim after it binds a new file, which the server's
        // destructor at the end of the block must leave in place.
        server.Close();
        EXPECT_FALSE(QFile::exists(Socket));
        // A socket bound since by another copy is not the server's to remove.
        const TInstanceClaim next = ClaimInstance(Socket, {});
        ASSERT_EQ(next.Result, TInstanceClaim::Listening);
        ::close(next.Socket);
    }
    EXPECT_TRUE(QFile::exists(Socket));
}

TEST_F(InstanceClaims, StartsAtTheSameMomentEndWithOneListener)
{
    // Also over a socket a dead copy left, whose removal they all attempt.
    const TInstanceClaim dead = ClaimInstance(Socket, {});
    ::close(dead.Socket);
    // Eight threads are released together by the latch so that their claims race.
    constexpr int Starts = 8;
    std::latch ready(Starts);
    std::vector<std::future<TInstanceClaim>> claims;
    for (int i = 0; i < Starts; ++i)
        claims.push_back(std::async(std::launch::async, [&] {
            ready.arrive_and_wait();
            // Losers that reach the winner get no answer, since nothing serves it, and give up
            // after 300 ms; only `Listening` results are counted.
            return ClaimInstance(Socket, {}, 300);
        }));
    // Each listener is closed only once all have claimed: an ended copy
    // rightly leaves its place to the next start.
    std::vector<TInstanceClaim> results;
    for (auto& claim : claims)
        results.push_back(claim.get());
    int listeners = 0;
    for (const TInstanceClaim& result : results) {
        if (result.Result == TInstanceClaim::Listening) {
            ++listeners;
            ::close(result.Socket);
        }
    }
    // Exactly one claim may have bound the socket.
    EXPECT_EQ(listeners, 1);
}

// The program itself: a private copy beside its own configuration file.
class TwoCopies : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    // A copy of the binary in the temporary folder, so its configuration file, and the socket
    // named after it, belong to this test alone.
    QString Program = Folder.filePath(QStringLiteral("lectorn"));

    void SetUp() override { ASSERT_TRUE(QFile::copy(QStringLiteral(LECTORN_BINARY_DIR "/bin/lectorn"), Program)); }

    QString MakeFile(const QString& name)
    {
        QFile file(Folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text\n");
        return file.fileName();
    }
    void Start(QProcess& process, const QStringList& arguments)
    {
        // The offscreen platform lets the program run without a display; its state folder also
        // goes into the temporary folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), Folder.filePath(QStringLiteral("state")));
        process.setProcessEnvironment(environment);
        process.start(Program, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
    QStringList Recent() const
    {
        QStringList values;
        TIniFile(Folder.filePath(QStringLiteral("lectorn.ini"))).ReadSectionValues(QStringLiteral("RECENT"), values);
        for (QString& value : values)
            value = value.section(u'=', 1);
        values.sort();
        return values;
    }
    static void Terminate(QProcess& process)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(20000));
    }
};

TEST_F(TwoCopies, StartedAtTheSameMomentOneRunsWithBothFiles)
{
    const QString a = MakeFile(QStringLiteral("a.txt")), b = MakeFile(QStringLiteral("b.txt"));
    QProcess first, second;
    Start(first, {a});
    Start(second, {b});
    QProcess* ended = nullptr;
    QDeadlineTimer deadline(30000);
    // Both processes are polled every 50 ms; the first to exit is the one that handed its file
    // over.
    while (!ended && !deadline.hasExpired()) {
        for (QProcess* process : {&first, &second})
            if (process->waitForFinished(50))
                ended = process;
    }
    ASSERT_NE(ended, nullptr) << "both copies still run";
    EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended->exitCode(), 0);
    // The copy that did not exit must still be running, serving the socket.
    QProcess& running = ended == &first ? second : first;
    EXPECT_EQ(running.state(), QProcess::Running);
    // The handed file opens in the running copy (it enters the recent list).
    deadline.setRemainingTime(30000);
    // The running copy writes its recent list as files open, so the test polls until both files
    // appear.
    while (Recent() != QStringList{a, b} && !deadline.hasExpired())
        QTest::qWait(100);
    EXPECT_EQ(Recent(), (QStringList{a, b}));
    Terminate(running);

    // Once it has ended, the next start runs on its own.
    QProcess third;
    Start(third, {});
    // A copy that stays up for 2 s is listening itself rather than handing over to the ended one.
    EXPECT_FALSE(third.waitForFinished(2000));
    Terminate(third);
}

// A terminal's "FILE:LINE:COL" and "+LINE FILE" reach the running window at
// that place; a line past the end is the last line.
TEST_F(TwoCopies, PlacesFromASecondStartOpenWhereTheyPoint)
{
    const auto write = [&](const QString& name) {
        QFile file(Folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("one\ntwo\nthree");
        return file.fileName();
    };
    const QString f = write(QStringLiteral("f.txt")), g = write(QStringLiteral("g.txt"));
    // The open documents and their carets are kept in the file as they change.
    QFile ini(Folder.filePath(QStringLiteral("lectorn.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The configuration file is written before the first start, so the program reads it when it
    // starts.
    ini.write("[SETTINGS]\nLoadPrevious=1\n");
    ini.close();
    QProcess first, second;
    Start(first, {});
    // The pause lets the first copy claim the socket before the second starts.
    QTest::qWait(1500);
    Start(second, {f + QStringLiteral(":2:3"), QStringLiteral("+9"), g});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    const auto carets = [&] {
        QStringList values;
        TIniFile(Folder.filePath(QStringLiteral("lectorn.ini"))).ReadSectionValues(QStringLiteral("PREVIOUSCARETS"), values);
        for (QString& value : values)
            value = value.section(u'=', 1);
        values.sort();
        return values;
    };
    const QStringList expected = {QStringLiteral("2,3,") + f, QStringLiteral("3,1,") + g};
    QDeadlineTimer deadline(30000);
    while (carets() != expected && !deadline.hasExpired())
        QTest::qWait(100);
    EXPECT_EQ(carets(), expected);
    Terminate(first);
}

TEST_F(TwoCopies, NewInstanceOptionStartsASeparateCopy)
{
    QProcess first, second;
    Start(first, {});
    QTest::qWait(1500);
    Start(second, {QStringLiteral("--new-instance"), MakeFile(QStringLiteral("c.txt"))});
    // With `--new-instance` the second copy keeps running instead of handing over and exiting.
    EXPECT_FALSE(second.waitForFinished(2000));
    EXPECT_EQ(first.state(), QProcess::Running);
    Terminate(second);
    Terminate(first);
}

} // namespace
