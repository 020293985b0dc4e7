#include "Snapshotstore.h"

#include "platform/Contenthash.h"
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plain literals: other files may encode snapshots while their own statics
// are being made.
// The first form held the text alone; the second may have a journal of
// edits after it.
constexpr QByteArrayView MagicTextOnly("Lectorn unsaved text 1\n");
constexpr QByteArrayView Magic("Lectorn unsaved text 2\n");
// A journal record: position, bytes removed and bytes inserted as 64-bit
// little-endian numbers, the inserted bytes, then the TContentHash of all
// that, as a 64-bit number.
constexpr qsizetype EditHeaderSize = 24;
constexpr qsizetype EditCheckSize = 8;
// Bytes copied from a base file at once.
constexpr qsizetype CopyPiece = 1 << 20;
constexpr QLatin1StringView SnapshotSuffix(".snapshot");
constexpr QLatin1StringView LockSuffix(".lock");

QByteArray Native(const QString& path)
{
    return EncodeFileName(path);
}

bool WriteAll(int descriptor, const char* data, qsizetype length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(std::min<qsizetype>(length, 1 << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

// The whole file; false when it cannot be read.
bool ReadAll(const QString& path, QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// "<session>-<id>.snapshot" and ".<session>-<id>.XXXXXX" belong to <session>.
QString SessionOf(QString name)
{
    if (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.endsWith(LockSuffix))
        return name.chopped(LockSuffix.size());
    const qsizetype dash = name.lastIndexOf(u'-', name.indexOf(u'.') < 0 ? -1 : name.indexOf(u'.'));
    return dash <= 0 ? QString() : name.left(dash);
}

// The folder for unsaved texts, and any missing folder above it, private to
// the user. On failure errno tells why (ENOTDIR: something else is there).
bool MakeFolder(const QByteArray& folder)
{
    if (::mkdir(folder.constData(), 0700) == 0)
        return true;
    if (errno == ENOENT) {
        const qsizetype slash = folder.lastIndexOf('/');
        if (slash <= 0 || !MakeFolder(folder.left(slash)))
            return false;
        if (::mkdir(folder.constData(), 0700) == 0)
            return true;
    }
    if (errno != EEXIST)
        return false;
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    errno = ENOTDIR;
    return false;
}

void PutNumber(char* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<char>(value >> (8 * i));
}

std::uint64_t GetNumber(const char* at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

// A text edited in place: the bytes on both sides of a gap at the editing
// point, so that edits near each other cost what they change, not the text.
class TGapText {
public:
    explicit TGapText(const QByteArray& text) : FBytes(text), FGapStart(text.size()), FGapEnd(text.size()) {}
    qsizetype Length() const { return FBytes.size() - (FGapEnd - FGapStart); }
    void Replace(qsizetype position, qsizetype removed, QByteArrayView inserted)
    {
        MoveGap(position);
        FGapEnd += removed;
        if (FGapEnd - FGapStart < inserted.size())
            Widen(inserted.size());
        std::memcpy(FBytes.data() + FGapStart, inserted.data(), static_cast<size_t>(inserted.size()));
        FGapStart += inserted.size();
    }
    QByteArray Take()
    {
        MoveGap(Length());
        FBytes.truncate(FGapStart);
        return std::move(FBytes);
    }

private:
    void MoveGap(qsizetype position)
    {
        char* const bytes = FBytes.data();
        if (position < FGapStart) {
            const qsizetype moved = FGapStart - position;
            std::memmove(bytes + FGapEnd - moved, bytes + position, static_cast<size_t>(moved));
            FGapStart -= moved;
            FGapEnd -= moved;
        } else if (position > FGapStart) {
            const qsizetype moved = position - FGapStart;
            std::memmove(bytes + FGapStart, bytes + FGapEnd, static_cast<size_t>(moved));
            FGapStart += moved;
            FGapEnd += moved;
        }
    }
    void Widen(qsizetype needed)
    {
        const qsizetype after = FBytes.size() - FGapEnd;
        const qsizetype grow = std::max(needed, FBytes.size() / 2 + 4096);
        FBytes.resize(FBytes.size() + grow);
        char* const bytes = FBytes.data();
        std::memmove(bytes + FBytes.size() - after, bytes + FGapEnd, static_cast<size_t>(after));
        FGapEnd = FBytes.size() - after;
    }

    QByteArray FBytes;
    qsizetype FGapStart;
    qsizetype FGapEnd;
};

// Applies the journal's whole, intact records to `text`, stopping at the
// first one that is cut short, damaged or does not fit the text.
QByteArray Replay(const QByteArray& base, QByteArrayView journal)
{
    if (journal.isEmpty())
        return base;
    TGapText text(base);
    qsizetype at = 0;
    while (journal.size() - at >= EditHeaderSize + EditCheckSize) {
        const char* const record = journal.data() + at;
        const std::uint64_t position = GetNumber(record);
        const std::uint64_t removed = GetNumber(record + 8);
        const std::uint64_t inserted = GetNumber(record + 16);
        if (inserted > std::uint64_t(journal.size() - at - EditHeaderSize - EditCheckSize))
            break;
        const qsizetype checked = EditHeaderSize + static_cast<qsizetype>(inserted);
        if (GetNumber(record + checked) != TContentHash::Of(QByteArrayView(record, checked)))
            break;
        const auto length = std::uint64_t(text.Length());
        if (position > length || removed > length - position)
            break;
        text.Replace(static_cast<qsizetype>(position), static_cast<qsizetype>(removed),
                     QByteArrayView(record + EditHeaderSize, static_cast<qsizetype>(inserted)));
        at += checked + EditCheckSize;
    }
    return text.Take();
}

} // namespace

TSnapshotStore& TSnapshotStore::Instance()
{
    static TSnapshotStore store(DefaultFolder());
    return store;
}

QString TSnapshotStore::DefaultFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state))
        return QDir::cleanPath(state + QStringLiteral("/lectorn"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/state/lectorn"));
}

TSnapshotStore::TSnapshotStore(QString folder) : FFolder(std::move(folder))
{
    FSession = QByteArray::number(::getpid()) + '-'
               + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    FWorker = std::thread([this] { Run(); });
}

TSnapshotStore::~TSnapshotStore()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    FWorker.join();
    ReleaseClaimed();
    if (!FSessionLock.valid())
        return;
    // A session that leaves no snapshot leaves no lock file either.
    const QString prefix = QString::fromLatin1(FSession) + u'-';
    if (QDir(FFolder).entryList({prefix + u'*' + SnapshotSuffix}, QDir::Files | QDir::Hidden).isEmpty())
        ::unlink(Native(FFolder + u'/' + QString::fromLatin1(FSession) + LockSuffix).constData());
    // Unlocked only after its file is gone: while the lock is held no other
    // copy can take this session for an orphan.
    FSessionLock.reset();
}

int TSnapshotStore::NewId()
{
    return ++FLastId;
}

TSnapshotStore::TRequest& TSnapshotStore::RestartRequest(int id, QByteArray path)
{
    // What was queued before is replaced, except a snapshot still to be
    // taken over (AdoptFrom), which stays to be renamed first.
    TRequest& request = FQueue[id];
    QByteArray adoptFrom = std::move(request.AdoptFrom);
    request = TRequest{};
    request.Path = std::move(path);
    request.AdoptFrom = std::move(adoptFrom);
    return request;
}

void TSnapshotStore::Write(int id, QByteArray path, QByteArray text)
{
    {
        std::lock_guard lock(FMutex);
        // A claimed snapshot still waiting to be taken over is renamed
        // first and then overwritten, so it is not left behind.
        TRequest& request = RestartRequest(id, std::move(path));
        request.HasText = true;
        request.Text = std::move(text);
    }
    FWake.notify_all();
}

void TSnapshotStore::Begin(int id, QByteArray path, TSnapshotBase base)
{
    {
        std::lock_guard lock(FMutex);
        RestartRequest(id, std::move(path)).Base = std::move(base);
    }
    FWake.notify_all();
}

void TSnapshotStore::Append(int id, qint64 position, qint64 removed, QByteArrayView inserted)
{
    const QByteArray record = EncodeEdit(position, removed, inserted);
    {
        std::lock_guard lock(FMutex);
        FQueue[id].Edits.append(record);
    }
    FWake.notify_all();
}

QByteArray TSnapshotStore::EncodeEdit(qint64 position, qint64 removed, QByteArrayView inserted)
{
    QByteArray record(EditHeaderSize + inserted.size() + EditCheckSize, Qt::Uninitialized);
    char* const bytes = record.data();
    PutNumber(bytes, std::uint64_t(position));
    PutNumber(bytes + 8, std::uint64_t(removed));
    PutNumber(bytes + 16, std::uint64_t(inserted.size()));
    std::memcpy(bytes + EditHeaderSize, inserted.data(), static_cast<size_t>(inserted.size()));
    const qsizetype checked = EditHeaderSize + inserted.size();
    PutNumber(bytes + checked, TContentHash::Of(QByteArrayView(bytes, checked)));
    return record;
}

qint64 TSnapshotStore::CompactionThreshold(qint64 textLength)
{
    // A journal a quarter of the text's size costs little to replay and
    // less to keep than rewriting the text for every few keys.
    return (1 << 20) + textLength / 4;
}

void TSnapshotStore::Adopt(int id, const TSnapshot& snapshot)
{
    {
        std::lock_guard lock(FMutex);
        TRequest& request = FQueue[id];
        request = TRequest{};
        request.Path = snapshot.Path;
        request.HasText = true;
        request.Text = snapshot.Text;
        request.AdoptFrom = Native(snapshot.File);
        request.TextInAdopted = true;
    }
    FWake.notify_all();
}

void TSnapshotStore::Remove(int id)
{
    FListeners.erase(id);
    FNeedsText.erase(id);
    {
        std::lock_guard lock(FMutex);
        // A claimed snapshot still waiting to be taken over goes as well.
        TRequest& request = FQueue[id];
        request.Remove = true;
        request.Path.clear();
        request.HasText = false;
        request.Text.clear();
        request.Base.reset();
        request.Edits.clear();
    }
    FWake.notify_all();
}

void TSnapshotStore::Listen(int id, std::function<void(const QString& error)> written, std::function<void()> needsText)
{
    FListeners[id] = std::move(written);
    if (needsText)
        FNeedsText[id] = std::move(needsText);
    else
        FNeedsText.erase(id);
}

void TSnapshotStore::StopListening(int id)
{
    FListeners.erase(id);
    FNeedsText.erase(id);
}

void TSnapshotStore::ReportNeedsText(int id)
{
    const auto listener = FNeedsText.find(id);
    if (listener == FNeedsText.end())
        return;
    const std::function<void()> needsText = listener->second;
    needsText();
}

void TSnapshotStore::Report(int id, const QString& error)
{
    const auto listener = FListeners.find(id);
    if (listener == FListeners.end())
        return;
    // The listener may stop listening while it hears.
    const std::function<void(const QString&)> written = listener->second;
    written(error);
}

void TSnapshotStore::Flush()
{
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FQueue.empty() && !FWorking; });
}

