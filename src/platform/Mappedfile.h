#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include <sys/types.h>

// One read-only mapping of a file's first Size() bytes. A reader keeps the
// shared pointer it was given for as long as it reads, so a newer mapping of
// a grown file can replace it without pulling the pages from under a worker.
//
// A file may shrink while it is mapped (a log rotated by truncation, a file
// rewritten in place). Reading a page past the new end would raise SIGBUS and
// end the program; instead, the program's SIGBUS handler puts a page of zeros
// in the faulting page's place and marks the mapping Damaged(). Whoever reads
// checks Damaged() after reading and treats what it read as void: the file
// is opened and mapped again.
class TMappedRegion {
public:
    ~TMappedRegion();
    TMappedRegion(const TMappedRegion&) = delete;
    TMappedRegion& operator=(const TMappedRegion&) = delete;

    const char* Data() const { return FData; }
    std::uint64_t Size() const { return FSize; }
    // True once a page of this mapping was found past the file's end.
    bool Damaged() const;
    // Lets the system take back the pages of [from, to) from this process
    // (they stay in the system's file cache): a scan over gigabytes leaves
    // the program's resident memory as it was. Reading them again is safe.
    void Release(std::uint64_t from, std::uint64_t to) const;

private:
    friend class TMappedFile;
    TMappedRegion(const char* data, std::uint64_t size, int slot) : FData(data), FSize(size), FSlot(slot) {}

    const char* FData;
    std::uint64_t FSize;
    int FSlot; // its entry in the table the SIGBUS handler reads; -1 for none
};

// A regular file opened for reading and mapped into memory whole, never
// copied. The file stays open, so a file replaced by rename keeps its old
// content here until Reopen; Refresh follows a file that grows.
class TMappedFile {
public:
    // Opens and maps `path`. Refuses, with `error` set to one line a user can
    // read, what is not a regular file (a FIFO, a device, a folder), a file
    // the address space cannot hold, and a failed mapping. An empty file maps
    // to an empty region.
    static std::unique_ptr<TMappedFile> Open(const QString& path, QString& error);
    ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    const QString& Path() const { return FPath; }
    // The newest mapping. Safe to call from any thread.
    std::shared_ptr<const TMappedRegion> Region() const;

    enum class TChange { None, Grew, Shrank, Replaced, Gone };
    // Looks at the file again: when it grew, maps it again at its new size
    // (the old region stays valid for those who hold it); when it shrank,
    // maps the smaller size. Replaced and Gone say that the path now names
    // another file or none: the mapping is left as it was, for the caller to
    // Open the path again. `error` is set when a new mapping failed.
    TChange Refresh(QString& error);

    // The largest file mapped (the address space, less room for the rest of
    // the program); tests may lower it.
    static void SetMappingLimit(std::uint64_t bytes);

private:
    TMappedFile(QString path, int descriptor, dev_t device, ino_t inode);
    // Maps the first `size` bytes; null with `error` set on failure.
    std::shared_ptr<const TMappedRegion> Map(std::uint64_t size, QString& error) const;

    QString FPath;
    int FDescriptor;
    dev_t FDevice;
    ino_t FInode;
    mutable std::mutex FLock; // guards FRegion
    std::shared_ptr<const TMappedRegion> FRegion;
};
