/*
 * Checks how TChildForm loads files: byte-exact text with any line ends, encodings and NUL bytes,
 * the status bar before any load, form files in binary or text notation, and lines too long to
 * highlight. Tests start the frame and open a file made in the fixture's folder. They assert that
 * a document came back before looking at it.
 */
#include "documents/Childform.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QLabel>

namespace {

class ChildFormTest : public FrameFixture {};

struct RoundTripCase {
    const char* name;
    QByteArray bytes;
};

class TextRoundTrip : public FrameFixture, public ::testing::WithParamInterface<RoundTripCase> {};

// GetFileBytes must give back exactly the bytes read, and a good load leaves the status Ready.
TEST_P(TextRoundTrip, EditorKeepsTheFilesBytes)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("text.txt", GetParam().bytes));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->SynMemo1->GetFileBytes(), GetParam().bytes);
    EXPECT_EQ(document->StatusText(), "Ready");
}

// The NUL case gives its length, 5, because a string literal would end at the first NUL; the
// Latin1 bytes are not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, TextRoundTrip,
    ::testing::Values(RoundTripCase{"LF", "one\ntwo\n"}, RoundTripCase{"CR", "one\rtwo\r"},
                      RoundTripCase{"CRLF", "one\r\ntwo\r\n"}, RoundTripCase{"NoFinalLineEnd", "one\ntwo"},
                      RoundTripCase{"Mixed", "a\r\nb\nc\rd"}, RoundTripCase{"Empty", ""},
                      RoundTripCase{"Latin1", "caf\xe9\n\xff\xfe"}, RoundTripCase{"NulBytes", QByteArray("a\0b\n\0", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

// Built directly without a load, the form shows row and column 0 and an empty status.
TEST_F(ChildFormTest, StatusBarStartsWithZeroRowAndColumn)
{
    TChildForm document(Folder.filePath("x.txt"));
    EXPECT_EQ(document.RowPanel->text(), "Row: 0");
    EXPECT_EQ(document.ColPanel->text(), "Col: 0");
    EXPECT_EQ(document.StatusText(), "");
}

} // namespace

namespace {

class FormFileLoad : public FrameFixture {};

// A form stored through FormTextToResource shows as its text, with the Dfm highlighter, and is
// marked Binary; the same text stored plainly is marked Text.
TEST_F(FormFileLoad, BinaryFormsShowAsTextAndRecordTheirFormat)
{
    StartFrame();
    const QByteArray text = "object Form1: TForm1\r\n  Caption = 'Hello'\r\nend\r\n";
    TChildForm* binary = Open(MakeFile("binary.dfm", FormTextToResource(text)));
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->FormFileFormat, TFormFileFormat::Binary);
    EXPECT_EQ(binary->SynMemo1->GetBytes(), text);
    EXPECT_EQ(binary->SynMemo1->Highlighter(), Docs().Dfm());

    TChildForm* plain = Open(MakeFile("text.dfm", text));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->FormFileFormat, TFormFileFormat::Text);
    EXPECT_EQ(plain->SynMemo1->GetBytes(), text);
}

// The form is built without Open, so LoadFile is called here. On failure the memo is disabled, the
// format stays Unknown and the status carries the converter's message.
TEST_F(FormFileLoad, UnconvertibleFormFailsToLoadWithTheConvertersMessage)
{
    StartFrame();
    TChildForm document(MakeFile("broken.dfm", "garbage that is no form"), &Docs());
    EXPECT_FALSE(document.LoadFile(Docs().Dfm(), -1));
    EXPECT_TRUE(document.StatusText().startsWith("File not loaded: Invalid form data at byte"))
        << document.StatusText().toStdString();
    EXPECT_FALSE(document.SynMemo1->isEnabled());
    EXPECT_EQ(document.FormFileFormat, TFormFileFormat::Unknown);
}

} // namespace

namespace {

class LongLines : public FrameFixture {};

// Broken lines keep the highlighter but get no lexer, and the document is forced read-only:
// SetReadOnly(false) is ignored, Save refuses, and the file keeps its bytes.
TEST_F(LongLines, AreShownBrokenWithoutHighlightingAndNeverSaved)
{
    StartFrame();
    // The cut at 5000 bytes would fall inside the two bytes of "é".
    const QByteArray longLine = QByteArray(4999, 'a') + "\xc3\xa9" + QByteArray(7000, 'b');
    const QByteArray bytes = "short\n" + longLine + "\nend\n";
    const QString path = MakeFile("bundle.cpp", bytes);
    TChildForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    TSynMemo* memo = document->SynMemo1;
    EXPECT_TRUE(memo->LongLinesBroken());
    // Bytes 4999 and 5000 hold the é, so the first piece stops after 4999 a's. The second piece
    // holds the é and 4998 b's, 5000 bytes. The 2002 b's left make the third piece.
    const QStringList expected {"short\n", QString(4999, u'a') + "\n", QString::fromUtf8("\xc3\xa9") + QString(4998, u'b') + "\n",
                                QString(2002, u'b') + "\n", "end\n", ""};
    // The final line end leaves an empty last line.
    ASSERT_EQ(memo->lines(), expected.size());
    for (int line = 0; line < memo->lines(); ++line)
        EXPECT_EQ(memo->text(line), expected[line]) << "line " << line;
    EXPECT_NE(memo->Highlighter(), nullptr);
    EXPECT_EQ(memo->lexer(), nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(document->LockImage->isVisibleTo(document));
    EXPECT_EQ(document->StatusText(), "Lines longer than 5000 bytes are shown broken, without highlighting, and read-only");

    memo->SetReadOnly(false);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_FALSE(document->Save());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// Lines of exactly 5000 bytes are not broken, so the text stays whole, highlighted and editable.
TEST_F(LongLines, UpToTheLimitAreShownWhole)
{
    StartFrame();
    const QByteArray bytes = QByteArray(5000, 'x') + "\r\n" + QByteArray(5000, 'y');
    TChildForm* document = Open(MakeFile("limit.cpp", bytes));
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->SynMemo1->LongLinesBroken());
    EXPECT_EQ(document->SynMemo1->GetBytes(), bytes);
    EXPECT_NE(document->SynMemo1->lexer(), nullptr);
    EXPECT_FALSE(document->SynMemo1->isReadOnly());
    EXPECT_EQ(document->StatusText(), "Ready");
}

} // namespace
