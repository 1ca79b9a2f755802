#include "platform/fileio/held_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fileio/fileio.h"
#include "platform/fileio/path_parts.h"
#include "platform/fileio/test_hook.h"

namespace platform::fileio {

namespace {

bool IsOneName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string RandomText(std::size_t length) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 random(std::random_device{}());
    std::string text(length, 'x');
    for (char& c : text) c = kLetters[random() % (sizeof kLetters - 1)];
    return text;
}

// Opens a folder below fd by one name, no link followed. A folder we may enter but not list still
// serves every step by name, so it is held as a path descriptor then.
int OpenFolderAt(int fd, const std::string& name, UniqueFd& opened) {
    opened.Reset(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.IsOpen() && errno == EACCES)
        opened.Reset(::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.IsOpen()) return 0;
    // O_NOFOLLOW|O_DIRECTORY on a link gives ENOTDIR on some kernels: tell a link apart.
    const int error = errno;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return ELOOP;
    return error;
}

int ClearNonBlocking(int fd) {
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) return errno;
    return 0;
}

// Takes opened (opened without waiting) as fd when it is a regular file that a folder of the
// standing given lets us use, blocking as usual from then on: 0, or EISDIR, EINVAL, kSecondName.
int TakeRegularFile(const FolderStanding& standing, UniqueFd& opened, UniqueFd& fd, struct stat* info) {
    struct stat st {};
    if (::fstat(opened.Get(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (!MayUseFile(standing, st)) return kSecondName;
    if (const int error = ClearNonBlocking(opened.Get())) return error;
    if (info != nullptr) *info = st;
    fd = std::move(opened);
    return 0;
}

// The names the folder open at fd holds but "." and "..": 0 and names set, or an errno value.
int ListNames(int fd, std::vector<std::string>& names) {
    names.clear();
    const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return errno;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        const int error = errno;
        ::close(listing);
        return error;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

// Removes everything inside the folder open at fd, then nothing else.
int EmptyFolder(int fd) {
    std::vector<std::string> names;
    if (const int error = ListNames(fd, names)) return error;
    int result = 0;
    for (const std::string& name : names) {
        if (::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT) continue;
        if (errno != EISDIR && errno != EPERM) {
            result = result ? result : errno;
            continue;
        }
        UniqueFd child;
        if (const int error = OpenFolderAt(fd, name, child)) {
            result = result ? result : error;
            continue;
        }
        if (const int error = EmptyFolder(child.Get())) result = result ? result : error;
        if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) result = result ? result : errno;
    }
    return result;
}

detail::TestHook<std::string>& FolderTraced() {
    static auto* hook = new detail::TestHook<std::string>;
    return *hook;
}

// Whether path is what FdPath gives: "/proc/self/fd/" and a number.
bool IsFdPath(const std::string& path) {
    static constexpr std::string_view kPrefix = "/proc/self/fd/";
    if (path.size() <= kPrefix.size() || path.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    return path.find_first_not_of("0123456789", kPrefix.size()) == std::string::npos;
}

}  // namespace

void SetFolderTracedHook(std::function<void(const std::string& folder)> hook) { FolderTraced().Set(std::move(hook)); }

int HeldFolder::Check(const std::string& name) const {
    if (!fd_.IsOpen()) return EBADF;
    return IsOneName(name) ? 0 : EINVAL;
}

int HeldFolder::Open(const std::string& path) {
    fd_.Reset();
    path_.clear();
    standing_ = FolderStanding{};
    if (IsFdPath(path)) {
        // Our own descriptor's folder: the kernel reaches it without looking up any name.
        UniqueFd opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!opened.IsOpen()) return errno;
        FolderStanding standing;
        if (::fstat(opened.Get(), &standing.info) != 0) return errno;
        const uid_t owner = standing.info.st_uid;
        standing.shared = (owner != ::geteuid() && owner != 0) || OthersMayWrite(standing.info, path, opened.Get());
        fd_ = std::move(opened);
        path_ = path;
        standing_ = standing;
        return 0;
    }
    FolderStanding standing;
    if (const int error = TraceFolder(path, standing)) return error;
    FolderTraced()(path);
    UniqueFd opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.IsOpen() && errno == EACCES) opened.Reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!opened.IsOpen()) return errno;
    struct stat st {};
    if (::fstat(opened.Get(), &st) != 0) return errno;
    if (st.st_dev != standing.info.st_dev || st.st_ino != standing.info.st_ino) return ESTALE;
    fd_ = std::move(opened);
    path_ = path;
    standing_ = standing;
    return 0;
}

