/*
 * Tests the auto-complete component: how TAutoComplete builds a completer and its source lists
 * through the replaceable TAutoComplete::Factory, how its settings reach the built objects, and
 * how TACEdit and TACComboBox complete as the user types. RecordingFactory hooks the factory so a
 * test can see which kinds were asked for, in order, and can refuse one kind with a chosen result.
 * The later tests type into shown, focused widgets with QTest and read back the text, the
 * selection and the drop-down. The item handlers are read on each request, so a test can change
 * the host list between keystrokes.
 */
#include "shell/Accombobox.h"
#include "shell/Acedit.h"
#include "shell/Autocomplete.h"
#include "platform/Exception.h"
#include "support/QtPrinters.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records which objects are made and can refuse one kind.
class RecordingFactory {
public:
    // The hook captures this, so the factory must stay at one address and outlive every call made
    // through it; the destructor puts CreateInstance back so later tests build real objects.
    RecordingFactory() { TAutoComplete::Factory = [this](TACClass kind, auto& object) { return Make(kind, object); }; }
    ~RecordingFactory() { TAutoComplete::Factory = &TAutoComplete::CreateInstance; }
    // Every kind requested, in order, including a kind that was refused.
    std::vector<TACClass> Made;
    // An empty optional compares unequal to every kind, so by default nothing is refused.
    std::optional<TACClass> Failing;
    // Fail makes the build raise; ClassNotRegistered makes the kind be skipped, as the second half
    // of the failure test shows.
    TACResult FailWith = TACResult::Fail;

private:
    // Records the kind first, then either refuses it or hands it to the real CreateInstance.
    TACResult Make(TACClass kind, std::shared_ptr<TACObject>& object)
    {
        Made.push_back(kind);
        if (Failing == kind)
            return FailWith;
        return TAutoComplete::CreateInstance(kind, object);
    }
};

void GiveStrings(TAutoComplete& ac, const QStringList& strings)
{
    // Both handlers hold their own copy of the list; value() gives an empty string for an index
    // past the end.
    ac.OnGetItem = [strings](uint32_t i, QString& v) { v = strings.value(int(i)); };
    ac.OnGetItemCount = [strings](uint32_t& c) { c = uint32_t(strings.size()); };
}

// The kinds of the lists the drop-down reads, in order.
QStringList ListKinds(TACCompleter* object, std::shared_ptr<TACObject> lists)
{
    // Builds a label list such as {"multi", "fs", "user"}: "none" without a completer, else the
    // multi marker and each inner list's label, or the single list's label.
    QStringList kinds;
    auto kindOf = [](TACObject* list) {
        if (dynamic_cast<TUserStringsEnum*>(list))
            return QStringLiteral("user");
        if (dynamic_cast<TACListISF*>(list))
            return QStringLiteral("fs");
        // "?" marks a list of any other type, which no row expects.
        return QStringLiteral("?");
    };
    // Checked before the lists, so a missing completer gives "none" whatever lists were passed.
    if (!object)
        return {"none"};
    // A multi list is unpacked in its own order; a single list gives one label; no list at all
    // gives an empty result.
    if (auto* multi = dynamic_cast<TACListMulti*>(lists.get())) {
        kinds << "multi";
        for (const auto& list : multi->Lists())
            kinds << kindOf(list.get());
    } else if (lists) {
        kinds << kindOf(lists.get());
    }
    return kinds;
}

