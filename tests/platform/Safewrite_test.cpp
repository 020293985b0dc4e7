/*
 * Tests WriteFileSafely, which sets a file's content so that a failed or stopped write leaves the
 * old content and no temporary file behind. Where the folder allows, the file is replaced by a new
 * inode carrying the old mode and owner; where it does not, or the file has other hard links or
 * belongs to another user, it is written in place, with a copy of the old content held under
 * XDG_STATE_HOME meanwhile. Tests that change limits or identity run in a forked child through
 * RunInChild, which sends any Exception message back over a pipe.
 */
#include "platform/Exception.h"
#include "platform/Safewrite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The user the refusal tests run as: root may write anything, so as root a
// child process takes the identity of "nobody" instead.
constexpr uid_t UnprivilegedId = 65534;

// The owner given to files the child must write: the caller's own id, or the unprivileged id when
// running as root, since RunInChild with asTestUser switches to that id.
uid_t TestUser()
{
    return ::geteuid() == 0 ? UnprivilegedId : ::geteuid();
}

// Group counterpart of TestUser, chosen the same way.
gid_t TestGroup()
{
    return ::geteuid() == 0 ? UnprivilegedId : ::getegid();
}

// What the parent learns of a child: Exited is true only for exit codes 0 and 1, success or a
// thrown Exception whose message was sent; Signal is the signal that ended it, or 0.
struct ChildOutcome {
    bool Exited = false;
    int Signal = 0;
    // The Exception's message, empty when the write succeeded.
    std::string Error;
};

// Runs `write` in a forked process (so limits and identities stay there),
// optionally as the unprivileged test user.
ChildOutcome RunInChild(const std::function<void()>& write, bool asTestUser)
{
    // Read end for the parent, write end for the child; if no pipe can be made, the default
    // outcome (not exited, no signal) fails the caller's checks.
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // A write that blocks shows as SIGALRM rather than a test that hangs.
        ::alarm(20);
        // Groups are cleared and the group id set before the user id, because once the user id is
        // dropped the process may no longer change them; exit code 3 marks that failure and counts
        // as not exited.
        if (asTestUser && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedId) != 0 || ::setuid(UnprivilegedId) != 0)
                ::_exit(3);
        }
        // 0 when write returns normally, 1 when the message reached the pipe, 2 when sending it
        // failed; _exit leaves without running destructors or atexit handlers copied from the
        // parent.
        int code = 0;
        try {
            write();
        } catch (const Exception& error) {
            const std::string message = error.what();
            code = ::write(channel[1], message.data(), message.size()) < 0 ? 2 : 1;
        }
        ::_exit(code);
    }
    ::close(channel[1]);
    ChildOutcome outcome;
    char buffer[512];
    ssize_t length = 0;
    // The parent closed its write end above, so read returns 0 once the child exits; reading
    // before waitpid also keeps a long message from filling the pipe and stalling the child.
    while ((length = ::read(channel[0], buffer, sizeof buffer)) > 0)
        outcome.Error.append(buffer, static_cast<size_t>(length));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Codes 2 and 3 mean the message was lost or the identity change failed, so they do not count
    // as a normal exit.
    outcome.Exited = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    outcome.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

class SafeWriteTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    // Where copies of old content wait during a write in place.
    QTemporaryDir State;

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(State.isValid());
        // Reachable by the unprivileged test user.
        ::chmod(QFile::encodeName(Folder.path()).constData(), 0755);
        ::chmod(QFile::encodeName(State.path()).constData(), 0777);
        // Points the per-user state folder at State, so copies of old content made during a write
        // in place land where KeptCopies looks; mode 0777 above lets the unprivileged child write
        // there.
        qputenv("XDG_STATE_HOME", QFile::encodeName(State.path()));
    }
    // Unset so the variable does not leak into later tests.
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

    // Copies of old content left in the state folder.
    QStringList KeptCopies() const
    {
        QStringList copies;
        // Hidden files and subfolders are walked too, whatever names and layout the copies get.
        QDirIterator it(State.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            copies << it.next();
        return copies;
    }

    QString MakeFile(const QString& name, const QByteArray& content, mode_t mode = 0644)
    {
        const QString path = Folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        // The marker equals no content the tests write, so a missing or unreadable file fails the
        // comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    static struct stat Stat(const QString& path)
    {
        // Zeroed so a failed stat yields mode, inode and owner of 0 instead of garbage.
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info;
    }

    // Everything in the folder, hidden entries included: a leftover
    // temporary file shows up here.
    QStringList Entries(const QString& folder = QString()) const
    {
        return QDir(folder.isEmpty() ? Folder.path() : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Returns the Exception message, or an empty string when the write succeeded.
    static std::string ErrorOf(const QString& path, QByteArrayView bytes)
    {
        try {
            WriteFileSafely(path, bytes);
        } catch (const Exception& error) {
            return error.what();
        }
        return {};
    }
};

struct ContentCase {
    const char* name;
    QByteArray before; // "<none>": the file does not exist
    QByteArray after;
};

class SafeWriteContent : public SafeWriteTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(SafeWriteContent, FileHoldsExactlyTheNewBytes)
{
    const ContentCase& test = GetParam();
    const QString path = test.before == "<none>" ? Folder.filePath("file.txt") : MakeFile("file.txt", test.before);
    WriteFileSafely(path, test.after);
    EXPECT_EQ(Read(path), test.after);
    // Exactly one entry: no temporary file remains beside the result.
    EXPECT_EQ(Entries(), QStringList{"file.txt"});
}

// Cases cover creating, growing, shrinking and emptying, bytes such as NUL, CR and LF that must
// pass unchanged, and 3 MiB plus 7 bytes of content.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeWriteContent,
    ::testing::Values(ContentCase{"NewFile", "<none>", "new\r\ntext"}, ContentCase{"Longer", "old", "much longer text"},
                      ContentCase{"Shorter", "a long old text", "new"}, ContentCase{"Emptied", "old", ""},
                      ContentCase{"BinaryBytes", "x", QByteArray("\0\xff\r\n\x80", 5)},
                      ContentCase{"Large", "x", QByteArray(3 * 1024 * 1024 + 7, 'z')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeWriteTest, NewFileGetsTheModeOfAnyNewFile)
{
    // With umask 022 a new file gets 0666 & ~022 = 0644, as any file the process creates would;
    // the old mask is put back right after the write.
    const mode_t mask = ::umask(022);
    const QString path = Folder.filePath("new.txt");
    WriteFileSafely(path, "x");
    ::umask(mask);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0644u);
}

class SafeWriteMode : public SafeWriteTest, public ::testing::WithParamInterface<mode_t> {};

TEST_P(SafeWriteMode, KeepsThePermissionBits)
{
    // The modes include read-only and setgid; 0444 is not writable for a non-root user, so that
    // case is skipped, while root passes access().
    const QString path = MakeFile("file.txt", "old", GetParam());
    const ino_t oldInode = Stat(path).st_ino;
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        GTEST_SKIP() << "the file is not writable for this user";
    WriteFileSafely(path, "new");
    EXPECT_EQ(Read(path), "new");
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so 02775 must come back with
    // its setgid bit.
    EXPECT_EQ(Stat(path).st_mode & 07777, GetParam());
    // Replaced, not overwritten: the old file was never touched.
    EXPECT_NE(Stat(path).st_ino, oldInode);
}

// Names each case by its mode in octal, 0640 becoming "640".
INSTANTIATE_TEST_SUITE_P(Modes, SafeWriteMode, ::testing::Values(0600, 0640, 0664, 0755, 0444, 02775),
                         [](const auto& info) { return QString::number(info.param, 8).toStdString(); });

TEST_F(SafeWriteTest, KeepsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString path = MakeFile("file.txt", "old");
    // Only root can chown; the new inode must get the same owner and group, checked below.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), UnprivilegedId, UnprivilegedId), 0);
    WriteFileSafely(path, "new");
    EXPECT_EQ(Stat(path).st_uid, UnprivilegedId);
    EXPECT_EQ(Stat(path).st_gid, UnprivilegedId);
}

TEST_F(SafeWriteTest, WritesThroughSymbolicLinksAndKeepsThem)
{
    QDir(Folder.path()).mkdir("real");
    const QString target = MakeFile("real/target.txt", "old", 0640);
    // link1 -> link2 -> real/target.txt, the last one relative.
    ASSERT_TRUE(QFile::link("real/target.txt", Folder.filePath("link2")));
    ASSERT_TRUE(QFile::link(Folder.filePath("link2"), Folder.filePath("link1")));

    // Written through the outer link, so both links in the chain are followed to the real file.
    WriteFileSafely(Folder.filePath("link1"), "new");

    // Both links stay links: the content lands at the end of the chain, not in a plain file put in
    // place of link1.
    EXPECT_TRUE(QFileInfo(Folder.filePath("link1")).isSymLink());
    EXPECT_TRUE(QFileInfo(Folder.filePath("link2")).isSymLink());
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Stat(target).st_mode & 07777, 0640u);
    // The target keeps its mode and real holds nothing else, so no temporary file was left beside
    // the target.
    EXPECT_EQ(Entries(Folder.filePath("real")), QStringList{"target.txt"});
}

TEST_F(SafeWriteTest, DanglingLinkCreatesItsTarget)
{
    // The link's relative target is taken from the link's folder, so the new file appears beside
    // it as made.txt.
    ASSERT_TRUE(QFile::link("made.txt", Folder.filePath("link")));
    WriteFileSafely(Folder.filePath("link"), "new");
    EXPECT_TRUE(QFileInfo(Folder.filePath("link")).isSymLink());
    EXPECT_EQ(Read(Folder.filePath("made.txt")), "new");
}

TEST_F(SafeWriteTest, LinkLoopIsRefused)
{
    ASSERT_TRUE(QFile::link(Folder.filePath("b"), Folder.filePath("a")));
    ASSERT_TRUE(QFile::link(Folder.filePath("a"), Folder.filePath("b")));
    // The message is the system's text for ELOOP, as strerror gives it.
    EXPECT_EQ(ErrorOf(Folder.filePath("a"), "x"), std::strerror(ELOOP));
}

TEST_F(SafeWriteTest, ErrorsCarryTheSystemsMessageAndLeaveNothingBehind)
{
    QDir(Folder.path()).mkdir("folder");
    EXPECT_EQ(ErrorOf(Folder.filePath("folder"), "x"), std::strerror(EISDIR));
    EXPECT_EQ(ErrorOf(Folder.filePath("missing/file.txt"), "x"), std::strerror(ENOENT));
    MakeFile("plain", "x");
    EXPECT_EQ(ErrorOf(Folder.filePath("plain/file.txt"), "x"), std::strerror(ENOTDIR));
    // After the three failures only the two entries made by the test remain, and folder stays
    // empty: nothing temporary was left.
    EXPECT_EQ(Entries(), (QStringList{"folder", "plain"}));
    EXPECT_TRUE(Entries(Folder.filePath("folder")).isEmpty());
}

TEST_F(SafeWriteTest, LongNameStillGetsATemporaryFile)
{
    // 250 characters leave little room under the common 255-byte name limit for what a temporary
    // name adds, yet the write must succeed and leave one entry.
    const QString path = Folder.filePath(QString(250, u'n'));
    WriteFileSafely(path, "x");
    EXPECT_EQ(Read(path), "x");
    EXPECT_EQ(Entries().size(), 1);
}

TEST_F(SafeWriteTest, WriteStoppedByFileSizeLimitKeepsTheOldFile)
{
    const QByteArray old(100, 'o');
    const QString path = MakeFile("file.txt", old);
    const ChildOutcome outcome = RunInChild(
        [&] {
            // Ignoring SIGXFSZ turns the size limit into a write that fails with EFBIG instead of
            // a killed process.
            std::signal(SIGXFSZ, SIG_IGN);
            // 1000 bytes: the old 100-byte file is under it, but the 5000 new bytes cannot fit.
            const rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            WriteFileSafely(path, QByteArray(5000, 'n'));
        },
        false);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, std::strerror(EFBIG));
    EXPECT_EQ(Read(path), old);
    // No temporary file is left after the failure.
    EXPECT_EQ(Entries(), QStringList{"file.txt"});
}

TEST_F(SafeWriteTest, ProgramKilledMidWriteKeepsTheOldFile)
{
    const QByteArray old(100, 'o');
    const QString path = MakeFile("file.txt", old);
    // Past the limit the kernel kills the writer (SIGXFSZ), as a crash would.
    const ChildOutcome outcome = RunInChild(
        [&] {
            const rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            WriteFileSafely(path, QByteArray(5000, 'n'));
        },
        false);
    // The signal keeps its default action, so the child dies with no cleanup; the old file must
    // still hold its 100 bytes.
    EXPECT_EQ(outcome.Signal, SIGXFSZ);
    EXPECT_EQ(Read(path), old);
}

// The folder turns read-only (0555) after a file owned by the test user is made in it: the child
// can write the file but cannot add or rename entries beside it, which forces a write in place.
class SafeWriteUnwritableFolder : public SafeWriteTest {
protected:
    QString Path;
    ino_t Inode = 0;

    void SetUp() override
    {
        SafeWriteTest::SetUp();
        Path = MakeFile("file.txt", "a long old text");
        // Given to the test user so the child, running as that user, may open it for writing.
        ASSERT_EQ(::chown(QFile::encodeName(Path).constData(), TestUser(), TestGroup()), 0);
        Inode = Stat(Path).st_ino;
        ::chmod(QFile::encodeName(Folder.path()).constData(), 0555);
    }
    // Writable again so QTemporaryDir can delete what is in it.
    void TearDown() override
    {
        ::chmod(QFile::encodeName(Folder.path()).constData(), 0755);
        SafeWriteTest::TearDown();
    }
};

TEST_F(SafeWriteUnwritableFolder, WritableFileIsWrittenInPlace)
{
    const ChildOutcome outcome = RunInChild([&] { WriteFileSafely(Path, "new"); }, true);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(Read(Path), "new");
    // Same inode: the file was overwritten, not replaced.
    EXPECT_EQ(Stat(Path).st_ino, Inode);
}

TEST_F(SafeWriteUnwritableFolder, FailedInPlaceWriteIsReported)
{
    const ChildOutcome outcome = RunInChild(
        [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            WriteFileSafely(Path, QByteArray(5000, 'n'));
        },
        true);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, std::strerror(EFBIG));
    // The write failed past the limit, yet the old text is intact and no copy of it stays in the
    // state folder.
    EXPECT_EQ(Read(Path), "a long old text");
    EXPECT_TRUE(KeptCopies().isEmpty());
}

