/*
 * Drives the file search results window through whole scans over a temporary folder and checks
 * what the user sees: rows and their columns, the status line, bold rows, bold match text, and the
 * callbacks the window makes. Each test writes files with Write, starts Form->Scan and calls
 * WaitForScan before looking, because rows arrive while the event loop turns. The fixture records
 * every OnScanFinished flag and every name, position and length handed to OnOpenFile, so tests
 * compare whole call histories. Cancelled scans use the large file from WriteBigFile; their last
 * row is the cancellation row, which opening, menus and Next/Previous pass by.
 */
#include "search/Filesearchresults.h"
#include "platform/Finddialog.h"
#include "support/Ordinaryuser.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QFocusEvent>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTableView>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace {

class ResultsWindowTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    // A QPointer, so it turns null when the window frees itself after close; tests then wait on
    // isNull, and TearDown has nothing left to delete.
    QPointer<TFileSearchResultsForm> Form = new TFileSearchResultsForm(nullptr);
    // One entry per OnScanFinished call, holding whether that scan produced any row.
    std::vector<bool> Finished;
    // Each opened file name with the position handed to OnOpenFile; OpenedLengths keeps the
    // matching lengths in the same order.
    std::vector<std::pair<QString, qint64>> Opened;
    std::vector<int> OpenedLengths;

    void SetUp() override
    {
        Form->OnScanFinished = [this](bool anyRow) { Finished.push_back(anyRow); };
        Form->OnOpenFile = [this](const QString& name, const TResultPlace& place) {
            Opened.emplace_back(name, place.Position);
            OpenedLengths.push_back(place.Length);
        };
        // Shown so that the view has a geometry for visualRect, clicks, keys and focus in the
        // tests.
        Form->show();
    }
    // Deleting the null pointer left by a window that already freed itself does nothing, so this
    // also holds after the closing tests.
    void TearDown() override { delete Form.data(); }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(Folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file is closed and its bytes flushed when it leaves scope on return; the full path
        // is returned to compare with the row text.
        return file.fileName();
    }
    void WaitForScan()
    {
        // Waits up to 60 s. A window that freed itself also ends the wait, so the closing tests do
        // not time out. processEvents then handles events still queued at the end of the scan
        // before the checks.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Form.isNull() || !Form->Scanning(); }, 60000));
        QApplication::processEvents();
    }
    QString Cell(int row, int column) const
    {
        // Reads the display text through the model, so it checks what the view shows rather than
        // the stored results.
        return Form->ListView1->model()->index(row, column).data().toString();
    }
    bool Bold(int row) const
    {
        // The row's font is taken from the first column; the cancellation row is the one expected
        // to be bold.
        return Form->ListView1->model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold();
    }
    // A file where every line matches "match": long enough to be cancelled.
    void WriteBigFile()
    {
        // 2,000,000 lines of 22 bytes, about 44 MB, so the scan is still running when the test
        // cancels it.
        Write("big.txt", QByteArray("a match on every line\n").repeated(2000000));
    }
};

TEST_F(ResultsWindowTest, RowsShowTheFileThePositionAndTheLine)
{
    const QString path = Write("a.txt", "one\ntwo needle, needle\n");
    // With no options, the upper-case pattern matches the lower-case text.
    Form->Scan(Folder.path(), "NEEDLE", false, 0);
    // The status reads Scanning... as soon as Scan returns, before any wait.
    EXPECT_EQ(Form->StatusBar1->text(), "Scanning...");
    WaitForScan();
    ASSERT_EQ(Form->ListView1->model()->rowCount(), 2);
    // The number is the byte offset plus one per LF before it. The first "needle" starts at byte 8
    // after one LF, giving 9. The second starts at byte 16, giving 17.
    EXPECT_EQ(Cell(0, 0), path + " (9):");
    EXPECT_EQ(Cell(1, 0), path + " (17):");
    EXPECT_EQ(Cell(1, 1), "two needle, needle");
    // One more than the zero-based index 12 of the second "needle" in "two needle, needle".
    EXPECT_EQ(Form->Results()[1].MatchStart, 13);
    EXPECT_FALSE(Bold(0));
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 2");
    // One call, true because the scan produced rows.
    EXPECT_EQ(Finished, std::vector<bool>{true});
    EXPECT_EQ(Form->ListView1->model()->headerData(0, Qt::Horizontal).toString(), "Path");
    EXPECT_EQ(Form->ListView1->model()->headerData(1, Qt::Horizontal).toString(), "Text");

    // With match case and whole word, "needle" still finds both matches, since a space and a comma
    // bound each one.
    Form->Scan(Folder.path(), "needle", false, frMatchCase | frWholeWord);
    WaitForScan();
    EXPECT_EQ(Form->MatchCount(), 2);
    Form->Scan(Folder.path(), "NEEDLE", false, frMatchCase);
    WaitForScan();
    EXPECT_EQ(Form->ListView1->model()->rowCount(), 0);
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 0");
    // The third call is false: "NEEDLE" with match case finds nothing and leaves no row.
    EXPECT_EQ(Finished, (std::vector<bool>{true, true, false}));
    // Finding nothing does not hide the window.
    EXPECT_TRUE(Form->isVisible());
}

