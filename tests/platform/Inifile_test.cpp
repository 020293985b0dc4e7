#include "platform/Exception.h"
#include "platform/Inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/QtPrinters.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path = folder.filePath("lectorn.ini");

    void WriteRaw(const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray ReadRaw() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsNotCreatedByReads)
{
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("SETTINGS", "MainWindowSize", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("SETTINGS", "Filter", 1), 1);
    EXPECT_TRUE(ini.ReadBool("SETTINGS", "ShowFoldersFiles", true));
    ini.DeleteKey("SETTINGS", "MaxRecent");
    ini.EraseSection("RECENT");
    ini.UpdateFile();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseValuesAreRaw)
{
    WriteRaw("[Settings]\nmainwindowsize = 1,2,3,4 \nText=a=b=c\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("SETTINGS", "MainWindowSize", ""), "1,2,3,4");
    EXPECT_EQ(ini.ReadString("settings", "TEXT", ""), "a=b=c");
    EXPECT_TRUE(ini.ValueExists("SETTINGS", "text"));
    EXPECT_FALSE(ini.ValueExists("SETTINGS", "other"));
}

struct IntegerCase {
    const char* name;
    const char* stored;
    int expected;
};

class IniIntegerTest : public IniFileTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IniIntegerTest, ReadsIntegerEncodings)
{
    WriteRaw(QByteArray("[S]\nK=") + GetParam().stored + "\n");
    EXPECT_EQ(TIniFile(path).ReadInteger("S", "K", -77), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniIntegerTest,
                         ::testing::Values(IntegerCase{"Decimal", "42", 42}, IntegerCase{"Negative", "-5", -5},
                                           IntegerCase{"HexLower", "0x1f", 31}, IntegerCase{"HexUpper", "0X1F", 31},
                                           IntegerCase{"Dollar", "$10", 16},
                                           IntegerCase{"SystemColour", "$8000000F", static_cast<int>(0x8000000F)},
                                           IntegerCase{"NotANumber", "abc", -77}, IntegerCase{"Empty", "", -77},
                                           IntegerCase{"TrailingJunk", "12abc", -77},
                                           IntegerCase{"TooLarge", "99999999999", -77},
                                           IntegerCase{"Minimum", "-2147483648", -2147483647 - 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, BooleansWriteOneAndZeroAndReadAsIntegers)
{
    TIniFile ini(path);
    ini.WriteBool("S", "On", true);
    ini.WriteBool("S", "Off", false);
    EXPECT_EQ(ini.ReadString("S", "On", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "Off", ""), "0");
    ini.WriteString("S", "Two", "2");
    ini.WriteString("S", "Word", "yes");
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_FALSE(ini.ReadBool("S", "Word", false));
    EXPECT_TRUE(ini.ReadBool("S", "Word", true));
}

TEST_F(IniFileTest, SectionValuesInFileOrderSkippingEmptyAndDuplicates)
{
    WriteRaw("[RECENT]\n3=/c\n1=/a\nempty=\n2=/b\n1=/again\nno equals sign\n[OTHER]\n4=/d\n");
    QStringList values;
    TIniFile(path).ReadSectionValues("recent", values);
    EXPECT_EQ(values, (QStringList{"3=/c", "1=/a", "2=/b"}));
}

TEST_F(IniFileTest, LongValuesAreCutAt2047Characters)
{
    WriteRaw("[S]\nK=" + QByteArray(5000, 'x') + "\n");
    EXPECT_EQ(TIniFile(path).ReadString("S", "K", "").size(), TIniFile::MaxValueLength);
}

TEST_F(IniFileTest, WritesKeepForeignLinesByteForByte)
{
    const QByteArray original = "preamble without section\r\n[A]\r\nodd line\r\nk=\xff\xfe binary\r\n\r\n[B]\r\nx=1\r\n";
    WriteRaw(original);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "k", ""), QString::fromLatin1("\xff\xfe binary"));
    ini.WriteString("A", "new", "v");
    ini.WriteString("C", "y", "2");
    EXPECT_EQ(ReadRaw(), "preamble without section\r\n[A]\r\nodd line\r\nk=\xff\xfe binary\r\nnew=v\r\n\r\n[B]\r\nx=1\r\n"
                         "[C]\r\ny=2\r\n");
    ini.DeleteKey("A", "new");
    ini.EraseSection("C");
    EXPECT_EQ(ReadRaw(), original);
}

TEST_F(IniFileTest, ValuesCannotBreakTheLineStructure)
{
    TIniFile ini(path);
    ini.WriteString("RECENT", "1", "/tmp/a\n[SETTINGS]\nLoadPrevious=1");
    EXPECT_FALSE(ini.SectionExists("SETTINGS"));
    EXPECT_EQ(ini.ReadString("RECENT", "1", ""), "/tmp/a [SETTINGS] LoadPrevious=1");
}

TEST_F(IniFileTest, TwoObjectsOnOneFileKeepEachOthersKeys)
{
    TIniFile first(path);
    TIniFile second(path);
    first.WriteString("S", "A", "1");
    EXPECT_EQ(second.ReadString("S", "A", ""), "1");
    second.WriteString("S", "B", "2");
    first.WriteString("S", "C", "3");
    {
        TIniFile::Batch batch(first);
        first.WriteString("S", "D", "4");
        second.WriteString("S", "E", "5"); // lands while the batch is open
    }
    TIniFile third(path);
    for (const char* key : {"A", "B", "C", "D", "E"})
        EXPECT_TRUE(third.ValueExists("S", key)) << key;
}

TEST_F(IniFileTest, RefusedWriteRaisesUnableToWrite)
{
    if (::geteuid() == 0) {
        // root writes anywhere; a path under a regular file fails for everyone.
        path = folder.filePath("plainfile/lectorn.ini");
        QFile plain(folder.filePath("plainfile"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0500), 0);
    }
    TIniFile ini(path);
    try {
        ini.WriteString("S", "K", "v");
        FAIL() << "no error raised";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Unable to write to " + path);
    }
    ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
}

TEST_F(IniFileTest, ReplacementKeepsPermissionsAndLinks)
{
    WriteRaw("[S]\nK=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QString link = folder.filePath("link.ini");
    ASSERT_TRUE(QFile::link(path, link));
    TIniFile(link).WriteString("S", "K", "2");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TIniFile(path).ReadString("S", "K", ""), "2");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary files left";
}

TEST_F(IniFileTest, BadFilesReadAsEmptyAndOversizedFilesAreNotReplaced)
{
    WriteRaw(QByteArray("\0\1\2[S\0]\nK\0=\xff", 12));
    EXPECT_EQ(TIniFile(path).ReadInteger("S", "K", 5), 5);

    QFile big(path);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(TIniFile::MaxFileSize + 1));
    big.close();
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    EXPECT_THROW(ini.WriteString("S", "K", "v"), Exception);
    EXPECT_EQ(QFileInfo(path).size(), TIniFile::MaxFileSize + 1);
}

TEST_F(IniFileTest, UnreadableFileGivesDefaultsAndIsNeverReplaced)
{
    WriteRaw("[S]\nK=1\n");
    ::chmod(QFile::encodeName(path).constData(), 0);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0777);
    // root reads every file, so the check runs as an ordinary user.
    const bool wasRoot = ::geteuid() == 0;
    if (wasRoot) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    TIniFile ini(path);
    const int value = ini.ReadInteger("S", "K", 9);
    bool thrown = false;
    try {
        ini.WriteString("S", "K", "2");
    } catch (const Exception&) {
        thrown = true;
    }
    if (wasRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(thrown);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    EXPECT_EQ(ReadRaw(), "[S]\nK=1\n");
}

} // namespace