TEST(AutoComplete, BuildsTheListsOfItsSourcesInOrder)
{
    // Each row gives the sources, whether item handlers are set, the expected list labels and the
    // kinds the factory must be asked for, in order.
    struct Case {
        const char* name;
        TACSources sources;
        bool userStrings;
        QStringList kinds;
        std::vector<TACClass> made;
    };
    using K = TACClass;
    // The History and MRU rows show those kinds being asked for yet leaving no list behind;
    // "nothing to draw on" shows no source and no handlers making no request at all.
    const Case cases[] = {
        {"user strings alone", {}, true, {"user"}, {K::AutoComplete}},
        {"file system alone", acIFS, false, {"fs"}, {K::AutoComplete, K::FileSystem}},
        {"file system then user strings", acIFS, true, {"multi", "fs", "user"}, {K::AutoComplete, K::Multi, K::FileSystem}},
        {"nothing to draw on", {}, false, {"none"}, {}},
        {"history and MRU do not exist here", acHistory | acMRU, true, {"multi", "user"},
         {K::AutoComplete, K::Multi, K::History, K::MRU}},
        {"every source", acHistory | acIFS | acMRU, true, {"multi", "fs", "user"},
         {K::AutoComplete, K::Multi, K::History, K::FileSystem, K::MRU}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        // Declared before the TAutoComplete, so it is destroyed after it and the hook stays in
        // place for the whole object's life.
        RecordingFactory factory;
        TAutoComplete ac;
        if (c.userStrings)
            GiveStrings(ac, {"x"});
        ac.SetSources(c.sources);
        ac.SetEditHandle(&edit);
        EXPECT_EQ(factory.Made, c.made);
        // The lists are read only when a completer was built.
        std::shared_ptr<TACObject> lists = ac.AutoCompleteObject() ? ac.GetACLists() : nullptr;
        EXPECT_EQ(ListKinds(ac.AutoCompleteObject(), lists), c.kinds);
        // A file-system list exists exactly when acIFS is among the sources.
        EXPECT_EQ(ac.FileSystemList() != nullptr, c.sources.testFlag(acIFS));
    }
}

TEST(AutoComplete, RaisesTheMessageOfTheObjectThatFailed)
{
    struct Case {
        TACClass failing;
        TACSources sources;
        const char* message;
    };
    // Every row asks for acIFS, acHistory or acMRU, so the kind named in the row is really
    // requested.
    const Case cases[] = {
        {TACClass::AutoComplete, acIFS, "Could not create AutoComplete"},
        {TACClass::Multi, acIFS, "Could not create Object Manager"},
        {TACClass::FileSystem, acIFS, "Could not create IFS enumerator"},
        {TACClass::History, acHistory, "Could not create History enumerator"},
        {TACClass::MRU, acMRU, "Could not create MRU enumerator"},
    };
    // With Fail, each refused kind raises an Exception carrying its own message and leaves no
    // completer.
    for (const Case& c : cases) {
        QLineEdit edit;
        RecordingFactory factory;
        factory.Failing = c.failing;
        TAutoComplete ac;
        GiveStrings(ac, {"x"});
        ac.SetSources(c.sources);
        try {
            ac.SetEditHandle(&edit);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString(c.message));
        }
        EXPECT_EQ(ac.AutoCompleteObject(), nullptr);
        // The Multi row stops after the first half.
        if (c.failing == TACClass::Multi)
            continue;
        // A kind that does not exist here is skipped without a word.
        factory.FailWith = TACResult::ClassNotRegistered;
        factory.Made.clear();
        // Rebuilt with the refused kind now reported as not registered: only a missing
        // AutoComplete object leaves no completer, while a missing list is passed over.
        ac.RefreshAC();
        EXPECT_EQ(ac.AutoCompleteObject() != nullptr, c.failing != TACClass::AutoComplete) << c.message;
    }
}

TEST(AutoComplete, AppliesSettingsInPlaceWhereTheObjectsAllowIt)
{
    QTemporaryDir folder;
    QLineEdit edit;
    RecordingFactory factory;
    // Counts AutoComplete requests, that is, how many times the completer was built.
    auto builds = [&] { return std::count(factory.Made.begin(), factory.Made.end(), TACClass::AutoComplete); };
    TAutoComplete ac;
    ac.SetSources(acIFS);
    ac.SetEditHandle(&edit);
    TACCompleter* object = ac.AutoCompleteObject();
    auto* list = dynamic_cast<TACListISF*>(ac.FileSystemList());
    ASSERT_TRUE(object && list);
    TACListOptions sent;

    // Options go straight to the built object, which reports them back unchanged.
    ac.SetOptions(acoAutoSuggest | acoWordFilter | acoNoPrefixFiltering);
    TACOptions options;
    object->GetOptions(&options);
    EXPECT_EQ(options, acoAutoSuggest | acoWordFilter | acoNoPrefixFiltering);

    // A non-empty folder is sent to the existing file-system list with acloCurrentDir, without a
    // rebuild.
    ac.SetCurrentDirectory(folder.path());
    EXPECT_EQ(builds(), 1);
    QString directory;
    list->GetDirectory(&directory);
    EXPECT_EQ(directory, folder.path());
    list->GetOptions(&sent);
    EXPECT_TRUE(sent.testFlag(acloCurrentDir));
    EXPECT_EQ(ac.GetCurrentDirectory(), folder.path());

    // An empty folder forces a rebuild, after which the list no longer carries acloCurrentDir.
    ac.SetCurrentDirectory(QString());
    EXPECT_EQ(builds(), 2) << "an empty folder rebuilds";
    // Fetched afresh from the component because the rebuild replaced the list that list points to.
    dynamic_cast<TACList2*>(ac.FileSystemList())->GetOptions(&sent);
    EXPECT_FALSE(sent.testFlag(acloCurrentDir));

    // A working item also makes the list carry acloCurrentDir.
    ac.SetWorkingItem(folder.path());
    dynamic_cast<TACList2*>(ac.FileSystemList())->GetOptions(&sent);
    EXPECT_TRUE(sent.testFlag(acloCurrentDir)) << "a working item sends the current-folder flag";

    const auto before = builds();
    // IFS options are applied in place, and the current-folder flag already sent is kept alongside
    // them.
    ac.SetIFSOptions(acloFileSysDirs);
    EXPECT_EQ(builds(), before);
    dynamic_cast<TACList2*>(ac.FileSystemList())->GetOptions(&sent);
    EXPECT_EQ(sent, acloFileSysDirs | acloCurrentDir);
}

