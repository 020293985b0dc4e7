#include "editor/Pagedview.h"
#include "editor/highlighters/Syncppsyn.h"
#include "platform/Filenames.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

class PagedViewTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = Folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    static void Append(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(content);
    }
    // Opens `path` in a shown view and waits until it is indexed.
    void Open(const QString& path)
    {
        View.resize(600, 300);
        View.show();
        QString error;
        ASSERT_TRUE(View.Open(path, error)) << error.toStdString();
        ASSERT_TRUE(WaitFor([this] { return View.IndexComplete(); }));
        View.setFocus();
    }
    static bool WaitFor(const std::function<bool()>& condition)
    {
        for (int waited = 0; waited < 5000; waited += 5) {
            if (condition())
                return true;
            QTest::qWait(5);
        }
        return condition();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&View, key, modifiers);
    }
    std::uint64_t CaretLine() const { return View.Caret().Line; }

    QTemporaryDir Folder;
    TPagedView View;
};

QByteArray NumberedLines(int count, const char* end = "\n")
{
    QByteArray text;
    for (int line = 1; line <= count; ++line)
        text += "line " + QByteArray::number(line) + end;
    return text;
}

} // namespace

// The keys a reader pages with, over a file of CR LF line ends: rows are the
// file's lines (a CR LF is one line end), and the caret's column is counted
// in characters.
TEST_F(PagedViewTest, KeysMoveTheCaretOverTheFilesRealLines)
{
    Open(Write("log.txt", NumberedLines(1000, "\r\n")));
    EXPECT_EQ(View.LineCount(), 1001u);

    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CaretLine(), 1000u);
    EXPECT_GT(View.TopLine(), 900u);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(CaretLine(), 0u);
    EXPECT_EQ(View.TopLine(), 0u);

    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_End);
    EXPECT_EQ(CaretLine(), 2u);
    EXPECT_EQ(View.CaretColumn(), 7u); // after "line 3"
    Key(Qt::Key_Right);
    EXPECT_EQ(CaretLine(), 3u);
    EXPECT_EQ(View.CaretColumn(), 1u);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(CaretLine(), 3u + std::uint64_t(View.VisibleLines()));

    View.GoToLine(876);
    EXPECT_EQ(CaretLine(), 876u);
    EXPECT_LE(View.TopLine(), 876u);
    EXPECT_GT(View.TopLine() + std::uint64_t(View.VisibleLines()), 876u);
}

TEST_F(PagedViewTest, ShiftKeysSelectAndCtrlCCopiesTheBytes)
{
    Open(Write("text.txt", "alpha\nb\xC3\xA9ta\ngamma\n"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(View.SelectedBytes(), QByteArray("\xC3\xA9ta\ngamma"));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("\xC3\xA9ta\ngamma"));
    Key(Qt::Key_Left);
    EXPECT_FALSE(View.HasSelection());
}

// A log written to while it is shown: at the end the view follows it; moved
// up it stays where the reader is; Ctrl+End follows again.
TEST_F(PagedViewTest, FollowsAppendedLinesOnlyWhileAtTheEnd)
{
    const QString path = Write("grow.log", NumberedLines(100));
    Open(path);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(View.Following());

    Append(path, NumberedLines(50));
    ASSERT_TRUE(WaitFor([this] { return View.LineCount() == 151 && View.IndexComplete(); }));
    ASSERT_TRUE(WaitFor([this] { return CaretLine() == 150; }));
    EXPECT_EQ(View.TopLine() + std::uint64_t(View.VisibleLines()), 151u);

    Key(Qt::Key_PageUp);
    EXPECT_FALSE(View.Following());
    const std::uint64_t reading = CaretLine();
    Append(path, NumberedLines(20));
    ASSERT_TRUE(WaitFor([this] { return View.LineCount() == 171; }));
    QTest::qWait(50);
    EXPECT_EQ(CaretLine(), reading);

    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(View.Following());
    EXPECT_EQ(CaretLine(), 170u);
}

// Cut short under the view (as a log rotated by truncation): nothing crashes,
// the view says so and shows what the file holds now; a file replaced by
// rename is read anew.
TEST_F(PagedViewTest, TruncatedOrReplacedFileIsReadAgain)
{
    const QString path = Write("rotated.log", NumberedLines(20000));
    Open(path);
    QSignalSpy notices(&View, &TPagedView::Notice);
    View.GoToLine(19000);
    ASSERT_EQ(::truncate(EncodeFileName(path).constData(), 14), 0); // "line 1\nline 2\n"
    View.grab(); // paints the lines of pages that are gone
    ASSERT_TRUE(WaitFor([this] { return View.LineCount() == 3 && View.IndexComplete(); }));
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.last().at(0).toString().contains("cut short"));
    EXPECT_EQ(View.Caret().Line, 0u);
    View.grab();

    const QString other = Write("new.log", "fresh\nfile\n");
    ASSERT_EQ(::rename(EncodeFileName(other).constData(), EncodeFileName(path).constData()), 0);
    ASSERT_TRUE(WaitFor([this] { return View.IndexComplete() && View.FileSize() == 11; }));
    EXPECT_TRUE(notices.last().at(0).toString().contains("replaced"));
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(View.SelectedBytes(), "fresh");
}

