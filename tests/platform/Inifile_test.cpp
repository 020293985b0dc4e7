/*
 * Exercises TIniFile against real files in a temporary folder: each test writes exact bytes
 * through the fixture, drives the object's reads and writes, then compares what it returns or the
 * bytes left on disk. The checks cover case-insensitive lookup, integer and boolean encodings,
 * quoting and round trips of values, keeping lines it does not understand, batches, two objects
 * sharing one file, errors on refused writes, and how links, pipes and permissions are treated.
 * Tests that change permissions or the effective user switch them back before their expectations
 * are checked.
 */
#include "platform/Filenames.h"
#include "platform/Exception.h"
#include "platform/Inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/QtPrinters.h"

#include <QFileInfo>

#include <functional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets a fresh temporary folder; path names the ini file inside it, which does not exist
// until a test writes it.
class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path = folder.filePath("lectorn.ini");

    // Replaces the file's whole content with exact bytes, bypassing TIniFile; on an open failure
    // ASSERT_TRUE records a fatal failure and returns from this helper.
    void WriteRaw(const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Gives an empty array when the file is missing or unreadable, so tests can compare against
    // expected bytes without checking for the file first.
    QByteArray ReadRaw() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Reads fall back to the defaults passed in, and deleting from or flushing a file that was never
// written must not create it.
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

// Section and key names match ignoring case, blanks around key and value are trimmed, and only the
// first '=' splits a line, so 'Text=a=b=c' reads as 'a=b=c'.
TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseValuesAreRaw)
{
    WriteRaw("[Settings]\nmainwindowsize = 1,2,3,4 \nText=a=b=c\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("SETTINGS", "MainWindowSize", ""), "1,2,3,4");
    EXPECT_EQ(ini.ReadString("settings", "TEXT", ""), "a=b=c");
    EXPECT_TRUE(ini.ValueExists("SETTINGS", "text"));
    EXPECT_FALSE(ini.ValueExists("SETTINGS", "other"));
}

// One stored text and the integer it must read as; name becomes the test's suffix.
struct IntegerCase {
    const char* name;
    const char* stored;
    int expected;
};

class IniIntegerTest : public IniFileTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IniIntegerTest, ReadsIntegerEncodings)
{
    // The default -77 shows that the stored text was rejected rather than parsed.
    WriteRaw(QByteArray("[S]\nK=") + GetParam().stored + "\n");
    EXPECT_EQ(TIniFile(path).ReadInteger("S", "K", -77), GetParam().expected);
}

// Accepted are decimal, 0x or 0X hex and '$' hex, where '$10' is 16 and an eight-digit '$' value
// wraps into a negative int; rejected are empty text, trailing characters and anything beyond 32
// bits, while the smallest int is still read.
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

// Booleans are stored as '1' and '0'; reading goes through the integer parser, so '2' is true and
// a non-number such as 'yes' yields whatever default is passed.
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

// Lines come back as 'key=value' in file order; a key repeated later, an empty value and a line
// without '=' are dropped, and the section name matches ignoring case.
TEST_F(IniFileTest, SectionValuesInFileOrderSkippingEmptyAndDuplicates)
{
    WriteRaw("[RECENT]\n3=/c\n1=/a\nempty=\n2=/b\n1=/again\nno equals sign\n[OTHER]\n4=/d\n");
    QStringList values;
    TIniFile(path).ReadSectionValues("recent", values);
    EXPECT_EQ(values, (QStringList{"3=/c", "1=/a", "2=/b"}));
}

// 5000 characters on disk read back as exactly MaxValueLength characters.
TEST_F(IniFileTest, LongValuesAreCutAt2047Characters)
{
    WriteRaw("[S]\nK=" + QByteArray(5000, 'x') + "\n");
    EXPECT_EQ(TIniFile(path).ReadString("S", "K", "").size(), TIniFile::MaxValueLength);
}