TEST_F(SafeWriteUnwritableFolder, InPlaceWriteLeavesNoCopyBehind)
{
    // 5000 bytes with no size limit, far longer than the 15-byte old text.
    const ChildOutcome outcome = RunInChild([&] { WriteFileSafely(Path, QByteArray(5000, 'n')); }, true);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(Read(Path), QByteArray(5000, 'n'));
    EXPECT_TRUE(KeptCopies().isEmpty());
}

TEST_F(SafeWriteUnwritableFolder, ReadOnlyFileIsRefusedUntouched)
{
    ::chmod(QFile::encodeName(Path).constData(), 0444);
    // Mode 0444 and no right to add entries leave neither way open, so EACCES and the old text.
    const ChildOutcome outcome = RunInChild([&] { WriteFileSafely(Path, "new"); }, true);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, std::strerror(EACCES));
    EXPECT_EQ(Read(Path), "a long old text");
}

TEST_F(SafeWriteUnwritableFolder, NewFileIsRefused)
{
    // Nothing can be created in a 0555 folder, so the new file is refused with EACCES and never
    // made.
    const ChildOutcome outcome = RunInChild([&] { WriteFileSafely(Folder.filePath("new.txt"), "new"); }, true);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, std::strerror(EACCES));
    EXPECT_FALSE(QFileInfo::exists(Folder.filePath("new.txt")));
}

