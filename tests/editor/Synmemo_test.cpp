#include "editor/Synmemo.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct MarginCase {
    const char* name;
    int zoom;
    int lines;
};

void PrintTo(const MarginCase& test, std::ostream* out) { *out << test.name; }

class LineNumberMargin : public ::testing::TestWithParam<MarginCase> {};

// The widest line number, as the editor measures it in the margin's font at
// the zoom, fits in the margin with half a digit of room on its left, and
// half a digit at least stands between it and the text, whichever came
// first, the zoom or the lines.
TEST_P(LineNumberMargin, HoldsTheWidestNumberWithRoomOnBothSides)
{
    const MarginCase& test = GetParam();
    TSynMemo memo;
    memo.resize(600, 300);
    memo.show();
    memo.LoadFromBytes("one\ntwo\n");
    memo.SetZoom(test.zoom);
    memo.append(QString("line\n").repeated(test.lines - memo.lines()));
    QApplication::processEvents();
    ASSERT_EQ(memo.lines(), test.lines);
    ASSERT_EQ(memo.Zoom(), test.zoom);

    const QByteArray widest(QString::number(test.lines).size(), '9');
    const long number = memo.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER,
                                           widest.constData());
    const long digit = memo.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER, "9");
    // The editor draws a number 3 pixels left of the margin's right end.
    constexpr int editorPadding = 3;
    const long left = memo.marginWidth(0) - editorPadding - number;
    const long right = editorPadding + memo.SendScintilla(QsciScintillaBase::SCI_GETMARGINLEFT);
    EXPECT_GE(left, digit / 2) << "margin " << memo.marginWidth(0) << ", number " << number;
    EXPECT_GE(right, digit / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineNumberMargin,
                         ::testing::Values(MarginCase{"Unzoomed", 0, 9}, MarginCase{"UnzoomedThousands", 0, 12000},
                                           MarginCase{"ZoomedOut", -6, 150}, MarginCase{"ZoomedIn", 8, 9},
                                           MarginCase{"ZoomedInHundreds", 12, 700},
                                           MarginCase{"LargestZoom", TSynMemo::MaxZoom, 100000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The zoom stays within the editor's limits, and every change is told.
TEST(SynMemoZoom, KeepsToItsLimitsAndTellsOfChanges)
{
    TSynMemo memo;
    QSignalSpy spy(&memo, &TSynMemo::ZoomChanged);
    memo.SetZoom(100);
    EXPECT_EQ(memo.Zoom(), TSynMemo::MaxZoom);
    memo.zoomOut();
    EXPECT_EQ(memo.Zoom(), TSynMemo::MaxZoom - 1);
    memo.SetZoom(-100);
    EXPECT_EQ(memo.Zoom(), TSynMemo::MinZoom);
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(1).at(0).toInt(), TSynMemo::MaxZoom - 1);
}

} // namespace