// Non-UTF-8 bytes, text before the first section, a line without '=' and CRLF endings survive
// writes unchanged; a new key goes after the last key of its section with the file's CRLF line
// end, and a new section is appended at the end.
TEST_F(IniFileTest, WritesKeepForeignLinesByteForByte)
{
    const QByteArray original = "preamble without section\r\n[A]\r\nodd line\r\nk=\xff\xfe binary\r\n\r\n[B]\r\nx=1\r\n";
    WriteRaw(original);
    TIniFile ini(path);
    // EncodeFileName turns the decoded value back into bytes, so equality proves the undecodable
    // bytes were kept.
    EXPECT_EQ(EncodeFileName(ini.ReadString("A", "k", "")), "\xff\xfe binary");
    ini.WriteString("A", "new", "v");
    ini.WriteString("C", "y", "2");
    EXPECT_EQ(ReadRaw(), "preamble without section\r\n[A]\r\nodd line\r\nk=\xff\xfe binary\r\nnew=v\r\n\r\n[B]\r\nx=1\r\n"
                         "[C]\r\ny=2\r\n");
    // Removing exactly what was added restores the original bytes, blank line included.
    ini.DeleteKey("A", "new");
    ini.EraseSection("C");
    EXPECT_EQ(ReadRaw(), original);
}

TEST_F(IniFileTest, ErasingTheLastSectionOfAFileWithoutFinalLineEndTakesAllItsLines)
{
    // Its last line must not stay behind in the section before it.
    for (const bool rewrite : {false, true}) {
        WriteRaw("[A]\nx=1\n[B]\ny=2\nz=3");
        TIniFile ini(path);
        if (rewrite)
            ini.WriteSectionValues("B", {"new"});
        else
            ini.EraseSection("B");
        EXPECT_FALSE(ini.ValueExists("A", "z")) << rewrite;
        // Rewriting B replaces its keys with a list numbered from 1 and ends with a newline;
        // erasing B leaves A's last line without one.
        EXPECT_EQ(ReadRaw(), rewrite ? "[A]\nx=1\n[B]\n1=new\n" : "[A]\nx=1") << rewrite;
    }
}

// The new key goes inside A, before [B], and the file's last line keeps its missing line end.
TEST_F(IniFileTest, AKeyAddedToASectionLeavesTheEndOfTheFileAlone)
{
    WriteRaw("[A]\nx=1\n[B]\ny=2");
    TIniFile ini(path);
    ini.WriteString("A", "z", "3");
    EXPECT_EQ(ReadRaw(), "[A]\nx=1\nz=3\n[B]\ny=2");
}

TEST_F(IniFileTest, NamesAreWrittenAsTheyAreRead)
{
    // Bytes that are not UTF-8 in a section or key name, as in a value.
    const QString section = DecodeFileName("caf\xE9");
    const QString key = DecodeFileName("k\xFF");
    TIniFile ini(path);
    ini.WriteString(section, key, "v");
    ini.WriteSectionValues(section + "s", {"w"});
    // Names are written as their original bytes, not as UTF-8 of the decoded text, and a fresh
    // object finds them again.
    EXPECT_EQ(ReadRaw(), "[caf\xE9]\nk\xFF=v\n[caf\xE9s]\n1=w\n");
    EXPECT_EQ(TIniFile(path).ReadString(section, key, ""), "v");
}

// Line breaks inside a written value become blanks, so no new section or key can appear in the
// file.
TEST_F(IniFileTest, ValuesCannotBreakTheLineStructure)
{
    TIniFile ini(path);
    ini.WriteString("RECENT", "1", "/tmp/a\n[SETTINGS]\nLoadPrevious=1");
    EXPECT_FALSE(ini.SectionExists("SETTINGS"));
    EXPECT_EQ(ini.ReadString("RECENT", "1", ""), "/tmp/a [SETTINGS] LoadPrevious=1");
}

// Each write merges with what other objects wrote to the same file since, rather than overwriting
// it from an old copy; 'E' is written by second while first holds a batch, yet survives first's
// flush when the batch closes.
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

// Without root, dropping write permission on the folder makes the write fail; the message names
// the path exactly as passed to the constructor.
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

