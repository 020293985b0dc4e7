/*
 * Tests the settings schema, in which each key has a section, a name and a default. Read fits a
 * stored value to the key's range, while ReadStored returns the value unchanged. Each case writes
 * a small ini file with IniWith and reads it back through TIniFile. Other tests check the exact
 * text that writes produce, that lookups ignore letter case, that an obsolete key can be removed,
 * and that no key is declared twice.
 */
#include "config/Settingsschema.h"
#include "platform/Inifile.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Truncates t.ini each time, so a second call in the same test replaces what the first one wrote.
// Returns the file's path.
QString IniWith(const QTemporaryDir& folder, const QByteArray& content)
{
    const QString path = folder.filePath("t.ini");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

// What a reader of an integer key gets: a stored text (none for a missing
// key) and the value the program has always taken from it.
struct IntegerCase {
    const char* name;
    const Settings::TIntegerKey* key;
    std::optional<const char*> stored;
    int read;
};

// Makes gtest print the case's name in failures instead of a dump of its bytes.
void PrintTo(const IntegerCase& c, std::ostream* out)
{
    *out << c.name;
}

class IntegerRead : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerRead, GivesTheDefaultForAMissingKeyAndFitsAStoredValue)
{
    const IntegerCase& c = GetParam();
    QTemporaryDir folder;
    const QString section = c.key->section;
    // A stored case writes the key under its section. A missing case still writes the section,
    // with only Other=7 in it, so the case tests a missing key rather than a missing section.
    const QByteArray content = c.stored ? "[" + section.toUtf8() + "]\n" + QString(c.key->name).toUtf8() + "=" +
                                              QByteArray(*c.stored) + "\n"
                                        : QByteArray("[" + section.toUtf8() + "]\nOther=7\n");
    const TIniFile ini(IniWith(folder, content));
    EXPECT_EQ(Settings::Read(ini, *c.key), c.read);
}

// Text that is not a number, such as "many", gives the default. "0x0C" is read as hex, giving 12.
// AutoHideDelay values outside its range become 0 instead of being clamped to the nearest end.
const IntegerCase IntegerCases[] = {
    // The recent list's limits: 5..100 kept and 5..25 shown.
    {"MaxRecentAllowedMissing", &Settings::MaxRecentAllowed, std::nullopt, 100},
    {"MaxRecentAllowedInRange", &Settings::MaxRecentAllowed, "30", 30},
    {"MaxRecentAllowedBelow", &Settings::MaxRecentAllowed, "1", 5},
    {"MaxRecentAllowedAbove", &Settings::MaxRecentAllowed, "500", 100},
    {"MaxRecentAllowedNotANumber", &Settings::MaxRecentAllowed, "many", 100},
    {"MaxRecentDisplayedMissing", &Settings::MaxRecentDisplayed, std::nullopt, 10},
    {"MaxRecentDisplayedBelow", &Settings::MaxRecentDisplayed, "-3", 5},
    {"MaxRecentDisplayedAbove", &Settings::MaxRecentDisplayed, "99", 25},
    {"MaxRecentDisplayedHex", &Settings::MaxRecentDisplayed, "0x0C", 12},
    // Only 1..30000 ms is a delay; anything else hides at once.
    {"AutoHideDelayMissing", &Settings::AutoHideDelay, std::nullopt, 0},
    {"AutoHideDelayLongest", &Settings::AutoHideDelay, "30000", 30000},
    {"AutoHideDelayShortest", &Settings::AutoHideDelay, "1", 1},
    {"AutoHideDelayTooLong", &Settings::AutoHideDelay, "30001", 0},
    {"AutoHideDelayNegative", &Settings::AutoHideDelay, "-5", 0},
    // The file filter: 1..3, anything else all files.
    {"FilterMissing", &Settings::Filter, std::nullopt, 1},
    {"FilterOnlyListed", &Settings::Filter, "2", 2},
    {"FilterAllButListed", &Settings::Filter, "3", 3},
    {"FilterZero", &Settings::Filter, "0", 1},
    {"FilterFour", &Settings::Filter, "4", 1},
    // The frame fits these to its size itself: taken as stored.
    {"HorzDividerMissing", &Settings::HorzDivider, std::nullopt, -1},
    {"HorzDividerNegative", &Settings::HorzDivider, "-40", -40},
    {"VertDividerMissing", &Settings::VertDivider, std::nullopt, 0},
    {"VertDividerWide", &Settings::VertDivider, "100000", 100000},
    {"ActivePageIndexMissing", &Settings::ActivePageIndex, std::nullopt, 0},
    {"ActivePageIndexStored", &Settings::ActivePageIndex, "2", 2},
};