// Assign copies the enabled state, options, sources, QuickComplete and RegKeyPath; the IFS options
// and the current folder stay as the target had them.
TEST(AutoComplete, DisabledBeforeTheEditExistsAndAssignCopiesFiveSettings)
{
    QLineEdit edit;
    TAutoComplete source;
    source.SetEnabled(false);
    source.SetOptions(acoAutoSuggest);
    source.SetSources(acIFS);
    source.SetIFSOptions(acloFileSysDirs);
    source.QuickComplete = "%s.txt";
    source.RegKeyPath = "Software";
    source.SetCurrentDirectory("/tmp");

    TAutoComplete target;
    target.SetEditHandle(&edit);
    // The target has no sources and no item handlers, so attaching the edit builds nothing.
    EXPECT_EQ(target.AutoCompleteObject(), nullptr);
    target.Assign(source);
    ASSERT_NE(target.AutoCompleteObject(), nullptr) << "Assign rebuilds";
    EXPECT_FALSE(target.AutoCompleteObject()->IsEnabled());
    EXPECT_EQ(target.Options(), TACOptions(acoAutoSuggest));
    EXPECT_EQ(target.Sources(), TACSources(acIFS));
    EXPECT_EQ(target.QuickComplete, "%s.txt");
    EXPECT_EQ(target.RegKeyPath, "Software");
    // The source's acloFileSysDirs is not copied; the target keeps acloFileSysOnly.
    EXPECT_EQ(target.IFSOptions(), TACListOptions(acloFileSysOnly));
    EXPECT_EQ(target.GetCurrentDirectory(), QString());
}

// A shown, focused TACEdit fed from Host, a list of four names in mixed case; the handlers read
// Host on each call, so a test can change it and call ResetItems.
class CompletingEdit : public ::testing::Test {
protected:
    TACEdit Edit;
    QStringList Host = {"Main.cpp", "main.h", "Makefile", "readme"};
    void SetUp() override
    {
        Edit.setObjectName("Edit");
        Edit.OnGetItemCount = [this](TACEdit* sender, uint32_t& count) {
            // The edit must pass itself as the sender.
            EXPECT_EQ(sender, &Edit);
            count = uint32_t(Host.size());
        };
        Edit.OnGetItem = [this](TACEdit*, uint32_t index, QString& value) { value = Host.value(int(index)); };
        Edit.show();
        Edit.activateWindow();
        Edit.setFocus();
        // An ASSERT in SetUp stops the test before any keystroke goes to a window that never
        // became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Edit));
    }
    // Both helpers assume the edit already built its completer, which the tests that use them rely
    // on.
    QAbstractItemView* DropDown() { return Edit.AutoComplete().AutoCompleteObject()->Completer()->popup(); }
    QStringList Offered() { return Edit.AutoComplete().AutoCompleteObject()->Matches(); }
};

// With the default options the rest of the first match, ignoring case, is appended and selected:
// "ma" plus "in.cpp" from Main.cpp gives "main.cpp".
TEST_F(CompletingEdit, AppendsTheRestOfTheFirstMatchSelectedAndTypingReplacesIt)
{
    QTest::keyClicks(&Edit, "ma");
    EXPECT_EQ(Edit.text(), "main.cpp");
    EXPECT_EQ(Edit.selectedText(), "in.cpp");
    EXPECT_FALSE(DropDown()->isVisible()) << "suggesting is off by default";
    // The typed "k" replaces the selection, so "mak" now matches Makefile and "efile" is appended.
    QTest::keyClicks(&Edit, "k");
    EXPECT_EQ(Edit.text(), "makefile");
    EXPECT_EQ(Edit.selectedText(), "efile");
    // Backspace removes only the selection, leaving "mak" with nothing appended.
    QTest::keyClick(&Edit, Qt::Key_Backspace);
    EXPECT_EQ(Edit.text(), "mak") << "deleting appends nothing";
    QTest::keyClicks(&Edit, "x");
    EXPECT_EQ(Edit.text(), "makx");
}