// Writing through a symlink replaces the target, not the link, keeps the target's 0640 mode, and
// leaves only the file and the link in the folder.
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

// Bytes that do not parse read as an empty file; a file over MaxFileSize also reads as empty, and
// a write throws instead of replacing it with a small file.
TEST_F(IniFileTest, BadFilesReadAsEmptyAndOversizedFilesAreNotReplaced)
{
    // Twelve bytes with NULs inside the section and key names, so K cannot be found.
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

// A file the process cannot read gives defaults, and a write throws instead of replacing content
// it could not see; the folder is made writable so only the file's own mode stops the write.
TEST_F(IniFileTest, UnreadableFileGivesDefaultsAndIsNeverReplaced)
{
    WriteRaw("[S]\nK=1\n");
    ::chmod(QFile::encodeName(path).constData(), 0);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0777);
    // root reads every file, so the check runs as an ordinary user.
    const bool wasRoot = ::geteuid() == 0;
    if (wasRoot) {
        // The effective user is switched back before any expectation is checked, so the remaining
        // tests run with the original rights.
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
    // With read access restored, the content is unchanged.
    EXPECT_EQ(ReadRaw(), "[S]\nK=1\n");
}

// A value that must survive being written and read back unchanged.
struct RoundTripCase {
    const char* name;
    const char* value;
};

class IniRoundTrip : public IniFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The value is stored both as a plain key and as the first entry of a numbered list, and a second
// object reads both from disk; an empty list entry is skipped on read, so then the first entry is
// '2=x'.
TEST_P(IniRoundTrip, EveryValueReadsBackExactly)
{
    const QString value = QString::fromUtf8(GetParam().value);
    {
        TIniFile ini(path);
        ini.WriteString("S", "K", value);
        ini.WriteSectionValues("LIST", {value, "x"});
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "K", "default"), value);
    QStringList values;
    ini.ReadSectionValues("LIST", values);
    EXPECT_EQ(values.value(0), value.isEmpty() ? "2=x" : "1=" + value);
}

// Values with blanks or tabs at either end, quote characters and lone carriage returns, which a
// plain 'key=value' line would otherwise trim or misread.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRoundTrip,
    ::testing::Values(RoundTripCase{"TrailingBlank", "/path/trail.txt "}, RoundTripCase{"LeadingBlank", " lead"},
                      RoundTripCase{"Tabs", "\tboth\t"}, RoundTripCase{"Quoted", "\"quoted\""},
                      RoundTripCase{"OneQuote", "\""}, RoundTripCase{"QuoteAtTheEnd", "say \"hi\""},
                      RoundTripCase{"QuotesInside", "a \"b\" c"}, RoundTripCase{"BlanksOnly", "   "},
                      RoundTripCase{"Plain", "/a/b.txt"}, RoundTripCase{"Empty", ""},
                      RoundTripCase{"LoneCarriageReturn", "/a/b\rc.txt"},
                      RoundTripCase{"CarriageReturnAtTheEnd", "/a/b\r"},
                      RoundTripCase{"CarriageReturnAtTheStart", "\r/a"},
                      RoundTripCase{"CarriageReturnOnly", "\r"},
                      RoundTripCase{"CarriageReturnBeforeABlank", "a\r "}),
    [](const auto& info) { return std::string(info.param.name); });