TEST_F(SafeWriteTest, StickyFolderFileOfAnotherUserIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up a file of another user";
    // The file belongs to root but is writable for all; the folder is sticky,
    // so the test user may create files there but not replace root's.
    const QString path = MakeFile("file.txt", "old", 0666);
    ::chmod(QFile::encodeName(Folder.path()).constData(), 01777);
    const ino_t inode = Stat(path).st_ino;
    const ChildOutcome outcome = RunInChild([&] { WriteFileSafely(path, "new"); }, true);
    ::chmod(QFile::encodeName(Folder.path()).constData(), 0755);
    // The folder's mode was restored just above, before any ASSERT can return early.
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(Read(path), "new");
    // Same inode: the test user may write the file's bytes but may not rename over root's file in
    // a sticky folder.
    EXPECT_EQ(Stat(path).st_ino, inode);
    // Only file.txt: nothing the child created in the sticky folder stayed.
    EXPECT_EQ(Entries(), QStringList{"file.txt"});
}

struct NotRegularCase {
    const char* name;
    // Makes `path` name something that is not a regular file.
    void (*make)(const QString& path);
};

class SafeWriteNotRegular : public SafeWriteTest, public ::testing::WithParamInterface<NotRegularCase> {};

TEST_P(SafeWriteNotRegular, IsRefusedWithoutBlocking)
{
    const QString path = Folder.filePath("target");
    GetParam().make(path);
    const ChildOutcome outcome = RunInChild([&] { WriteFileSafely(path, "text"); }, false);
    // Signal 0 means the 20-second alarm set in RunInChild never fired, so the refusal came
    // without waiting for a reader on a pipe.
    EXPECT_EQ(outcome.Signal, 0);
    EXPECT_EQ(outcome.Error, "Not a regular file");
}

