/*
 * Checks TInotifyService, which shares one kernel watch per folder among clients and hands each
 * event only to clients that asked for its kind. RecordingClient logs every callback; tests make
 * files and folders under a temporary root, call ReadEvents directly to dispatch what the kernel
 * queued, and inspect each client's record together with WatchCount and KernelMask.
 */
#include "platform/Filenames.h"
#include "platform/Inotifyservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What one client heard: "create a", "delete a", ...
struct RecordingClient : TInotifyClient {
    // One 'kind name' string per event; kinds other than create and delete are logged as 'other'.
    std::vector<std::string> Events;
    int Overflows = 0;
    std::vector<int> GoneWatches;
    int Drained = 0;

    void InotifyEvent(const inotify_event& event) override
    {
        const char* kind = event.mask & IN_CREATE ? "create" : event.mask & IN_DELETE ? "delete" : "other";
        Events.push_back(std::string(kind) + ' ' + (event.len ? event.name : ""));
    }
    void InotifyOverflow() override { ++Overflows; }
    // Watch ids the service reported as ended.
    void InotifyWatchGone(int watch) override { GoneWatches.push_back(watch); }
    void InotifyDrained() override { ++Drained; }
};

class InotifyServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The service's notifier wants an event dispatcher; the tests read
        // the queue themselves.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test-platform";
            static char* argv[] = {name, nullptr};
            // Created once per process and left alive for the remaining tests.
            new QCoreApplication(argc, argv);
        }
    }
    // Stops each test early when the service reports itself invalid or the root folder could not
    // be made.
    void SetUp() override
    {
        ASSERT_TRUE(Service.Valid());
        ASSERT_TRUE(Root.isValid());
    }

    // Gives the folder's path as file-name bytes, the form AddWatch takes.
    QByteArray MakeFolder(const QString& name) const
    {
        QDir(Root.path()).mkpath(name);
        return EncodeFileName(Root.filePath(name));
    }
    static void MakeFile(const QByteArray& path)
    {
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0) << path.constData();
        ::close(descriptor);
    }

    QTemporaryDir Root;
    // Declared after Root, so it is destroyed first and its watches go before the folders do.
    TInotifyService Service;
};

// The kernel mask is the union of the clients' masks; destroying a client alone narrows it, and
// removing the last client removes the watch.
TEST_F(InotifyServiceTest, ClientsOfOneFolderShareItsWatchAndOneLeavingKeepsTheOthersEvents)
{
    const QByteArray folder = MakeFolder("shared");
    RecordingClient creations;
    auto both = std::make_unique<RecordingClient>();
    const int first = Service.AddWatch(folder, IN_CREATE, &creations);
    // Through a link: the same folder, so the same watch.
    ASSERT_EQ(::symlink(folder.constData(), EncodeFileName(Root.filePath("link")).constData()), 0);
    const int second = Service.AddWatch(EncodeFileName(Root.filePath("link")), IN_CREATE | IN_DELETE, both.get());
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Service.WatchCount(), 1);
    EXPECT_EQ(Service.KernelMask(first) & IN_ALL_EVENTS, std::uint32_t(IN_CREATE | IN_DELETE));

    MakeFile(folder + "/a");
    ::unlink((folder + "/a").constData());
    Service.ReadEvents();
    EXPECT_EQ(creations.Events, (std::vector<std::string>{"create a"})) << "only the kinds it asked for";
    EXPECT_EQ(both->Events, (std::vector<std::string>{"create a", "delete a"}));

    // The client that wanted deletions goes: the kernel is asked for
    // creations only, and the one left still hears them.
    both.reset();
    EXPECT_EQ(Service.KernelMask(first) & IN_ALL_EVENTS, std::uint32_t(IN_CREATE));
    MakeFile(folder + "/b");
    Service.ReadEvents();
    EXPECT_EQ(creations.Events, (std::vector<std::string>{"create a", "create b"}));

    Service.RemoveWatch(first, &creations);
    EXPECT_EQ(Service.WatchCount(), 0);
    EXPECT_EQ(Service.KernelMask(first), 0u) << "the last client took the watch with it";
}

