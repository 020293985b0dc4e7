#include "app/Mainform.h"
#include "documents/Childform.h"
#include "platform/Inifile.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class PreviousFilesTest : public FrameFixture {
protected:
    QStringList Stored() const
    {
        QStringList values;
        TIniFile(IniPath).ReadSectionValues("PREVIOUS", values);
        for (QString& value : values)
            value = value.mid(value.indexOf('=') + 1);
        return values;
    }
    QStringList OpenPaths() const
    {
        QStringList paths;
        for (const TChildForm* document : Frame->Documents())
            paths << document->FileName;
        return paths;
    }
};

TEST_F(PreviousFilesTest, OpenDocumentsReopenMostRecentlyActiveFirst)
{
    WriteIni("[SETTINGS]\nLoadPrevious=1\n");
    StartFrame();
    const QString one = MakeFile("one.txt", "1");
    const QString two = MakeFile("two.txt", "2");
    const QString three = MakeFile("three.txt", "3");
    Open(one);
    Open(two);
    Open(three);
    Frame->OpenFile(two);
    Settle();
    ASSERT_EQ(OpenPaths(), (QStringList{two, three, one}));
    Frame->close();
    EXPECT_EQ(Stored(), (QStringList{two, three, one}));

    Frame.reset();
    StartFrame();
    // Opened in the stored order, so the least recently active ends in front.
    EXPECT_EQ(OpenPaths(), (QStringList{one, three, two}));
}

TEST_F(PreviousFilesTest, SectionIsRemovedWhenTheSettingIsOffOrNothingIsOpen)
{
    WriteIni("[SETTINGS]\nLoadPrevious=0\n[PREVIOUS]\n1=/somewhere/old.txt\n");
    StartFrame();
    Open(MakeFile("a.txt", "a"));
    Frame->close();
    EXPECT_FALSE(TIniFile(IniPath).SectionExists("PREVIOUS"));

    TIniFile(IniPath).WriteBool("SETTINGS", "LoadPrevious", true);
    Frame.reset();
    StartFrame();
    EXPECT_TRUE(OpenPaths().isEmpty());
    Frame->close();
    EXPECT_FALSE(TIniFile(IniPath).SectionExists("PREVIOUS"));
}

TEST_F(PreviousFilesTest, VanishedFileIsSkippedAndCommandLineFilesFollow)
{
    const QString kept = MakeFile("kept.txt", "k");
    const QString extra = MakeFile("extra.txt", "e");
    WriteIni(("[PREVIOUS]\n1=" + Folder.filePath("gone.txt") + "\n2=" + kept + "\n").toUtf8());
    Frame = std::make_unique<TMainForm>(IniPath);
    Frame->SetStartupFiles({extra});
    Frame->show();
    Settle();
    EXPECT_EQ(OpenPaths(), (QStringList{extra, kept}));
}

} // namespace
