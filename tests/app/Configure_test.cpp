/*
 * Tests the settings dialog opened from the frame's Configure menu item, and the About dialog's
 * version text and links. ConfigureTest::Configure answers the modal settings dialog through a
 * ModalAnswerer: it applies a caller's change to the dialog's controls, then presses OK or the
 * other button. Each test then checks what the running frame took up. The AboutVersion cases feed
 * version strings to FormatVersion and compare the four-part text it returns, including the
 * placeholder it gives for input it rejects.
 */
#include "app/About.h"
#include "app/Mainform.h"
#include "app/Mousehook.h"
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Synhighlighter.h"
#include "settings/Settingsform.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ConfigureTest : public FrameFixture {
protected:
    // Runs Configure with `change` applied to the dialog, then OK or Cancel.
    void Configure(const std::function<void(TSettingsForm&)>& change, bool ok)
    {
        // The answerer is set up before the menu item is triggered, so it is already waiting when
        // the modal dialog appears. Its callback receives that window and casts it to
        // TSettingsForm.
        ModalAnswerer answer([&](QWidget* window) {
            auto* settings = qobject_cast<TSettingsForm*>(window);
            change(*settings);
            (ok ? settings->OKBitBtn : settings->BitBtn1)->click();
        });
        MenuItem(*Frame, "Configure1")->trigger();
        // An ASSERT in a helper returns only from the helper, so the calling test goes on, but the
        // failure is still recorded.
        ASSERT_TRUE(answer.Answered());
    }
};

TEST_F(ConfigureTest, OkAppliesWhatTheFrameTakesFromTheFile)
{
    // Auto-hide starts off in the file, so no mouse hook exists until the dialog turns it on.
    WriteIni("[SETTINGS]\nAutoHideFoldersFiles=0\n");
    StartFrame();
    ASSERT_EQ(MouseHook, nullptr);
    Configure(
        [](TSettingsForm& settings) {
            settings.AutoHideCheckBox->setChecked(true);
            settings.AutoHideSpinEdit->setValue(750);
            settings.MaxRecentAllowedSpinEdit->setValue(30);
            settings.MaxRecentDisplayedSpinEdit->setValue(6);
        },
        true);
    // Each value set in the dialog is checked on the object that uses it: the panel's auto-hide
    // flag, whether the hook exists, the timer interval and both recent-file limits.
    EXPECT_TRUE(Panel().Panel->AutoHide());
    EXPECT_NE(MouseHook, nullptr);
    EXPECT_EQ(Panel().AutoHideTimer->interval(), 750);
    EXPECT_EQ(Docs().RecentFiles().MaxAllowed, 30);
    EXPECT_EQ(Docs().RecentFiles().MaxDisplayed, 6);

    // Turning auto-hide off removes the hook but leaves the panel alone.
    Panel().Panel->HidePanel();
    Configure([](TSettingsForm& settings) { settings.AutoHideCheckBox->setChecked(false); }, true);
    EXPECT_FALSE(Panel().Panel->AutoHide());
    EXPECT_EQ(MouseHook, nullptr);
    EXPECT_FALSE(Panel().Panel->PanelVisible());
}

TEST_F(ConfigureTest, CancelRereadsNothing)
{
    WriteIni("[SETTINGS]\nAutoHideFoldersFiles=0\n");
    StartFrame();
    // Passing false presses the other button, so the ticked box must reach neither the panel nor
    // the hook.
    Configure([](TSettingsForm& settings) { settings.AutoHideCheckBox->setChecked(true); }, false);
    EXPECT_FALSE(Panel().Panel->AutoHide());
    EXPECT_EQ(MouseHook, nullptr);
}