// An event queued before a client was added is not delivered to it, though both are dispatched in
// the same ReadEvents call.
TEST_F(InotifyServiceTest, EventsQueuedBeforeAClientJoinsGoOnlyToThoseThatWereThere)
{
    const QByteArray folder = MakeFolder("busy");
    RecordingClient early, late;
    ASSERT_GE(Service.AddWatch(folder, IN_CREATE, &early), 0);
    MakeFile(folder + "/before");
    ASSERT_GE(Service.AddWatch(folder, IN_CREATE, &late), 0);
    MakeFile(folder + "/after");
    Service.ReadEvents();
    EXPECT_EQ(early.Events, (std::vector<std::string>{"create before", "create after"}));
    EXPECT_EQ(late.Events, (std::vector<std::string>{"create after"}));
}

// The queue limit is read from the running kernel and 100 more files force an overflow; each
// client hears it once, even one holding two watches and one on the quiet folder.
TEST_F(InotifyServiceTest, AnOverflowReachesEveryClientOnce)
{
    const QByteArray busy = MakeFolder("busy");
    const QByteArray quiet = MakeFolder("quiet");
    RecordingClient writerWatcher, bystander, twice;
    ASSERT_GE(Service.AddWatch(busy, IN_CREATE, &writerWatcher), 0);
    ASSERT_GE(Service.AddWatch(quiet, IN_CREATE, &bystander), 0);
    ASSERT_GE(Service.AddWatch(busy, IN_CREATE, &twice), 0);
    ASSERT_GE(Service.AddWatch(quiet, IN_CREATE, &twice), 0);
    // More events than the kernel queues unread.
    QFile queueLimit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    ASSERT_TRUE(queueLimit.open(QIODevice::ReadOnly));
    const int count = queueLimit.readAll().trimmed().toInt() + 100;
    ASSERT_LT(count, 1'000'000) << "a queue this long takes too long to fill";
    for (int i = 0; i < count; ++i)
        MakeFile(busy + "/f" + QByteArray::number(i));
    // Reads until nothing is pending, since one ReadEvents call need not empty the queue.
    while (Service.PendingBytes() > 0)
        Service.ReadEvents();
    EXPECT_EQ(writerWatcher.Overflows, 1);
    EXPECT_EQ(bystander.Overflows, 1);
    EXPECT_EQ(twice.Overflows, 1);
    EXPECT_TRUE(bystander.Events.empty());
    EXPECT_GE(writerWatcher.Drained, 1);
}

// Removing the folder ends the shared watch for both clients and the service drops it; only the
// client that asked for IN_DELETE_SELF also gets that event, logged as 'other'.
TEST_F(InotifyServiceTest, AFolderDeletedEndsItsWatchForEveryClient)
{
    const QByteArray folder = MakeFolder("going");
    RecordingClient one, other;
    const int watch = Service.AddWatch(folder, IN_CREATE, &one);
    ASSERT_EQ(Service.AddWatch(folder, IN_DELETE_SELF, &other), watch);
    ASSERT_EQ(::rmdir(folder.constData()), 0);
    Service.ReadEvents();
    EXPECT_EQ(one.GoneWatches, std::vector<int>{watch});
    EXPECT_EQ(other.GoneWatches, std::vector<int>{watch});
    EXPECT_EQ(other.Events, std::vector<std::string>{"other "}) << "its deletion, which it asked for";
    EXPECT_TRUE(one.Events.empty());
    EXPECT_EQ(Service.WatchCount(), 0);
}

// With a limit of one watch, a second folder is refused as NoWatchesLeft while a missing path is
// Unwatchable; refusal starts at a wrong value to show that AddWatch sets it.
TEST_F(InotifyServiceTest, RefusalsSayWhetherWatchesRanOut)
{
    RecordingClient client, another;
    Service.SetWatchLimit(1);
    const QByteArray first = MakeFolder("first");
    TInotifyService::TRefusal refusal = TInotifyService::TRefusal::Unwatchable;
    ASSERT_GE(Service.AddWatch(first, IN_CREATE, &client, &refusal), 0);
    EXPECT_EQ(refusal, TInotifyService::TRefusal::None);
    EXPECT_GE(Service.AddWatch(first, IN_DELETE, &another, &refusal), 0) << "a watched folder costs no watch";
    EXPECT_EQ(Service.AddWatch(MakeFolder("second"), IN_CREATE, &client, &refusal), -1);
    EXPECT_EQ(refusal, TInotifyService::TRefusal::NoWatchesLeft);
    EXPECT_EQ(Service.AddWatch(first + "/missing", IN_CREATE, &client, &refusal), -1);
    EXPECT_EQ(refusal, TInotifyService::TRefusal::Unwatchable);
    EXPECT_EQ(Service.WatchCount(), 1);
}

} // namespace
