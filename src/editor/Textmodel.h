#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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

// The byte sequence of a line end in that style.
QByteArrayView LineEndBytes(TLineEndStyle style);

// A search text as the bytes of a text shown as UTF-8 (`utf8`) or one
// character per byte. A text shown one character per byte holds only Latin-1
// characters, so a character beyond Latin-1 can never be found there: nullopt.
std::optional<QByteArray> EncodeSearchText(const QString& search, bool utf8);