// The Line and Col columns stand between Path and Text; the cancellation
// row has neither.
TEST_F(ResultsWindowTest, RowsShowTheLineAndTheColumnBesideThePath)
{
    Write("a.txt", "one\ntwo\nabc needle\n");
    Form->Scan(Folder.path(), "needle", false, 0);
    WaitForScan();
    QHeaderView* header = Form->ListView1->horizontalHeader();
    QStringList shown;
    // Reads the captions in visual order through logicalIndex, so a column moved in the header is
    // checked where it is shown.
    for (int visual = 0; visual < header->count(); ++visual)
        shown << Form->ListView1->model()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
    EXPECT_EQ(shown, (QStringList{"Path", "Line", "Col", "Text"}));
    const auto cell = [&](const char* caption) {
        for (int column = 0; column < header->count(); ++column)
            if (Form->ListView1->model()->headerData(column, Qt::Horizontal).toString() == caption)
                return Cell(0, column);
        // A failed lookup returns a text naming the missing column, which then appears in the
        // failure message.
        return QString("no column %1").arg(caption);
    };
    EXPECT_EQ(cell("Line"), "3");
    EXPECT_EQ(cell("Col"), "5");
    EXPECT_EQ(cell("Text"), "abc needle");

    WriteBigFile();
    Form->Scan(Folder.path(), "match", true, 0);
    // Cancelling straight after Scan ends the scan early and appends the cancellation row.
    Form->CancelScan();
    WaitForScan();
    const int last = Form->ListView1->model()->rowCount() - 1;
    // From column 1 onward (Line, Col and Text), the cancellation row's cells are empty.
    for (int column = 1; column < header->count(); ++column)
        EXPECT_EQ(Cell(last, column), "") << column;
}

TEST_F(ResultsWindowTest, ABurstOfRowsGoesInWholeAndInOrderBeforeTheScanEnds)
{
    // Far more rows than the list takes in one turn of the event loop: the
    // scan only counts as ended once every row is in.
    QByteArray text;
    for (int line = 0; line < 30000; ++line)
        text += "needle " + QByteArray::number(line) + '\n';
    Write("many.txt", text);
    Form->Scan(Folder.path(), "needle", false, 0);
    WaitForScan();
    // All 30000 rows must be in before WaitForScan sees the scan as over.
    ASSERT_EQ(Form->ListView1->model()->rowCount(), 30000);
    EXPECT_EQ(Form->MatchCount(), 30000);
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 30000");
    EXPECT_EQ(Finished, std::vector<bool>{true});
    // Spot rows at both ends and in the middle check that the rows keep file order.
    for (const int row : {0, 1, 12345, 29999})
        EXPECT_EQ(Cell(row, 1), QString("needle %1").arg(row)) << row;
    // Each LF before the match counts one more than its byte.
    EXPECT_EQ(Form->Results()[29999].Position, qint64(text.lastIndexOf("needle")) + 29999);
}

