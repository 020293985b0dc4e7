/*
 * Maps regular files read-only and whole, and keeps a file that shrinks under its mapping from
 * ending the program with SIGBUS. Open opens the file, refuses an empty /proc or /sys file, and
 * calls Map. Map installs one process-wide SIGBUS handler, maps the file and records the mapping's
 * address range in a fixed table of slots; a region gives its slot back before it unmaps. The
 * handler looks up the faulting address in that table, maps a page of zeros over the faulting page
 * and marks the slot damaged, or else passes the signal on to the action that was there before.
 * Refresh compares the path's identity with the open descriptor's, and on a new size swaps in a
 * fresh region under FLock while holders of the old one keep it.
 */
#include "Mappedfile.h"
#include "Filedescriptor.h"
#include "Filenames.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <limits>

#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files of /proc and /sys say they are empty and are made as they are
// read: a mapping of them shows nothing.
bool IsMadeOnReading(int descriptor)
{
    struct statfs system {};
    // A failing fstatfs counts as an ordinary file system, so Open goes on and maps the file.
    if (::fstatfs(descriptor, &system) != 0)
        return false;
    return system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC;
}

// The mappings the SIGBUS handler may mend. A handler cannot take a lock, so
// the table is a fixed array of atomics: a slot is filled before its mapping
// is handed out and emptied before the mapping goes.
struct TGuardSlot {
    // A Begin of 0 marks a free slot; End is one past the last mapped byte.
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};
    std::atomic<bool> Damaged{false};
};

// At most this many guarded mappings exist at once; one more makes Map unmap it and fail.
constexpr int SlotCount = 1024;
std::array<TGuardSlot, SlotCount> Slots;
std::mutex SlotLock; // taking and giving back slots, never in the handler
// Stays 4096 only until InstallBusHandler reads the real page size.
std::uintptr_t PageSize = 4096;
struct sigaction PreviousBusAction {};

// A quarter of the address space: on 64 bits about 2^62 bytes. Only later Map calls see a changed
// limit.
std::atomic<std::uint64_t> MappingLimit{std::numeric_limits<std::size_t>::max() / 4};

void PassOn(int signal, siginfo_t* info, void* context)
{
    // A handler that takes siginfo is preferred, since it expects the same three arguments this
    // one got.
    if ((PreviousBusAction.sa_flags & SA_SIGINFO) && PreviousBusAction.sa_sigaction) {
        PreviousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (PreviousBusAction.sa_handler != SIG_DFL && PreviousBusAction.sa_handler != SIG_IGN) {
        PreviousBusAction.sa_handler(signal);
        return;
    }
    // Not a page of ours: the fault is a real one. With the default action
    // back, the faulting instruction runs again and ends the program as it
    // would have without this handler.
    ::signal(SIGBUS, SIG_DFL);
}

// A page of a guarded mapping lies past its file's end: put a private page of
// zeros in its place, so the read goes on, and mark the mapping damaged.
void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (TGuardSlot& slot : Slots) {
        // TakeSlot stores End before it releases Begin, so a nonzero Begin read with acquire comes
        // with its End already set.
        const std::uintptr_t begin = slot.Begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= slot.End.load(std::memory_order_acquire))
            continue;
        // Rounds down to the page start: with pages of 4096, address 0x7f0000001234 gives
        // 0x7f0000001000.
        void* page = reinterpret_cast<void*>(address & ~(PageSize - 1));
        // MAP_FIXED replaces the faulting page in place; when the handler returns, the faulting
        // read runs again and now reads zeros.
        if (::mmap(page, PageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.Damaged.store(true, std::memory_order_release);
            return;
        }
        // The address was ours but could not be mended, so no other slot is tried and the signal
        // goes on.
        break;
    }
    PassOn(signal, info, context);
}

void InstallBusHandler()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        PageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // SA_NODEFER leaves SIGBUS unblocked while this handler runs.
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &PreviousBusAction);
    });
}

int TakeSlot(const char* data, std::uint64_t size)
{
    std::lock_guard lock(SlotLock);
    for (int index = 0; index < SlotCount; ++index) {
        TGuardSlot& slot = Slots[index];
        // A relaxed load is enough here: SlotLock serializes every take and give-back.
        if (slot.Begin.load(std::memory_order_relaxed) != 0)
            continue;
        // Cleared before Begin is published, so a new mapping never inherits the damage of the
        // slot's last owner.
        slot.Damaged.store(false, std::memory_order_relaxed);
        slot.End.store(reinterpret_cast<std::uintptr_t>(data) + size, std::memory_order_release);
        slot.Begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
        return index;
    }
    return -1;
}

void GiveBackSlot(int index)
{
    std::lock_guard lock(SlotLock);
    // Begin is cleared first, so the handler sees the slot free before its End changes.
    Slots[index].Begin.store(0, std::memory_order_release);
    Slots[index].End.store(0, std::memory_order_release);
}

} // namespace

