// Feeds arbitrary bytes to the decoder of snapshot files, which reads what a
// crash, a full disk or another program may have left in the state folder.
// Properties checked, besides "no crash, no hang, no sanitizer report":
// - what decodes has a path, and encodes back to a snapshot that decodes to
//   the same path and text;
// - a snapshot cut short anywhere in its text (a write torn by a crash or a
//   full disk) never decodes: the unsaved text offered back is whole or not
//   at all; bytes after the text are a journal record torn short, ignored;
// - journal records never make more text than the file holds;
// - the input taken as a path and a text encodes and decodes back exactly.
#include "documents/Snapshotstore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Broken(const char* what, const QByteArray& content)
{
    std::fprintf(stderr, "%s (%lld bytes)\n", what, static_cast<long long>(content.size()));
    std::abort();
}

void CheckWhole(const QByteArray& path, const QByteArray& text)
{
    const QByteArray encoded = TSnapshotStore::Encode(path, text.size()) + text;
    QByteArray readPath, readText;
    if (!TSnapshotStore::Decode(encoded, readPath, readText) || readPath != path || readText != text)
        Broken("an encoded snapshot does not decode to what was encoded", encoded);
    // Every cut: the header's fields and the text's last byte matter most,
    // but a short file is cheap to try at every length.
    const qsizetype step = encoded.size() <= 256 ? 1 : encoded.size() / 97 + 1;
    for (qsizetype length = 0; length < encoded.size(); length += step)
        if (TSnapshotStore::Decode(encoded.first(length), readPath, readText))
            Broken("a snapshot cut short decodes", encoded.first(length));
    if (TSnapshotStore::Decode(encoded.first(encoded.size() - 1), readPath, readText))
        Broken("a snapshot without its last byte decodes", encoded);
    if (!TSnapshotStore::Decode(encoded + 'x', readPath, readText) || readText != text)
        Broken("a torn journal record after the text changes it", encoded);
    // An edit appended, whole, applies; the same edit cut short does not.
    const QByteArray edit = TSnapshotStore::EncodeEdit(text.size() / 2, text.size() / 4, path);
    QByteArray edited = text;
    edited.replace(text.size() / 2, text.size() / 4, path);
    if (!TSnapshotStore::Decode(encoded + edit, readPath, readText) || readText != edited)
        Broken("an appended edit does not apply", encoded + edit);
    if (!TSnapshotStore::Decode(encoded + edit.chopped(1), readPath, readText) || readText != text)
        Broken("an edit cut short applies", encoded + edit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray path, text;
    if (TSnapshotStore::Decode(content, path, text)) {
        if (path.isEmpty())
            Broken("decoded without a path", content);
        if (path.size() + text.size() > content.size())
            Broken("decoded more than the file holds", content);
        CheckWhole(path, text);
    }
    // The input as a document's path and text, split at its first NUL (a
    // path holds none).
    const qsizetype nul = content.indexOf('\0');
    const QByteArray asPath = nul < 0 ? content : content.first(nul);
    if (!asPath.isEmpty())
        CheckWhole(asPath, nul < 0 ? QByteArray() : content.sliced(nul + 1));
    return 0;
}
