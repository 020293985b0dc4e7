/*
 * Exercises TMappedFile, which maps a file and, through Refresh, reports whether the file grew,
 * shrank, was replaced or is gone, handing out regions that stay readable after later refreshes.
 * Each test writes, appends to or truncates a file in a temporary folder between Open and calls to
 * Refresh, then compares the bytes a region shows. The limit on mapping size is process-wide, so
 * TearDown raises it again after any test that lowered it.
 */
#include "platform/Filenames.h"
#include "platform/Mappedfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class MappedFileTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = Folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    static void Append(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(content);
    }
    static void Truncate(const QString& path, off_t size)
    {
        ASSERT_EQ(::truncate(EncodeFileName(path).constData(), size), 0);
    }
    // Sets the limit far above any test file, so the limit of 3 set by the refusal case does not
    // carry over into later tests.
    void TearDown() override { TMappedFile::SetMappingLimit(~std::uint64_t(0) >> 2); }

    QTemporaryDir Folder;
};

std::string Bytes(const TMappedRegion& region)
{
    // Data() may be null for an empty region, and std::string needs a valid pointer even for zero
    // length, so a literal is passed then.
    return std::string(region.Data() ? region.Data() : "", region.Size());
}

} // namespace

TEST_F(MappedFileTest, MapsTheBytesAndFollowsGrowthWhileOldRegionsStayReadable)
{
    const QString path = Write("log.txt", "one\ntwo\n");
    QString error;
    const auto file = TMappedFile::Open(path, error);
    ASSERT_TRUE(file) << error.toStdString();
    // Kept past the refresh below to show that a region handed out earlier keeps its own length
    // and bytes after the file grows.
    const auto before = file->Region();
    EXPECT_EQ(Bytes(*before), "one\ntwo\n");
    // Nothing has changed since Open, so the first refresh reports None.
    EXPECT_EQ(file->Refresh(error), TMappedFile::TChange::None);

    Append(path, "three\n");
    EXPECT_EQ(file->Refresh(error), TMappedFile::TChange::Grew);
    EXPECT_EQ(Bytes(*file->Region()), "one\ntwo\nthree\n");
    EXPECT_EQ(Bytes(*before), "one\ntwo\n");
    EXPECT_FALSE(before->Damaged());
}

TEST_F(MappedFileTest, EmptyFileMapsToAnEmptyRegion)
{
    QString error;
    const auto file = TMappedFile::Open(Write("empty", ""), error);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Region()->Size(), 0u);
    Append(file->Path(), "x");
    EXPECT_EQ(file->Refresh(error), TMappedFile::TChange::Grew);
    EXPECT_EQ(Bytes(*file->Region()), "x");
}

// A log cut short under the view: reading the pages past the new end must
// not end the program with SIGBUS; they read as zeros and the region says it
// is damaged, and a refresh maps what is left.
TEST_F(MappedFileTest, TruncatedUnderTheMappingReadsZerosAndSaysSo)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // Four pages, so that after cutting the file to one page, whole unbacked pages remain inside
    // the old mapping.
    const QString path = Write("big.log", QByteArray(page * 4, 'a'));
    QString error;
    const auto file = TMappedFile::Open(path, error);
    ASSERT_TRUE(file);
    const auto region = file->Region();
    Truncate(path, page);

    // Byte page-1 lies in the page the file still backs, so it reads 'a' and the region is not yet
    // marked damaged.
    EXPECT_EQ(region->Data()[page - 1], 'a');
    EXPECT_FALSE(region->Damaged());
    // Reading a page past the new end gives zero instead of a bus error, and from then on the
    // region reports itself damaged.
    EXPECT_EQ(region->Data()[page * 3 + 5], '\0');
    EXPECT_EQ(region->Data()[page * 2], '\0');
    EXPECT_TRUE(region->Damaged());

    EXPECT_EQ(file->Refresh(error), TMappedFile::TChange::Shrank);
    EXPECT_EQ(file->Region()->Size(), std::uint64_t(page));
    EXPECT_FALSE(file->Region()->Damaged());
}

TEST_F(MappedFileTest, ReplacedAndDeletedFilesAreReportedNotFollowed)
{
    const QString path = Write("a.txt", "old");
    QString error;
    const auto file = TMappedFile::Open(path, error);
    ASSERT_TRUE(file);
    const QString other = Write("b.txt", "new text");
    ASSERT_EQ(::rename(EncodeFileName(other).constData(), EncodeFileName(path).constData()), 0);
    // The path now names another file; Refresh reports that but keeps the file it opened, so the
    // region still holds "old".
    EXPECT_EQ(file->Refresh(error), TMappedFile::TChange::Replaced);
    EXPECT_EQ(Bytes(*file->Region()), "old");
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(file->Refresh(error), TMappedFile::TChange::Gone);
}

struct RefusalCase {
    const char* name;
    // Makes the thing to open inside the given folder and returns its path; the expected message
    // is compared whole.
    std::function<QString(const QString& folder)> make;
    const char* error;
};

TEST_F(MappedFileTest, RefusesWhatCannotBeMappedWithAMessage)
{
    const std::vector<RefusalCase> cases = {
        {"fifo",
         [](const QString& folder) {
             const QString path = folder + "/fifo";
             ::mkfifo(EncodeFileName(path).constData(), 0600);
             return path;
         },
         "Not a regular file"},
        {"folder", [](const QString& folder) { return folder; }, "Is a directory"},
        {"device", [](const QString&) { return QStringLiteral("/dev/zero"); }, "Not a regular file"},
        {"missing", [](const QString& folder) { return folder + "/none"; }, "No such file or directory"},
        {"made on reading", [](const QString&) { return QStringLiteral("/proc/self/status"); },
         "The file is made by the system as it is read and has no size to map"},
        {"larger than the limit",
         [this](const QString&) {
             // Lowered to 3 so the four-byte file written next is too large; TearDown restores the
             // limit.
             TMappedFile::SetMappingLimit(3);
             return Write("four", "four");
         },
         "The file is too large to be mapped into memory (4 bytes)"},
    };
    for (const RefusalCase& test : cases) {
        QString error;
        // make runs here, so the fifo and the lowered limit come into being only just before their
        // own Open call.
        EXPECT_FALSE(TMappedFile::Open(test.make(Folder.path()), error)) << test.name;
        EXPECT_EQ(error.toStdString(), test.error) << test.name;
    }
}
