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
// values are stored raw and read up to 2047 characters, with the blanks around
// them trimmed. Integers read as decimal or, after "0x", "0X" or "$", as
// hexadecimal; booleans are written "1"/"0" and read as integers.
//
// Every write re-reads the file, applies the change and replaces the file
// atomically (temporary file in the same folder, then rename), so two programs
// sharing the file keep each other's keys and a crash never leaves half a file.
// Lines the program does not understand (text before the first section, lines
// without "=", bytes that are not UTF-8) are kept byte for byte. A file that is
// missing, unreadable or larger than MaxFileSize reads as empty; a write that
// cannot be done throws Exception("Unable to write to <path>").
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
        // lower-case "section\nkey" -> line of the first such key in the first
        // such section; lower-case section -> line of its first header.
        QHash<QString, int> keyLines;
        QHash<QString, int> sectionLines;
        bool readable = true;
        void Index();
    };

    const Document& Current() const;
    static Stamp StampOf(const QString& path);
    static Document Parse(const QByteArray& content);
    Document ReadForWrite(const QString& path) const;
    void Modify(std::function<bool(Document&)> change);
    void Replace(const QString& path, const QByteArray& content) const;
    [[noreturn]] void FailWrite() const;
    QString WriteTarget() const;
    void EndBatch();

    QString FFileName;
    mutable Document FCache;
    mutable Stamp FCacheStamp;
    mutable bool FCacheValid = false;
    int FBatchDepth = 0;
    std::vector<std::function<bool(Document&)>> FBatchChanges;
    bool FBatchFailed = false;
};
