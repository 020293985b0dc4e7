// The editor's Find and Replace: one search from the caret with the shared
// search engines, a regular-expression search of a large text in slices, and
// the replacing commands.
#include "Synmemo.h"

#include "Regexsearch.h"
#include "Syneditsearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A slice of a regular-expression search: pieces of this many bytes until
// this much time has gone, then a turn of the event loop. The first slice
// runs at once, so a search of an ordinary text ends before SearchRegex
// returns.
constexpr std::size_t SlicePieceBytes = 64 << 10;
constexpr qint64 SliceMilliseconds = 8;

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

std::unique_ptr<TRegexSearch> MakeRegex(const QByteArray& pattern, int options, bool utf8)
{
    auto engine = std::make_unique<TRegexSearch>();
    engine->SetPattern(View(pattern));
    engine->SetMatchCase((options & ssoMatchCase) != 0);
    engine->SetWholeWord((options & ssoWholeWord) != 0);
    engine->SetLatin1(!utf8);
    return engine;
}

std::unique_ptr<TSearchEngine> MakeEngine(const QByteArray& pattern, int options, bool utf8)
{
    if (options & ssoRegularExpression)
        return MakeRegex(pattern, options, utf8);
    auto engine = std::make_unique<TSynEditSearch>();
    engine->SetPattern(View(pattern));
    engine->SetMatchCase((options & ssoMatchCase) != 0);
    engine->SetWholeWord((options & ssoWholeWord) != 0);
    engine->SetLatin1(!utf8);
    return engine;
}

// Searches pieces of the text until the slice's time is up; true when over.
bool RunSlice(TRegexFind& find, const char* text, std::size_t size)
{
    QElapsedTimer clock;
    clock.start();
    while (!find.Step(text, size, SlicePieceBytes))
        if (clock.elapsed() >= SliceMilliseconds)
            return false;
    return true;
}

} // namespace

// A regular-expression search that goes on between turns of the event loop.
// It reads the editor's bytes afresh in each slice (their address may move,
// their content may not: any change of the text cancels it).
class TRegexSearchJob final : public QObject {
public:
    TRegexSearchJob(TSynMemo* memo, std::unique_ptr<TRegexSearch> engine, std::unique_ptr<TRegexFind> find,
                    bool backwards, std::function<void(TSearchOutcome)> done)
        : QObject(memo), FMemo(memo), FEngine(std::move(engine)), FFind(std::move(find)), FBackwards(backwards),
          FDone(std::move(done))
    {
        connect(memo, &QsciScintilla::textChanged, this, [this] { Finish(TSearchOutcome::Cancelled); });
        qApp->installEventFilter(this);
        ScheduleSlice();
    }

    ~TRegexSearchJob() override { qApp->removeEventFilter(this); }

    bool IsFinished() const { return FFinished; }

    void Finish(TSearchOutcome outcome)
    {
        if (FFinished)
            return;
        FFinished = true;
        qApp->removeEventFilter(this);
        disconnect(FMemo, nullptr, this, nullptr);
        if (outcome == TSearchOutcome::Found)
            FMemo->SelectFound(*FFind->Hit(), FBackwards);
        std::function<void(TSearchOutcome)> done = std::move(FDone);
        deleteLater();
        // The last use of this object: `done` may close the document.
        if (done)
            done(outcome);
    }

protected:
    // Escape in any window of the program stops the search; the key still
    // does its usual work.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            Finish(TSearchOutcome::Cancelled);
        return QObject::eventFilter(watched, event);
    }

