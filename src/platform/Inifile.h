#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>
#include <vector>
#include <sys/types.h>

// The configuration file: plain INI text with "[Section]" lines and
// "Key=Value" lines. Section and key names are compared without letter case;
// values are read up to 2047 characters, with the blanks around them trimmed
// and, when they then stand between a matched pair of double quotes, without
// those; a value that begins or ends with a blank, a carriage return or a
// double quote is written between double quotes, so every value reads back
// exactly (a line feed, which would end the line, is written as a blank). Integers read as
// decimal or, after "0x", "0X" or "$", as hexadecimal; booleans are written
// "1"/"0" and read as integers. A UTF-8 byte-order mark before the first line
// is skipped when reading and kept when writing.
//
// Every write re-reads the file, applies the change and replaces the file
// safely (WriteFileSafely: synced temporary file renamed over it, through any
// chain of symbolic links), so two programs sharing the file keep each other's
// keys and a crash never leaves half a file. Lines the program does not
// understand (text before the first section, lines without "=", bytes that are
// not UTF-8) are kept byte for byte. A file that is missing, unreadable, not a
// regular file (a pipe, a device) or larger than MaxFileSize reads as empty; a
// write that cannot be done, or to a file the user may not write, throws
// Exception("Unable to write to <path>").
class TIniFile {
public:
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
    static constexpr int MaxValueLength = 2047;

    explicit TIniFile(QString fileName);

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // Every entry of the section as "key=value", in file order; an empty value
    // is skipped and a key that stands twice yields its first entry only.
    void ReadSectionValues(const QString& section, QStringList& values) const;
    bool ValueExists(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    // EraseSection, then the values as keys "1".."N" of a new section at the
    // end of the file (none for an empty list): a numbered list, saved in one
    // change of the file.
    void WriteSectionValues(const QString& section, const QStringList& values);
    // Changes a numbered list in one step under the file's lock: `edit` gets
    // the section's values as the file holds them at that moment (another
    // program may have changed them since they were last read; the rules of
    // ReadSectionValues apply) and returns whether it changed them; the
    // section is then written as WriteSectionValues writes it. Returns the
    // values as the file holds them afterwards. `edit` may run twice inside
    // a Batch (once more on the file as it is when the batch ends).
    QStringList EditSectionValues(const QString& section, std::function<bool(QStringList& values)> edit);
    // Forces what was written onto the disk.
    void UpdateFile();

    // Groups the writes made during its lifetime into one replacement of the
    // file, made when the outermost batch ends. Reads inside the batch see the
    // writes already made.
    class Batch {
    public:
        explicit Batch(TIniFile& iniFile);
        ~Batch() noexcept(false);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TIniFile& FIniFile;
    };

private:
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        bool operator==(const Stamp& other) const;
    };

    // The file split at LF; each line keeps a CR that preceded the LF, so
    // joining the lines with LF gives the file's bytes back.
    struct Document {
        QList<QByteArray> lines;
        // lower-case section -> line of its first header; every header line in
        // file order.
        QHash<QString, int> sectionLines;
        QList<int> headerLines;
        // lower-case section -> (lower-case key -> line of its first entry in
        // the first section of that name), built when a section is first
        // looked into: a large file costs one pass over its lines, not one
        // lookup entry per key.
        mutable QHash<QString, QHash<QString, int>> keyLines;
        bool readable = true;
        // A UTF-8 byte-order mark stood before the first line; kept on write.
        bool byteOrderMark = false;
        // Rebuilds the lookups; a change that moves lines must call it (or
        // LinesInserted).
        void Index();
        // `count` lines were inserted at `at`, none of them a section header.
        void LinesInserted(int at, int count);
        // The line of the key, or -1.
        int FindKey(const QString& section, const QString& key) const;
        // The line after the section that starts at `header`.
        int SectionEnd(int header) const;
        QByteArray Content() const;
    };

    const Document& Current() const;
    static Stamp StampOf(const QString& path);
    static Document Parse(const QByteArray& content);
    // The file's content for a change; takes the cache over when it holds
    // the file as it is.
    Document ReadForWrite(const QString& path);
    void Modify(std::function<bool(Document&)> change);
    void Replace(const QString& path, const QByteArray& content) const;
    [[noreturn]] void FailWrite() const;
    QString WriteTarget() const;
    void EndBatch();
    static void EraseSectionLines(Document& document, const QString& section);
    static QStringList SectionValues(const Document& document, const QString& section);
    static bool WriteSectionLines(Document& document, const QString& section, const QStringList& values);

    QString FFileName;
    mutable Document FCache;
    mutable Stamp FCacheStamp;
    mutable bool FCacheValid = false;
    int FBatchDepth = 0;
    std::vector<std::function<bool(Document&)>> FBatchChanges;
    bool FBatchFailed = false;
    // The file as the outermost batch read it.
    Stamp FBatchStamp;
};
