#include "app/Mainform.h"
#include "documents/Childform.h"
#include "platform/Filenames.h"
#include "platform/Inifile.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <fcntl.h>
#include <unistd.h>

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

// Names as the file system has them: bytes that are not UTF-8, a line break.
TEST_F(PreviousFilesTest, NamesThatAreNotUtf8SurviveTheListsAndLineBreaksAreLeftOut)
{
    WriteIni("[SETTINGS]\nLoadPrevious=1\n");
    StartFrame();
    MakeFile("plain.txt", "plain");
    const QByteArray latinBytes = EncodeFileName(Folder.path()) + "/caf\xe9.txt";
    const QString latin = DecodeFileName(latinBytes);
    const QString broken = MakeFile("line\nbreak.txt", "broken");
    {
        const int descriptor = ::open(latinBytes.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, "latin", 5), 5);
        ::close(descriptor);
    }
    TChildForm* latinDocument = Open(latin);
    ASSERT_NE(latinDocument, nullptr);
    EXPECT_EQ(latinDocument->SynMemo1->GetBytes(), "latin");
    ASSERT_NE(Open(broken), nullptr);
    EXPECT_EQ(Frame->FRecentFiles.Items, QStringList{latin});
    Frame->close();
    EXPECT_EQ(Stored(), QStringList{latin});
    // The INI file holds the name's own bytes.
    EXPECT_TRUE(ReadFile(IniPath).contains("=" + latinBytes + "\n"));

    Frame.reset();
    StartFrame();
    EXPECT_EQ(OpenPaths(), QStringList{latin});
    EXPECT_EQ(Frame->FRecentFiles.Items, QStringList{latin});
}

} // namespace