// A line far wider than the screen is shown from the byte the horizontal
// scroll bar gives; End reaches its last byte.
TEST_F(PagedViewTest, LineWiderThanTheScreenPagesByBytes)
{
    QByteArray line(3 << 20, 'x');
    line[line.size() - 1] = 'Z';
    Open(Write("wide.txt", "short\n" + line));
    EXPECT_EQ(View.LineCount(), 2u);
    Key(Qt::Key_Down);
    Key(Qt::Key_End);
    EXPECT_EQ(View.Caret().Byte, std::uint64_t(line.size()));
    EXPECT_GT(View.horizontalScrollBar()->value(), (3 << 20) - 1000);
    View.grab();
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(View.SelectedBytes(), "Z");
}

TEST_F(PagedViewTest, RefusesWhatCannotBeMapped)
{
    const QString fifo = Folder.filePath("fifo");
    ASSERT_EQ(::mkfifo(EncodeFileName(fifo).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(View.Open(fifo, error));
    EXPECT_EQ(error, "Not a regular file");
}

// Find runs on a worker over the mapped bytes: each search starts after the
// last match (before it, backwards), selects what it finds, and says when
// there is nothing more.
TEST_F(PagedViewTest, FindStepsThroughTheMatchesBothWays)
{
    Open(Write("find.txt", "Alpha beta\nalphabet ALPHA\n\nend alpha\n"));
    QSignalSpy finished(&View, &TPagedView::FindFinished);
    const auto find = [&](const char* pattern, bool matchCase, bool wholeWord, bool backwards, bool regex = false) {
        View.Find(pattern, {matchCase, wholeWord, regex, backwards});
        EXPECT_TRUE(WaitFor([&] { return !View.Finding(); }));
        return finished.last().at(0).toBool() ? std::make_pair(View.Caret().Line, QString(View.SelectedBytes()))
                                              : std::make_pair(std::uint64_t(99), QString());
    };
    using Hit = std::pair<std::uint64_t, QString>;
    EXPECT_EQ(find("alpha", false, true, false), Hit(0, "Alpha"));
    EXPECT_EQ(find("alpha", false, true, false), Hit(1, "ALPHA"));
    EXPECT_EQ(find("alpha", false, true, false), Hit(3, "alpha"));
    EXPECT_EQ(find("alpha", false, true, false), Hit(99, ""));
    EXPECT_FALSE(finished.last().at(1).toBool()); // not cancelled: nothing more
    EXPECT_EQ(View.SelectedBytes(), "alpha"); // the last match stays selected
    EXPECT_EQ(find("alpha", true, false, true), Hit(1, "alpha"));
    EXPECT_EQ(find("ALPHA", true, false, true), Hit(99, ""));
    EXPECT_EQ(find("ALPHA", true, false, false), Hit(1, "ALPHA"));
    EXPECT_EQ(find("^e[a-z]+ al", false, false, false, true), Hit(3, "end al"));
    EXPECT_EQ(find("b.t", false, false, true, true), Hit(1, "bet"));

    QSignalSpy notices(&View, &TPagedView::Notice);
    View.Find("(unclosed", {false, false, true, false});
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.last().at(0).toString().contains("missing )")) << notices.last().at(0).toString().toStdString();
    EXPECT_EQ(View.SelectedBytes(), "bet");
}

// The screen after a jump to the end is coloured as the highlighter colours
// it from the file's start: the comment opened far above the screen is still
// a comment there, once the colouring worker has walked past it.
TEST_F(PagedViewTest, TheScreenAfterAJumpIsColouredAsFromTheStart)
{
    TSynCppSyn highlighter;
    TSynHighlighterAttributes& comment = *highlighter.AttributeByName("Comment");
    comment.SetForeground(RgbColor(0, 200, 0));
    const QColor green(0, 200, 0);
    QByteArray text = "int a;\n/* opened far above\n";
    for (int line = 0; line < 3000; ++line)
        text += "still inside the comment, word " + QByteArray::number(line) + "\n";
    text += "*/ int b;\n";
    const auto greenPixels = [&] {
        const QImage image = View.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)) == green;
        return count;
    };
    View.SetHighlighter(&highlighter);
    Open(Write("big.cpp", text));
    Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return greenPixels() > 100; }));
    comment.SetForeground(RgbColor(0, 0, 200)); // a change of the scheme shows at once
    EXPECT_TRUE(WaitFor([&] { return greenPixels() == 0; }));

    View.SetHighlighter(nullptr);
    comment.SetForeground(RgbColor(0, 200, 0));
    QTest::qWait(20);
    EXPECT_EQ(greenPixels(), 0);
}
