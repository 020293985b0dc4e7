// Feeds arbitrary bytes to the text model as a file being loaded, cut into
// pieces at places taken from the input, and checks what loading and saving
// rely on, besides "no crash, no hang, no sanitizer report":
// - the mark and the text, encoded back in the encoding the loading chose
//   (after the whole text decided one for a text without a mark that is not
//   UTF-8), give the file's bytes back exactly (what saving writes is what
//   was read); so does reading the file in an encoding the input chooses
//   (Reopen with Encoding);
// - how the pieces were cut changes nothing: the same text, mark, encoding,
//   line-end style and longest line as the whole file read at once, and the
//   same mark as SplitByteOrderMark;
// - the answers agree with a plain count over the text handed on: valid
//   UTF-8 or not, the line-end style, whether the line ends are uniform, and
//   a longest line that is never less than the truth (exact for LF-only or
//   CR-only text).
#include "editor/Textmodel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void Broken(const char* what, QByteArrayView input)
{
    std::fprintf(stderr, "%s (input of %lld bytes)\n", what, static_cast<long long>(input.size()));
    std::abort();
}

struct TLoaded {
    QByteArray Text;
    TByteOrderMark Mark = TByteOrderMark::None;
    QByteArray Encoding;
    bool Undecided = false;
    bool Utf8 = true;
    TLineEndStyle Style = TLineEndStyle::LF;
    int Uniform = 1;
    qint64 Longest = 0;
};

TLoaded Load(QByteArrayView file, const std::vector<qsizetype>& cuts, const QByteArray& encoding = {})
{
    TLoaded loaded;
    TTextLoader loader(
        [&loaded](QByteArrayView bytes) {
            if (bytes.isEmpty())
                std::abort(); // nothing empty is handed on
            loaded.Text.append(bytes);
        },
        encoding);
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        loader.Add(file.sliced(at, cut - at));
        at = cut;
    }
    loader.Add(file.sliced(at));
    loader.Finish();
    loaded.Mark = loader.Mark();
    loaded.Encoding = loader.Encoding();
    loaded.Undecided = loader.Undecided();
    loaded.Utf8 = loader.Scanner().IsUtf8();
    loaded.Style = loader.Scanner().LineEndStyle();
    loaded.Uniform = loader.Scanner().UniformLineEndLength();
    loaded.Longest = loader.Scanner().LongestLine();
    return loaded;
}

// The mark and the text, encoded back as saving writes them.
QByteArray Saved(const TLoaded& loaded, QByteArrayView input)
{
    QByteArray encoding = loaded.Encoding;
    QByteArray text = loaded.Text;
    if (loaded.Undecided) {
        encoding = UnmarkedEncoding(text, DefaultFallbackEncoding);
        if (encoding != Utf8Encoding)
            text = DecodeText(text, encoding);
    }
    if (!text.isEmpty() && !QByteArrayView(text).isValidUtf8() && encoding != Utf8Encoding)
        Broken("a decoded text that is not UTF-8", input);
    QByteArray bytes = ByteOrderMarkBytes(loaded.Mark).toByteArray();
    if (EncodeText(text, encoding, bytes))
        Broken("a decoded text that does not encode back", input);
    return bytes;
}

// The plain count: line ends and the longest line of the text as the editor
// holds it.
void CheckAgainstCount(const TLoaded& loaded, QByteArrayView input)
{
    const QByteArray& text = loaded.Text;
    if (loaded.Utf8 != QByteArrayView(loaded.Text).isValidUtf8())
        Broken("UTF-8 decided wrongly", input);
    qint64 cr = 0, lf = 0, crlf = 0, longest = 0, line = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            longest = std::max(longest, line);
            line = 0;
            if (c == '\r') {
                ++cr;
                if (i + 1 < text.size() && text[i + 1] == '\n') {
                    ++crlf;
                    ++lf;
                    ++i;
                }
            } else {
                ++lf;
            }
        } else {
            ++line;
        }
    }
    longest = std::max(longest, line);
    const TLineEndStyle style = cr == 0 ? TLineEndStyle::LF : lf == 0 ? TLineEndStyle::CR : TLineEndStyle::CRLF;
    if (style != loaded.Style)
        Broken("wrong line-end style", input);
    const int uniform = cr == 0 || lf == 0 ? 1 : (cr == lf && lf == crlf ? 2 : 0);
    if (uniform != loaded.Uniform)
        Broken("wrong uniform line-end length", input);
    if (loaded.Longest < longest)
        Broken("longest line too short", input);
    if ((cr == 0 || lf == 0) && loaded.Longest != longest)
        Broken("longest line not exact", input);
}

} // namespace

// The first byte chooses up to four cuts; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView file(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    std::vector<qsizetype> cuts;
    const unsigned choice = data[0];
    for (int i = 0; i < 4 && !file.isEmpty(); ++i) {
        // Cuts near the start (inside a mark) and anywhere.
        const qsizetype place = i < 2 ? (choice >> (2 * i)) & 3 : static_cast<qsizetype>((choice * 2654435761u >> (8 * i)) % static_cast<unsigned>(file.size() + 1));
        cuts.push_back(std::min(place, file.size()));
    }
    std::sort(cuts.begin(), cuts.end());

    const TLoaded pieces = Load(file, cuts);
    const TLoaded whole = Load(file, {});
    if (Saved(pieces, file) != file)
        Broken("the bytes do not come back", file);
    if (pieces.Text != whole.Text || pieces.Mark != whole.Mark || pieces.Encoding != whole.Encoding
        || pieces.Undecided != whole.Undecided || pieces.Utf8 != whole.Utf8 || pieces.Style != whole.Style
        || pieces.Uniform != whole.Uniform || pieces.Longest != whole.Longest)
        Broken("the cuts changed the result", file);
    if (SplitByteOrderMark(file).Mark != pieces.Mark)
        Broken("SplitByteOrderMark disagrees with loading", file);
    CheckAgainstCount(pieces, file);

    // Read in an encoding the input chooses, as Reopen with Encoding does.
    const auto encodings = KnownEncodings();
    const QByteArray chosen = encodings[(choice * 7u + static_cast<unsigned>(file.size())) % encodings.size()].Name;
    const TLoaded reopened = Load(file, cuts, chosen);
    if (reopened.Undecided || reopened.Encoding != chosen)
        Broken("a chosen encoding not kept", file);
    if (Saved(reopened, file) != file)
        Broken("the bytes do not come back in the chosen encoding", file);
    if (reopened.Text != Load(file, {}, chosen).Text)
        Broken("the cuts changed the text in the chosen encoding", file);
    return 0;
}