TMappedRegion::~TMappedRegion()
{
    // The slot goes before the pages do: once unmapped, the addresses may hold another mapping,
    // which the handler must not mend.
    if (FSlot >= 0)
        GiveBackSlot(FSlot);
    if (FData)
        ::munmap(const_cast<char*>(FData), static_cast<std::size_t>(FSize));
}

bool TMappedRegion::Damaged() const
{
    // A region without a slot, as the empty one, is never damaged.
    return FSlot >= 0 && Slots[FSlot].Damaged.load(std::memory_order_acquire);
}

void TMappedRegion::Release(std::uint64_t from, std::uint64_t to) const
{
    // Only whole pages inside the range are released: with pages of 4096, from 100 and to 10000
    // become 4096 and 8192, and to is first cut to FSize.
    const std::uint64_t page = PageSize;
    from = (from + page - 1) / page * page;
    to = std::min(to, FSize) / page * page;
    if (FData && from < to)
        ::madvise(const_cast<char*>(FData) + from, std::size_t(to - from), MADV_DONTNEED);
}

void TMappedFile::SetMappingLimit(std::uint64_t bytes)
{
    MappingLimit.store(bytes);
}

std::unique_ptr<TMappedFile> TMappedFile::Open(const QString& path, QString& error)
{
    struct stat info {};
    TFileDescriptor file(OpenRegularFile(path, info, error));
    if (!file.valid())
        return nullptr;
    // Only an empty file of /proc or /sys is refused; an empty ordinary file maps to an empty
    // region.
    if (info.st_size == 0 && IsMadeOnReading(file.get())) {
        error = QStringLiteral("The file is made by the system as it is read and has no size to map");
        return nullptr;
    }
    // The descriptor now belongs to TMappedFile; if Map fails below, destroying `mapped` closes
    // it.
    std::unique_ptr<TMappedFile> mapped(new TMappedFile(path, file.release(), info.st_dev, info.st_ino));
    std::shared_ptr<const TMappedRegion> region = mapped->Map(static_cast<std::uint64_t>(info.st_size), error);
    if (!region)
        return nullptr;
    mapped->FRegion = std::move(region);
    return mapped;
}

TMappedFile::TMappedFile(QString path, int descriptor, dev_t device, ino_t inode)
    : FPath(std::move(path)), FDescriptor(descriptor), FDevice(device), FInode(inode)
{
}

TMappedFile::~TMappedFile()
{
    ::close(FDescriptor);
}

std::shared_ptr<const TMappedRegion> TMappedFile::Region() const
{
    std::lock_guard lock(FLock);
    return FRegion;
}

std::shared_ptr<const TMappedRegion> TMappedFile::Map(std::uint64_t size, QString& error) const
{
    // An empty size is never passed to mmap; the region has no data and no slot.
    if (size == 0)
        return std::shared_ptr<const TMappedRegion>(new TMappedRegion(nullptr, 0, -1));
    if (size > MappingLimit.load()) {
        error = QStringLiteral("The file is too large to be mapped into memory (%1 bytes)").arg(size);
        return nullptr;
    }
    // Installed before the first mapping exists, so no guarded page can fault without the handler
    // in place.
    InstallBusHandler();
    void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, FDescriptor, 0);
    if (data == MAP_FAILED) {
        error = QStringLiteral("The file could not be mapped into memory: %1").arg(SystemErrorMessage(errno));
        return nullptr;
    }
    const int slot = TakeSlot(static_cast<const char*>(data), size);
    // A full table undoes the mapping, so no mapping lives unguarded.
    if (slot < 0) {
        ::munmap(data, static_cast<std::size_t>(size));
        error = QStringLiteral("Too many files are mapped into memory at once");
        return nullptr;
    }
    return std::shared_ptr<const TMappedRegion>(new TMappedRegion(static_cast<const char*>(data), size, slot));
}

TMappedFile::TChange TMappedFile::Refresh(QString& error)
{
    struct stat named {};
    // stat follows the name, to see whether the path still leads to the inode this object holds
    // open.
    if (::stat(EncodeFileName(FPath).constData(), &named) != 0)
        return TChange::Gone;
    if (named.st_dev != FDevice || named.st_ino != FInode)
        return TChange::Replaced;
    struct stat opened {};
    // The size comes from the descriptor held, not from whatever the path names.
    if (::fstat(FDescriptor, &opened) != 0)
        return TChange::Gone;
    const auto size = static_cast<std::uint64_t>(opened.st_size);
    const std::uint64_t mapped = Region()->Size();
    if (size == mapped)
        return TChange::None;
    std::shared_ptr<const TMappedRegion> region = Map(size, error);
    // A failed new mapping leaves the current region in place; only `error` tells of it.
    if (!region)
        return TChange::None;
    // The mapping is made outside the lock, so Region() callers never wait for mmap.
    std::lock_guard lock(FLock);
    FRegion = std::move(region);
    // With 1000 bytes mapped and a size of 1500 now, the result is Grew; 800 would give Shrank.
    return size > mapped ? TChange::Grew : TChange::Shrank;
}
