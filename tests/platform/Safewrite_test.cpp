#include "platform/Exception.h"
#include "platform/Safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The user the refusal tests run as: root may write anything, so as root a
// child process takes the identity of "nobody" instead.
constexpr uid_t UnprivilegedId = 65534;

uid_t TestUser()
{
    return ::geteuid() == 0 ? UnprivilegedId : ::geteuid();
}

gid_t TestGroup()
{
    return ::geteuid() == 0 ? UnprivilegedId : ::getegid();
}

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
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (asTestUser && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedId) != 0 || ::setuid(UnprivilegedId) != 0)
                ::_exit(3);
        }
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
    while ((length = ::read(channel[0], buffer, sizeof buffer)) > 0)
        outcome.Error.append(buffer, static_cast<size_t>(length));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.Exited = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    outcome.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

class SafeWriteTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        // Reachable by the unprivileged test user.
        ::chmod(QFile::encodeName(Folder.path()).constData(), 0755);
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
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    static struct stat Stat(const QString& path)
    {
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
    EXPECT_EQ(Entries(), QStringList{"file.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeWriteContent,
    ::testing::Values(ContentCase{"NewFile", "<none>", "new\r\ntext"}, ContentCase{"Longer", "old", "much longer text"},
                      ContentCase{"Shorter", "a long old text", "new"}, ContentCase{"Emptied", "old", ""},
                      ContentCase{"BinaryBytes", "x", QByteArray("\0\xff\r\n\x80", 5)},
                      ContentCase{"Large", "x", QByteArray(3 * 1024 * 1024 + 7, 'z')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeWriteTest, NewFileGetsTheModeOfAnyNewFile)
{
    const mode_t mask = ::umask(022);
    const QString path = Folder.filePath("new.txt");
    WriteFileSafely(path, "x");
    ::umask(mask);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0644u);
}

class SafeWriteMode : public SafeWriteTest, public ::testing::WithParamInterface<mode_t> {};

TEST_P(SafeWriteMode, KeepsThePermissionBits)
{
    const QString path = MakeFile("file.txt", "old", GetParam());
    const ino_t oldInode = Stat(path).st_ino;
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        GTEST_SKIP() << "the file is not writable for this user";
    WriteFileSafely(path, "new");
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Stat(path).st_mode & 07777, GetParam());
    // Replaced, not overwritten: the old file was never touched.
    EXPECT_NE(Stat(path).st_ino, oldInode);
}

INSTANTIATE_TEST_SUITE_P(Modes, SafeWriteMode, ::testing::Values(0600, 0640, 0664, 0755, 0444, 02775),
                         [](const auto& info) { return QString::number(info.param, 8).toStdString(); });

TEST_F(SafeWriteTest, KeepsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString path = MakeFile("file.txt", "old");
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

    WriteFileSafely(Folder.filePath("link1"), "new");

    EXPECT_TRUE(QFileInfo(Folder.filePath("link1")).isSymLink());
    EXPECT_TRUE(QFileInfo(Folder.filePath("link2")).isSymLink());
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Stat(target).st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(Folder.filePath("real")), QStringList{"target.txt"});
}

TEST_F(SafeWriteTest, DanglingLinkCreatesItsTarget)
{
    ASSERT_TRUE(QFile::link("made.txt", Folder.filePath("link")));
    WriteFileSafely(Folder.filePath("link"), "new");
    EXPECT_TRUE(QFileInfo(Folder.filePath("link")).isSymLink());
    EXPECT_EQ(Read(Folder.filePath("made.txt")), "new");
}

TEST_F(SafeWriteTest, LinkLoopIsRefused)
{
    ASSERT_TRUE(QFile::link(Folder.filePath("b"), Folder.filePath("a")));
    ASSERT_TRUE(QFile::link(Folder.filePath("a"), Folder.filePath("b")));
    EXPECT_EQ(ErrorOf(Folder.filePath("a"), "x"), std::strerror(ELOOP));
}

TEST_F(SafeWriteTest, ErrorsCarryTheSystemsMessageAndLeaveNothingBehind)
{
    QDir(Folder.path()).mkdir("folder");
    EXPECT_EQ(ErrorOf(Folder.filePath("folder"), "x"), std::strerror(EISDIR));
    EXPECT_EQ(ErrorOf(Folder.filePath("missing/file.txt"), "x"), std::strerror(ENOENT));
    MakeFile("plain", "x");
    EXPECT_EQ(ErrorOf(Folder.filePath("plain/file.txt"), "x"), std::strerror(ENOTDIR));
    EXPECT_EQ(Entries(), (QStringList{"folder", "plain"}));
    EXPECT_TRUE(Entries(Folder.filePath("folder")).isEmpty());
}

TEST_F(SafeWriteTest, LongNameStillGetsATemporaryFile)
{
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
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            WriteFileSafely(path, QByteArray(5000, 'n'));
        },
        false);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, std::strerror(EFBIG));
    EXPECT_EQ(Read(path), old);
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
    EXPECT_EQ(outcome.Signal, SIGXFSZ);
    EXPECT_EQ(Read(path), old);
}

class SafeWriteUnwritableFolder : public SafeWriteTest {
protected:
    QString Path;
    ino_t Inode = 0;

    void SetUp() override
    {
        SafeWriteTest::SetUp();
        Path = MakeFile("file.txt", "a long old text");
        ASSERT_EQ(::chown(QFile::encodeName(Path).constData(), TestUser(), TestGroup()), 0);
        Inode = Stat(Path).st_ino;
        ::chmod(QFile::encodeName(Folder.path()).constData(), 0555);
    }
    void TearDown() override { ::chmod(QFile::encodeName(Folder.path()).constData(), 0755); }
};

TEST_F(SafeWriteUnwritableFolder, WritableFileIsWrittenInPlace)
{
    const ChildOutcome outcome = RunInChild([&] { WriteFileSafely(Path, "new"); }, true);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(Read(Path), "new");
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
}

TEST_F(SafeWriteUnwritableFolder, ReadOnlyFileIsRefusedUntouched)
{
    ::chmod(QFile::encodeName(Path).constData(), 0444);
    const ChildOutcome outcome = RunInChild([&] { WriteFileSafely(Path, "new"); }, true);
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, std::strerror(EACCES));
    EXPECT_EQ(Read(Path), "a long old text");
}

TEST_F(SafeWriteUnwritableFolder, NewFileIsRefused)
{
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
    ASSERT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Stat(path).st_ino, inode);
    EXPECT_EQ(Entries(), QStringList{"file.txt"});
}

} // namespace
