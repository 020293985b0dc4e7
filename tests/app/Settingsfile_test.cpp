#include "app/Mainform.h"
#include "config/Bookmarks.h"
#include "config/Favoritefiles.h"
#include "config/Settingsschema.h"
#include "editor/highlighters/Synhighlighters.h"
#include "platform/Finddialog.h"
#include "platform/Inifile.h"
#include "search/Findfilesform.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The configuration file as a user's earlier version of the program left it:
// every section and key the program keeps, none at its default. Paths stand
// as @FOLDER@, the test's folder.
const char* const FixtureName = "/data/settings-roundtrip.ini";

// The first line in which two files differ, to say so briefly.
std::string FirstDifference(const QByteArray& written, const QByteArray& stored)
{
    const QList<QByteArray> was = stored.split('\n');
    const QList<QByteArray> is = written.split('\n');
    for (qsizetype line = 0; line < std::max(was.size(), is.size()); ++line) {
        const QByteArray before = line < was.size() ? was[line] : "(end of file)";
        const QByteArray after = line < is.size() ? is[line] : "(end of file)";
        if (before != after)
            return "line " + std::to_string(line + 1) + ": stored \"" + before.toStdString() + "\", written \"" +
                   after.toStdString() + "\"";
    }
    return "the same lines, other bytes";
}