// A value is unquoted only when a quote both starts and ends it, otherwise quotes stay as written;
// on write, quotes are added only where needed, so 'end ' is stored as '"end "' while 'plain text'
// is not quoted.
TEST_F(IniFileTest, HandEditsReadAsBeforeAndQuotesAreWrittenOnlyWhereNeeded)
{
    WriteRaw("[S]\nA = spaced value \nB=\"  kept  \"\nC=\"unmatched\nD=mid\"dle\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "A", ""), "spaced value");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "  kept  ");
    EXPECT_EQ(ini.ReadString("S", "C", ""), "\"unmatched");
    EXPECT_EQ(ini.ReadString("S", "D", ""), "mid\"dle");
    ini.WriteString("S", "E", "plain text");
    ini.WriteString("S", "F", "end ");
    EXPECT_TRUE(ReadRaw().endsWith("E=plain text\nF=\"end \"\n"));
}

// A list read from a file (CRLF or LF lines) and saved again gives back the
// very bytes, a lone carriage return inside a value included.
TEST_F(IniFileTest, ALoneCarriageReturnInAValueIsWrittenBackAsItWasRead)
{
    // Runs once with CRLF and once with LF, so a lone CR must be told apart from the line end in
    // both.
    for (const QByteArray& lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
        const QByteArray original = "[S]" + lineEnd + "K=1" + lineEnd + "[LIST]" + lineEnd + "1=/a/b\rc.txt" + lineEnd
                                    + "2=\"\r/d\"" + lineEnd;
        WriteRaw(original);
        TIniFile ini(path);
        QStringList values;
        ini.ReadSectionValues("LIST", values);
        ASSERT_EQ(values, (QStringList{"1=/a/b\rc.txt", "2=\r/d"}));
        // Strips the 'n=' prefixes so the list is rewritten from bare values.
        for (QString& value : values)
            value = value.mid(2);
        ini.WriteSectionValues("LIST", values);
        // Setting 2 on its own checks that WriteString quotes a value starting with CR just as the
        // file had it.
        ini.WriteString("LIST", "2", "\r/d");
        EXPECT_EQ(ReadRaw(), original);
    }
}

// The UTF-8 byte order mark does not become part of the first section name and is still at the
// start after rewrites.
TEST_F(IniFileTest, LeadingByteOrderMarkIsSkippedAndKept)
{
    WriteRaw("\xEF\xBB\xBF[S]\nK=1\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
    ini.WriteInteger("S", "K", 2);
    ini.WriteSectionValues("LIST", {"a"});
    EXPECT_EQ(ReadRaw(), "\xEF\xBB\xBF[S]\nK=2\n[LIST]\n1=a\n");
}

// path links to link2, which links to real.ini; the write must land in real.ini with both links
// intact, and the leftover hidden file is removed.
TEST_F(IniFileTest, ChainOfLinksIsWrittenThroughAndLeftoversGo)
{
    WriteRaw("[S]\nK=1\n");
    const QString real = folder.filePath("real.ini");
    ASSERT_TRUE(QFile::rename(path, real));
    ASSERT_TRUE(QFile::link(real, folder.filePath("link2")));
    ASSERT_TRUE(QFile::link(folder.filePath("link2"), path));
    // What a killed write left behind.
    QFile stale(folder.filePath(".real.ini.save-k1ll3d"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    TIniFile(path).WriteInteger("S", "K", 2);

    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo(folder.filePath("link2")).isSymLink());
    EXPECT_EQ(TIniFile(real).ReadInteger("S", "K", 0), 2);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"lectorn.ini", "link2", "real.ini"}));
}

// A file without write permission in a writable folder is not replaced through the folder, and the
// write throws the same message as a refused folder.
TEST_F(IniFileTest, ReadOnlyFileIsNotReplaced)
{
    WriteRaw("[S]\nK=1\n");
    ::chmod(QFile::encodeName(path).constData(), 0444);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0777);
    // root may write any file, so the check runs as an ordinary user.
    const bool wasRoot = ::geteuid() == 0;
    if (wasRoot) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    QString error;
    try {
        TIniFile(path).WriteString("S", "K", "2");
    } catch (const Exception& failure) {
        error = failure.Message();
    }
    if (wasRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
    EXPECT_EQ(error, "Unable to write to " + path);
    EXPECT_EQ(ReadRaw(), "[S]\nK=1\n");
}