private:
    void ScheduleSlice()
    {
        QTimer::singleShot(0, this, [this] { Slice(); });
    }

    void Slice()
    {
        if (FFinished)
            return;
        if (!RunSlice(*FFind, FMemo->CharacterPointer(), static_cast<std::size_t>(FMemo->Length()))) {
            ScheduleSlice();
            return;
        }
        Finish(FFind->Hit() ? TSearchOutcome::Found : TSearchOutcome::NotFound);
    }

    TSynMemo* FMemo;
    std::unique_ptr<TRegexSearch> FEngine; // FFind refers to it
    std::unique_ptr<TRegexFind> FFind;
    bool FBackwards;
    bool FFinished = false;
    std::function<void(TSearchOutcome)> FDone;
};

const char* TSynMemo::CharacterPointer() const
{
    // The editor's own buffer, made contiguous: no copy of the text.
    return reinterpret_cast<const char*>(const_cast<TSynMemo*>(this)->SendScintilla(SCI_GETCHARACTERPOINTER));
}

void TSynMemo::SelectFound(const TSynSearchHit& hit, bool backwards)
{
    const auto start = static_cast<unsigned long>(hit.offset);
    const auto end = static_cast<unsigned long>(hit.offset + hit.length);
    const unsigned long anchor = backwards ? end : start;
    const unsigned long caret = backwards ? start : end;
    SendScintilla(SCI_SETSEL, anchor, static_cast<long>(caret));
    SendScintilla(SCI_SCROLLRANGE, anchor, static_cast<long>(caret));
    CheckCaretChange();
}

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
    engine.SetPattern(View(*pattern));
    engine.SetMatchCase((options & ssoMatchCase) != 0);
    engine.SetWholeWord((options & ssoWholeWord) != 0);
    engine.SetLatin1(!FUtf8);

    const bool backwards = (options & ssoBackwards) != 0;
    const qint64 from = SendScintilla(SCI_GETCURRENTPOS);
    const std::optional<TSynSearchHit> hit = engine.FindNext(CharacterPointer(), static_cast<std::size_t>(Length()),
                                                             static_cast<std::size_t>(from), backwards);
    if (!hit)
        return 0;
    SelectFound(*hit, backwards);
    return 1;
}

void TSynMemo::SearchRegex(const QString& pattern, int options, std::function<void(TSearchOutcome)> done)
{
    CancelSearch();
    const std::optional<QByteArray> bytes = EncodeSearchText(pattern, FUtf8);
    if (!bytes || bytes->isEmpty()) {
        done(TSearchOutcome::NotFound);
        return;
    }
    std::unique_ptr<TRegexSearch> engine = MakeRegex(*bytes, options, FUtf8);
    if (!engine->IsValid()) {
        done(TSearchOutcome::InvalidPattern);
        return;
    }
    const bool backwards = (options & ssoBackwards) != 0;
    const auto from = static_cast<std::size_t>(SendScintilla(SCI_GETCURRENTPOS));
    auto find = std::make_unique<TRegexFind>(*engine, from, backwards);
    if (!RunSlice(*find, CharacterPointer(), static_cast<std::size_t>(Length()))) {
        FSearchJob = new TRegexSearchJob(this, std::move(engine), std::move(find), backwards, std::move(done));
        return;
    }
    if (!find->Hit()) {
        done(TSearchOutcome::NotFound);
        return;
    }
    SelectFound(*find->Hit(), backwards);
    done(TSearchOutcome::Found);
}

bool TSynMemo::IsSearching() const
{
    const auto* job = static_cast<const TRegexSearchJob*>(FSearchJob.data());
    return job && !job->IsFinished();
}

void TSynMemo::CancelSearch()
{
    if (auto* job = static_cast<TRegexSearchJob*>(FSearchJob.data()))
        job->Finish(TSearchOutcome::Cancelled);
}

QString TSynMemo::RegexError(const QString& pattern) const
{
    const std::optional<QByteArray> bytes = EncodeSearchText(pattern, FUtf8);
    if (!bytes)
        return {};
    return QString::fromStdString(MakeRegex(*bytes, ssoMatchCase, FUtf8)->Error());
}