int HeldFolder::Reopen(const std::string& path, dev_t device, ino_t inode) {
    fd_.Reset();
    path_.clear();
    standing_ = FolderStanding{};
    if (!detail::IsUsablePath(path)) return path.empty() ? ENOENT : EINVAL;
    UniqueFd opened(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!opened.IsOpen()) return errno == ENOTDIR ? ESTALE : errno;
    struct stat st {};
    if (::fstat(opened.Get(), &st) != 0) return errno;
    if (st.st_dev != device || st.st_ino != inode) return ESTALE;
    fd_ = std::move(opened);
    path_ = path;
    standing_.info = st;
    return 0;
}

int HeldFolder::OpenListedParent(const std::string& path, std::string& name, struct stat& file) {
    bool throughLink = false;
    return OpenListedParent(path, name, file, throughLink);
}

int HeldFolder::OpenListedParent(const std::string& path, std::string& name, struct stat& file, bool& throughLink) {
    ListedFile listed{};
    throughLink = false;
    if (!FindListedFile(path, listed)) {
        if (const int error = OpenParent(path, name)) return error;
        return Stat(name, file);
    }
    if (!detail::IsUsablePath(path)) return EINVAL;
    name = detail::NameOf(path);
    if (const int error = Reopen(detail::FolderOf(path), listed.folderDevice, listed.folderInode)) return error;
    file = {};
    file.st_dev = listed.device;
    file.st_ino = listed.inode;
    throughLink = listed.throughLink;
    return 0;
}

int HeldFolder::OpenParent(const std::string& path, std::string& name) {
    if (!detail::IsUsablePath(path)) return path.empty() ? ENOENT : EINVAL;
    name = detail::NameOf(path);
    if (name.empty() || name == "." || name == "..") return EISDIR;
    return Open(detail::FolderOf(path));
}

int HeldFolder::Duplicate(HeldFolder& copy) const {
    if (!fd_.IsOpen()) return EBADF;
    UniqueFd fd(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0));
    if (!fd.IsOpen()) return errno;
    copy.fd_ = std::move(fd);
    copy.path_ = path_;
    copy.standing_ = standing_;
    return 0;
}

int HeldFolder::OpenChild(const std::string& name, HeldFolder& child) const {
    if (const int error = Check(name)) return error;
    UniqueFd opened;
    if (const int error = OpenFolderAt(fd_.Get(), name, opened)) return error;
    struct stat st {};
    if (::fstat(opened.Get(), &st) != 0) return errno;
    const std::string path = (path_ == "/" ? "" : path_) + "/" + name;
    child.standing_ = EnterFolder(standing_, st, path, false, opened.Get());
    child.fd_ = std::move(opened);
    child.path_ = path;
    return 0;
}

int HeldFolder::MakeChild(const std::string& name, mode_t mode, HeldFolder& child) const {
    if (const int error = Check(name)) return error;
    if (::mkdirat(fd_.Get(), name.c_str(), mode) != 0) return errno;
    HeldFolder made;
    if (const int error = OpenChild(name, made)) return error == ELOOP || error == ENOTDIR ? kNotPrivate : error;
    // Whoever may rename entries here could have put a folder of theirs in place of ours between the
    // mkdirat and the open; ours carries no bit we did not ask for (but the set-group-ID bit a
    // folder inherits from its parent, which gives nobody access).
    const struct stat& st = made.standing_.info;
    if (st.st_uid != ::geteuid() || (st.st_mode & 07777 & ~S_ISGID & ~mode) != 0) return kNotPrivate;
    child = std::move(made);
    return 0;
}