// Each case names a pipe directly or through a link, or links to a device.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeWriteNotRegular,
    ::testing::Values(
        NotRegularCase{"Pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0666), 0); }},
        NotRegularCase{"LinkToAPipe",
                       [](const QString& path) {
                           ASSERT_EQ(::mkfifo(QFile::encodeName(path + ".fifo"), 0666), 0);
                           ASSERT_TRUE(QFile::link(path + ".fifo", path));
                       }},
        NotRegularCase{"LinkToADevice", [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/null", path)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeWriteTest, EveryHardLinkSeesTheNewText)
{
    const QString path = MakeFile("file.txt", "old text");
    // A second hard link to the same inode; replacing file.txt by a new inode would leave
    // other.txt with the old text.
    ASSERT_EQ(::link(QFile::encodeName(path), QFile::encodeName(Folder.filePath("other.txt"))), 0);
    const ino_t inode = Stat(path).st_ino;
    WriteFileSafely(path, "the new text");
    EXPECT_EQ(Read(path), "the new text");
    EXPECT_EQ(Read(Folder.filePath("other.txt")), "the new text");
    // Same inode, and no copy of the old content is left in the state folder.
    EXPECT_EQ(Stat(path).st_ino, inode);
    EXPECT_EQ(Entries(), (QStringList{"file.txt", "other.txt"}));
    EXPECT_TRUE(KeptCopies().isEmpty());
}

TEST_F(SafeWriteTest, FileOfAnotherUserKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up a file of another user";
    // The test user's own folder, root's file writable for all in it.
    QDir(Folder.path()).mkdir("home");
    // home belongs to the test user, who could therefore create and rename files there, but the
    // file inside belongs to root.
    const QString home = Folder.filePath("home");
    ASSERT_EQ(::chown(QFile::encodeName(home), UnprivilegedId, UnprivilegedId), 0);
    const QString path = MakeFile("home/file.txt", "old", 0666);
    const ino_t inode = Stat(path).st_ino;
    const ChildOutcome outcome = RunInChild([&] { WriteFileSafely(path, "new text"); }, true);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(Read(path), "new text");
    // Owner still root and inode unchanged: a replacement made by the test user would be owned by
    // that user, so the write went in place.
    EXPECT_EQ(Stat(path).st_uid, 0u);
    EXPECT_EQ(Stat(path).st_ino, inode);
    EXPECT_EQ(Entries(home), QStringList{"file.txt"});
}

// A disk that is full: a write in place (root's file in root's folder,
// written by the test user) must be refused before the old text is touched.
TEST_F(SafeWriteTest, FullDiskLeavesTheFileInPlaceUntouched)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    const QString disk = Folder.filePath("disk");
    QDir(Folder.path()).mkdir("disk");
    const QByteArray old(20000, 'o');
    const QByteArray text(40000, 'n');
    // The child always ends by throwing, so its result comes back over the pipe as "message|state"
    // whatever happens.
    const ChildOutcome outcome = RunInChild(
        [&] {
            // A private mount, gone with the child.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", QFile::encodeName(disk), "tmpfs", 0, "size=64k,mode=0755") != 0)
                throw Exception("no mount");
            // Written as root in a root-owned 0755 folder, so after the switch below the test user
            // can write the file but add nothing beside it.
            const QString path = disk + "/file.txt";
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(old);
            file.close();
            ::chmod(QFile::encodeName(path), 0666);
            QFile filler(disk + "/filler");
            filler.open(QIODevice::WriteOnly);
            // Fills the 64 KiB file system until a 4096-byte write or its flush fails, so no room
            // is left for the new text.
            while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
            }
            filler.close();
            // From here the process is the test user, as RunInChild would make it.
            if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedId) != 0 || ::setuid(UnprivilegedId) != 0)
                throw Exception("no user");
            QString error;
            try {
                WriteFileSafely(path, text);
            } catch (const Exception& failure) {
                error = failure.Message();
            }
            const QByteArray now = Read(path);
            // The state is "old", "new" or "mixed", by comparing what is now read with the two
            // texts.
            throw Exception(error + '|' + (now == old ? "old" : now == text ? "new" : "mixed"));
        },
        false);
    // Without a private tmpfs there is no small disk to fill, so the test is skipped.
    if (outcome.Error == "no mount")
        GTEST_SKIP() << "cannot mount a file system here";
    // The 40000 new bytes cannot fit on the full disk, so the write fails with ENOSPC and the file
    // must still read as its 20000 old bytes.
    EXPECT_EQ(outcome.Error, std::string(std::strerror(ENOSPC)) + "|old");
    EXPECT_TRUE(KeptCopies().isEmpty());
}