INSTANTIATE_TEST_SUITE_P(Settings, IntegerRead, ::testing::ValuesIn(IntegerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ReadStored passes back 0 and 50000 untouched, although Read would fit them. A missing key still
// gives its default of 10.
TEST(SettingsSchema, ReadStoredLeavesTheFittingToTheReader)
{
    QTemporaryDir folder;
    const TIniFile ini(IniWith(folder, "[SETTINGS]\nMaxRecentAllowed=0\nAutoHideDelay=50000\n"));
    EXPECT_EQ(Settings::ReadStored(ini, Settings::MaxRecentAllowed), 0);
    EXPECT_EQ(Settings::ReadStored(ini, Settings::AutoHideDelay), 50000);
    EXPECT_EQ(Settings::ReadStored(ini, Settings::MaxRecentDisplayed), 10);
}

// A missing key of every other type gives the default the program has always
// used, and the keys are found in their sections whatever their letter case.
TEST(SettingsSchema, MissingBooleansAndTextsGiveTheirDefaults)
{
    QTemporaryDir folder;
    const TIniFile empty(IniWith(folder, "[SETTINGS]\n[SEARCHOPTIONS]\n"));
    // ShowFoldersFiles is the only boolean here whose default is true.
    EXPECT_TRUE(Settings::Read(empty, Settings::ShowFoldersFiles));
    for (const Settings::TBoolKey* key :
         {&Settings::StoreWindowSizes, &Settings::AutoHideFoldersFiles, &Settings::LoadPrevious, &Settings::MatchCase,
          &Settings::WholeWord, &Settings::DirectionUp, &Settings::SearchHighlightedText,
          &Settings::IncludeSubfolders})
        EXPECT_FALSE(Settings::Read(empty, *key)) << key->name.data();
    EXPECT_EQ(Settings::Read(empty, Settings::MainWindowSize), QString());
    EXPECT_EQ(Settings::Read(empty, Settings::Extensions), QString());
    // Per-language keys live in a section built from the language name. The expected file below
    // shows that "Pas" gives SYNTAX:Pas. The filter's default is supplied by the caller.
    const QString cpp = Settings::SyntaxSection(QStringLiteral("Cpp"));
    EXPECT_TRUE(Settings::Read(empty, cpp, Settings::SyntaxEnabled));
    EXPECT_EQ(Settings::Read(empty, cpp, Settings::SyntaxFilter, QStringLiteral("C++ (*.cpp)|*.cpp")),
              QStringLiteral("C++ (*.cpp)|*.cpp"));

    // Section and key names are stored in different letter cases. MATCHCASE=5 reads as true, so
    // any nonzero number counts as set.
    const TIniFile stored(IniWith(folder, "[settings]\nshowfoldersfiles=0\nextensions=c,h\n"
                                          "[SearchOptions]\nMATCHCASE=5\n[SYNTAX:Cpp]\nEnabled=0\nFilter=x|*.x\n"));
    EXPECT_FALSE(Settings::Read(stored, Settings::ShowFoldersFiles));
    EXPECT_TRUE(Settings::Read(stored, Settings::MatchCase));
    EXPECT_EQ(Settings::Read(stored, Settings::Extensions), QStringLiteral("c,h"));
    EXPECT_FALSE(Settings::Read(stored, cpp, Settings::SyntaxEnabled));
    EXPECT_EQ(Settings::Read(stored, cpp, Settings::SyntaxFilter, QString()), QStringLiteral("x|*.x"));
}

TEST(SettingsSchema, WritesKeysAsTheProgramAlwaysHas)
{
    QTemporaryDir folder;
    const QString path = IniWith(folder, "");
    TIniFile ini(path);
    {
        // The file is read only after the batch has gone out of scope. Sections appear in the
        // order they were first written, keys in the order they were written, and booleans as 0
        // and 1.
        TIniFile::Batch batch(ini);
        Settings::Write(ini, Settings::ShowFoldersFiles, false);
        Settings::Write(ini, Settings::VertDivider, 240);
        Settings::Write(ini, Settings::MainWindowSize, QStringLiteral("1,2,3,4"));
        Settings::Write(ini, Settings::MatchCase, true);
        Settings::Write(ini, Settings::SyntaxSection(QStringLiteral("Pas")), Settings::SyntaxEnabled, false);
        Settings::Write(ini, Settings::SyntaxSection(QStringLiteral("Pas")), Settings::SyntaxFilter,
                        QStringLiteral("P (*.pas)|*.pas"));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[SETTINGS]\nShowFoldersFiles=0\nVertDivider=240\nMainWindowSize=1,2,3,4\n"
                                         "[SEARCHOPTIONS]\nMatchCase=1\n"
                                         "[SYNTAX:Pas]\nEnabled=0\nFilter=P (*.pas)|*.pas\n"));
}

TEST(SettingsSchema, ObsoleteKeyIsFoundAndRemoved)
{
    QTemporaryDir folder;
    // Removing MaxRecent must leave the other keys in SETTINGS, such as LoadPrevious, in place.
    TIniFile ini(IniWith(folder, "[SETTINGS]\nMaxRecent=9\nLoadPrevious=1\n"));
    ASSERT_TRUE(Settings::Exists(ini, Settings::MaxRecent));
    Settings::Remove(ini, Settings::MaxRecent);
    EXPECT_FALSE(Settings::Exists(ini, Settings::MaxRecent));
    EXPECT_TRUE(Settings::Read(ini, Settings::LoadPrevious));
}

// Two declarations of one key would be two places to change it again.
TEST(SettingsSchema, EveryKeyIsDeclaredOnce)
{
    QSet<QString> seen;
    for (const Settings::TKey* key : Settings::DeclaredKeys()) {
        // Names are upper-cased, so two declarations that differ only in letter case count as the
        // same key.
        const QString name = QString(key->section).toUpper() + u'/' + QString(key->name).toUpper();
        EXPECT_FALSE(seen.contains(name)) << name.toStdString();
        seen.insert(name);
    }
    // The schema declares 24 keys in all.
    EXPECT_EQ(seen.size(), 24);
}

} // namespace