class SettingsFileTest : public FrameFixture {
protected:
    QByteArray Fixture() const
    {
        QFile file(QStringLiteral(LECTORN_TEST_DATA) + FixtureName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        return file.readAll().replace("@FOLDER@", QDir(Folder.path()).canonicalPath().toUtf8());
    }
    void Trigger(const char* action)
    {
        auto* item = Frame->findChild<QAction*>(action);
        ASSERT_NE(item, nullptr) << action;
        item->trigger();
        Settle();
    }
    // Opens the dialog `action` shows and leaves it by `button`.
    void RunDialog(const char* action, const QString& button)
    {
        ModalAnswerer answer(button);
        Trigger(action);
        ASSERT_TRUE(answer.Answered()) << action;
    }
    // Starts the frame on `stored`, uses every part that writes settings and
    // returns the file as they leave it.
    QByteArray WrittenBack(const QByteArray& stored)
    {
        EXPECT_TRUE(QDir(Folder.path()).mkdir("src"));
        MakeFile("notes.txt", "alpha beta\ngamma delta\n");
        MakeFile("old.c", "int old;\n");
        MakeFile("src/main.c", "int main;\n");
        WriteIni(stored);
        StartFrame();
        Settle();

        // Find: its options are written on each search.
        Trigger("Find1");
        auto* find = Frame->findChild<TFindDialog*>("FindDialog1");
        EXPECT_NE(find, nullptr);
        EXPECT_TRUE(find->isVisible());
        QTest::keyClicks(find->findChild<QLineEdit*>(), "absent");
        {
            ModalAnswerer noMore("OK");
            EXPECT_TRUE(PressButton(find, "Find Next"));
            EXPECT_TRUE(noMore.Answered());
        }
        EXPECT_TRUE(PressButton(find, "Cancel"));
        // Find in Files writes its histories and options when it closes.
        RunDialog("FindInFiles1", "Cancel");
        // The settings dialog writes all of its keys and every scheme on OK.
        RunDialog("Configure1", "OK");
        Frame->close();
        Settle();
        // The lists the panel shows are written when they change.
        for (TConfigBase* list :
             std::initializer_list<TConfigBase*>{new TLectornBookmarks, new TLectornFavoriteFiles}) {
            std::unique_ptr<TConfigBase> owned(list);
            TIniFile ini(IniPath);
            list->IniFile = &ini;
            list->Load();
            list->Save();
        }
        return ReadFile(IniPath);
    }
};

// Each part of the program reads its keys and lists at start and writes
// them back where it always does: nothing the user set is lost or reshaped
// on the way.
TEST_F(SettingsFileTest, EverySettingIsWrittenBackAsItWasStored)
{
    const QByteArray stored = Fixture();
    const QByteArray written = WrittenBack(stored);
    if (qEnvironmentVariableIsSet("LECTORN_DUMP_ROUNDTRIP")) {
        QFile dump(qEnvironmentVariable("LECTORN_DUMP_ROUNDTRIP"));
        if (dump.open(QIODevice::WriteOnly))
            dump.write(QByteArray(written).replace(QDir(Folder.path()).canonicalPath().toUtf8(), "@FOLDER@"));
    }
    EXPECT_TRUE(written == stored) << FirstDifference(written, stored);
}

// A file written before Find in Files had a scope: the program starts and
// ends with it unchanged (the new keys are written only by the dialog, when
// it is used), and the dialog offers its defaults.
TEST_F(SettingsFileTest, AFileWithoutTheScopeKeysIsWrittenBackUnchanged)
{
    QByteArray stored = Fixture();
    stored.replace("SkipIgnoredFiles=0\n", "");
    stored.replace(stored.indexOf("\n[SEARCHMASKS]"), stored.indexOf("\n[BOOKMARKS]") - stored.indexOf("\n[SEARCHMASKS]"), "");
    ASSERT_FALSE(stored.contains("SEARCHMASKS") || stored.contains("SEARCHEXCLUDES") || stored.contains("SkipIgnored"));
    ASSERT_TRUE(QDir(Folder.path()).mkdir("src"));
    MakeFile("notes.txt", "alpha beta\ngamma delta\n");
    MakeFile("old.c", "int old;\n");
    MakeFile("src/main.c", "int main;\n");
    WriteIni(stored);
    StartFrame();
    Settle();
    Frame->close();
    Settle();
    EXPECT_TRUE(ReadFile(IniPath) == stored) << FirstDifference(ReadFile(IniPath), stored);
    TIniFile ini(IniPath);
    TFindFilesDialog dialog(ini);
    EXPECT_TRUE(dialog.GetScope().SkipIgnored);
    EXPECT_TRUE(dialog.GetScope().FileMasks.isEmpty());
    EXPECT_TRUE(dialog.GetScope().Exclude.isEmpty());
}

// A file of the version before the regular expressions, which has not their
// key, comes back without it.
TEST_F(SettingsFileTest, AFileWithoutTheKeysAddedLaterIsWrittenBackWithoutThem)
{
    const QByteArray stored = Fixture().replace("RegularExpression=1\n", "").replace("LargeFileMegabytes=512\n", "")
                                  .replace("FallbackEncoding=KOI8-R\n", "").replace("EditorZoom=3\n", "")
                                  .replace("TabbedDocuments=1\n", "");
    const QByteArray written = WrittenBack(stored);
    EXPECT_TRUE(written == stored) << FirstDifference(written, stored);
}

// A file of the version before the component lexers' languages: the
// seventeen's sections come back byte for byte (its own C++ patterns kept),
// and the new languages' sections follow them with their defaults.
TEST_F(SettingsFileTest, AFileWithoutTheNewLanguagesKeepsItsSectionsAndGainsTheirs)
{
    const QByteArray fixture = Fixture();
    const qsizetype firstNew = fixture.indexOf("[SYNTAX:Bash]\n");
    ASSERT_GT(firstNew, 0);
    const QByteArray stored = fixture.left(firstNew);
    ASSERT_TRUE(stored.contains("Filter=C++ Files (*.c,*.cpp,*.h,*.hpp,*.cc)|*.c;*.cpp;*.h;*.hpp;*.cc\n"));
    const QByteArray written = WrittenBack(stored);
    EXPECT_TRUE(written.startsWith(stored)) << FirstDifference(written.left(stored.size()), stored);
    const QByteArray added = written.mid(stored.size());
    EXPECT_TRUE(added.startsWith("[SYNTAX:Bash]\nEnabled=1\nFilter=Shell Scripts (*.sh;*.bash;*.zsh;*.ksh)|"))
        << added.left(200).constData();
    for (const auto& highlighter : CreateHighlighters())
        EXPECT_EQ(written.count("[" + Settings::SyntaxSection(highlighter->Name()).toUtf8() + "]\n"), 1)
            << highlighter->Name().toStdString();
}

// The file above is only a test of every setting while it holds each of
// them: a key declared later must be added to it.
TEST_F(SettingsFileTest, TheStoredFileHoldsEveryKeyAndSection)
{
    WriteIni(Fixture());
    const TIniFile ini(IniPath);
    for (const Settings::TKey* key : Settings::DeclaredKeys())
        EXPECT_TRUE(ini.ValueExists(key->section, key->name)) << key->section.data() << " " << key->name.data();
    for (const QLatin1StringView list :
         {Settings::RecentSection, Settings::PreviousSection, Settings::PreviousCaretsSection,
          Settings::BookmarksSection, Settings::FavoriteFilesSection, Settings::SearchStringsSection,
          Settings::SearchFoldersSection, Settings::SearchMasksSection, Settings::SearchExcludesSection})
        EXPECT_TRUE(ini.SectionExists(list)) << list.data();
    for (const auto& highlighter : CreateHighlighters()) {
        const QString section = Settings::SyntaxSection(highlighter->Name());
        EXPECT_TRUE(ini.ValueExists(section, QString(Settings::SyntaxEnabled.name))) << section.toStdString();
        EXPECT_TRUE(ini.ValueExists(section, QString(Settings::SyntaxFilter.name))) << section.toStdString();
        EXPECT_TRUE(ini.ValueExists(section, Settings::SyntaxAttributeKey(highlighter->GetAttribCount())))
            << section.toStdString();
    }
}

} // namespace
