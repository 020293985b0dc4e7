// The editor's Find: one search from the caret with the shared search engine.
#include "Synmemo.h"

#include "Syneditsearch.h"

#include <optional>

// The search starts at the caret, whichever end of the selection it stands
// at: forwards it takes the first match that starts at or after the caret,
// backwards the nearest one that ends at or before it. The match is
// selected with the caret at its end (forwards) or at its start (backwards),
// so the next search in the same direction continues past it. Replacing is
// not offered: `replace` is ignored and the text never changes.
int TSynMemo::SearchReplace(const QString& search, const QString& replace, int options)
{
    Q_UNUSED(replace);
    const std::optional<QByteArray> pattern = EncodeSearchText(search, FUtf8);
    if (!pattern || pattern->isEmpty())
        return 0;

    TSynEditSearch engine;
    engine.SetPattern(std::string_view(pattern->constData(), static_cast<std::size_t>(pattern->size())));
    engine.SetMatchCase((options & ssoMatchCase) != 0);
    engine.SetWholeWord((options & ssoWholeWord) != 0);
    engine.SetLatin1(!FUtf8);

    const bool backwards = (options & ssoBackwards) != 0;
    const qint64 from = SendScintilla(SCI_GETCURRENTPOS);
    const qint64 length = Length();
    // The editor's own buffer, made contiguous: no copy of the text.
    const auto* text = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    const std::optional<TSynSearchHit> hit =
        engine.FindNext(text, static_cast<std::size_t>(length), static_cast<std::size_t>(from), backwards);
    if (!hit)
        return 0;

    const auto start = static_cast<unsigned long>(hit->offset);
    const auto end = static_cast<unsigned long>(hit->offset + hit->length);
    const unsigned long anchor = backwards ? end : start;
    const unsigned long caret = backwards ? start : end;
    SendScintilla(SCI_SETSEL, anchor, static_cast<long>(caret));
    SendScintilla(SCI_SCROLLRANGE, anchor, static_cast<long>(caret));
    CheckCaretChange();
    return 1;
}