namespace {

// Whether [start, end) is a match the engine would find.
bool IsMatch(const TSearchEngine& engine, const char* text, std::size_t size, std::size_t start, std::size_t end)
{
    if (const auto* regex = dynamic_cast<const TRegexSearch*>(&engine)) {
        bool found = false;
        struct TLookFor final : TRegexSearch::TMatchHandler {
            std::size_t Start, End;
            bool& Found;
            TLookFor(std::size_t matchStart, std::size_t matchEnd, bool& result)
                : Start(matchStart), End(matchEnd), Found(result) {}
            bool operator()(std::size_t matchStart, std::size_t matchEnd, std::size_t) override
            {
                Found = matchStart == Start && matchEnd == End;
                return !Found && matchStart <= Start;
            }
        } lookFor(start, end, found);
        const std::size_t lineStart = LineStartAt(text, size, start);
        regex->ScanLines(text, size, lineStart, NextLineStart(text, size, lineStart + 1), lookFor);
        return found;
    }
    const std::optional<TSynSearchHit> hit = engine.FindNext(text, size, start, false);
    return hit && hit->offset == start && hit->length == end - start;
}

// The bytes that replace `hit`.
QByteArray ReplacementFor(const TSearchEngine& engine, const char* text, std::size_t size, const TSynSearchHit& hit,
                          const QByteArray& replacement)
{
    if (const auto* regex = dynamic_cast<const TRegexSearch*>(&engine))
        return QByteArray::fromStdString(regex->Expand(text, size, hit, View(replacement)));
    return replacement;
}

} // namespace

bool TSynMemo::ReplaceSelection(const QString& search, const QString& replacement, int options)
{
    const std::optional<QByteArray> pattern = EncodeSearchText(search, FUtf8);
    if (isReadOnly() || !pattern || pattern->isEmpty())
        return false;
    const std::unique_ptr<TSearchEngine> engine = MakeEngine(*pattern, options, FUtf8);
    const auto start = static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONSTART));
    const auto end = static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONEND));
    const char* text = CharacterPointer();
    const auto size = static_cast<std::size_t>(Length());
    if (!IsMatch(*engine, text, size, start, end))
        return false;
    const QByteArray bytes =
        ReplacementFor(*engine, text, size, TSynSearchHit{start, end - start}, textAsBytes(replacement));
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), static_cast<long>(end));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    const auto caret = static_cast<unsigned long>(start + static_cast<std::size_t>(bytes.size()));
    SendScintilla(SCI_SETSEL, caret, static_cast<long>(caret));
    CheckCaretChange();
    return true;
}

int TSynMemo::ReplaceAll(const QString& search, const QString& replacement, int options)
{
    const std::optional<QByteArray> pattern = EncodeSearchText(search, FUtf8);
    if (isReadOnly() || !pattern || pattern->isEmpty())
        return 0;
    const std::unique_ptr<TSearchEngine> engine = MakeEngine(*pattern, options, FUtf8);
    const QByteArray replacementBytes = textAsBytes(replacement);
    const char* text = CharacterPointer();
    const auto size = static_cast<std::size_t>(Length());
    // Every match and its replacement first, while the text is as it was.
    std::vector<std::pair<TSynSearchHit, QByteArray>> changes;
    engine->FindAll(text, size, [&](const TSynSearchMatch& match) {
        const TSynSearchHit hit{match.offset, match.length};
        changes.emplace_back(hit, ReplacementFor(*engine, text, size, hit, replacementBytes));
        return true;
    });
    if (changes.empty())
        return 0;
    // From the last to the first, so the places of those before stay true.
    SendScintilla(SCI_BEGINUNDOACTION);
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        const TSynSearchHit& hit = change->first;
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(hit.offset),
                      static_cast<long>(hit.offset + hit.length));
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(change->second.size()),
                      change->second.constData());
    }
    SendScintilla(SCI_ENDUNDOACTION);
    CheckCaretChange();
    return static_cast<int>(changes.size());
}
