#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/Textencoding.h"

#include <functional>
#include <memory>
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

// A whole file's bytes split into its mark and its text: a mark decides.
struct TMarkedText {
    TByteOrderMark Mark = TByteOrderMark::None;
    QByteArrayView Text;
};
TMarkedText SplitByteOrderMark(QByteArrayView file);

// Takes a file's bytes in pieces, as they are read, and hands the text on to
// `append` as UTF-8: a byte-order mark in front is taken apart (the first
// bytes are held back until they tell whether there is one) and decides the
// encoding; the text is decoded (TTextDecoder) and scanned on the way
// (Scanner). Given an encoding, the bytes are read in it, and only its own
// mark is taken apart.
//
// Without a mark, the bytes are handed on as they are, as UTF-8; text that
// turns out not to be valid UTF-8 is Undecided once finished: its owner, who
// holds the whole text, chooses by UnmarkedEncoding and decodes it again.
class TTextLoader {
public:
    explicit TTextLoader(std::function<void(QByteArrayView)> append, QByteArray encoding = {})
        : FAppend(std::move(append)), FForced(std::move(encoding))
    {
    }
    void Add(QByteArrayView bytes);
    // Call after the last piece.
    void Finish();

    const TTextScanner& Scanner() const { return FScanner; }
    // The mark the text model keeps, once finished.
    TByteOrderMark Mark() const { return FLeading; }
    // The encoding the text was read in (UTF-8 while Undecided).
    const QByteArray& Encoding() const { return FEncoding; }
    bool Undecided() const { return FForced.isEmpty() && FLeading == TByteOrderMark::None && !FScanner.IsUtf8(); }

private:
    void Decide(QByteArrayView start);
    void Pass(QByteArrayView bytes);
    void Hand(QByteArrayView text);

    std::function<void(QByteArrayView)> FAppend;
    QByteArray FForced;
    QByteArray FEncoding;
    std::unique_ptr<TTextDecoder> FDecoder;
    QByteArray FDecoded;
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