TEST_F(ResultsWindowTest, EscapeInAnyWindowCancelsAndLeavesABoldRow)
{
    WriteBigFile();
    QLineEdit elsewhere;
    elsewhere.show();
    Form->Scan(Folder.path(), "match", true, 0);
    // The Escape goes to a different window, yet it stops the scan under way.
    QTest::keyClick(&elsewhere, Qt::Key_Escape);
    WaitForScan();
    const int rows = Form->ListView1->model()->rowCount();
    ASSERT_GE(rows, 1);
    // 2,000,000 matches plus a cancellation row would make 2,000,001 rows; fewer shows that the
    // scan stopped early.
    EXPECT_LT(rows, 2000001);
    EXPECT_EQ(Cell(rows - 1, 0), "** Search Cancelled **");
    EXPECT_TRUE(Bold(rows - 1));
    // MatchCount and the status leave out the cancellation row.
    EXPECT_EQ(Form->MatchCount(), rows - 1);
    EXPECT_EQ(Form->StatusBar1->text(), QString("Results Founds: %1").arg(rows - 1));
    // A cancelled scan that had rows still reports true, once.
    EXPECT_EQ(Finished, std::vector<bool>{true});

    // An Escape pressed before a scan does not cancel it.
    Write("small.txt", "match\n");
    // Without the big file only one match is left, so the new scan ends with exactly one row
    // unless an earlier Escape cancels it.
    QFile::remove(Folder.filePath("big.txt"));
    Form->Scan(Folder.path(), "match", true, 0);
    WaitForScan();
    EXPECT_EQ(Form->ListView1->model()->rowCount(), 1);
}

TEST_F(ResultsWindowTest, ClosingWhileScanningHidesAtOnceAndFreesWhenStopped)
{
    WriteBigFile();
    Form->Scan(Folder.path(), "match", true, 0);
    // Closing during a scan hides the window at once; the window is freed only after the scan
    // stops.
    Form->close();
    EXPECT_FALSE(Form->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([this] { return Form.isNull(); }, 60000));
    // Once the window is freed, the FileSearchResultsForm global is null.
    EXPECT_EQ(FileSearchResultsForm, nullptr);
    // A scan stopped by closing makes no OnScanFinished call.
    EXPECT_TRUE(Finished.empty());
}

// A folder or file the user may not read is not taken for an empty one: the
// status says how many there were. The next scan that reads everything says
// nothing of them.
TEST_F(ResultsWindowTest, TheStatusCountsTheFoldersAndFilesThatCouldNotBeRead)
{
    Write("seen.txt", "needle\n");
    Write("secret.txt", "needle\n");
    QDir().mkpath(Folder.filePath("closed"));
    Write("closed/inside.txt", "needle\n");
    ::chmod(QFile::encodeName(Folder.path()).constData(), 0755);
    ::chmod(QFile::encodeName(Folder.filePath("seen.txt")).constData(), 0644);
    ::chmod(QFile::encodeName(Folder.filePath("secret.txt")).constData(), 0600);
    ::chmod(QFile::encodeName(Folder.filePath("closed")).constData(), 0300);
    // Under AsOrdinaryUser, secret.txt (0600) and the folder closed (0300, with no read bit)
    // cannot be read, so seen.txt gives the one match. The lambda's result decides the check, and
    // the status is printed so that a mismatch shows what was seen.
    EXPECT_TRUE(AsOrdinaryUser([this] {
        Form->Scan(Folder.path(), "needle", true, 0);
        QTest::qWaitFor([this] { return !Form->Scanning(); }, 30000);
        const QString status = Form->StatusBar1->text();
        std::fprintf(stderr, "status: %s\n", qPrintable(status));
        return status == "Results Founds: 1 (1 folder and 1 file could not be read)";
    }));
    // Outside AsOrdinaryUser all three files are found, and the status adds no note.
    Form->Scan(Folder.path(), "needle", true, 0);
    WaitForScan();
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 3");
}

// What the scope could not use, or a folder it left out whole, is said in the
// status: an empty list must not pass for a tree without matches.
TEST_F(ResultsWindowTest, TheStatusSaysWhatTheScopeLeftOut)
{
    QDir().mkpath(Folder.filePath("build/sub"));
    Write("build/a.txt", "needle\n");
    Write("build/sub/b.txt", "needle\n");
    // The ignore file holds bytes that are not text after its pattern, so the scan skips it rather
    // than applying it.
    Write("build/sub/.gitignore", QByteArray("*.txt\n\0\1", 8));
    // The exclude list names build, the very folder searched, so nothing is searched and the
    // status gives the reason.
    Form->Scan(Folder.filePath("build"), "needle", true, 0, {QString(), QStringLiteral("node_modules;build"), false});
    WaitForScan();
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 0 (the folder to search is excluded: nothing was searched)");
    // With no excludes and the last scope field true, the unusable .gitignore is skipped and
    // counted, and its *.txt pattern hides neither file, giving 2.
    Form->Scan(Folder.filePath("build"), "needle", true, 0, {QString(), QString(), true});
    WaitForScan();
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 2 (1 ignore file skipped: 1 not text)");
}

