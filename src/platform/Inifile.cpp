#include "Inifile.h"

#include "Exception.h"
#include "Filedescriptor.h"
#include "Safewrite.h"
#include "Filenames.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray TrimBlanks(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (begin < end && blank(bytes[begin]))
        ++begin;
    while (end > begin && blank(bytes[end - 1]))
        --end;
    return bytes.sliced(begin, end - begin).toByteArray();
}

// Values are kept as the file has them: text that is not UTF-8 (a file name
// in Latin-1) comes back byte for byte when written again.
QString Decode(const QByteArray& bytes)
{
    return DecodeFileName(bytes);
}

// "[name]" (blanks allowed around it) gives true with the name.
bool SectionHeader(const QByteArray& line, QByteArray& name)
{
    const QByteArray trimmed = TrimBlanks(line);
    if (!trimmed.startsWith('['))
        return false;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return false;
    name = TrimBlanks(QByteArrayView(trimmed).sliced(1, close - 1));
    return true;
}

// A cheap first test: the first non-blank character is "[".
bool MayBeSectionHeader(const QByteArray& line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\r')
            return c == '[';
    }
    return false;
}

// "key=value" gives true with the trimmed key and value; a value that stands
// between a matched pair of double quotes is the text between them.
bool KeyLine(const QByteArray& line, QByteArray& key, QByteArray& value)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return false;
    key = TrimBlanks(QByteArrayView(line).first(equals));
    value = TrimBlanks(QByteArrayView(line).sliced(equals + 1));
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.sliced(1, value.size() - 2);
    return !key.isEmpty();
}

QString Folded(const QString& text) { return text.toCaseFolded(); }

// A value must stay on its one line: a line feed in it would add lines or
// sections to the file. A carriage return does not end a line here (lines
// end at LF), so one inside the value is kept as it is: a file name may hold
// one. One that begins or ends with a blank, a carriage return (which would
// read as part of a CRLF line end) or a double quote goes between double
// quotes, so that reading gives it back exactly.
QByteArray ValueBytes(const QString& value)
{
    QByteArray bytes = EncodeFileName(value);
    bytes.replace('\n', ' ');
    auto edge = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '"'; };
    if (!bytes.isEmpty() && (edge(bytes.front()) || edge(bytes.back())))
        bytes = '"' + bytes + '"';
    return bytes;
}

const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool ParseInteger(QString text, int& result)
{
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(u'$')) {
        base = 16;
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    if (text.isEmpty())
        return false;
    bool ok = false;
    const qulonglong magnitude = text.toULongLong(&ok, base);
    if (!ok)
        return false;
    // Hexadecimal spans the whole 32 bits (colours such as $80000005);
    // decimal must fit a signed 32-bit integer.
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFull)
            return false;
        const auto bits = static_cast<quint32>(magnitude);
        result = static_cast<int>(negative ? 0u - bits : bits);
        return true;
    }
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return false;
    result = negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

