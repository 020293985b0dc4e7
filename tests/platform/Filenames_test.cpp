/*
 * Checks the conversion between raw file name bytes and QString. DecodeFileName followed by
 * EncodeFileName must give back each listed byte string exactly, and valid UTF-8 decodes as usual.
 * DisplayFileName turns each kept unit that is not UTF-8 into U+FFFD. Two tests use POSIX calls on
 * the raw bytes to create a file and a folder whose names hold a byte that is not UTF-8, then
 * check that the file helpers find them through the decoded name.
 */
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct NameCase {
    const char* name;
    QByteArray bytes;
    bool utf8; // decodes as plain UTF-8
};

// Lets Google Test print a case by its name rather than by its bytes.
void PrintTo(const NameCase& test, std::ostream* out)
{
    *out << test.name;
}

class FileNameBytes : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameBytes, SurviveTheRoundTripExactly)
{
    const NameCase& test = GetParam();
    const QString decoded = DecodeFileName(test.bytes);
    EXPECT_EQ(EncodeFileName(decoded), test.bytes);
    // Bytes that are not UTF-8 must be kept as something other than U+FFFD, or encoding could not
    // restore them.
    if (test.utf8)
        EXPECT_EQ(decoded, QString::fromUtf8(test.bytes));
    else
        EXPECT_FALSE(decoded.contains(QChar::ReplacementCharacter));
}

// What captions show: the kept bytes as U+FFFD, never a lone surrogate (which
// one caption would draw as U+FFFD and the window system's title as "?").
TEST_P(FileNameBytes, ShowEachByteThatIsNotUtf8AsTheReplacementCharacter)
{
    const NameCase& test = GetParam();
    const QString decoded = DecodeFileName(test.bytes);
    const QString shown = DisplayFileName(decoded);
    if (test.utf8) {
        EXPECT_EQ(shown, decoded);
        return;
    }
    EXPECT_TRUE(shown.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(QString::fromUtf8(shown.toUtf8()), shown) << "no lone surrogate is left";
    // Each kept unit is shown as one replacement character, so the length does not change.
    EXPECT_EQ(shown.size(), decoded.size());
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameBytes,
    ::testing::Values(NameCase{"Ascii", "/src/main.cpp", true}, NameCase{"Utf8", "/caf\xc3\xa9/\xe2\x82\xac.txt", true},
                      // U+10080: its second half lies where escapes live.
                      NameCase{"PairWhoseLowHalfLooksLikeAnEscape", "/\xf0\x90\x82\x80.txt", true},
                      NameCase{"Latin1Byte", "/caf\xe9.txt", false},
                      NameCase{"LatinByteBeforeAPair", "/\xe9\xf0\x90\x82\x80", false},
                      NameCase{"CutSequence", "/a\xe2\x82", false}, NameCase{"Overlong", "/\xc0\xaf", false},
                      NameCase{"EncodedSurrogate", "/\xed\xa0\x80", false},
                      NameCase{"BeyondUnicode", "/\xf4\x90\x80\x80", false},
                      NameCase{"LoneContinuationBytes", "/\x80\xbf\xff", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileNames, ALatin1NameIsFoundOnDisk)
{
    QTemporaryDir folder;
    const QByteArray path = EncodeFileName(folder.path()) + "/caf\xe9.txt";
    // The file is made with open() on the raw bytes, so its name on disk holds that exact byte.
    const int file = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "latin", 5), 5);
    ::close(file);
    EXPECT_TRUE(IsRegularFile(DecodeFileName(path)));
    EXPECT_TRUE(PathExists(DecodeFileName(path)));
    // The same name without that byte must not be found.
    EXPECT_FALSE(PathExists(DecodeFileName(EncodeFileName(folder.path()) + "/cafe.txt")));
    QByteArray content;
    QString error;
    EXPECT_TRUE(ReadRegularFile(DecodeFileName(path), content, error)) << error.toStdString();
    EXPECT_EQ(content, "latin");
    // Reading a folder fails with the system message for EISDIR.
    EXPECT_FALSE(ReadRegularFile(folder.path(), content, error));
    EXPECT_EQ(error, SystemErrorMessage(EISDIR));
    EXPECT_FALSE(IsRegularFile(DecodeFileName(EncodeFileName(folder.path()) + "/cafe.txt")));
    EXPECT_FALSE(IsRegularFile(folder.path()));
}

TEST(FileNames, ALatin1FolderIsFoundOnDisk)
{
    QTemporaryDir folder;
    const QByteArray path = EncodeFileName(folder.path()) + "/caf\xe9";
    // mkdir on the raw bytes gives a folder whose name holds the byte.
    ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
    EXPECT_TRUE(IsDirectory(DecodeFileName(path)));
    EXPECT_FALSE(IsDirectory(DecodeFileName(EncodeFileName(folder.path()) + "/cafe")));
    // An empty path does not count as a directory.
    EXPECT_FALSE(IsDirectory(QString()));
    const QByteArray file = EncodeFileName(folder.path()) + "/file";
    const int descriptor = ::open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    EXPECT_FALSE(IsDirectory(DecodeFileName(file)));
    ::rmdir(path.constData()); // QTemporaryDir cannot name it
}

} // namespace