QString TSnapshotStore::LastError() const
{
    std::lock_guard lock(FMutex);
    return FLastError;
}

// Runs on the store's worker thread.
void TSnapshotStore::Run()
{
    std::unique_lock lock(FMutex);
    while (true) {
        FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
        if (FQueue.empty())
            return;
        auto first = FQueue.begin();
        const int id = first->first;
        const TRequest request = std::move(first->second);
        FQueue.erase(first);
        FWorking = true;
        lock.unlock();
        Store(id, request);
        lock.lock();
        FWorking = false;
        if (FQueue.empty())
            FIdle.notify_all();
    }
}

QByteArray TSnapshotStore::SnapshotName(int id) const
{
    return FSession + '-' + QByteArray::number(id) + Native(SnapshotSuffix);
}

// Worker thread: the lock that marks this session as alive, taken before
// its first snapshot exists. Taken again when its file is no longer the one
// held (the folder removed, moved or replaced while the program ran): a lock
// on a file nobody can open would leave this session's snapshots looking
// like orphans.
bool TSnapshotStore::OpenSession()
{
    const QByteArray path = Native(FFolder) + '/' + FSession + Native(LockSuffix);
    if (FSessionLock.valid()) {
        struct stat held {};
        struct stat named {};
        if (::fstat(FSessionLock.get(), &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino)
            return true;
        FSessionLock.reset();
    }
    if (!MakeFolder(Native(FFolder)))
        return false;
    TFileDescriptor lock(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0)
        return false;
    FSessionLock.reset(lock.release());
    return true;
}

// Worker thread.
void TSnapshotStore::Store(int id, const TRequest& request)
{
    const QByteArray target = Native(FFolder) + '/' + SnapshotName(id);
    if (request.Remove) {
        FJournals.erase(id);
        ::unlink(target.constData());
        if (!request.AdoptFrom.isEmpty())
            ::unlink(request.AdoptFrom.constData());
        return;
    }
    QString error;
    bool mismatch = false;
    if (!OpenSession()) {
        error = SystemErrorMessage(errno == 0 ? EIO : errno);
        FJournals.erase(id);
    } else {
        const bool adopted = !request.AdoptFrom.isEmpty()
                             && ::rename(request.AdoptFrom.constData(), target.constData()) == 0;
        if (adopted && request.TextInAdopted) {
            // Appended to where it lies when it holds the text alone in the
            // form that takes a journal; otherwise (the earlier form, or a
            // journal, which may end in a torn record) written anew.
            const qint64 whole = Encode(request.Path, request.Text.size()).size() + request.Text.size();
            TFileDescriptor file(::open(target.constData(), O_RDWR | O_CLOEXEC));
            char magic[Magic.size()] {};
            struct stat info {};
            if (file.get() >= 0 && ::fstat(file.get(), &info) == 0 && info.st_size == whole
                && ::pread(file.get(), magic, sizeof magic, 0) == Magic.size()
                && QByteArrayView(magic, Magic.size()) == Magic) {
                FJournals.erase(id);
                TJournal& journal = FJournals[id];
                journal.File.reset(file.release());
                journal.TextLength = request.Text.size();
            } else {
                error = WriteSnapshot(id, target, request.Path, request.Text);
            }
        } else if (request.HasText) {
            error = WriteSnapshot(id, target, request.Path, request.Text);
            // One copy of the text is enough once the new one is on disk.
            if (error.isEmpty() && !adopted && !request.AdoptFrom.isEmpty())
                ::unlink(request.AdoptFrom.constData());
        } else if (request.Base) {
            error = CopyBase(id, target, request.Path, *request.Base, mismatch);
        }
        if (error.isEmpty() && !request.Edits.isEmpty()) {
            // Edits of a text the store no longer holds wait for the Write
            // that a failure or a changed base file brings.
            if (FJournals.contains(id))
                error = AppendEdits(id, target, request.Edits);
        }
        if (!error.isEmpty())
            FJournals.erase(id);
    }
    {
        std::lock_guard lock(FMutex);
        FLastError = error;
    }
    if (mismatch)
        QMetaObject::invokeMethod(&FReports, [this, id] { ReportNeedsText(id); }, Qt::QueuedConnection);
    else if (request.HasText || request.Base || !error.isEmpty() || !request.Edits.isEmpty())
        QMetaObject::invokeMethod(&FReports, [this, id, error] { Report(id, error); }, Qt::QueuedConnection);
}

// Worker thread.
TFileDescriptor TSnapshotStore::MakeTemporary(int id, QByteArray& name) const
{
    name = Native(FFolder) + "/." + FSession + '-' + QByteArray::number(id) + ".XXXXXX";
    return TFileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
}

// Worker thread: the synced temporary file `file` becomes the snapshot, and
// the journal that is appended to it.
namespace {
bool PutInPlace(TFileDescriptor& file, const QByteArray& temporary, const QByteArray& target, const QByteArray& folder)
{
    if (::fsync(file.get()) != 0 || ::rename(temporary.constData(), target.constData()) != 0)
        return false;
    TFileDescriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return true;
}
} // namespace

// Worker thread.
QString TSnapshotStore::WriteSnapshot(int id, const QByteArray& target, const QByteArray& path, const QByteArray& text)
{
    FJournals.erase(id);
    QByteArray temporary;
    TFileDescriptor file = MakeTemporary(id, temporary);
    if (file.get() < 0)
        return SystemErrorMessage(errno);
    const QByteArray header = Encode(path, text.size());
    errno = 0;
    if (!WriteAll(file.get(), header.constData(), header.size()) || !WriteAll(file.get(), text.constData(), text.size())
        || !PutInPlace(file, temporary, target, Native(FFolder))) {
        const int error = errno == 0 ? EIO : errno;
        ::unlink(temporary.constData());
        return SystemErrorMessage(error);
    }
    TJournal& journal = FJournals[id];
    journal.File.reset(file.release());
    journal.TextLength = text.size();
    return QString();
}

// Worker thread.
QString TSnapshotStore::CopyBase(int id, const QByteArray& target, const QByteArray& path, const TSnapshotBase& base,
                                 bool& mismatch)
{
    FJournals.erase(id);
    struct stat info {};
    QString openError;
    TFileDescriptor source(OpenRegularFile(DecodeFileName(base.File), info, openError));
    if (source.get() < 0) {
        mismatch = true;
        return QString();
    }
    QByteArray temporary;
    TFileDescriptor file = MakeTemporary(id, temporary);
    if (file.get() < 0)
        return SystemErrorMessage(errno);
    const QByteArray header = Encode(path, info.st_size);
    errno = 0;
    bool written = WriteAll(file.get(), header.constData(), header.size());
    TContentHash hash;
    qint64 copied = 0;
    QByteArray piece(CopyPiece, Qt::Uninitialized);
    while (written) {
        const ssize_t got = ::read(source.get(), piece.data(), static_cast<size_t>(piece.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            mismatch = got < 0 || copied != info.st_size;
            break;
        }
        copied += got;
        if (copied > info.st_size) {
            mismatch = true; // grew while copied
            break;
        }
        hash.Add(QByteArrayView(piece.constData(), got));
        written = WriteAll(file.get(), piece.constData(), got);
    }
    mismatch = mismatch || (written && hash.Value() != base.Hash);
    if (mismatch || !written || !PutInPlace(file, temporary, target, Native(FFolder))) {
        const int error = errno == 0 ? EIO : errno;
        ::unlink(temporary.constData());
        return mismatch ? QString() : SystemErrorMessage(error);
    }
    TJournal& journal = FJournals[id];
    journal.File.reset(file.release());
    journal.TextLength = copied;
    return QString();
}

// Worker thread.
QString TSnapshotStore::AppendEdits(int id, const QByteArray& target, const QByteArray& edits)
{
    TJournal& journal = FJournals.at(id);
    const off_t end = ::lseek(journal.File.get(), 0, SEEK_END);
    errno = 0;
    if (end < 0 || !WriteAll(journal.File.get(), edits.constData(), edits.size()) || ::fsync(journal.File.get()) != 0) {
        const int error = errno == 0 ? EIO : errno;
        // What did get there would make the next records unreachable.
        if (end >= 0 && ::ftruncate(journal.File.get(), end) != 0) {
        }
        return SystemErrorMessage(error);
    }
    journal.Length += edits.size();
    for (qsizetype at = 0; at + EditHeaderSize <= edits.size();) {
        const char* const record = edits.constData() + at;
        const auto position = static_cast<qint64>(GetNumber(record));
        const auto removed = static_cast<qint64>(GetNumber(record + 8));
        const auto inserted = static_cast<qint64>(GetNumber(record + 16));
        journal.ReplayCost += std::abs(position - journal.LastPosition) + inserted;
        journal.TextLength += inserted - removed;
        journal.LastPosition = position + inserted;
        at += EditHeaderSize + inserted + EditCheckSize;
    }
    const qint64 threshold = CompactionThreshold(journal.TextLength);
    if (journal.Length >= threshold || journal.ReplayCost >= 4 * threshold)
        return Compact(id, target);
    return QString();
}

// Worker thread: the text with its journal applied, written anew.
QString TSnapshotStore::Compact(int id, const QByteArray& target)
{
    QByteArray content;
    QByteArray path;
    QByteArray text;
    if (!ReadAll(DecodeFileName(target), content) || !Decode(content, path, text))
        return SystemErrorMessage(EIO);
    content.clear();
    return WriteSnapshot(id, target, path, text);
}

QByteArray TSnapshotStore::Encode(const QByteArray& path, qsizetype textLength)
{
    return Magic.toByteArray() + QByteArray::number(path.size()) + '\n' + path + '\n' + QByteArray::number(textLength) + '\n';
}

bool TSnapshotStore::Decode(const QByteArray& content, QByteArray& path, QByteArray& text)
{
    const bool textOnly = content.startsWith(MagicTextOnly);
    if (!textOnly && !content.startsWith(Magic))
        return false;
    qsizetype at = Magic.size();
    // A decimal length on its own line, then that many bytes.
    auto field = [&content, &at](QByteArray& value, bool lineAfter) {
        const qsizetype end = content.indexOf('\n', at);
        if (end < 0)
            return false;
        bool number = false;
        const qlonglong length = content.mid(at, end - at).toLongLong(&number);
        if (!number || length < 0 || length > content.size() - end - 1)
            return false;
        value = content.mid(end + 1, length);
        at = end + 1 + length;
        if (lineAfter) {
            if (at >= content.size() || content[at] != '\n')
                return false;
            ++at;
        }
        return true;
    };
    if (!field(path, true) || !field(text, false) || path.isEmpty())
        return false;
    if (textOnly)
        return at == content.size();
    text = Replay(text, QByteArrayView(content).sliced(at));
    return true;
}

std::vector<TSnapshot> TSnapshotStore::ClaimOrphans()
{
    const QDir folder(FFolder);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const QString own = QString::fromLatin1(FSession);
    for (const QString& name : names) {
        if (!name.endsWith(SnapshotSuffix) && !name.endsWith(LockSuffix))
            continue;
        const QString session = SessionOf(name);
        const QByteArray key = session.toLatin1();
        if (session.isEmpty() || session == own || FClaimed.contains(key))
            continue;
        const QByteArray lockPath = Native(folder.filePath(session + LockSuffix));
        TFileDescriptor lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // alive, or not ours to judge
        FClaimed.try_emplace(key, lock.release());
    }
    std::vector<TSnapshot> snapshots;
    for (const QString& name : names) {
        if (!name.endsWith(SnapshotSuffix) || name.startsWith(u'.')
            || !FClaimed.contains(SessionOf(name).toLatin1()))
            continue;
        TSnapshot snapshot;
        snapshot.File = folder.filePath(name);
        QByteArray content;
        if (ReadAll(snapshot.File, content) && Decode(content, snapshot.Path, snapshot.Text))
            snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

void TSnapshotStore::DiscardClaimed()
{
    const QDir folder(FFolder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        if (FClaimed.contains(SessionOf(name).toLatin1()) && !name.endsWith(LockSuffix))
            ::unlink(Native(folder.filePath(name)).constData());
    ReleaseClaimed();
}

void TSnapshotStore::ReleaseClaimed()
{
    const QDir folder(FFolder);
    for (const auto& claimed : FClaimed) {
        const QString name = QString::fromLatin1(claimed.first);
        // A session with nothing left to offer leaves nothing behind: its
        // lock goes, and the temporary files of a write it did not finish.
        if (folder.entryList({name + QStringLiteral("-*") + SnapshotSuffix}, QDir::Files).isEmpty()) {
            for (const QString& leftover : folder.entryList({QStringLiteral(".") + name + QStringLiteral("-*")}, QDir::Files | QDir::Hidden))
                ::unlink(Native(folder.filePath(leftover)).constData());
            ::unlink(Native(folder.filePath(name + LockSuffix)).constData());
        }
    }
    // Closing the descriptors lets go of the claims.
    FClaimed.clear();
}