TEST_F(ResultsWindowTest, ClosingWhileIdleFreesTheWindow)
{
    // While the window lives, the global FileSearchResultsForm points at it.
    EXPECT_EQ(FileSearchResultsForm, Form.data());
    Form->close();
    // Waits until the QPointer turns null, which shows the window freed itself after close.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Form.isNull(); }, 5000));
    EXPECT_EQ(FileSearchResultsForm, nullptr);
}

TEST_F(ResultsWindowTest, ActivatingARowOpensItsMatchButNotTheCancelledRow)
{
    const QString path = Write("a.txt", "x\nneedle\n");
    Form->Scan(Folder.path(), "needle", false, 0);
    WaitForScan();
    Form->ListView1->setFocus();
    Form->ListView1->setCurrentIndex(Form->ListView1->model()->index(0, 0));
    // Return on the current row opens its match: "needle" starts at byte 2 after one LF, so the
    // position is 3.
    QTest::keyClick(Form->ListView1, Qt::Key_Return);
    const QRect rect = Form->ListView1->visualRect(Form->ListView1->model()->index(0, 1));
    // As the window system delivers it: a click, then the double-click.
    QTest::mouseClick(Form->ListView1->viewport(), Qt::LeftButton, {}, rect.center());
    // Only the double-click opens, so the two gestures add just the second entry.
    QTest::mouseDClick(Form->ListView1->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(Opened, (std::vector<std::pair<QString, qint64>>{{path, 3}, {path, 3}}));

    WriteBigFile();
    Form->Scan(Folder.path(), "match", true, 0);
    Form->CancelScan();
    WaitForScan();
    const int last = Form->ListView1->model()->rowCount() - 1;
    Form->ListView1->setCurrentIndex(Form->ListView1->model()->index(last, 0));
    // Return on the cancellation row opens nothing, so Opened keeps its two entries.
    QTest::keyClick(Form->ListView1, Qt::Key_Return);
    EXPECT_EQ(Opened.size(), 2U);
}

TEST_F(ResultsWindowTest, ClearResultsEmptiesTheListAndTheMenuOnlyShowsOverRows)
{
    Write("a.txt", "needle\n");
    QPoint inside = Form->ListView1->viewport()->rect().center();
    // Emitted directly, as a right-click would; with no rows the menu stays hidden.
    emit Form->ListView1->customContextMenuRequested(inside);
    EXPECT_FALSE(Form->PopupMenu1->isVisible());

    Form->Scan(Folder.path(), "needle", false, 0);
    WaitForScan();
    emit Form->ListView1->customContextMenuRequested(inside);
    EXPECT_TRUE(Form->PopupMenu1->isVisible());
    EXPECT_EQ(Form->ClearResults1->text(), "&Clear Results");
    // Clear Results drops every row, and the status count falls to 0.
    Form->ClearResults1->trigger();
    // Hides the menu that the request opened.
    Form->PopupMenu1->hide();
    EXPECT_EQ(Form->ListView1->model()->rowCount(), 0);
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 0");
}

// Next and Previous walk the match rows from the current one, open each
// with the bytes of its match, and go round at either end, saying so.
TEST_F(ResultsWindowTest, NextAndPreviousWalkTheRowsAndGoRoundAtTheEnds)
{
    // Each "néedle" is 7 UTF-8 bytes, with é taking two. The matches start at bytes 0, 8 and 18;
    // adding one for each LF before them gives positions 0, 9 and 19.
    const QString path = Write("a.txt", "n\xC3\xA9" "edle\nn\xC3\xA9" "edle x n\xC3\xA9" "edle\n");
    // With no rows there is nothing to open, and false is returned.
    EXPECT_FALSE(Form->OpenNextResult()) << "no rows";
    Form->Scan(Folder.path(), QString::fromUtf8("n\xC3\xA9" "edle"), false, 0);
    WaitForScan();
    ASSERT_EQ(Form->MatchCount(), 3);
    const auto current = [&] { return Form->ListView1->currentIndex().row(); };
    // Focus alone (the window activated, a click on its caption) leaves the
    // walk to start at the first result.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(Form->ListView1, &focusIn);
    // True means that a match was opened.
    EXPECT_TRUE(Form->OpenNextResult());
    EXPECT_EQ(current(), 0);
    Form->OpenNextResult();
    Form->OpenNextResult();
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 3");
    // Past the last row the walk goes round to row 0, and the status says so.
    Form->OpenNextResult();
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 3 - back at the first result");
    Form->OpenPreviousResult();
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 3 - back at the last result");
    Form->OpenPreviousResult();
    EXPECT_EQ(current(), 1);
    // A plain step drops the going-round note from the status.
    EXPECT_EQ(Form->StatusBar1->text(), "Results Founds: 3");
    using Opening = std::pair<QString, qint64>;
    EXPECT_EQ(Opened, (std::vector<Opening>{{path, 0}, {path, 9}, {path, 19}, {path, 0}, {path, 19}, {path, 9}}));
    // Each opening is handed the match's length of 7 bytes.
    EXPECT_EQ(OpenedLengths, std::vector<int>(6, 7));

    // The cancellation row is passed by.
    WriteBigFile();
    Form->Scan(Folder.path(), "match", true, 0);
    // Waits for at least one row before cancelling, so that a match row stands before the
    // cancellation row.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Form->ListView1->model()->rowCount() > 0; }, 60000));
    Form->CancelScan();
    WaitForScan();
    const int matches = Form->MatchCount();
    ASSERT_GE(matches, 1);
    // Previous goes to the last match row, matches - 1, leaving out the cancellation row after it.
    Form->OpenPreviousResult();
    EXPECT_EQ(current(), matches - 1);
    // Next from the last match goes round to row 0 instead of stopping on the cancellation row.
    Form->OpenNextResult();
    EXPECT_EQ(current(), 0);
}

TEST_F(ResultsWindowTest, TheMenuCopiesThePathAndTheLineAndShowsTheFolder)
{
    const QString path = Write("a.txt", "one\n\tabc needle\n");
    std::vector<QString> shownFolders;
    // Records the file name that the Show in Folders item hands over.
    Form->OnShowInFolders = [&](const QString& fileName) { shownFolders.push_back(fileName); };
    Form->Scan(Folder.path(), "needle", false, 0);
    WaitForScan();
    Form->ListView1->setFocus();
    Form->ListView1->setCurrentIndex(Form->ListView1->model()->index(0, 0));
    const QPoint row = Form->ListView1->visualRect(Form->ListView1->currentIndex()).center();
    // Each item is tried as a user would: the menu opened over the current row, the item checked
    // to be enabled, then triggered.
    const auto choose = [&](QAction* item) {
        emit Form->ListView1->customContextMenuRequested(row);
        EXPECT_TRUE(Form->PopupMenu1->isVisible());
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        Form->PopupMenu1->hide();
    };
    EXPECT_EQ(Form->CopyPath1->text(), "Copy &Path");
    choose(Form->CopyPath1);
    EXPECT_EQ(QApplication::clipboard()->text(), path);
    EXPECT_EQ(Form->CopyLine1->text(), "Copy &Line");
    choose(Form->CopyLine1);
    // Copy Line copies the whole line of the file, leading tab included.
    EXPECT_EQ(QApplication::clipboard()->text(), "\tabc needle");
    EXPECT_EQ(Form->ShowInFolders1->text(), "Show in &Folders");
    choose(Form->ShowInFolders1);
    // The handler gets the file's full path.
    EXPECT_EQ(shownFolders, std::vector<QString>{path});

    // On the cancellation row they have nothing to act on.
    WriteBigFile();
    Form->Scan(Folder.path(), "match", true, 0);
    Form->CancelScan();
    WaitForScan();
    Form->ListView1->setCurrentIndex(Form->ListView1->model()->index(Form->ListView1->model()->rowCount() - 1, 0));
    // Over the cancellation row the menu still opens, but only Clear Results stays enabled.
    emit Form->ListView1->customContextMenuRequested(row);
    EXPECT_FALSE(Form->CopyPath1->isEnabled());
    EXPECT_FALSE(Form->CopyLine1->isEnabled());
    EXPECT_FALSE(Form->ShowInFolders1->isEnabled());
    EXPECT_TRUE(Form->ClearResults1->isEnabled());
    Form->PopupMenu1->hide();
}

// The options a table view gives its delegates.
struct TViewOptions : QTableView {
    void Initialize(QStyleOptionViewItem& option) const { initViewItemOption(&option); }
};

// The bold piece joins the text around it, wherever it lies in the line and
// however fine the device it is drawn on: from the first inked column to the
// last the row spans the three pieces' widths on that device, with no gap
// and no overlap between them.
TEST_F(ResultsWindowTest, TheBoldMatchJoinsTheTextAroundItAtEveryResolution)
{
    struct Case {
        const char* text;
        const char* match;
    };
    // The match sits at the start, at the end, in the middle and over the whole line, with letters
    // of very different widths, so every kind of join between regular and bold pieces is drawn.
    const Case cases[] = {
        {"__UINT32_TYPE__ unsigned int", "T32_T"},
        {"needle at the start", "needle"},
        {"at the end a needle", "needle"},
        {"WWWWiiiiWWWWiiii", "iiiiWWWW"},
        {"whole", "whole"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        Write("a.txt", QByteArray(test.text) + "\n");
        Form->Scan(Folder.path(), test.match, false, frMatchCase);
        WaitForScan();
        ASSERT_EQ(Form->MatchCount(), 1);
        const QModelIndex index = Form->ListView1->model()->index(0, 1); // the Text column
        // Before, Match and After are the pieces the delegate draws, with the middle one in bold.
        const ResultInfo::TShownParts parts = Form->Results()[0].ShownParts();
        const QRect cell = Form->ListView1->visualRect(index);
        for (const int dotsPerInch : {96, 168, 192}) {
            SCOPED_TRACE(dotsPerInch);
            // The cell drawn as the view draws it, on a device finer than
            // the screen.
            QImage image(QSize(2000, cell.height() * 3), QImage::Format_RGB32);
            // An inch is 0.0254 m, so 96 dpi becomes 96 / 0.0254 = 3779.5, truncated to 3779 dots
            // per meter; the font metrics below scale with it.
            image.setDotsPerMeterX(int(dotsPerInch / 0.0254));
            image.setDotsPerMeterY(int(dotsPerInch / 0.0254));
            image.fill(Qt::white);
            QStyleOptionViewItem option;
            static_cast<TViewOptions*>(Form->ListView1)->Initialize(option);
            // The whole image serves as the cell rect.
            option.rect = image.rect();
            // Black text on the white fill makes inked pixels those with a gray level below 128.
            option.palette.setColor(QPalette::Text, Qt::black);
            {
                QPainter painter(&image);
                Form->ListView1->itemDelegateForIndex(index)->paint(&painter, option, index);
            }
            // With no ink, first stays at the width and last at -1, so the check below fails
            // instead of passing on a blank picture.
            int first = image.width();
            int last = -1;
            // Each column is scanned top to bottom; its first dark pixel marks the column as inked
            // and ends that column's scan.
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) < 128) {
                        first = std::min(first, x);
                        last = x;
                        break;
                    }
            const QFont font = Form->ListView1->font();
            QFont bold = font;
            bold.setBold(true);
            // The expected span is the sum of the three pieces' advances, each measured in its own
            // font on the image, so at that resolution.
            const qreal expected = QFontMetricsF(font, &image).horizontalAdvance(parts.Before) +
                                   QFontMetricsF(bold, &image).horizontalAdvance(parts.Match) +
                                   QFontMetricsF(font, &image).horizontalAdvance(parts.After);
            const qreal letter = QFontMetricsF(font, &image).horizontalAdvance(QLatin1Char('W'));
            // The tolerance is half the advance of W; a gap or an overlap between pieces would
            // show as a larger difference.
            EXPECT_NEAR(last - first, expected, letter / 2);
        }
    }
}

TEST_F(ResultsWindowTest, TheMatchIsDrawnInBold)
{
    // The same line drawn with and without a match: only the bold part
    // differs, so the two pictures differ.
    Write("a.txt", "aaaa needle bbbb\n");
    // Wide enough that the whole line shows in the Text cell.
    Form->resize(700, 200);
    Form->Scan(Folder.path(), "needle", false, 0);
    WaitForScan();
    const QRect cell = Form->ListView1->visualRect(Form->ListView1->model()->index(0, 1));
    // Clearing the selection keeps the highlight out of both grabs.
    Form->ListView1->clearSelection();
    const QImage bold = Form->ListView1->viewport()->grab(cell).toImage();
    // The second pattern is the whole line, so all of it is bold.
    Form->Scan(Folder.path(), "aaaa needle bbbb", false, 0);
    WaitForScan();
    Form->ListView1->clearSelection();
    const QImage wholeBold = Form->ListView1->viewport()->grab(cell).toImage();
    // Grabs of the same cell rect differ only through what is drawn bold.
    EXPECT_NE(bold, wholeBold);
}

} // namespace
