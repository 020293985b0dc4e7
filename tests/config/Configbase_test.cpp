#include "config/Configbase.h"
#include "platform/Exception.h"
#include "platform/Inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/QtPrinters.h"

namespace {

class RecordingList : public TConfigBase {
public:
    RecordingList() : TConfigBase("LIST") {}
    QStringList loaded;
    bool loadingSeen = false;
    bool fail = false;
    void LoadStrings(const QStringList& values) override
    {
        loadingSeen = Loading;
        loaded = values;
        if (fail)
            throw Exception("broken");
    }
};

class ConfigBaseTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    TIniFile ini{folder.filePath("t.ini")};
    RecordingList list;
    void SetUp() override { list.IniFile = &ini; }
};

TEST_F(ConfigBaseTest, LoadTakesValuesInFileOrderKeepingEqualsSigns)
{
    ini.WriteString("LIST", "3", "c");
    ini.WriteString("LIST", "1", "a=1");
    ini.WriteString("LIST", "2", "");
    list.Load();
    EXPECT_EQ(list.loaded, (QStringList{"c", "a=1"}));
    EXPECT_TRUE(list.loadingSeen);
    EXPECT_FALSE(list.Loading);
}

TEST_F(ConfigBaseTest, LoadingIsResetWhenLoadFails)
{
    list.fail = true;
    EXPECT_THROW(list.Load(), Exception);
    EXPECT_FALSE(list.Loading);
}

TEST_F(ConfigBaseTest, SavingFewerEntriesLeavesNoStaleKeysAndEmptyRemovesSection)
{
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << QString("/file%1").arg(i);
    list.SaveStrings(twenty);
    list.SaveStrings(twenty.mid(0, 12));
    EXPECT_TRUE(ini.ValueExists("LIST", "12"));
    EXPECT_FALSE(ini.ValueExists("LIST", "13"));
    EXPECT_FALSE(ini.ValueExists("LIST", "20"));
    list.Load();
    EXPECT_EQ(list.loaded, twenty.mid(0, 12));
    list.SaveStrings({});
    EXPECT_FALSE(ini.SectionExists("LIST"));
}

} // namespace