TEST_F(CompletingEdit, SuggestsMatchesIgnoringCaseAndFollowsTheHost)
{
    // These options replace the defaults, so nothing is appended and only the drop-down offers
    // matches.
    Edit.AutoComplete().SetOptions(acoAutoSuggest | acoUpDownKeyDropsList);
    QTest::keyClicks(&Edit, "MA");
    EXPECT_EQ(Edit.text(), "MA");
    EXPECT_TRUE(DropDown()->isVisible());
    // Matches come in host order, ignoring case.
    EXPECT_EQ(Offered(), (QStringList{"Main.cpp", "main.h", "Makefile"}));

    Host << "manual.txt";
    Edit.AutoComplete().ResetItems();
    EXPECT_EQ(Offered().size(), 4) << "an open drop-down is refreshed at once";

    QTest::keyClick(DropDown(), Qt::Key_Escape);
    EXPECT_FALSE(DropDown()->isVisible());
    Host = {"zeta"};
    Edit.AutoComplete().ResetItems();
    // The closed drop-down still holds the four earlier matches, not "zeta".
    EXPECT_EQ(Offered().size(), 4) << "a closed one is left alone";

    Edit.clear();
    // With empty text Down opens the list, and every host item matches.
    QTest::keyClick(&Edit, Qt::Key_Down);
    EXPECT_TRUE(DropDown()->isVisible()) << "Down opens the list";
    EXPECT_EQ(Offered(), QStringList{"zeta"});
}

TEST_F(CompletingEdit, DisabledOffersNothing)
{
    Edit.AutoComplete().SetEnabled(false);
    QTest::keyClicks(&Edit, "ma");
    // Disabled, the typed text stays as typed.
    EXPECT_EQ(Edit.text(), "ma");
}

// The file-system source lists folders on disk: "alph" matches only alpha, so "/alpha" is
// appended.
TEST(ACEdit, CompletesFolderPathsFromTheFileSystem)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("alpha/beta");
    QDir(root.path()).mkpath("alpine");
    TACEdit edit;
    edit.AutoComplete().SetSources(acIFS);
    edit.AutoComplete().SetOptions(acoAutoAppend | acoAutoSuggest);
    edit.show();
    QTest::keyClicks(&edit, root.path() + "/alph");
    EXPECT_EQ(edit.text(), root.path() + "/alpha");
    // End drops the selection so the next keys are added after the appended text, giving
    // "alpha/beta".
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, "/b");
    EXPECT_EQ(edit.text(), root.path() + "/alpha/beta");
}

TEST(ACEdit, ReadingDirectionFollowsTheControl)
{
    TACEdit edit;
    edit.setLayoutDirection(Qt::RightToLeft);
    // Right-to-left layout adds acoRtlReading and keeps the default acoAutoAppend; switching back
    // removes it again.
    EXPECT_TRUE(edit.AutoComplete().Options().testFlag(acoRtlReading));
    EXPECT_TRUE(edit.AutoComplete().Options().testFlag(acoAutoAppend));
    edit.setLayoutDirection(Qt::LeftToRight);
    EXPECT_FALSE(edit.AutoComplete().Options().testFlag(acoRtlReading));

    TACEdit other;
    other.AutoComplete().SetOptions(acoAutoSuggest);
    // SetAutoComplete takes the other component's options while the edit keeps its own item
    // handlers.
    edit.SetAutoComplete(other.AutoComplete());
    EXPECT_EQ(edit.AutoComplete().Options(), TACOptions(acoAutoSuggest));
    QStringList asked;
    edit.OnGetItemCount = [&](TACEdit*, uint32_t& count) { asked << "count"; count = 0; };
    edit.show();
    QTest::keyClicks(&edit, "q");
    EXPECT_FALSE(asked.isEmpty()) << "its own handlers stay bound";
}

TEST(ACComboBox, CompletesFromItsItemsOnlyWithAnEditField)
{
    TACComboBox box;
    box.addItems({"Alpha", "beta"});
    // While the box is not editable there is no line edit, so no completer exists.
    EXPECT_EQ(box.AutoComplete().AutoCompleteObject(), nullptr) << "a drop-down list has no edit field";
    box.setEditable(true);
    // The completer is bound to the new line edit only once pending events are handled.
    QApplication::processEvents();
    ASSERT_NE(box.AutoComplete().AutoCompleteObject(), nullptr);
    EXPECT_EQ(box.AutoComplete().EditHandle(), box.lineEdit());
    box.show();
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), "al");
    // "al" plus the appended "pha" from Alpha.
    EXPECT_EQ(box.currentText(), "alpha");
    box.addItem("gamma");
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), "g");
    EXPECT_EQ(box.currentText(), "gamma") << "items added later are offered";

    // Turning editing off removes the line edit; QApplication::processEvents does not run deferred
    // deletions, so they are sent explicitly before the completer and handle are checked.
    box.setEditable(false);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(box.AutoComplete().AutoCompleteObject(), nullptr);
    EXPECT_EQ(box.AutoComplete().EditHandle(), nullptr);
}

} // namespace