int HeldFolder::MakeUniqueChild(const std::string& prefix, HeldFolder& child, std::string& name) const {
    if (!fd_.IsOpen()) return EBADF;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + RandomText(6);
        const int error = MakeChild(candidate, 0700, child);
        if (error == EEXIST) continue;
        if (error == 0) name = candidate;
        return error;
    }
    return EEXIST;
}

int HeldFolder::RemoveTree(const std::string& name) const {
    if (const int error = Check(name)) return error;
    struct stat st {};
    if (::fstatat(fd_.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(fd_.Get(), name.c_str(), 0) == 0 ? 0 : errno;
    // A writer still busy in the folder may add a file between the listing and the folder's own
    // removal; a few rounds see it go.
    int error = 0;
    for (int round = 0; round < 5; ++round) {
        UniqueFd child;
        error = OpenFolderAt(fd_.Get(), name, child);
        if (error == ENOENT) return 0;
        if (error == 0) error = EmptyFolder(child.Get());
        if (::unlinkat(fd_.Get(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return 0;
        if (error == 0) error = errno;
    }
    return error;
}

int HeldFolder::RemoveContents() const {
    if (!fd_.IsOpen()) return EBADF;
    return EmptyFolder(fd_.Get());
}

int HeldFolder::Stat(const std::string& name, struct stat& info) const {
    if (const int error = Check(name)) return error;
    return ::fstatat(fd_.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int HeldFolder::OpenForReading(const std::string& name, UniqueFd& fd, struct stat* info, OpenLinks links) const {
    fd.Reset();
    if (const int error = Check(name)) return error;
    // O_NONBLOCK: a FIFO would otherwise wait for a writer, for ever.
    const int follow = links == OpenLinks::Follow ? 0 : O_NOFOLLOW;
    UniqueFd opened(::openat(fd_.Get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | follow));
    if (!opened.IsOpen()) return errno;
    return TakeRegularFile(standing_, opened, fd, info);
}

int HeldFolder::CreateFile(const std::string& name, mode_t mode, UniqueFd& fd, int flags) const {
    fd.Reset();
    if (const int error = Check(name)) return error;
    const int access = (flags & O_ACCMODE) == O_RDWR ? O_RDWR : O_WRONLY;
    fd.Reset(::openat(fd_.Get(), name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
    return fd.IsOpen() ? 0 : errno;
}

int HeldFolder::CreateUniqueFile(const std::string& prefix, const std::string& suffix, mode_t mode, UniqueFd& fd,
                                 std::string& name) const {
    if (!fd_.IsOpen()) return EBADF;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + RandomText(12) + suffix;
        const int error = CreateFile(candidate, mode, fd);
        if (error == EEXIST) continue;
        if (error == 0) name = candidate;
        return error;
    }
    return EEXIST;
}

int HeldFolder::OpenForAppend(const std::string& name, UniqueFd& fd, mode_t mode) const {
    fd.Reset();
    if (const int error = Check(name)) return error;
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of waiting for one.
    UniqueFd opened(::openat(fd_.Get(), name.c_str(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (!opened.IsOpen()) return errno == ENXIO ? EINVAL : errno;
    return TakeRegularFile(standing_, opened, fd, nullptr);
}

int HeldFolder::Rename(const std::string& from, const HeldFolder& to, const std::string& toName, bool noReplace) const {
    if (const int error = Check(from)) return error;
    if (const int error = to.Check(toName)) return error;
    if (!noReplace) return ::renameat(fd_.Get(), from.c_str(), to.fd_.Get(), toName.c_str()) == 0 ? 0 : errno;
    if (::renameat2(fd_.Get(), from.c_str(), to.fd_.Get(), toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: a second name never replaces, then the first goes.
    if (::linkat(fd_.Get(), from.c_str(), to.fd_.Get(), toName.c_str(), 0) != 0) return errno;
    ::unlinkat(fd_.Get(), from.c_str(), 0);
    return 0;
}

int HeldFolder::Link(const std::string& name, const HeldFolder& to, const std::string& toName) const {
    if (const int error = Check(name)) return error;
    if (const int error = to.Check(toName)) return error;
    return ::linkat(fd_.Get(), name.c_str(), to.fd_.Get(), toName.c_str(), 0) == 0 ? 0 : errno;
}

int HeldFolder::RemoveFile(const std::string& name, const struct stat& expected) const {
    struct stat st {};
    if (const int error = Stat(name, st)) return error;
    if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) return ESTALE;
    return ::unlinkat(fd_.Get(), name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

int HeldFolder::RemoveOwnEntry(const std::string& name) const {
    if (const int error = Check(name)) return error;
    return ::unlinkat(fd_.Get(), name.c_str(), 0) == 0 ? 0 : errno;
}

int HeldFolder::FindOriginal(const std::string& name, const struct stat& read, bool throughLink,
                             struct stat& entry) const {
    struct stat st {};
    if (const int error = Stat(name, st)) return error;
    if (st.st_dev == read.st_dev && st.st_ino == read.st_ino) {
        entry = st;
        return 0;
    }
    if (!throughLink || !S_ISLNK(st.st_mode)) return ESTALE;
    // The link the listing followed is the user's own name for the file read: it goes, the file it
    // names stays. Only where nobody else can have put it there or pointed it elsewhere since; the
    // folder's standing comes from a walk to it that must end at this very folder.
    FolderStanding standing;
    if (TraceFolder(path_, standing) != 0 || standing.info.st_dev != standing_.info.st_dev ||
        standing.info.st_ino != standing_.info.st_ino || !KeptFromOthers(standing, st))
        return ESTALE;
    struct stat named {};
    if (::fstatat(fd_.Get(), name.c_str(), &named, 0) != 0) return ESTALE;
    if (named.st_dev != read.st_dev || named.st_ino != read.st_ino) return ESTALE;
    entry = st;
    return 0;
}

int HeldFolder::List(std::vector<std::string>& names) const {
    names.clear();
    if (!fd_.IsOpen()) return EBADF;
    return ListNames(fd_.Get(), names);
}

int HeldFolder::MakeLink(const std::string& text, const std::string& name) const {
    if (const int error = Check(name)) return error;
    if (text.empty() || text.find('\0') != std::string::npos) return EINVAL;
    return ::symlinkat(text.c_str(), fd_.Get(), name.c_str()) == 0 ? 0 : errno;
}

int HeldFolder::OpenBeneath(const std::string& relative, int flags, UniqueFd& fd, mode_t mode) const {
    fd.Reset();
    if (!fd_.IsOpen()) return EBADF;
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos) return EINVAL;
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long opened = ::syscall(SYS_openat2, fd_.Get(), relative.c_str(), &how, sizeof how);
    if (opened >= 0) {
        fd.Reset(static_cast<int>(opened));
        return 0;
    }
    if (errno != ENOSYS && errno != EPERM) return errno;
    // A kernel (or a seccomp filter) without openat2: the same walk by hand, one name at a time.
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= relative.size();) {
        const std::size_t slash = std::min(relative.find('/', at), relative.size());
        if (slash > at) names.push_back(relative.substr(at, slash - at));
        at = slash + 1;
    }
    int current = fd_.Get();
    UniqueFd walked;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == ".") continue;
        if (names[i] == "..") return EXDEV;
        if (i + 1 == names.size()) {
            fd.Reset(::openat(current, names[i].c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
            return fd.IsOpen() ? 0 : errno;
        }
        UniqueFd next;
        if (const int error = OpenFolderAt(current, names[i], next)) return error;
        walked = std::move(next);
        current = walked.Get();
    }
    fd.Reset(::fcntl(current, F_DUPFD_CLOEXEC, 0));
    return fd.IsOpen() ? 0 : errno;
}

int HeldFolder::ReadLink(const std::string& name, const struct stat& info, std::string& text) const {
    if (const int error = Check(name)) return error;
    // A link of /proc tells no size: a name's limit then.
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlinkat(fd_.Get(), name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= buffer.size()) return ENAMETOOLONG;
    text.assign(buffer.data(), static_cast<std::size_t>(length));
    return 0;
}

void HeldFolder::Flush() const {
    // Some file systems refuse to flush a folder; what was renamed is in place by then either way.
    if (fd_.IsOpen()) ::fsync(fd_.Get());
}

}  // namespace platform::fileio
