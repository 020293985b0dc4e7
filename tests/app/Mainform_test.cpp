/*
 * Tests the main frame's start-up state, how settings stored in its ini file are read, bounded and
 * written back, the mouse-driven auto-hide of the folders-and-files panel, and how a separately
 * started copy of the program reacts to signals and command-line arguments. The in-process tests
 * go through FrameFixture: WriteIni, then StartFrame, then checks on widgets or on the ini after
 * close. Each parameterised suite keeps its stored inputs and expected results in one table. The
 * process tests copy the built program into the test folder so that it reads and writes its own
 * ini there. They run it on the offscreen platform and end it with a signal.
 */
#include "app/Mainform.h"
#include "app/Mousehook.h"
#include "documents/Snapshotstore.h"
#include "platform/Filenames.h"
#include "platform/Inifile.h"
#include "platform/Splitter.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class MainFormTest : public FrameFixture {
protected:
    // Builds a fresh reader on every call, so a check made after close sees what the frame wrote
    // at that point.
    TIniFile Ini() const { return TIniFile(IniPath); }
};

TEST_F(MainFormTest, StartsWithDefaultsAndWritesNothingWithoutAFile)
{
    TMainForm& frame = StartFrame();
    // With no document open and the panel shown, items that need a document, the Show item and the
    // recent-files menu are all hidden.
    for (QAction* item : {MenuItem(frame, "Close1"), MenuItem(frame, "CloseAll1"), MenuItem(frame, "Save1"), MenuItem(frame, "SaveAs1"), MenuItem(frame, "Find1"), MenuItem(frame, "FindNext1"),
                          MenuItem(frame, "View1"), MenuItem(frame, "ShowFoldersFiles"), MenuItem(frame, "RecentFilesMenu")})
        EXPECT_FALSE(item->isVisible()) << item->objectName().toStdString();
    for (QAction* item : {MenuItem(frame, "Open1"), MenuItem(frame, "Exit1"), MenuItem(frame, "FindInFiles1"), MenuItem(frame, "HideFoldersFiles"), MenuItem(frame, "Configure1"),
                          MenuItem(frame, "About1")})
        EXPECT_TRUE(item->isVisible()) << item->objectName().toStdString();
    EXPECT_TRUE(Panel().Panel->PanelVisible());
    // 225 is the panel's design width, which is also the narrowest width the splitter test allows.
    EXPECT_EQ(Panel().Panel->width(), 225);
    // With no stored divider, the pages take half of the panel's height.
    EXPECT_EQ(Panel().PageControl1->height(), Panel().Panel->height() / 2);
    EXPECT_EQ(Panel().PageControl1->currentIndex(), 0);
    // A zero interval is what every unusable AutoHideDelay value in the delay table also gives.
    EXPECT_EQ(Panel().AutoHideTimer->interval(), 0);
    EXPECT_EQ(MouseHook, nullptr);
    EXPECT_EQ(frame.DocumentManager().RecentFiles().MaxAllowed, 100);
    EXPECT_EQ(frame.DocumentManager().RecentFiles().MaxDisplayed, 10);
    // The table's seventeen and the twenty languages of the component's lexers.
    EXPECT_EQ(frame.DocumentManager().Highlighters().size(), 37u);
    // No ini was written before the start, and none exists afterwards, so starting alone creates
    // no file.
    EXPECT_FALSE(QFile::exists(IniPath));
    // The window manager's frame counts: the outer window is 20 pixels
    // smaller than the screen each way.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The default outer window is the screen less 20 pixels each way; on an 800 x 600 screen that
    // is 780 x 580.
    EXPECT_EQ(frame.frameGeometry().size(), QSize(screen.width() - 20, screen.height() - 20));
    // The client area is shorter than the outer frame, which is why the stored and default sizes
    // refer to the frame.
    EXPECT_LT(frame.size().height(), frame.frameGeometry().height());
}

// stored is the raw MainWindowSize text. position and size are checked only when centred is false.
struct GeometryCase {
    const char* name;
    const char* stored;
    bool centred;
    QPoint position;
    QSize size;
};

class WindowGeometry : public MainFormTest, public ::testing::WithParamInterface<GeometryCase> {};