// Runs `check` in a forked child that may take at most a few seconds; its
// exit code, or -1 when it had to be stopped.
int RunWithin(const std::function<int()>& check)
{
    // The child arms a 10 second alarm whose default action kills it, so a call blocked on a pipe
    // ends and the parent sees a signal instead of an exit status.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // -1 covers death by any signal, the alarm included.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A FIFO at the path, directly or through a link, must neither block reads nor be written; opening
// a FIFO for reading without a writer blocks, so the checks run in a child under a time limit.
TEST_F(IniFileTest, PipeInTheFilesPlaceReadsAsEmptyAndRefusesWrites)
{
    for (const bool throughLink : {false, true}) {
        const QString fifo = folder.filePath(throughLink ? "fifo" : "lectorn.ini");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
        if (throughLink) {
            ASSERT_TRUE(QFile::link(fifo, path));
        }
        // Return codes 1 to 3 tell which check failed: a non-default read, a wrong message, or no
        // exception.
        const int outcome = RunWithin([&] {
            TIniFile ini(path);
            if (ini.ReadInteger("S", "K", 7) != 7)
                return 1;
            try {
                ini.WriteInteger("S", "K", 1);
            } catch (const Exception& error) {
                return error.Message() == "Unable to write to " + path ? 0 : 2;
            }
            return 3;
        });
        EXPECT_EQ(outcome, 0) << (throughLink ? "link to a pipe" : "pipe");
        // Both names are removed so the next pass can create them again.
        QFile::remove(path);
        QFile::remove(fifo);
    }
}

// Counts how often the file is opened (read) and replaced (written) while
// `operation` runs.
struct FileTraffic {
    int reads = 0;
    int writes = 0;
};

// Watches the folder, not the file, so opens, renames onto the name and closes after writing are
// all seen even when the file is replaced; events are read only after operation returns, from a
// non-blocking descriptor, until none are left.
FileTraffic TrafficOf(const QString& path, const std::function<void()>& operation)
{
    const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(notify, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                        IN_OPEN | IN_MOVED_TO | IN_CLOSE_WRITE);
    operation();
    FileTraffic traffic;
    alignas(inotify_event) char buffer[65536];
    ssize_t length = 0;
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    while ((length = ::read(notify, buffer, sizeof buffer)) > 0) {
        // Each record is the fixed header followed by len bytes of name, so the next starts at
        // header size plus len.
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && name == event->name) {
                // A rename onto the name or a close after writing each count as a write.
                traffic.reads += (event->mask & IN_OPEN) != 0;
                traffic.writes += (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) != 0;
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(notify);
    return traffic;
}

struct TrafficCase {
    const char* name;
    void (*operation)(TIniFile& ini);
};

class IniTraffic : public IniFileTest, public ::testing::WithParamInterface<TrafficCase> {};

// The first read happens before measuring; each operation, even 50 writes in a batch followed by
// UpdateFile, may open the file at most once and must put it in place exactly once.
TEST_P(IniTraffic, OperationReadsAndWritesTheFileAtMostOnce)
{
    QByteArray content = "[SETTINGS]\nA=1\n[RECENT]\n";
    for (int i = 1; i <= 200; ++i)
        content += QByteArray::number(i) + "=/file" + QByteArray::number(i) + "\n";
    WriteRaw(content);
    TIniFile ini(path);
    ini.ReadString("SETTINGS", "A", "");
    const FileTraffic traffic = TrafficOf(path, [&] { GetParam().operation(ini); });
    EXPECT_LE(traffic.reads, 1);
    EXPECT_EQ(traffic.writes, 1);
}

// UpdateFile after a closed batch or after WriteSectionValues must find nothing left to write, or
// the writes would reach two.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniTraffic,
    ::testing::Values(TrafficCase{"NewKey", [](TIniFile& ini) { ini.WriteString("SETTINGS", "B", "2"); }},
                      TrafficCase{"Batch",
                                  [](TIniFile& ini) {
                                      {
                                          TIniFile::Batch batch(ini);
                                          ini.EraseSection("RECENT");
                                          for (int i = 1; i <= 50; ++i)
                                              ini.WriteInteger("RECENT", QString::number(i), i);
                                          ini.DeleteKey("SETTINGS", "A");
                                      }
                                      ini.UpdateFile();
                                  }},
                      TrafficCase{"NumberedList",
                                  [](TIniFile& ini) {
                                      ini.WriteSectionValues("RECENT", {"/a", "/b"});
                                      ini.UpdateFile();
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