// Holds an advisory lock on the file's folder while a write re-reads and
// replaces the file, so two programs writing at once take turns. Folders that
// cannot be opened are written without the lock.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : FDescriptor(::open(EncodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (FDescriptor.valid())
            while (::flock(FDescriptor.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    TFileDescriptor FDescriptor; // closing it lets the lock go
};

// Reads a whole file; false when it cannot be read or exceeds `limit`.
bool ReadWholeFile(const QString& path, qint64 limit, QByteArray& content, bool& missing)
{
    missing = false;
    // Never blocks on a pipe, which then fails the regular-file check below.
    TFileDescriptor file(::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        missing = errno == ENOENT;
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return false;
    content.resize(static_cast<qsizetype>(info.st_size));
    qsizetype done = 0;
    while (true) {
        if (done == content.size())
            content.resize(done + 4096); // the file may have grown since fstat
        const ssize_t got = ::read(file.get(), content.data() + done, static_cast<size_t>(content.size() - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        done += got;
        if (done > limit)
            return false;
    }
    content.truncate(done);
    return true;
}

} // namespace

bool TIniFile::Stamp::operator==(const Stamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) {}

TIniFile::Stamp TIniFile::StampOf(const QString& path)
{
    Stamp stamp;
    struct stat info {};
    if (::stat(EncodeFileName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    return stamp;
}

void TIniFile::Document::Index()
{
    keyLines.clear();
    sectionLines.clear();
    headerLines.clear();
    QByteArray name;
    for (int i = 0; i < lines.size(); ++i) {
        if (!MayBeSectionHeader(lines[i]) || !SectionHeader(lines[i], name))
            continue;
        headerLines << i;
        const QString folded = Folded(Decode(name));
        if (!sectionLines.contains(folded))
            sectionLines.insert(folded, i);
    }
}

void TIniFile::Document::LinesInserted(int at, int count)
{
    keyLines.clear();
    for (int& line : headerLines)
        if (line >= at)
            line += count;
    for (int& line : sectionLines)
        if (line >= at)
            line += count;
}

int TIniFile::Document::SectionEnd(int header) const
{
    const auto next = std::upper_bound(headerLines.cbegin(), headerLines.cend(), header);
    return next == headerLines.cend() ? static_cast<int>(lines.size()) : *next;
}

int TIniFile::Document::FindKey(const QString& section, const QString& key) const
{
    const QString folded = Folded(section);
    const int header = sectionLines.value(folded, -1);
    if (header < 0)
        return -1;
    auto keys = keyLines.find(folded);
    if (keys == keyLines.end()) {
        keys = keyLines.insert(folded, {});
        QByteArray name, value;
        for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
            if (KeyLine(lines[i], name, value)) {
                const QString foldedKey = Folded(Decode(name));
                if (!keys->contains(foldedKey))
                    keys->insert(foldedKey, i);
            }
    }
    return keys->value(Folded(key), -1);
}

TIniFile::Document TIniFile::Parse(const QByteArray& content)
{
    Document document;
    document.byteOrderMark = content.startsWith(ByteOrderMark);
    document.lines = QByteArrayView(content).sliced(document.byteOrderMark ? ByteOrderMark.size() : 0).toByteArray().split('\n');
    document.Index();
    return document;
}

QByteArray TIniFile::Document::Content() const
{
    return (byteOrderMark ? ByteOrderMark : QByteArray()) + lines.join('\n');
}

const TIniFile::Document& TIniFile::Current() const
{
    if (FBatchDepth > 0)
        return FCache;
    const Stamp stamp = StampOf(FFileName);
    if (FCacheValid && stamp == FCacheStamp)
        return FCache;
    QByteArray content;
    bool missing = false;
    if (stamp.exists && ReadWholeFile(FFileName, MaxFileSize, content, missing)) {
        FCache = Parse(content);
    } else {
        FCache = Parse(QByteArray());
        FCache.readable = !stamp.exists || missing;
    }
    FCacheStamp = stamp;
    FCacheValid = true;
    return FCache;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Document& document = Current();
    const int line = document.FindKey(section, key);
    if (line < 0)
        return defaultValue;
    QByteArray name, value;
    KeyLine(document.lines[line], name, value);
    return Decode(value).left(MaxValueLength);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    return ParseInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::ReadSectionValues(const QString& section, QStringList& values) const
{
    values.clear();
    const Document& document = Current();
    const int header = document.sectionLines.value(Folded(section), -1);
    if (header < 0)
        return;
    QByteArray key, value;
    for (int i = header + 1, end = document.SectionEnd(header); i < end; ++i) {
        if (!KeyLine(document.lines[i], key, value) || value.isEmpty())
            continue;
        const QString keyText = Decode(key);
        // Only the first line of a key counts, as a lookup by key would find it.
        if (document.FindKey(section, keyText) != i)
            continue;
        values << keyText + u'=' + Decode(value).left(MaxValueLength);
    }
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return Current().FindKey(section, key) >= 0;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return Current().sectionLines.contains(Folded(section));
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray line = EncodeFileName(key) + '=' + ValueBytes(value);
    Modify([=](Document& document) {
        const bool crlf = !document.lines.isEmpty() && document.lines.first().endsWith('\r');
        const QByteArray ending = crlf ? QByteArray("\r") : QByteArray();
        const int existing = document.FindKey(section, key);
        if (existing >= 0) {
            const QByteArray replacement = line + (document.lines[existing].endsWith('\r') ? "\r" : "");
            if (document.lines[existing] == replacement)
                return false;
            document.lines[existing] = replacement; // no line moves: the index holds
            return true;
        }
        const int header = document.sectionLines.value(Folded(section), -1);
        if (header < 0) {
            // A file that ends with a line end splits into a last empty line;
            // a new section goes in front of it (and ends with one).
            if (document.lines.isEmpty() || !document.lines.last().isEmpty())
                document.lines << QByteArray();
            const int end = static_cast<int>(document.lines.size()) - 1;
            document.lines.insert(end, EncodeFileName(section).prepend('[') + ']' + ending);
            document.lines.insert(end + 1, line + ending);
            document.Index();
            return true;
        }
        // After the section's last non-blank line, so blank lines that separate
        // it from the next section stay where they are.
        int insertAt = header + 1;
        for (int i = header + 1, end = document.SectionEnd(header); i < end; ++i)
            if (!TrimBlanks(document.lines[i]).isEmpty())
                insertAt = i + 1;
        document.lines.insert(insertAt, line + ending);
        document.LinesInserted(insertAt, 1);
        return true;
    });
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    Modify([=](Document& document) {
        const QString wantedSection = Folded(section);
        const QString wantedKey = Folded(key);
        bool inSection = false;
        QByteArray name, keyName, value;
        const qsizetype before = document.lines.size();
        document.lines.removeIf([&](const QByteArray& line) {
            if (SectionHeader(line, name)) {
                inSection = Folded(Decode(name)) == wantedSection;
                return false;
            }
            return inSection && KeyLine(line, keyName, value) && Folded(Decode(keyName)) == wantedKey;
        });
        if (document.lines.size() == before)
            return false;
        document.Index();
        return true;
    });
}

void TIniFile::EraseSection(const QString& section)
{
    Modify([=](Document& document) {
        if (!document.sectionLines.contains(Folded(section)))
            return false;
        EraseSectionLines(document, section);
        document.Index();
        return true;
    });
}

void TIniFile::EraseSectionLines(Document& document, const QString& section)
{
    const QString wanted = Folded(section);
    bool inSection = false;
    QByteArray name;
    const qsizetype last = document.lines.size() - 1;
    qsizetype index = -1;
    // An empty last element stands for the file's final line end; a file
    // without one ends in a line of its own, which goes with its section.
    document.lines.removeIf([&](const QByteArray& line) {
        ++index;
        if (SectionHeader(line, name))
            inSection = Folded(Decode(name)) == wanted;
        return inSection && (index < last || !line.isEmpty());
    });
    if (document.lines.size() == 1 && document.lines.first().isEmpty())
        document.lines.clear();
}

bool TIniFile::WriteSectionLines(Document& document, const QString& section, const QStringList& values)
{
    const bool existed = document.sectionLines.contains(Folded(section));
    if (!existed && values.isEmpty())
        return false;
    EraseSectionLines(document, section);
    if (!values.isEmpty()) {
        const bool crlf = !document.lines.isEmpty() && document.lines.first().endsWith('\r');
        const QByteArray ending = crlf ? QByteArray("\r") : QByteArray();
        // A file that ends with a line end splits into a last empty
        // line; the section goes in front of it.
        if (!document.lines.isEmpty() && document.lines.last().isEmpty())
            document.lines.removeLast();
        document.lines.reserve(document.lines.size() + values.size() + 2);
        document.lines << EncodeFileName(section).prepend('[') + ']' + ending;
        for (qsizetype i = 0; i < values.size(); ++i)
            document.lines << QByteArray::number(i + 1) + '=' + ValueBytes(values[i]) + ending;
        document.lines << QByteArray();
    }
    document.Index();
    return true;
}

void TIniFile::WriteSectionValues(const QString& section, const QStringList& values)
{
    Modify([=](Document& document) { return WriteSectionLines(document, section, values); });
}

QStringList TIniFile::SectionValues(const Document& document, const QString& section)
{
    QStringList values;
    const int header = document.sectionLines.value(Folded(section), -1);
    if (header < 0)
        return values;
    QByteArray key, value;
    for (int i = header + 1, end = document.SectionEnd(header); i < end; ++i) {
        if (!KeyLine(document.lines[i], key, value) || value.isEmpty())
            continue;
        if (document.FindKey(section, Decode(key)) != i)
            continue;
        values << Decode(value).left(MaxValueLength);
    }
    return values;
}

QStringList TIniFile::EditSectionValues(const QString& section, std::function<bool(QStringList& values)> edit)
{
    // Shared with the change, which a batch keeps and runs again when it ends.
    const auto result = std::make_shared<QStringList>();
    Modify([section, edit, result](Document& document) {
        *result = SectionValues(document, section);
        if (!edit(*result))
            return false;
        return WriteSectionLines(document, section, *result);
    });
    return *result;
}

void TIniFile::UpdateFile()
{
    // Every write is already on the disk: the file is synced before it
    // replaces the old one.
}

TIniFile::Document TIniFile::ReadForWrite(const QString& path)
{
    // What was read or written last, when the file has not changed since:
    // a large file is not read again for every write.
    if (FCacheValid && FCache.readable && StampOf(path) == FCacheStamp) {
        FCacheValid = false;
        return std::move(FCache);
    }
    QByteArray content;
    bool missing = false;
    if (!ReadWholeFile(path, MaxFileSize, content, missing) && !missing)
        FailWrite(); // never replace a file whose content we could not read
    return Parse(content);
}

QString TIniFile::WriteTarget() const
{
    // Write through symbolic links (a chain of them) to the file they name,
    // keeping the links.
    try {
        return ResolveSymbolicLinks(FFileName);
    } catch (const Exception&) {
        FailWrite(); // a loop of links
    }
}

void TIniFile::Modify(std::function<bool(Document&)> change)
{
    if (FBatchDepth > 0) {
        if (FBatchFailed)
            FailWrite();
        if (change(FCache))
            FBatchChanges.push_back(change);
        return;
    }
    const QString target = WriteTarget();
    FolderLock lock(QFileInfo(target).absolutePath());
    Document document = ReadForWrite(target);
    if (change(document))
        Replace(target, document.Content());
    FCache = std::move(document);
    FCacheStamp = StampOf(FFileName);
    FCacheValid = true;
}

TIniFile::Batch::Batch(TIniFile& iniFile) : FIniFile(iniFile)
{
    if (FIniFile.FBatchDepth++ > 0)
        return;
    FIniFile.FBatchChanges.clear();
    FIniFile.FBatchFailed = false;
    try {
        // Taken before the read: a change in between shows as a changed file.
        FIniFile.FBatchStamp = StampOf(FIniFile.WriteTarget());
        Document document = FIniFile.ReadForWrite(FIniFile.WriteTarget());
        FIniFile.FCache = std::move(document);
    } catch (const Exception&) {
        // Reported by the first write of the batch, as without a batch.
        FIniFile.FBatchFailed = true;
        FIniFile.FCache = Parse(QByteArray());
    }
}

TIniFile::Batch::~Batch() noexcept(false)
{
    if (--FIniFile.FBatchDepth == 0)
        FIniFile.EndBatch();
}

void TIniFile::EndBatch()
{
    FCacheValid = false;
    const auto changes = std::exchange(FBatchChanges, {});
    if (changes.empty() || FBatchFailed)
        return;
    // An exception is already on its way out when the batch ends early:
    // what it wrote is dropped rather than half applied.
    if (std::uncaught_exceptions() > 0)
        return;
    const QString target = WriteTarget();
    FolderLock lock(QFileInfo(target).absolutePath());
    // Unchanged since the batch read it: what the batch built is written as it
    // is, one read and one write for the whole batch.
    if (StampOf(target) == FBatchStamp) {
        Replace(target, FCache.Content());
        FCacheStamp = StampOf(FFileName);
        FCacheValid = true;
        return;
    }
    // Otherwise the edits are replayed on the file as it is now, so keys that
    // another program wrote since the batch began are kept.
    Document document = ReadForWrite(target);
    bool changed = false;
    for (const auto& change : changes)
        changed = change(document) || changed;
    if (changed)
        Replace(target, document.Content());
    FCache = std::move(document);
    FCacheStamp = StampOf(FFileName);
    FCacheValid = true;
}

void TIniFile::Replace(const QString& path, const QByteArray& content) const
{
    // A file the user may not write is not replaced behind its back either.
    const QByteArray name = EncodeFileName(path);
    if (::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK) != 0)
        FailWrite();
    try {
        WriteFileSafely(path, content);
    } catch (const Exception&) {
        FailWrite();
    }
}

void TIniFile::FailWrite() const
{
    throw Exception(QStringLiteral("Unable to write to %1").arg(FFileName));
}
