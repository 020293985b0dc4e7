/*
 * Tests that documents open, save and reopen in their encodings through the frame fixture. Each
 * EncodedFile case writes bytes to a file, opens it in a TChildForm and checks the status bar's
 * encoding panel. It then saves the file unedited, types one character at the start and saves
 * again, comparing the file's bytes each time. EncodingCommands drives the encoding dialog with
 * key presses through a ModalAnswerer, and KeyboardText checks a key event that carries several
 * characters. Every test calls StartFrame before opening a document, either in SetUp or in the
 * test body.
 */
#include "documents/Childform.h"
#include "documents/Encodingchoiceform.h"
#include "editor/Synmemo.h"
#include "support/Framefixture.h"
#include "support/Modal.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

namespace {

// Takes an explicit size so embedded NULs are kept: Bytes("h\0i\0\r\0\n\0", 8) is eight bytes,
// where the literal alone would stop at its first NUL.
QByteArray Bytes(const char* text, qsizetype size)
{
    return QByteArray(text, size);
}

// Converts the UTF-16 literal to UTF-8 and hands it to EncodeText for the named encoding; the
// expectation fails the test if EncodeText returns a value.
QByteArray Encoded(const char16_t* text, const char* encoding)
{
    QByteArray bytes;
    EXPECT_FALSE(EncodeText(QString::fromUtf16(text).toUtf8(), encoding, bytes).has_value());
    return bytes;
}

// The UTF-8 and UTF-16 little-endian byte order marks, prepended to case bytes and expected bytes.
const QByteArray Utf8Mark = "\xEF\xBB\xBF";
const QByteArray Utf16Mark = "\xFF\xFE";
// Non-ASCII texts given as code points, encoded by Encoded into the code page each case needs.
const char16_t* const Japanese = u"// \u3053\u3093\u306b\u3061\u306f\u4e16\u754c\u3002\u3053\u306e\u95a2\u6570\u306f"
                                 u"\u914d\u5217\u306e\u8981\u7d20\u306e\u5408\u8a08\u3092\u8a08\u7b97\u3057\u307e\u3059\u3002\n";
const char16_t* const Russian = u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440\n";

// One round trip: name becomes the test name suffix, and before is the file's whole content as
// written to disk.
struct EncodedFileCase {
    const char* name;
    QByteArray before;
    // The status bar's field once the file is open.
    const char* panel;
    // After "Q" is typed at the start of the text.
    QByteArray after;
};

// Lets GoogleTest print only the case name when a parameterised test fails, not the raw bytes.
void PrintTo(const EncodedFileCase& test, std::ostream* out)
{
    *out << test.name;
}

class EncodedFile : public FrameFixture, public ::testing::WithParamInterface<EncodedFileCase> {
protected:
    // Each EncodedFile test needs the frame running before it opens a file.
    void SetUp() override { StartFrame(); }
};

// Each file opens in its encoding, saves back unedited as the same bytes,
// and after one character typed every other byte is as it was: the mark,
// the line ends, bytes that have no character, NULs.
TEST_P(EncodedFile, OpensInItsEncodingAndKeepsEveryByteTheUserDidNotTouch)
{
    const EncodedFileCase& test = GetParam();
    TChildForm* document = Open(MakeFile("file.txt", test.before));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->EncodingPanel->text(), test.panel);
    ASSERT_TRUE(document->Save());
    // An unedited save must reproduce the bytes exactly, mark and line ends included.
    EXPECT_EQ(ReadFile(document->FileName), test.before);