// The table's cases give these rules: four numbers are needed, and a window partly off screen is
// kept (500,300,640,280 reaches x 1140). The centred default is used when only 10 pixels stay
// visible (-630 with width 640), when the top lies above the screen, when the window is wider than
// 800, when it has zero width, or when the numbers are extreme.
TEST_P(WindowGeometry, IsRestoredOrCentred)
{
    WriteIni(QByteArray("[SETTINGS]\nMainWindowSize=") + GetParam().stored + "\n");
    TMainForm& frame = StartFrame();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Stored and default bounds are both the outer window's, frame included.
    const QRect expected = GetParam().centred
                               ? QRect(screen.width() / 2 - (screen.width() - 20) / 2,
                                       screen.height() / 2 - (screen.height() - 20) / 2, screen.width() - 20,
                                       screen.height() - 20)
                               : QRect(GetParam().position, GetParam().size);
    EXPECT_EQ(frame.frameGeometry(), expected);
}

// The offscreen screen is 800 x 600. Bounds from which the window cannot be
// reached, or larger than the screen, give the centred default.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowGeometry,
    ::testing::Values(GeometryCase{"FourNumbers", "10,20,600,400", false, {10, 20}, {600, 400}},
                      GeometryCase{"ThreeNumbers", "10,20,300", true, {}, {}},
                      GeometryCase{"Words", "wide,tall", true, {}, {}},
                      GeometryCase{"PartlyOffScreenAsStored", "500,300,640,280", false, {500, 300}, {640, 280}},
                      GeometryCase{"WholeScreen", "0,0,800,600", false, {0, 0}, {800, 600}},
                      GeometryCase{"OffEveryScreen", "-3000,5000,640,480", true, {}, {}},
                      GeometryCase{"OnlyAGlimpseLeft", "-630,10,640,480", true, {}, {}},
                      GeometryCase{"CaptionAboveTheScreen", "10,-40,640,480", true, {}, {}},
                      GeometryCase{"WiderThanTheScreen", "0,0,801,400", true, {}, {}},
                      GeometryCase{"Huge", "-100,-100,100000,100000", true, {}, {}},
                      GeometryCase{"Extreme", "-2147483648,-2147483648,2147483647,2147483647", true, {}, {}},
                      GeometryCase{"ExtremeCorner", "2147483647,2147483647,640,480", true, {}, {}},
                      GeometryCase{"Empty", "10,20,0,400", true, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, ExitStoresWindowSizeOnlyWhenAskedAndDeletesItOtherwise)
{
    // With StoreWindowSizes=0, closing removes a size stored earlier instead of leaving it in
    // place.
    WriteIni("[SETTINGS]\nMainWindowSize=10,20,600,400\nStoreWindowSizes=0\n");
    StartFrame().close();
    EXPECT_FALSE(Ini().ValueExists("SETTINGS", "MainWindowSize"));

    WriteIni("[SETTINGS]\nMainWindowSize=10,20,600,400\nStoreWindowSizes=1\n");
    StartFrame().close();
    EXPECT_EQ(Ini().ReadString("SETTINGS", "MainWindowSize", ""), "10,20,600,400");

    // What is stored is the outer window, frame included, not the client area.
    WriteIni("[SETTINGS]\nStoreWindowSizes=1\n");
    TMainForm& frame = StartFrame();
    // setGeometry sets the client area, and the assert below confirms that the outer frame is
    // wider. The stored text must match frameGeometry, not the 50,60,500,300 given here.
    frame.setGeometry(50, 60, 500, 300);
    Settle();
    const QRect outer = frame.frameGeometry();
    ASSERT_GT(outer.width(), 500);
    frame.close();
    EXPECT_EQ(Ini().ReadString("SETTINGS", "MainWindowSize", ""),
              QString("%1,%2,%3,%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height()));
}

struct DividerCase {
    const char* name;
    const char* settings;
    // The ini line for the case, including its newline.
    int pageControlHeight; // HalfThePanel without a stored divider
    int panelWidth;
};
// -1 can never be a real height, so it marks the cases that expect half of the panel's height,
// which depends on the screen.
constexpr int HalfThePanel = -1;

class Dividers : public MainFormTest, public ::testing::WithParamInterface<DividerCase> {};

// HorzDivider 0 is applied, while negative values and 32767 are ignored. VertDivider 0, negative
// values and 32767 keep the design width of 225, while 310 is applied.
TEST_P(Dividers, AreApplied)
{
    WriteIni(QByteArray("[SETTINGS]\n") + GetParam().settings);
    TMainForm& frame = StartFrame();
    const int expected = GetParam().pageControlHeight;
    EXPECT_EQ(Panel().PageControl1->height(), expected == HalfThePanel ? Panel().Panel->height() / 2 : expected);
    EXPECT_EQ(Panel().Panel->width(), GetParam().panelWidth);
}

INSTANTIATE_TEST_SUITE_P(Cases, Dividers,
                         ::testing::Values(DividerCase{"HorzZeroApplied", "HorzDivider=0\n", 0, 225},
                                           DividerCase{"HorzNegativeIgnored", "HorzDivider=-1\n", HalfThePanel, 225},
                                           DividerCase{"HorzStored", "HorzDivider=200\n", 200, 225},
                                           DividerCase{"VertZeroKeepsDesign", "VertDivider=0\n", HalfThePanel, 225},
                                           DividerCase{"VertNegativeKeepsDesign", "VertDivider=-40\n", HalfThePanel, 225},
                                           DividerCase{"VertStored", "VertDivider=310\n", HalfThePanel, 310},
                                           // Beyond the window they would stretch it past the screen.
                                           DividerCase{"HorzHugeIgnored", "HorzDivider=32767\n", HalfThePanel, 225},
                                           DividerCase{"VertHugeKeepsDesign", "VertDivider=32767\n", HalfThePanel, 225}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a stored divider the folder tree's pages take half the panel, also
// as the window grows, until the user drags the divider; a stored place wins.
TEST_F(MainFormTest, DividerGivesThePagesHalfThePanelUntilStoredOrDragged)
{
    TMainForm& frame = StartFrame();
    const auto pages = [&] { return Panel().PageControl1->height(); };
    const auto panel = [&] { return Panel().Panel->height(); };
    ASSERT_GT(panel(), 400);
    EXPECT_EQ(pages(), panel() / 2);
    // Shrinking the window by 120 pixels must keep the pages at half of the new panel height.
    frame.resize(frame.width(), frame.height() - 120);
    Settle();
    EXPECT_EQ(pages(), panel() / 2) << "follows the window";

    auto* divider = frame.findChild<TSplitter*>("HorzSplitter");
    ASSERT_NE(divider, nullptr);
    // Grips the splitter in the middle of its width, one pixel from its top, and then drags it 60
    // pixels upwards.
    const QPoint grip(divider->width() / 2, 1);
    QTest::mousePress(divider, Qt::LeftButton, {}, grip);
    QTest::mouseMove(divider, grip - QPoint(0, 60));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, grip - QPoint(0, 60));
    const int dragged = pages();
    // After the drag the pages no longer sit at half, which switches off the halving.
    EXPECT_NE(dragged, panel() / 2);
    frame.resize(frame.width(), frame.height() + 120);
    Settle();
    EXPECT_EQ(pages(), dragged) << "stays where the user put it";
    frame.close();
    // The dragged height is written as HorzDivider when the frame closes.
    EXPECT_EQ(Ini().ReadInteger("SETTINGS", "HorzDivider", -1), dragged);

    WriteIni("[SETTINGS]\nHorzDivider=180\n");
    TMainForm& again = StartFrame();
    EXPECT_EQ(pages(), 180);
    // With a stored divider, shrinking the window leaves the pages at the stored 180 pixels.
    again.resize(again.width(), again.height() - 100);
    Settle();
    EXPECT_EQ(pages(), 180) << "the stored place wins";
}

struct DelayCase {
    const char* name;
    const char* stored;
    int interval;
};

class AutoHideDelay : public MainFormTest, public ::testing::WithParamInterface<DelayCase> {};

// 0, 30001, -5 and "soon" all give interval 0, while 1 and 30000 are used as given. "0x1F4" gives
// 500, so a hexadecimal value with the 0x prefix is accepted.
TEST_P(AutoHideDelay, IsUsedOnlyFromOneTo30000)
{
    WriteIni(QByteArray("[SETTINGS]\nAutoHideDelay=") + GetParam().stored + "\n");
    StartFrame();
    EXPECT_EQ(Panel().AutoHideTimer->interval(), GetParam().interval);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoHideDelay,
                         ::testing::Values(DelayCase{"Zero", "0", 0}, DelayCase{"TooLong", "30001", 0},
                                           DelayCase{"Negative", "-5", 0}, DelayCase{"Longest", "30000", 30000},
                                           DelayCase{"One", "1", 1}, DelayCase{"Hex", "0x1F4", 500},
                                           DelayCase{"NotANumber", "soon", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, ClosingWithPanelHiddenStoresItHiddenWithTheRememberedWidth)
{
    WriteIni("[SETTINGS]\nVertDivider=300\n");
    TMainForm& frame = StartFrame();
    MenuItem(frame, "HideFoldersFiles")->trigger();
    // A hidden panel keeps a width of 1 pixel, not 0.
    EXPECT_EQ(Panel().Panel->width(), 1);
    EXPECT_TRUE(MenuItem(frame, "ShowFoldersFiles")->isVisible());
    EXPECT_FALSE(MenuItem(frame, "HideFoldersFiles")->isVisible());
    Panel().Panel->HidePanel(); // hiding a hidden panel keeps the remembered width
    frame.close();
    EXPECT_FALSE(Ini().ReadBool("SETTINGS", "ShowFoldersFiles", true));
    // The divider saved on close is the remembered 300, not the hidden width of 1, and the second
    // HidePanel did not replace it.
    EXPECT_EQ(Ini().ReadInteger("SETTINGS", "VertDivider", 0), 300);

    TMainForm& again = StartFrame();
    EXPECT_FALSE(Panel().Panel->PanelVisible());
    EXPECT_EQ(Panel().Panel->width(), 1);
    MenuItem(again, "ShowFoldersFiles")->trigger();
    // Showing the panel restores the remembered 300 after a restart.
    EXPECT_EQ(Panel().Panel->width(), 300);
}

TEST_F(MainFormTest, PanelSplitterRefusesNarrowWidthsAndDragsWhileHidden)
{
    TMainForm& frame = StartFrame();
    Panel().VertSplitter->RequestSize(260);
    EXPECT_EQ(Panel().Panel->width(), 260);
    // 100 is below the 225 minimum, so the width stops at 225 rather than staying at 260.
    Panel().VertSplitter->RequestSize(100);
    EXPECT_EQ(Panel().Panel->width(), 225) << "narrower drags stop at the minimum";
    Panel().VertSplitter->RequestSize(260);
    EXPECT_TRUE(Panel().Panel->CanResizeTo(300));
    // 225 is the narrowest width allowed, so 224 is refused.
    EXPECT_FALSE(Panel().Panel->CanResizeTo(224));
    Panel().Panel->HidePanel();
    // While the panel is hidden, the request leaves the width at 1, and showing the panel returns
    // it to 260, its width before hiding, not 400.
    Panel().VertSplitter->RequestSize(400);
    EXPECT_EQ(Panel().Panel->width(), 1);
    Panel().Panel->ShowPanel();
    EXPECT_EQ(Panel().Panel->width(), 260);
}

// Mouse events sent to the frame's native window, as the windowing system
// would deliver them, so they pass through the program-wide hook.
class AutoHideTest : public MainFormTest {
protected:
    TMainForm* frame = nullptr;

    // Waiting for exposure gives the native window a handle that the mouse events below can be
    // sent to.
    void Start(int delay, bool withDocument)
    {
        WriteIni(QByteArray("[SETTINGS]\nAutoHideFoldersFiles=1\nAutoHideDelay=") + QByteArray::number(delay) + "\n");
        frame = &StartFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        if (withDocument) {
            ASSERT_NE(Open(MakeFile("doc.txt", "text\n")), nullptr);
        }
        // Each test starts with no button counted as held. The held-button test shows that a
        // nonzero count makes moves be ignored.
        MouseButtonsDown = 0;
    }
    // Each point is mapped into the frame's coordinates: one inside the panel, one on the splitter
    // strip at x 1, and one on the dock site away from the panel.
    QPoint Inside() const { return Panel().Panel->mapTo(frame, QPoint(0, 50)); }
    QPoint Strip() const { return Panel().VertSplitter->mapTo(frame, QPoint(1, 50)); }
    QPoint Outside() const { return DockSite(*frame)->mapTo(frame, QPoint(200, 200)); }
    // Qt drops a move to where the cursor already is, so every move lands on
    // a slightly different point.
    void MoveTo(const QPoint& point) { QTest::mouseMove(frame->windowHandle(), point + QPoint(0, ++moves % 7)); }
    int moves = 0;
};

TEST_F(AutoHideTest, HookExistsExactlyWhileAutoHideIsOn)
{
    Start(0, false);
    EXPECT_NE(MouseHook, nullptr);
    // Destroying the frame must clear the hook, and a frame started with auto-hide off must not
    // create one.
    Frame.reset();
    EXPECT_EQ(MouseHook, nullptr);
    WriteIni("[SETTINGS]\nAutoHideFoldersFiles=0\n");
    StartFrame();
    EXPECT_EQ(MouseHook, nullptr);
}

TEST_F(AutoHideTest, NoDelayHidesOnFirstMoveOutsideAndTheStripBringsItBack)
{
    Start(0, true);
    MoveTo(Inside());
    EXPECT_TRUE(Panel().Panel->PanelVisible());
    MoveTo(Outside());
    EXPECT_FALSE(Panel().Panel->PanelVisible());
    // A further move outside keeps the panel hidden rather than toggling it.
    MoveTo(Outside());
    EXPECT_FALSE(Panel().Panel->PanelVisible());
    // Reaching the splitter strip, which stays on screen while the panel is hidden, shows the
    // panel again.
    MoveTo(Strip());
    EXPECT_TRUE(Panel().Panel->PanelVisible());
}

TEST_F(AutoHideTest, WithoutDocumentsThePanelStaysAndAnyMoveShowsIt)
{
    Start(0, false);
    MoveTo(Outside());
    EXPECT_TRUE(Panel().Panel->PanelVisible());
    // With no document open, even an explicit hide is undone by the next move outside.
    Panel().Panel->HidePanel();
    MoveTo(Outside());
    EXPECT_TRUE(Panel().Panel->PanelVisible());
}

TEST_F(AutoHideTest, DelayCountsFromTheFirstMoveOutsideAndMovingBackCancels)
{
    Start(400, true);
    MoveTo(Outside());
    // With a 400 ms delay the first move outside only starts the timer. Moving back inside stops
    // it and leaves the panel shown.
    EXPECT_TRUE(Panel().AutoHideTimer->isActive());
    MoveTo(Inside());
    EXPECT_FALSE(Panel().AutoHideTimer->isActive());
    EXPECT_TRUE(Panel().Panel->PanelVisible());

    MoveTo(Outside());
    QTest::qWait(150);
    MoveTo(Outside() + QPoint(5, 5));
    // After 150 ms a restarted timer would report about 400 ms remaining. Less than 300 proves
    // that the second move kept the first countdown.
    EXPECT_LT(Panel().AutoHideTimer->remainingTime(), 400 - 100) << "a second move must not restart the delay";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Panel().Panel->PanelVisible(); }, 2000));
    EXPECT_FALSE(Panel().AutoHideTimer->isActive());
}

TEST_F(AutoHideTest, HeldButtonSuppressesMovesAndCounterNeverGoesBelowZero)
{
    Start(0, true);
    QTest::mousePress(frame->windowHandle(), Qt::LeftButton, {}, Inside());
    // The press counts one held button, and while it is held the move outside leaves the panel
    // shown.
    EXPECT_EQ(MouseButtonsDown, 1);
    MoveTo(Outside());
    EXPECT_TRUE(Panel().Panel->PanelVisible());
    QTest::mouseRelease(frame->windowHandle(), Qt::LeftButton, {}, Outside());
    EXPECT_EQ(MouseButtonsDown, 0);
    // An extra release must leave the count at 0, not -1, or a later move would be treated as one
    // made with a button held.
    QTest::mouseRelease(frame->windowHandle(), Qt::LeftButton, {}, Outside());
    EXPECT_EQ(MouseButtonsDown, 0);
    MoveTo(Outside() + QPoint(3, 3));
    // Once no button is held, a move outside hides the panel again.
    EXPECT_FALSE(Panel().Panel->PanelVisible());
}

// Starts a private copy of the program, so the configuration file beside it
// is the test's own, and ends it with SIGTERM once it runs.
void RunAndTerminate(const QString& folder, QProcess& process, qint64 fileSizeLimit = RLIM_INFINITY,
                     const QStringList& arguments = {})
{
    const QString program = folder + "/lectorn";
    ASSERT_TRUE(QFile::copy(QStringLiteral(LECTORN_BINARY_DIR "/bin/lectorn"), program));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    // The file-size limit is applied to the child process before the program runs. The default
    // RLIM_INFINITY sets no limit.
    process.setChildProcessModifier([fileSizeLimit] {
        const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForStarted());
    // Gives the copy 1.5 seconds to start and write its first state, then requires that it is
    // still running before SIGTERM is sent.
    QTest::qWait(1500);
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000)) << "the program did not end";
}

TEST_F(MainFormTest, ProgramStoresItsStateWhenTerminated)
{
    QProcess process;
    RunAndTerminate(Folder.path(), process);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const TIniFile written(Folder.filePath("lectorn.ini"));
    // After SIGTERM the ini holds the panel as shown, the design width of 225 and the active page.
    EXPECT_TRUE(written.ReadBool("SETTINGS", "ShowFoldersFiles", false));
    EXPECT_EQ(written.ReadInteger("SETTINGS", "VertDivider", 0), 225);
    // Half the panel of a window that fills most of the screen, less the menu bar.
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // On a 600-pixel screen this expects about (600 - 20) / 2 = 290, with a tolerance of 30 pixels
    // for the menu bar.
    EXPECT_NEAR(written.ReadInteger("SETTINGS", "HorzDivider", 0), (screenHeight - 20) / 2, screenHeight / 20);
    EXPECT_TRUE(written.ValueExists("SETTINGS", "ActivePageIndex"));
}

struct UnwritableIniCase {
    const char* name;
    // Makes the configuration file unwritable; returns the file-size limit.
    qint64 (*prepare)(const QString& iniPath);
};

class TerminatedWithUnwritableIni : public MainFormTest, public ::testing::WithParamInterface<UnwritableIniCase> {};

// Nobody answers an error box after SIGTERM: the program must still end, with
// the error on standard error, and a write past the file-size limit must fail
// rather than kill it.
TEST_P(TerminatedWithUnwritableIni, EndsAndReportsOnStandardError)
{
    const qint64 limit = GetParam().prepare(IniPath);
    QProcess process;
    RunAndTerminate(Folder.path(), process, limit);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The message has to appear on standard error, because no one is there to answer an error box.
    EXPECT_TRUE(process.readAllStandardError().contains("Unable to write to " + IniPath.toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminatedWithUnwritableIni,
    ::testing::Values(UnwritableIniCase{"OverTheFileSizeLimit",
                                        [](const QString& ini) -> qint64 {
                                            QFile file(ini);
                                            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                                            // The file already holds more than 20000 bytes, twice
                                            // the 10000-byte limit returned below, so writing it
                                            // back must go past the limit.
                                            file.write("[SETTINGS]\n" + QByteArray(20000, ';') + "\n");
                                            return 10000;
                                        }},
                      UnwritableIniCase{"AFolder",
                                        [](const QString& ini) -> qint64 {
                                            // A folder at the ini's path cannot be opened as a
                                            // file for writing.
                                            EXPECT_TRUE(QDir().mkdir(ini));
                                            return RLIM_INFINITY;
                                        }},
                      UnwritableIniCase{"LinkToADevice",
                                        [](const QString& ini) -> qint64 {
                                            // A symbolic link at the ini's path leads the write to
                                            // a device instead of a regular file.
                                            EXPECT_TRUE(QFile::link("/dev/zero", ini));
                                            return RLIM_INFINITY;
                                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// What a program that ended left for the next start to offer back, as that
// start finds it.
std::vector<TSnapshot> KeptTexts(const QString& state)
{
    // Opens a separate store over the same folder, as the next start would, and returns what it
    // can claim from earlier programs.
    TSnapshotStore next(state);
    std::vector<TSnapshot> kept = next.ClaimOrphans();
    next.ReleaseClaimed();
    return kept;
}

struct SignalEndCase {
    const char* name;
    int signal;
    // A text kept by an earlier program: the start asks whether to restore
    // it, and the signal comes while that box waits for an answer.
    bool questionOpen;
};

// googletest uses this to print a case by its name instead of dumping its raw bytes.
void PrintTo(const SignalEndCase& test, std::ostream* out)
{
    *out << test.name;
}

class EndedBySignal : public MainFormTest, public ::testing::WithParamInterface<SignalEndCase> {};

// A logout or a kill ends the program while a document holds changes no file
// has: nobody is there to answer "Save Changes?", so the program keeps the
// text for the next start and ends, whatever box is open.
TEST_P(EndedBySignal, KeepsTheUnsavedTextAndEndsWithoutAsking)
{
    // The state folder is passed as XDG_STATE_HOME, and the program keeps its snapshots in the
    // lectorn folder inside it.
    const QString state = Folder.filePath("state");
    const QString kept = state + "/lectorn";
    const QString path = MakeFile("changed.txt", "the text\n");
    if (GetParam().questionOpen) {
        // Leaves an earlier snapshot for the same path, so the start has something to offer back
        // while the signal arrives.
        TSnapshotStore earlier(kept);
        earlier.Write(earlier.NewId(), EncodeFileName(path), "kept earlier");
        earlier.Flush();
    }
    const QString program = Folder.filePath("lectorn");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LECTORN_BINARY_DIR "/bin/lectorn"), program));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_STATE_HOME", state);
    process.setProcessEnvironment(environment);
    process.start(program, {path});
    ASSERT_TRUE(process.waitForStarted());
    // Open once the recent list holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFile(IniPath).contains(EncodeFileName(path)); }, 20000));
    // Deleted by another program, the document holds the only copy of its
    // text: it is modified, and its snapshot is written.
    const qsizetype before = QDir(kept).entryList({"*.snapshot"}, QDir::Files).size();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDir(kept).entryList({"*.snapshot"}, QDir::Files).size() > before; },
                                20000));

    ::kill(static_cast<pid_t>(process.processId()), GetParam().signal);
    ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    QStringList texts;
    for (const TSnapshot& snapshot : KeptTexts(kept)) {
        EXPECT_EQ(snapshot.Path, EncodeFileName(path));
        texts << QString::fromUtf8(snapshot.Text);
    }
    texts.sort();
    // Sorting makes the comparison independent of claim order. With a question open, the earlier
    // text must survive alongside the new one.
    EXPECT_EQ(texts, GetParam().questionOpen ? QStringList({"kept earlier", "the text\n"}) : QStringList({"the text\n"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, EndedBySignal,
                         ::testing::Values(SignalEndCase{"Terminate", SIGTERM, false},
                                           SignalEndCase{"HangUp", SIGHUP, false},
                                           SignalEndCase{"TerminateWhileTheRestoreQuestionWaits", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, CommandLineArgumentsThatNameNoFileSaySoOnStandardError)
{
    const QString missing = Folder.filePath("missing.txt");
    const QString pipe = Folder.filePath("pipe");
    // A named pipe exists but is not a regular file. The empty fine.txt must produce no line at
    // all.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString fine = Folder.filePath("fine.txt");
    QFile file(fine);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QProcess process;
    RunAndTerminate(Folder.path(), process, RLIM_INFINITY, {missing, Folder.path(), pipe, fine});
    // Only our own lines: the platform may add warnings of its own.
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError())
                                  .split(u'\n', Qt::SkipEmptyParts)
                                  .filter(QRegularExpression(QStringLiteral("^lectorn: ")));
    // One line per bad argument, in argument order, each carrying the reason the program gives.
    EXPECT_EQ(lines, (QStringList{"lectorn: " + missing + ": No such file or directory",
                                  "lectorn: " + Folder.path() + ": Is a directory",
                                  "lectorn: " + pipe + ": Not a regular file"}));
}

TEST_F(MainFormTest, CommandLineNameThatIsNotUtf8Opens)
{
    const QString program = Folder.filePath("lectorn");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LECTORN_BINARY_DIR "/bin/lectorn"), program));
    const QByteArray name = "caf\xe9.txt";
    // The file is created with the raw byte name through open, so the name on disk contains a byte
    // that is not valid UTF-8.
    const int descriptor = ::open((EncodeFileName(Folder.path()) + '/' + name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);

    // Through the shell, so the argument reaches the program as its bytes;
    // a name relative to the working folder.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Folder.path());
    // printf turns the octal \351 into the single byte 0xE9, and $0 is the program. The shell thus
    // passes the name to the program as raw bytes, relative to the working folder.
    process.start("/bin/sh", {"-c", "exec \"$0\" \"$(printf 'caf\\351.txt')\"", program});
    ASSERT_TRUE(process.waitForStarted());
    QTest::qWait(1500);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_FALSE(process.readAllStandardError().contains("lectorn: "));
    // Opened: the recent list holds the name, byte for byte.
    QFile ini(Folder.filePath("lectorn.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The recent list's first entry must hold the full path with the 0xE9 byte unchanged.
    EXPECT_TRUE(ini.readAll().contains("[RECENT]\n1=" + EncodeFileName(Folder.path()) + '/' + name + '\n'));
}

} // namespace