TEST_F(ConfigureTest, SchemeChangeRepaintsOpenDocumentsAtOnce)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("code.cpp", "// comment\nint x;\n"));
    ASSERT_NE(document, nullptr);
    // This is the highlighter attached to the open editor, into which OK must copy the dialog's
    // edits.
    TSynCustomHighlighter* cpp = document->SynMemo1->Highlighter();
    ASSERT_NE(cpp, nullptr);
    // Linear search for the attribute named Comment. Its index is also the Scintilla style number
    // queried below, and the loop stops only when such an attribute is found.
    int comment = 0;
    while (cpp->GetAttribute(comment)->Name() != "Comment")
        ++comment;
    // Clearing the style first makes the starting weight normal, so a bold weight later can only
    // come from the dialog.
    cpp->GetAttribute(comment)->SetStyle(0);
    auto weight = [&] {
        // SCI_STYLEGETWEIGHT returns a font weight, and 600 or more is treated as bold here. labs
        // compares the magnitude of the returned long.
        return std::labs(document->SynMemo1->SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, comment));
    };
    ASSERT_LT(weight(), 600);
    Configure(
        [&](TSettingsForm& settings) {
            // The dialog edits copies held in EditHighlighters, and the matching copy is found by
            // name. OK must write the bold style back into cpp and restyle the open editor without
            // reopening it.
            for (auto& copy : settings.EditHighlighters)
                if (copy->Name() == cpp->Name())
                    copy->GetAttribute(comment)->SetStyle(fsBold);
        },
        true);
    EXPECT_EQ(cpp->GetAttribute(comment)->Style(), fsBold);
    EXPECT_GE(weight(), 600);
}

struct VersionCase {
    const char* version;
    const char* shown;
};
// gtest calls PrintTo to name a failing parameter, here by its input string.
void PrintTo(const VersionCase& value, std::ostream* out) { *out << value.version; }

class AboutVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AboutVersion, IsShownWithItsFourParts)
{
    EXPECT_EQ(FormatVersion(GetParam().version), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, AboutVersion,
                         ::testing::Values(VersionCase{"2.0.0.15", "v2.0.0.15"}, VersionCase{"1.2.3", "v1.2.3.0"},
                                           VersionCase{"007.0.0.1", "v7.0.0.1"},
                                           VersionCase{"65535.0.0.0", "v65535.0.0.0"},
                                           VersionCase{"65536.0.0.0", "v?.?.?.?"}, VersionCase{"", "v?.?.?.?"},
                                           VersionCase{"1.2.3.4.5", "v?.?.?.?"}, VersionCase{"1.-2.3.4", "v?.?.?.?"},
                                           VersionCase{"1.x.3.4", "v?.?.?.?"}));

TEST(AboutForm, ShowsTheBuildsVersionAndOnlyTheLinksItHas)
{
    // The default constructor shows the build's own version and a non-empty image.
    TAboutForm about;
    about.show();
    EXPECT_EQ(about.windowTitle(), "About Lectorn");
    EXPECT_EQ(about.VersionLabel->text(), FormatVersion(LECTORN_VERSION));
    EXPECT_TRUE(about.VersionLabel->text().startsWith("v"));
    EXPECT_FALSE(about.Image1->pixmap().isNull());

    // Empty link texts hide both link labels; the last argument is the version shown.
    TAboutForm none(nullptr, "", "", "1.2.3.4");
    none.show();
    EXPECT_FALSE(none.Label1->isVisible());
    EXPECT_FALSE(none.Label2->isVisible());
    EXPECT_EQ(none.VersionLabel->text(), "v1.2.3.4");
}

TEST(AboutForm, LinksOpenWithTheDesktop)
{
    TAboutForm about(nullptr, "example.org/lectorn", "someone@example.org", "1.0.0.0");
    about.show();
    QList<QUrl> opened;
    about.OpenUrl = [&](const QUrl& url) { opened << url; };
    EXPECT_TRUE(about.Label1->isVisible());
    EXPECT_TRUE(about.Label1->text().contains("example.org/lectorn"));
    emit about.Label1->linkActivated("#");
    emit about.Label2->linkActivated("#");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toString(), "http://example.org/lectorn");
    EXPECT_EQ(opened[1].toString(), "mailto:someone@example.org");
    // exec() runs its own event loop, so the click is queued on a zero timer. It then runs inside
    // that loop and closes the dialog as accepted.
    QTimer::singleShot(0, &about, [&] { about.BitBtn1->click(); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
}

} // namespace
