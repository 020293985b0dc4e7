#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

// How a text's lines end. A file with LF but no CR is LF, with CR but no LF is
// CR, and any other file (CR LF, mixed, or no line end at all) is CR LF.
enum class TLineEndStyle { CRLF, LF, CR };

// Scans a text in pieces, as it is read, for what the editor needs to know
// before showing it: whether it is valid UTF-8 and which line ends it uses.
class TTextScanner {
public:
    void Add(QByteArrayView bytes);
    // Call after the last piece.
    bool IsUtf8() const;
    // Whether the pieces so far are UTF-8, allowing a sequence that the next
    // piece may complete at the end of the last one.
    bool IsUtf8SoFar() const { return FValidSoFar; }
    TLineEndStyle LineEndStyle() const;
    // Bytes that every line end takes when all line ends are alike (2 for
    // CR LF, 1 for LF or CR, and 1 when there is none: such a text takes LF);
    // 0 when they are mixed.
    int UniformLineEndLength() const;
    // Bytes of the longest line, line end not counted. Exact when the text
    // has only LFs or only CRs; otherwise it may be more than the truth (one
    // more for CR LF), never less.
    qint64 LongestLine() const;

private:
    void CountLineEnds(QByteArrayView bytes);

    bool FValidSoFar = true;
    qint64 FCR = 0;
    qint64 FLF = 0;
    qint64 FCRLF = 0;
    bool FEndsWithCR = false;
    // Bytes since the last LF (CR), and the most between two of them.
    qint64 FSinceLF = 0;
    qint64 FSinceCR = 0;
    qint64 FLongestLF = 0;
    qint64 FLongestCR = 0;
    // The bytes of a UTF-8 sequence cut by the end of the previous piece.
    char FCarry[4] = {};
    int FCarryLength = 0;
};

// A byte-order mark that a file begins with. It belongs to the file, not to
// its text: the text model keeps it apart, so that the caret can never stand
// before it and nothing typed at the start of the text lands in front of it,
// and saving writes it back first. An encoding with a mark of its own adds a
// value here, its bytes in ByteOrderMarkBytes and its rule in
// TextByteOrderMark.
enum class TByteOrderMark { None, Utf8 };

// The mark's bytes; empty for None.
QByteArrayView ByteOrderMarkBytes(TByteOrderMark mark);
// Bytes of the longest mark: a reader that hands the first bytes of a file to
// LeadingByteOrderMark gathers this many first (or the whole file when it is
// shorter).
constexpr qsizetype MaxByteOrderMarkLength = 3;
// The mark that bytes beginning like `start` carry, judged on those bytes
// alone.
TByteOrderMark LeadingByteOrderMark(QByteArrayView start);
// The mark as the text model keeps it, once the rest of the file is known to
// be valid UTF-8 (`utf8`) or not: a UTF-8 mark in front of bytes that are not
// UTF-8 is no mark but three characters of a text shown one per byte.
TByteOrderMark TextByteOrderMark(TByteOrderMark leading, bool utf8);

// A whole file's bytes split into its mark and its text, by the rules above.
struct TMarkedText {
    TByteOrderMark Mark = TByteOrderMark::None;
    QByteArrayView Text;
};
TMarkedText SplitByteOrderMark(QByteArrayView file);

// Takes a file's bytes in pieces, as they are read, and hands the text's bytes
// on to `append`: a byte-order mark in front is taken apart (the first bytes
// are held back until they tell whether there is one), and the text is
// scanned on the way (Scanner). Where the text does not bear the mark out
// (TextByteOrderMark), the file's first bytes were its text after all: they
// are MarkGivenBack, which belongs in front of what `append` received.
class TTextLoader {
public:
    explicit TTextLoader(std::function<void(QByteArrayView)> append) : FAppend(std::move(append)) {}
    void Add(QByteArrayView bytes);
    // Call after the last piece.
    void Finish();

    const TTextScanner& Scanner() const { return FScanner; }
    // The mark the text model keeps, once finished.
    TByteOrderMark Mark() const { return TextByteOrderMark(FLeading, FScanner.IsUtf8()); }
    QByteArrayView MarkGivenBack() const;

private:
    void Decide(QByteArrayView start);
    void Pass(QByteArrayView bytes);

    std::function<void(QByteArrayView)> FAppend;
    TTextScanner FScanner;
    TByteOrderMark FLeading = TByteOrderMark::None;
    bool FDecided = false;
    // The first bytes, while too few to tell the mark.
    QByteArray FHeld;
};

// The byte sequence of a line end in that style.
QByteArrayView LineEndBytes(TLineEndStyle style);

// A search text as the bytes of a text shown as UTF-8 (`utf8`) or one
// character per byte. A text shown one character per byte holds only Latin-1
// characters, so a character beyond Latin-1 can never be found there: nullopt.
std::optional<QByteArray> EncodeSearchText(const QString& search, bool utf8);