    // The window is activated and the editor focused so that the simulated key presses reach it.
    Frame->activateWindow();
    document->SynMemo1->setFocus();
    // Ctrl+Home puts the caret before the first character, so Q lands after any mark.
    QTest::keyClick(document->SynMemo1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(document->SynMemo1, QStringLiteral("Q"));
    QTest::keyClick(document->SynMemo1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(document->StatusText(), "File saved successfully");
    EXPECT_EQ(ReadFile(document->FileName), test.after);
}

// Valid UTF-8 text with a line end, used as the surrounding text in the bad-byte cases.
const QByteArray Umlauts = "gr\xC3\xBC\xC3\x9F" "e\n";

// In Utf16MarkAndNuls the six NULs after FF FE split as two that complete the UTF-32 mark and four
// that form one NUL character. Q is therefore written as 51 00 00 00 between the mark and that
// NUL. Utf16BigEndianMixedLineEnds shows Mixed because both CR and LF occur.
INSTANTIATE_TEST_SUITE_P(
    Unicode, EncodedFile,
    ::testing::Values(
        EncodedFileCase{"Utf8", "one\ntwo\n", "UTF-8  LF", "Qone\ntwo\n"},
        EncodedFileCase{"Utf8MarkCrLf", Utf8Mark + "a\r\nb\r\n", "UTF-8 BOM  CR LF", Utf8Mark + "Qa\r\nb\r\n"},
        EncodedFileCase{"Utf16LittleEndianMark", Utf16Mark + Bytes("h\0i\0\r\0\n\0", 8), "UTF-16 LE BOM  CR LF",
                        Utf16Mark + Bytes("Q\0h\0i\0\r\0\n\0", 10)},
        EncodedFileCase{"Utf16BigEndianMixedLineEnds", Bytes("\xFE\xFF\0a\0\r\0b\0\n\0c", 12), "UTF-16 BE BOM  Mixed",
                        Bytes("\xFE\xFF\0Q\0a\0\r\0b\0\n\0c", 14)},
        EncodedFileCase{"Utf32LittleEndianMark", Bytes("\xFF\xFE\0\0x\0\0\0\r\0\0\0", 12), "UTF-32 LE BOM  CR",
                        Bytes("\xFF\xFE\0\0Q\0\0\0x\0\0\0\r\0\0\0", 16)},
        EncodedFileCase{"Utf16OddByteCount", Utf16Mark + Bytes("a\0b", 3), "UTF-16 LE BOM  LF",
                        Utf16Mark + Bytes("Q\0a\0b", 5)},
        EncodedFileCase{"Utf16LoneSurrogate", Utf16Mark + Bytes("\x00\xDC\n\0", 4), "UTF-16 LE BOM  LF",
                        Utf16Mark + Bytes("Q\0\x00\xDC\n\0", 6)},
        EncodedFileCase{"Utf16MarkAlone", Utf16Mark, "UTF-16 LE BOM  LF", Utf16Mark + Bytes("Q\0", 2)},
        // FF FE 00 00 is the UTF-32 mark, as every reader of marks takes it.
        EncodedFileCase{"Utf16MarkAndNuls", Utf16Mark + QByteArray(6, '\0'), "UTF-32 LE BOM  LF",
                        Utf16Mark + Bytes("\0\0Q\0\0\0", 6) + QByteArray(4, '\0')},
        EncodedFileCase{"Utf16NulsInside", Utf16Mark + Bytes("a\0\0\0\0\0", 6), "UTF-16 LE BOM  LF",
                        Utf16Mark + Bytes("Q\0a\0\0\0\0\0", 8)}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes that are not valid UTF-8 still leave the panel at UTF-8, and they are written back
// unchanged around the typed Q.
INSTANTIATE_TEST_SUITE_P(
    BadBytes, EncodedFile,
    ::testing::Values(EncodedFileCase{"Utf8BadByteAtTheStart", "\xFF" + Umlauts, "UTF-8  LF", "Q\xFF" + Umlauts},
                      EncodedFileCase{"Utf8BadByteInTheMiddle", "gr\xC3\xBC\xFF\xC3\x9F" "e\n", "UTF-8  LF",
                                      "Qgr\xC3\xBC\xFF\xC3\x9F" "e\n"},
                      EncodedFileCase{"Utf8CutSequenceAtTheEnd", Umlauts + "\xC3", "UTF-8  LF", "Q" + Umlauts + "\xC3"},
                      EncodedFileCase{"Utf8MarkBeforeBadBytes", Utf8Mark + "caf\xE9\n", "UTF-8 BOM  LF",
                                      Utf8Mark + "Qcaf\xE9\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Windows-1252 case keeps byte 81 as it was, and the Shift_JIS and GB18030 cases expect Q in
// front of the same encoded bytes.
INSTANTIATE_TEST_SUITE_P(
    CodePages, EncodedFile,
    ::testing::Values(EncodedFileCase{"Windows1252Quotes", "\x93q\x94 \x80 \x81\r\n", "Windows-1252  CR LF",
                                      "Q\x93q\x94 \x80 \x81\r\n"},
                      EncodedFileCase{"ShiftJis", Encoded(Japanese, "SHIFT_JIS").repeated(3), "SHIFT_JIS  LF",
                                      "Q" + Encoded(Japanese, "SHIFT_JIS").repeated(3)},
                      EncodedFileCase{"Gb18030", Encoded(u"// \u4f60\u597d\uff0c\u4e16\u754c\u3002\u8fd9\u4e2a\u51fd"
                                                         u"\u6570\u8ba1\u7b97\u6570\u7ec4\u5143\u7d20\u7684\u603b"
                                                         u"\u548c\u3002\n",
                                                         "GB18030")
                                                     .repeated(3),
                                      "GB18030  LF",
                                      "Q" + Encoded(u"// \u4f60\u597d\uff0c\u4e16\u754c\u3002\u8fd9\u4e2a\u51fd"
                                                    u"\u6570\u8ba1\u7b97\u6570\u7ec4\u5143\u7d20\u7684\u603b"
                                                    u"\u548c\u3002\n",
                                                    "GB18030")
                                                .repeated(3)}),
    [](const auto& info) { return std::string(info.param.name); });

class EncodingCommands : public FrameFixture {
protected:
    void SetUp() override { StartFrame(); }

    // Answers the encoding dialog with the keys a user types: the first
    // letters of a caption in the list, Tab and Space for the mark when it
    // must change, then Return.
    static std::function<void(QWidget*)> Choose(const QString& typed, bool mark = false)
    {
        return [typed, mark](QWidget* dialog) {
            // The list is looked up by object name; if it is absent, the ASSERT ends the answer
            // without pressing any key.
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("EncodingList"));
            ASSERT_NE(list, nullptr);
            // Makes the dialog the active window so the key clicks are delivered to it.
            QApplication::setActiveWindow(dialog);
            list->setFocus();
            // Typing a prefix into the list selects the entry whose caption starts with it.
            QTest::keyClicks(list, typed);
            // The mark box is toggled only when its state differs from the requested one; if there
            // is no box, this step is skipped.
            if (auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("MarkBox")); box && box->isChecked() != mark) {
                QTest::keyClick(list, Qt::Key_Tab);
                // Tab must move the focus from the list to the box, or the Space below would go
                // elsewhere.
                EXPECT_EQ(dialog->focusWidget(), box);
                QTest::keyClick(box, Qt::Key_Space);
            }
            // Return goes to whichever widget holds the focus, list or box, to accept the dialog.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        };
    }
};

// A KOI8-R file too short for the detector falls back to Windows-1252; the
// user clicks the status field and reopens it in KOI8-R.
TEST_F(EncodingCommands, ClickingTheStatusFieldReopensTheFileInTheChosenEncoding)
{
    const QByteArray koi8 = Encoded(Russian, "KOI8-R");
    TChildForm* document = Open(MakeFile("russian.txt", koi8));
    ASSERT_NE(document, nullptr);
    // Without a detected encoding the KOI8-R bytes are read as Windows-1252.
    EXPECT_EQ(document->EncodingPanel->text(), "Windows-1252  LF");
    EXPECT_EQ(document->EncodingPanel->accessibleName(), "Encoding and line ends");
    {
        // The answerer handles the modal dialog opened inside this block; the typed prefix picks
        // the KOI8-R entry.
        ModalAnswerer answer(Choose(QStringLiteral("Cyrillic (K")));
        QTest::mouseClick(document->EncodingPanel, Qt::LeftButton);
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(answer.Title(), "Reopen with Encoding");
    }
    // GetBytes returns the decoded text as UTF-8, so this checks the reopened text character by
    // character.
    EXPECT_EQ(document->SynMemo1->GetBytes(), QString::fromUtf16(Russian).toUtf8());
    EXPECT_EQ(document->EncodingPanel->text(), "KOI8-R  LF");
    // Reopening replaces the text without marking the document modified.
    EXPECT_FALSE(document->SynMemo1->Modified());

    // A change by another program is read in the chosen encoding too.
    const QByteArray changed = Encoded(u"\u0416\n", "KOI8-R");
    // The file is overwritten outside the editor, then reloaded, to show that the chosen encoding
    // outlives the reopen.
    QFile file(document->FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(changed);
    file.close();
    ASSERT_TRUE(document->ReloadFile());
    EXPECT_EQ(document->SynMemo1->GetBytes(), QString::fromUtf16(u"\u0416\n").toUtf8());
}

// Reopening throws away changes: the user is asked first, and No keeps them.
TEST_F(EncodingCommands, ReopeningAModifiedDocumentAsksFirst)
{
    TChildForm* document = Open(MakeFile("ask.txt", "caf\xE9\n"));
    ASSERT_NE(document, nullptr);
    Frame->activateWindow();
    document->SynMemo1->setFocus();
    QTest::keyClicks(document->SynMemo1, QStringLiteral("kept "));
    {
        // Answering No makes ReopenWithEncoding return false and leaves the typed text and the
        // modified flag in place.
        ModalAnswerer answer(QStringLiteral("No"));
        EXPECT_FALSE(document->ReopenWithEncoding("ISO-8859-1"));
        EXPECT_TRUE(answer.Answered());
        EXPECT_TRUE(answer.Text().contains("discards the changes"));
    }
    EXPECT_TRUE(document->SynMemo1->GetBytes().startsWith("kept "));
    EXPECT_TRUE(document->SynMemo1->Modified());
    {
        ModalAnswerer answer(QStringLiteral("Yes"));
        EXPECT_TRUE(document->ReopenWithEncoding("ISO-8859-1"));
    }
    // Decoded as ISO-8859-1, byte E9 becomes é, held as UTF-8 C3 A9.
    EXPECT_EQ(document->SynMemo1->GetBytes(), "caf\xC3\xA9\n");
    EXPECT_FALSE(document->SynMemo1->Modified());
}

// A character the encoding cannot hold is refused with its place, and the
// file is not touched; Save with Encoding then writes it in UTF-16 with its
// mark, through the File menu's dialog.
TEST_F(EncodingCommands, SavingRefusesACharacterTheEncodingCannotHold)
{
    const QByteArray before = "\x93quoted\x94\r\nline two\r\n";
    TChildForm* document = Open(MakeFile("quotes.txt", before));
    ASSERT_NE(document, nullptr);
    Frame->activateWindow();
    document->SynMemo1->setFocus();
    QTest::keyClick(document->SynMemo1, Qt::Key_Down);
    QTest::keyClick(document->SynMemo1, Qt::Key_End);
    QTest::keyClick(document->SynMemo1, Qt::Key_Space);
    // The character is sent as the text of a key event with no key code, as an input method would
    // send it.
    QTest::sendKeyEvent(QTest::Click, document->SynMemo1, Qt::Key_unknown, QString::fromUtf16(u"\u0416"),
                        Qt::NoModifier);
    QTest::keyClick(document->SynMemo1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(document->StatusText(), "File not saved: Windows-1252 cannot hold the character U+0416 at line 2, column 10");
    // The refused save leaves the file byte for byte as before and the document still modified.
    EXPECT_EQ(ReadFile(document->FileName), before);
    EXPECT_TRUE(document->SynMemo1->Modified());

    {
        // The true argument asks for the mark box to end up checked.
        ModalAnswerer answer(Choose(QStringLiteral("Unicode (UTF-16 L"), true));
        MenuItem(*Frame, "SaveWithEncoding1")->trigger();
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(answer.Title(), "Save with Encoding");
    }
    QByteArray expected = Utf16Mark;
    // The Windows-1252 quote bytes 93 and 94 come back as U+201C and U+201D, now written in
    // UTF-16LE.
    expected += Encoded(u"\u201cquoted\u201d\r\nline two \u0416\r\n", "UTF-16LE");
    EXPECT_EQ(ReadFile(document->FileName), expected);
    EXPECT_EQ(document->EncodingPanel->text(), "UTF-16 LE BOM  CR LF");
    EXPECT_FALSE(document->SynMemo1->Modified());
}

// Bytes that have no character belong to the encoding they came in.
TEST_F(EncodingCommands, BytesWithoutACharacterCannotBeSavedInAnotherEncoding)
{
    const QByteArray before = "ab\x81\n";
    TChildForm* document = Open(MakeFile("undefined.txt", before));
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->SaveWithEncoding("UTF-8", TByteOrderMark::None));
    EXPECT_EQ(document->StatusText(),
              "File not saved: the bytes at line 1, column 3 belong to the file's own encoding and cannot be written in UTF-8");
    EXPECT_EQ(ReadFile(document->FileName), before);
    // Saving in Windows-1252, the encoding the file was read in, writes those bytes back
    // unchanged.
    EXPECT_TRUE(document->SaveWithEncoding("WINDOWS-1252", TByteOrderMark::None));
    EXPECT_EQ(ReadFile(document->FileName), before);
}

} // namespace

namespace {

// This fixture has no SetUp, so the test starts the frame itself.
class KeyboardText : public FrameFixture {};

// A keyboard layout or input method may hand over several characters in one
// key event; in a UTF-8 text each of them is typed.
TEST_F(KeyboardText, SeveralCharactersInOneKeyEventAreAllTyped)
{
    StartFrame();
    TChildForm* document = Open(MakeFile("typed.txt", "x\n"));
    ASSERT_NE(document, nullptr);
    // A single key press carrying three characters, the last outside the Basic Multilingual Plane
    // and thus a surrogate pair in the QString.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"\u00e9\u20ac\U0001F600"));
    QApplication::sendEvent(document->SynMemo1, &press);
    // All three are inserted at the caret, in front of the existing x.
    EXPECT_EQ(document->SynMemo1->GetBytes(), QString::fromUtf16(u"\u00e9\u20ac\U0001F600x\n").toUtf8());
}

} // namespace
