#include "platform/fileio/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fileio/held_folder.h"
#include "platform/fileio/path_parts.h"
#include "platform/fileio/trust.h"

namespace platform::fileio {

namespace {

// Every temporary file and staging folder in use, for an interrupted run to remove on its way out.
// No lock is held while a name is made: the folder may be on a file system that hangs. Instead a
// maker counts itself in before it looks whether the process is ending, and enters the name it
// made, or removes it again when the process began ending meanwhile; the ending removes what was
// entered and then waits for the makers still counted in. Names leave only after their removal
// or rename. Never destroyed: threads may still use it at exit.
struct StagedNames {
    std::mutex lock;
    std::set<std::string> names;
    bool ending = false;
    std::atomic<int> making{0};
};

StagedNames& Staged() {
    static auto* staged = new StagedNames;
    return *staged;
}

// Counts a maker in for its lifetime.
class Making {
public:
    Making() { ++Staged().making; }
    ~Making() { --Staged().making; }
    Making(const Making&) = delete;
    Making& operator=(const Making&) = delete;
};

bool Ending() {
    StagedNames& staged = Staged();
    const std::lock_guard guard(staged.lock);
    return staged.ending;
}

// Enters a name just made; false (and nothing entered) when the process is ending.
bool EnterStaged(const std::string& name) {
    StagedNames& staged = Staged();
    const std::lock_guard guard(staged.lock);
    if (staged.ending) return false;
    try {
        staged.names.insert(name);
    } catch (...) {
        return false;
    }
    return true;
}

void ForgetStaged(const std::string& name) {
    StagedNames& staged = Staged();
    const std::lock_guard guard(staged.lock);
    staged.names.erase(name);
}

void RemoveTree(const std::string& name) {
    // A writer still busy in a folder may add a file between the listing and the folder's own
    // removal; a few rounds see it go.
    for (int round = 0; round < 5; ++round) {
        std::error_code error;
        std::filesystem::remove_all(name, error);
        if (!error) break;
    }
}

// The files listings found, by their path made absolute and plain, for the opens that follow.
struct ListedFiles {
    std::mutex lock;
    std::map<std::string, ListedFile> files;
    // The ListedFileRecord objects alive: nothing is recorded while there is none.
    int owners = 0;
};

ListedFiles& Listed() {
    static auto* listed = new ListedFiles;
    return *listed;
}

std::string ListedKey(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::optional<ListedFile> FindListed(const std::string& path) {
    ListedFiles& listed = Listed();
    const std::string key = ListedKey(path);
    const std::lock_guard guard(listed.lock);
    const auto found = listed.files.find(key);
    if (found == listed.files.end()) return std::nullopt;
    return found->second;
}

// Notes the file read at path as the one its record names, for the steps after the reading.
void NoteRead(const std::string& path, const struct stat& read) {
    ListedFiles& listed = Listed();
    const std::string key = ListedKey(path);
    const std::lock_guard guard(listed.lock);
    const auto found = listed.files.find(key);
    if (found == listed.files.end()) return;
    found->second.device = read.st_dev;
    found->second.inode = read.st_ino;
}

void ForgetListed(const std::string& path) {
    ListedFiles& listed = Listed();
    const std::string key = ListedKey(path);
    const std::lock_guard guard(listed.lock);
    listed.files.erase(key);
}

}  // namespace

void RecordListedFile(const std::string& path, const struct stat& folder, const struct stat& info, bool throughLink) {
    ListedFiles& listed = Listed();
    const std::string key = ListedKey(path);
    const std::lock_guard guard(listed.lock);
    if (listed.owners > 0)
        listed.files[key] = ListedFile{folder.st_dev, folder.st_ino, info.st_dev, info.st_ino, throughLink};
}

bool FindListedFile(const std::string& path, ListedFile& found) {
    const std::optional<ListedFile> listed = FindListed(path);
    if (listed) found = *listed;
    return listed.has_value();
}

ListedFileRecord::ListedFileRecord() {
    ListedFiles& listed = Listed();
    const std::lock_guard guard(listed.lock);
    ++listed.owners;
}

ListedFileRecord::~ListedFileRecord() {
    ListedFiles& listed = Listed();
    const std::lock_guard guard(listed.lock);
    if (--listed.owners == 0) listed.files.clear();
}

std::size_t ListedFileCount() {
    ListedFiles& listed = Listed();
    const std::lock_guard guard(listed.lock);
    return listed.files.size();
}

void RemoveStagedFilesForExit() {
    StagedNames& staged = Staged();
    std::set<std::string> names;
    {
        const std::lock_guard guard(staged.lock);
        staged.ending = true;
        names.swap(staged.names);
    }
    for (const std::string& name : names) RemoveTree(name);
    // A maker caught between making its name and entering it removes it itself; a maker stuck on
    // a hung file system is not waited for long.
    for (int round = 0; round < 200 && staged.making > 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int UniqueFd::Close() {
    if (fd_ < 0) return 0;
    // Linux releases the descriptor even when close fails, so it is never closed twice.
    const int result = ::close(Release());
    return result == 0 || errno == EINTR ? 0 : errno;
}

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

using detail::FolderOf;
using detail::IsUsablePath;
using detail::NameOf;

namespace {

// The file a replacement of path lands on, and what is there now (nothing, for a link that is
// itself replaced: its own mode says nothing of the file wanted).
int ResolveTarget(const std::string& path, AtLink atLink, std::string& target, std::optional<struct stat>& existing) {
    existing.reset();
    if (!IsUsablePath(path)) return EINVAL;
    target = path;
    const std::string name = NameOf(target);
    if (name.empty() || name == "." || name == "..") return EISDIR;
    struct stat st {};
    FolderStanding folder;
    for (int hops = 0;; ++hops) {
        // The folders on the way are checked as the link at the end is: a folder link another user
        // left below a shared folder would otherwise carry the file into a folder of ours.
        if (const int error = TraceFolder(FolderOf(target), folder)) return error == ENOENT ? 0 : error;
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) break;
        if (atLink == AtLink::Replace) return 0;
        if (hops == 40) return ELOOP;
        if (!MayFollowLink(folder, st)) return kForeignLink;
        // Followed by hand: a link may name a file not made yet, and that file is the one created.
        std::string named;
        if (const int error = ReadLink(target, st, named)) return error;
        if (named.empty()) return ENOENT;
        target = named.front() == '/' ? named : FolderOf(target) + "/" + named;
        const std::string last = NameOf(target);
        if (last.empty() || last == "." || last == "..") return EISDIR;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A rename over a device or a FIFO would replace the node itself (think of /dev/null).
    if (!S_ISREG(st.st_mode)) return EINVAL;
    // Another user's file in a shared folder is theirs to keep: writing to it is writing to a file
    // they may have opened already (and keep writing to), as the kernel's fs.protected_regular says.
    // A second name there may be one they gave to a file of ours.
    if (!MayUseInSharedFolder(target, st)) return kTheirFile;
    if (!MayUseFile(folder, st)) return kSecondName;
    existing = st;
    return 0;
}

// The bits the new file is to carry, or nullopt to leave what its creator gave it (0666 less the
// umask). Never the replaced file's: whoever could write that one (another user, given 0666) would
// otherwise keep writing to our new content.
std::optional<mode_t> FinalMode(const ReplaceOptions& options) {
    if (options.mode) return *options.mode & 07777;
    return std::nullopt;
}

// Gives fd the final mode and, when asked, the owner of the file it replaces.
int SetModeAndOwner(int fd, const ReplaceOptions& options, const std::optional<struct stat>& existing) {
    if (const auto mode = FinalMode(options); mode && ::fchmod(fd, *mode) != 0) return errno;
    if (options.keepOwner && existing && ::geteuid() == 0 && ::fchown(fd, existing->st_uid, existing->st_gid) != 0)
        return errno;
    return 0;
}

void FlushFolder(const std::string& file) {
    // Some file systems refuse to flush a folder; the file is in place by then either way.
    const UniqueFd folder(::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen()) ::fsync(folder.Get());
}

// Moves the complete file at from onto target: 0 or an errno value; from is gone either way.
int Place(const std::string& from, const std::string& target, const ReplaceOptions& options) {
    int error = 0;
    if (options.onlyIfAbsent) {
        // link never replaces what is there, so two creators racing cannot overwrite each other.
        if (::link(from.c_str(), target.c_str()) != 0) error = errno;
        ::unlink(from.c_str());
    } else {
        for (int attempt = 1; ::rename(from.c_str(), target.c_str()) != 0; ++attempt) {
            if (attempt >= options.renameAttempts) {
                error = errno;
                ::unlink(from.c_str());
                break;
            }
            std::this_thread::sleep_for(options.renamePause);
        }
    }
    if (error == 0) ForgetListed(target);
    if (error == 0 && options.durable) FlushFolder(target);
    return error;
}

std::string TemporaryName(const std::string& target) {
    // Long names leave room for the suffix within the file system's limit on a name.
    std::string name = NameOf(target).substr(0, 200);
    static thread_local std::mt19937_64 random(std::random_device{}());
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    const std::string folder = FolderOf(target);
    return (folder == "/" ? "/" : folder + "/") + "." + name + suffix;
}

}  // namespace

int AtomicReplacement::Open(const std::string& target, const ReplaceOptions& options) {
    Discard();
    options_ = options;
    error_ = 0;
    if (const int error = ResolveTarget(target, options.atLink, target_, existing_)) return error;
    if (existing_ && options.onlyIfAbsent) return EEXIST;
    const auto mode = FinalMode(options);
    const Making making;
    if (Ending()) return EINTR;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = TemporaryName(target_);
        fd_.Reset(
            ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.value_or(0666)));
        if (fd_.IsOpen()) break;
        if (errno != EEXIST) break;
    }
    if (fd_.IsOpen() && !EnterStaged(temporary_)) {
        fd_.Reset();
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return EINTR;
    }
    if (!fd_.IsOpen()) {
        const int error = errno;
        temporary_.clear();
        return error;
    }
    if (const int error = SetModeAndOwner(fd_.Get(), options_, existing_)) {
        Discard();
        return error;
    }
    return 0;
}

int AtomicReplacement::Write(std::string_view data) {
    if (error_ == 0 && !fd_.IsOpen()) error_ = EBADF;
    if (error_ == 0) error_ = WriteAll(fd_.Get(), data);
    return error_;
}

int AtomicReplacement::Commit() {
    int error = fd_.IsOpen() ? error_ : (error_ != 0 ? error_ : EBADF);
    if (error == 0 && options_.durable && ::fsync(fd_.Get()) != 0) error = errno;
    if (const int closed = fd_.Close(); error == 0) error = closed;
    if (error != 0) {
        Discard();
        return error;
    }
    error = Place(temporary_, target_, options_);
    ForgetStaged(temporary_);
    temporary_.clear();
    return error;
}

void AtomicReplacement::Discard() {
    fd_.Reset();
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    ForgetStaged(temporary_);
    temporary_.clear();
}

int ReplaceFile(const std::string& target, std::string_view bytes, const ReplaceOptions& options) {
    AtomicReplacement file;
    if (const int error = file.Open(target, options)) return error;
    if (const int error = file.Write(bytes)) return error;
    return file.Commit();
}

int StagingFolder::Create(const std::string& parent, const std::string& stem) {
    Remove();
    if (!IsUsablePath(parent) || stem.find_first_of(std::string("/\0", 2)) != std::string::npos) return EINVAL;
    // Hidden, whatever the stem: the file search never enters folders whose names begin with ".", so
    // a mask over this folder's parent never lists what the writers are still busy with.
    const std::string hidden = stem.empty() || stem.front() != '.' ? "." + stem : stem;
    // Never made through a link another user may have left on the way to parent.
    if (FolderStanding standing; TraceFolder(parent, standing) == kForeignLink) return kForeignLink;
    std::string pattern = parent + (parent.back() == '/' ? "" : "/") + hidden.substr(0, 200) + ".XXXXXX";
    const Making making;
    if (Ending()) return EINTR;
    if (::mkdtemp(pattern.data()) == nullptr) return errno;
    if (!EnterStaged(pattern)) {
        ::rmdir(pattern.c_str());
        return EINTR;
    }
    path_ = pattern;
    return 0;
}

int StagingFolder::Install(const std::string& written, const std::string& target, const ReplaceOptions& options) {
    std::string resolved;
    std::optional<struct stat> existing;
    if (const int error = ResolveTarget(target, options.atLink, resolved, existing)) return error;
    if (existing && options.onlyIfAbsent) return EEXIST;
    if (FinalMode(options) || options.keepOwner || options.durable) {
        UniqueFd file(::open(written.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file.IsOpen()) return errno;
        if (const int error = SetModeAndOwner(file.Get(), options, existing)) return error;
        if (options.durable && ::fsync(file.Get()) != 0) return errno;
    }
    if (options.onlyIfAbsent) {
        if (::link(written.c_str(), resolved.c_str()) != 0) return errno;
        ::unlink(written.c_str());
    } else if (::rename(written.c_str(), resolved.c_str()) != 0) {
        return errno;
    }
    ForgetListed(resolved);
    if (options.durable) FlushFolder(resolved);
    return 0;
}

void StagingFolder::Remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    ForgetStaged(path_);
    path_.clear();
}

int ResolveWriteTarget(const std::string& path, std::string& target) {
    std::optional<struct stat> existing;
    return ResolveTarget(path, AtLink::WriteThrough, target, existing);
}

int OpenForAppend(const std::string& path, UniqueFd& fd, mode_t mode) {
    fd.Reset();
    std::string target;
    if (const int error = ResolveWriteTarget(path, target)) return error;
    // O_NOFOLLOW: a link put in place after the check is not followed unchecked. O_NONBLOCK: a
    // FIFO without a reader fails at once (ENXIO) instead of waiting for one.
    UniqueFd opened(
        ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (!opened.IsOpen()) return errno == ENXIO ? EINVAL : errno;
    struct stat st {};
    if (::fstat(opened.Get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    const int current = ::fcntl(opened.Get(), F_GETFL);
    if (current < 0 || ::fcntl(opened.Get(), F_SETFL, current & ~O_NONBLOCK) != 0) return errno;
    fd = std::move(opened);
    return 0;
}

namespace {

// Whether a file other than the one listed at path may be opened there: only where no other user
// could have put it, in a folder that is not shared.
bool MayTakeReplacement(const std::string& path) {
    FolderStanding folder;
    return TraceFolder(FolderOf(path), folder) == 0 && !folder.shared;
}

// Whether the file opened (st) at path is the one its listing found, or one it may stand for.
bool IsListedOrMayReplace(const std::optional<ListedFile>& listed, const struct stat& st, const std::string& path) {
    if (!listed || (st.st_dev == listed->device && st.st_ino == listed->inode)) return true;
    return MayTakeReplacement(path);
}

// Makes reads of fd block as usual again after an open that could not wait (some network file
// systems honour the flag for regular files too).
int ClearNonBlocking(int fd) {
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) return errno;
    return 0;
}

}  // namespace

int OpenRegularFile(const std::string& path, UniqueFd& fd, struct stat* info, OpenLinks links) {
    fd.Reset();
    if (!IsUsablePath(path)) return path.empty() ? ENOENT : EINVAL;
    // A file a listing found is opened as it was found, in the folder the listing held: a folder
    // or a name swapped since for a link, or for another one, is not what the listing let through.
    const std::optional<ListedFile> listed = FindListed(path);
    UniqueFd opened;
    struct stat st {};
    if (listed) {
        HeldFolder folder;
        if (const int error = folder.Reopen(FolderOf(path), listed->folderDevice, listed->folderInode)) return error;
        const OpenLinks atName =
            links == OpenLinks::Follow && listed->throughLink ? OpenLinks::Follow : OpenLinks::Refuse;
        if (const int error = folder.OpenForReading(NameOf(path), opened, &st, atName)) return error;
        if (!IsListedOrMayReplace(listed, st, path)) return ESTALE;
        NoteRead(path, st);
    } else {
        // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for ever.
        const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (links == OpenLinks::Refuse ? O_NOFOLLOW : 0);
        opened.Reset(::open(path.c_str(), flags));
        if (!opened.IsOpen()) return errno;
        if (::fstat(opened.Get(), &st) != 0) return errno;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        if (const int error = ClearNonBlocking(opened.Get())) return error;
    }
    if (info != nullptr) *info = st;
    fd = std::move(opened);
    return 0;
}

int OpenTracedFile(const std::string& path, TracedFile& file) {
    file = TracedFile{};
    if (!IsUsablePath(path)) return path.empty() ? ENOENT : EINVAL;
    const std::optional<ListedFile> listed = FindListed(path);
    std::string current = path;
    for (int hops = 0;; ++hops) {
        if (hops > 40) return ELOOP;
        const std::string folder = FolderOf(current);
        const std::string name = NameOf(current);
        if (name.empty() || name == "." || name == "..") return EISDIR;
        FolderStanding standing;
        if (const int error = TraceFolder(folder, standing)) return error;
        // The folder the walk checked, held open: what is opened below is found in it, whatever
        // its name leads to by now.
        UniqueFd held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!held.IsOpen()) return errno;
        struct stat st {};
        if (::fstat(held.Get(), &st) != 0) return errno;
        if (st.st_dev != standing.info.st_dev || st.st_ino != standing.info.st_ino) return ESTALE;
        // The folder the listing held, or one swapped in for it since.
        if (listed && hops == 0 && (st.st_dev != listed->folderDevice || st.st_ino != listed->folderInode))
            return ESTALE;
        if (::fstatat(held.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (S_ISLNK(st.st_mode)) {
            if (listed && !listed->throughLink) return ELOOP;
            if (!MayFollowLink(standing, st)) return kForeignLink;
            std::string named;
            if (const int error = ReadLinkAt(held.Get(), name, st, named)) return error;
            if (named.empty()) return ENOENT;
            current = named.front() == '/' ? named : folder + "/" + named;
            continue;
        }
        // O_NONBLOCK: a FIFO swapped in since would otherwise wait for a writer.
        UniqueFd opened(::openat(held.Get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
        if (!opened.IsOpen()) return errno;
        if (::fstat(opened.Get(), &st) != 0) return errno;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        if (IsKernelFile(opened.Get())) return kKernelFile;
        if (!MayUseFile(standing, st)) return kSecondName;
        if (listed && (st.st_dev != listed->device || st.st_ino != listed->inode) && standing.shared) return ESTALE;
        if (const int error = ClearNonBlocking(opened.Get())) return error;
        NoteRead(path, st);
        // The kernel's name of the folder held: reached from "/" without a link.
        char real[PATH_MAX + 1];
        const std::string proc = "/proc/self/fd/" + std::to_string(held.Get());
        const ssize_t length = ::readlink(proc.c_str(), real, sizeof real - 1);
        if (length <= 0 || real[0] != '/') return length < 0 ? errno : ENOENT;
        file.folder.assign(real, static_cast<std::size_t>(length));
        file.name = name;
        file.standing = standing;
        file.info = st;
        file.fd = std::move(opened);
        return 0;
    }
}

std::string TooLargeText(std::uint64_t size, std::uint64_t bound) {
    const auto inUnits = [](std::uint64_t bytes) {
        constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
        constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
        char text[48];
        if (bytes >= kGiB) {
            std::snprintf(text, sizeof text, "%.4g GiB", static_cast<double>(bytes) / static_cast<double>(kGiB));
        } else {
            std::snprintf(text, sizeof text, "%.4g MiB", static_cast<double>(bytes) / static_cast<double>(kMiB));
        }
        return std::string(text);
    };
    return inUnits(size) + " (" + std::to_string(size) + " bytes), more than the " + inUnits(bound) +
           " a document may have here";
}

int CopyData(int from, off_t offset, int to) {
    struct stat st {};
    if (::fstat(from, &st) != 0) return errno;
    std::vector<char> buffer(1 << 20);
    // The stretches that hold data, from one to the next hole; a file system that cannot tell
    // holes gives one stretch to the end.
    for (off_t at = offset; at < st.st_size;) {
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;
        if (data < 0) data = at;
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0) hole = st.st_size;
        for (at = data; at < hole;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<off_t>(hole - at, static_cast<off_t>(buffer.size())));
            const ssize_t got = ::pread(from, buffer.data(), want, at);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return errno;
            // The file ended early: it shrank while it was copied.
            if (got == 0) {
                hole = at;
                st.st_size = at;
                break;
            }
            for (ssize_t done = 0; done < got;) {
                const ssize_t put =
                    ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(got - done), at - offset + done);
                if (put < 0 && errno == EINTR) continue;
                if (put < 0) return errno;
                if (put == 0) return EIO;
                done += put;
            }
            at += got;
        }
        at = hole;
    }
    // The holes at the end, and the length, as the source has them.
    if (::ftruncate(to, st.st_size > offset ? st.st_size - offset : 0) != 0) return errno;
    return 0;
}

}  // namespace platform::fileio