TEST_F(SafeWriteTest, StaleTemporaryFilesOfTheFileGo)
{
    const QString path = MakeFile("file.txt", "old");
    // These must remain after the write; the two added only in the loop below,
    // .file.txt.save-abc12 and .file.txt.save-0, are expected to be removed.
    const QStringList kept{".file.txt.save-LOCKED", ".file.txt.save-AB", ".file.txt.save-12345678",
                           ".file.txt.save-abc.txt", ".other.txt.save-abc", "file.txt.save-abc"};
    for (const QString& name : kept + QStringList{".file.txt.save-abc12", ".file.txt.save-0"})
        MakeFile(name, "leftover");
    // In use by another save: a lock on it.
    MakeFile(".file.txt.save-inuse", "busy");
    QFile busy(Folder.filePath(".file.txt.save-inuse"));
    ASSERT_TRUE(busy.open(QIODevice::ReadOnly));
    // An exclusive lock held by this process marks the file as in use, so it must be left alone.
    ASSERT_EQ(::flock(busy.handle(), LOCK_EX), 0);
    // Another user's.
    MakeFile(".file.txt.save-theirs", "theirs");
    // Only root can give the file away; for other users chown fails with -1 and the file stays the
    // caller's, so it is removed like the two stale ones.
    ASSERT_EQ(::chown(QFile::encodeName(Folder.filePath(".file.txt.save-theirs")), UnprivilegedId, UnprivilegedId),
              ::geteuid() == 0 ? 0 : -1);

    WriteFileSafely(path, "new");

    // The two loop-only names are absent: they went as stale temporary files of file.txt.
    QStringList expected = kept + QStringList{".file.txt.save-inuse", "file.txt"};
    if (::geteuid() == 0)
        expected << ".file.txt.save-theirs";
    expected.sort();
    EXPECT_EQ(Entries(), expected);
}

} // namespace
