#include "platform/fileio/in_place_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>

#include <array>
#include <atomic>
#include <cerrno>
#include <optional>

#include "platform/fileio/fileio.h"
#include "platform/fileio/held_folder.h"
#include "platform/fileio/path_parts.h"

namespace platform::fileio {
namespace {

using detail::FolderOf;
using detail::NameOf;

// The appends open now, for the clean-up of a run ended by a signal. Slots of atomics rather than a
// list under a lock: the clean-up runs while other threads may be stopped anywhere.
struct OpenAppend {
    std::atomic<int> fd{-1};
    std::atomic<off_t> length{0};
};
constexpr std::size_t kAppendSlots = 64;
std::array<OpenAppend, kAppendSlots> openAppends;
std::atomic<bool> ending{false};

int TakeSlot(int fd, off_t length) {
    for (std::size_t i = 0; i < kAppendSlots; ++i) {
        // Claimed (-2) before it is filled: a slot with a descriptor set is complete.
        int expected = -1;
        if (!openAppends[i].fd.compare_exchange_strong(expected, -2)) continue;
        openAppends[i].length.store(length);
        openAppends[i].fd.store(fd);
        return static_cast<int>(i);
    }
    return -1;
}

void FreeSlot(int slot) {
    if (slot >= 0) openAppends[static_cast<std::size_t>(slot)].fd.store(-1);
}

}  // namespace

int InPlaceAppend::Open(const std::string& path) {
    Undo();
    if (ending.load()) return EINTR;
    std::string target;
    if (const int error = ResolveWriteTarget(path, target)) return error;
    HeldFolder folder;
    if (const int error = folder.Open(FolderOf(target))) return error;
    struct stat listed {};
    if (const int error = folder.Stat(NameOf(target), listed)) return error;
    if (S_ISDIR(listed.st_mode)) return EISDIR;
    if (!S_ISREG(listed.st_mode)) return EINVAL;
    UniqueFd opened;
    // O_NONBLOCK: a FIFO put there since fails at once instead of waiting for a reader.
    if (const int error =
            folder.OpenBeneath(NameOf(target), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, opened))
        return error == ENXIO ? EINVAL : error;
    struct stat st {};
    if (::fstat(opened.Get(), &st) != 0) return errno;
    // The file the rules let through, and no other put there since.
    if (st.st_dev != listed.st_dev || st.st_ino != listed.st_ino) return ESTALE;
    const int flags = ::fcntl(opened.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    slot_ = TakeSlot(opened.Get(), st.st_size);
    // More appends at once than slots: refused rather than left without their undo.
    if (slot_ < 0) return EMFILE;
    oldLength_ = st.st_size;
    fd_ = std::move(opened);
    return 0;
}

int InPlaceAppend::Finish() {
    if (!fd_.IsOpen()) return EBADF;
    FreeSlot(slot_);
    slot_ = -1;
    const int fd = fd_.Release();
    if (::close(fd) == 0) return 0;
    // A failed close may mean data that never reached the file (a network file system): it is not
    // kept half. Closed already, the file can no longer be truncated through its descriptor.
    return errno;
}

void InPlaceAppend::Undo() {
    if (!fd_.IsOpen()) return;
    [[maybe_unused]] const int ignored = ::ftruncate(fd_.Get(), oldLength_);
    FreeSlot(slot_);
    slot_ = -1;
    fd_.Reset();
}

void UndoUnfinishedAppendsForExit() {
    ending.store(true);
    // The thread that appends may go on writing while the process ends: its descriptor is turned to
    // /dev/null first, so that nothing it writes lands after the truncation. A write already under
    // way in the kernel may still land: the file is truncated once more after a moment.
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int held[kAppendSlots];
    off_t lengths[kAppendSlots];
    std::size_t count = 0;
    for (OpenAppend& open : openAppends) {
        const int fd = open.fd.load();
        if (fd < 0) continue;
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0) continue;
        if (nothing >= 0) ::dup3(nothing, fd, O_CLOEXEC);
        held[count] = own;
        lengths[count++] = open.length.load();
    }
    for (std::size_t i = 0; i < count; ++i) {
        [[maybe_unused]] const int ignored = ::ftruncate(held[i], lengths[i]);
    }
    if (count > 0) {
        const timespec moment{0, 20'000'000};
        ::nanosleep(&moment, nullptr);
    }
    for (std::size_t i = 0; i < count; ++i) {
        [[maybe_unused]] const int ignored = ::ftruncate(held[i], lengths[i]);
        ::close(held[i]);
    }
    if (nothing >= 0) ::close(nothing);
}

}  // namespace platform::fileio
