#include "platform/fileio/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fileio/held_folder.h"
#include "platform/fileio/path_parts.h"
#include "platform/fileio/test_hook.h"
#include "platform/fileio/trust.h"

namespace platform::fileio {

namespace {

// Every temporary file and staging folder in use, for an interrupted run to remove on its way out:
// each by the folder it was made in (held) and its name there. No lock is held while a name is
// made: the folder may be on a file system that hangs. Instead a maker counts itself in before it
// looks whether the process is ending, and enters the name it made, or removes it again when the
// process began ending meanwhile; the ending removes what was entered and then waits for the
// makers still counted in. Names leave only after their removal or rename. Never destroyed:
// threads may still use it at exit.
struct StagedName {
    HeldFolder folder;
    std::string name;
    // What was made there: whoever may rename entries of the folder may have put something else
    // under the name since, and that is theirs.
    struct stat made {};
    // The folder made, held: emptied wherever it is by then.
    HeldFolder madeFolder;
};

struct StagedNames {
    std::mutex lock;
    std::map<std::uint64_t, StagedName> names;
    std::uint64_t last = 0;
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

// Enters name, just made in folder (made is its stat, madeFolder the folder itself when it is one):
// 0 and its entry's number, EINTR (and nothing entered) when the process is ending, or an errno
// value.
int EnterStaged(const HeldFolder& folder, const std::string& name, const struct stat& made,
                const HeldFolder* madeFolder, std::uint64_t& entry) {
    StagedName staged{HeldFolder(), name, made, HeldFolder()};
    if (const int error = folder.Duplicate(staged.folder)) return error;
    if (madeFolder != nullptr)
        if (const int error = madeFolder->Duplicate(staged.madeFolder)) return error;
    StagedNames& all = Staged();
    const std::lock_guard guard(all.lock);
    if (all.ending) return EINTR;
    try {
        entry = ++all.last;
        all.names.emplace(entry, std::move(staged));
    } catch (...) {
        return ENOMEM;
    }
    return 0;
}

// Removes the emptied folder held, once another user renamed it away from the name it was made
// under: it is looked for where the kernel says it lies now, and removed there only while that name
// is still this very folder (device and inode), and only when empty, so nothing else there goes.
void RemoveMovedAside(const HeldFolder& folder) {
    char where[PATH_MAX + 1];
    const ssize_t length = ::readlink(folder.FdPath().c_str(), where, sizeof where - 1);
    if (length <= 0 || where[0] != '/') return;
    const std::string now(where, static_cast<std::size_t>(length));
    // A folder removed meanwhile reads " (deleted)": nothing to do.
    if (now.size() > 10 && now.compare(now.size() - 10, 10, " (deleted)") == 0) return;
    const UniqueFd parent(::open(detail::FolderOf(now).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.IsOpen()) return;
    const std::string name = detail::NameOf(now);
    struct stat st {};
    if (::fstatat(parent.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    const struct stat& ours = folder.Standing().info;
    if (!S_ISDIR(st.st_mode) || st.st_dev != ours.st_dev || st.st_ino != ours.st_ino) return;
    ::unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR);
}

// Empties the folder made (held) and removes it from parent while name there still leads to it:
// whatever another user put under that name since is theirs and stays as it is.
void RemoveMadeFolder(const HeldFolder& parent, const std::string& name, const HeldFolder& made) {
    // A writer still busy in the folder may add a file between the emptying and the folder's own
    // removal; a few rounds see it go.
    for (int round = 0; round < 5; ++round) {
        made.RemoveContents();
        const int error = parent.RemoveFile(name, made.Standing().info);
        if (error == ENOENT || error == ESTALE) RemoveMovedAside(made);
        if (error == 0 || error == ENOENT || error == ESTALE) break;
    }
}

// Removes what staged made, and only that, as StagingFolder::Remove and AtomicReplacement::Discard
// do.
void RemoveStagedName(const StagedName& staged) {
    if (staged.madeFolder.IsOpen()) {
        RemoveMadeFolder(staged.folder, staged.name, staged.madeFolder);
    } else {
        staged.folder.RemoveFile(staged.name, staged.made);
    }
}

void ForgetStaged(std::uint64_t& entry) {
    if (entry == 0) return;
    StagedName gone;
    {
        StagedNames& staged = Staged();
        const std::lock_guard guard(staged.lock);
        const auto found = staged.names.find(entry);
        if (found != staged.names.end()) {
            gone = std::move(found->second);
            staged.names.erase(found);
        }
    }
    entry = 0;
}

detail::TestHook<std::string, std::string>& StagingFolderMade() {
    static auto* hook = new detail::TestHook<std::string, std::string>;
    return *hook;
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
    std::map<std::uint64_t, StagedName> names;
    {
        const std::lock_guard guard(staged.lock);
        staged.ending = true;
        names.swap(staged.names);
    }
    for (const auto& [entry, staged] : names) RemoveStagedName(staged);
    // A maker caught between making its name and entering it removes it itself; a maker stuck on
    // a hung file system is not waited for long.
    for (int round = 0; round < 200 && staged.making > 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SetStagingFolderMadeHook(std::function<void(const std::string& parent, const std::string& name)> hook) {
    StagingFolderMade().Set(std::move(hook));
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
// itself replaced: its own mode says nothing of the file wanted). folder holds the folder the
// target lies in as the walk to it checked it, and name is the target's name there; folder is not
// open when that folder is missing.
int ResolveTarget(const std::string& path, AtLink atLink, HeldFolder& folder, std::string& name, std::string& target,
                  std::optional<struct stat>& existing) {
    existing.reset();
    if (!IsUsablePath(path)) return EINVAL;
    target = path;
    name = NameOf(target);
    if (name.empty() || name == "." || name == "..") return EISDIR;
    struct stat st {};
    for (int hops = 0;; ++hops) {
        // The folders on the way are checked as the link at the end is: a folder link another user
        // left below a shared folder would otherwise carry the file into a folder of ours.
        if (const int error = folder.Open(FolderOf(target))) return error == ENOENT ? 0 : error;
        if (const int error = folder.Stat(name, st)) return error == ENOENT ? 0 : error;
        if (!S_ISLNK(st.st_mode)) break;
        if (atLink == AtLink::Replace) return 0;
        if (hops == 40) return ELOOP;
        if (!MayFollowLink(folder.Standing(), st)) return kForeignLink;
        // Followed by hand: a link may name a file not made yet, and that file is the one created.
        std::string named;
        if (const int error = folder.ReadLink(name, st, named)) return error;
        if (named.empty()) return ENOENT;
        target = named.front() == '/' ? named : FolderOf(target) + "/" + named;
        name = NameOf(target);
        if (name.empty() || name == "." || name == "..") return EISDIR;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A rename over a device or a FIFO would replace the node itself (think of /dev/null).
    if (!S_ISREG(st.st_mode)) return EINVAL;
    // Another user's file in a shared folder is theirs to keep: writing to it is writing to a file
    // they may have opened already (and keep writing to), as the kernel's fs.protected_regular says.
    // A second name there may be one they gave to a file of ours.
    if (!MayUseInSharedFolder(target, st)) return kTheirFile;
    if (!MayUseFile(folder.Standing(), st)) return kSecondName;
    existing = st;
    return 0;
}

// The bits the new file is to carry, or nullopt to leave what its creator gave it (0666 less the
// umask). Never the replaced file's: whoever could write that one (another user, given 0666) would
// otherwise keep writing to our new content.
std::optional<mode_t> FinalMode(const ReplaceOptions& options, const std::optional<struct stat>& existing) {
    // No set-user-ID or set-group-ID bit: whoever chose the bits (a replaced file, an input) would
    // otherwise run our output with our rights.
    if (options.keepMode && existing) return existing->st_mode & 0777;
    if (options.mode) return *options.mode & 01777;
    return std::nullopt;
}

// Whether the file replaced is one of ours that nobody may write, whose mark the new file keeps.
bool KeepsReadOnlyMark(const ReplaceOptions& options, const std::optional<struct stat>& existing) {
    return options.keepReadOnlyMark && existing && S_ISREG(existing->st_mode) && existing->st_uid == ::geteuid() &&
           (existing->st_mode & 0222) == 0;
}

// Gives fd the final mode and, when asked, the owner of the file it replaces.
int SetModeAndOwner(int fd, const ReplaceOptions& options, const std::optional<struct stat>& existing) {
    if (const auto mode = FinalMode(options, existing); mode && ::fchmod(fd, *mode) != 0) return errno;
    if (KeepsReadOnlyMark(options, existing)) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return errno;
        if (::fchmod(fd, st.st_mode & 01777 & ~0222) != 0) return errno;
    }
    if (options.keepOwner && existing && ::geteuid() == 0 && ::fchown(fd, existing->st_uid, existing->st_gid) != 0)
        return errno;
    // Anyone may give a file of theirs a group they belong to: where we may, it keeps its group.
    if (options.keepOwner && existing && ::geteuid() != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
    }
    return 0;
}

// Gives fd the times asked for, after its last write.
int SetTimesAsked(int fd, const ReplaceOptions& options) {
    if (options.times && ::futimens(fd, options.times->data()) != 0) return errno;
    return 0;
}

}  // namespace

int AtomicReplacement::Open(const std::string& target, const ReplaceOptions& options) {
    Discard();
    options_ = options;
    error_ = 0;
    if (const int error = ResolveTarget(target, options.atLink, folder_, name_, target_, existing_)) return error;
    if (!folder_.IsOpen()) return ENOENT;
    return MakeTemporary();
}

int AtomicReplacement::Open(const HeldFolder& folder, const std::string& name, const ReplaceOptions& options) {
    Discard();
    options_ = options;
    error_ = 0;
    existing_.reset();
    if (const int error = folder.Duplicate(folder_)) return error;
    name_ = name;
    target_ = (folder.Path() == "/" ? "" : folder.Path()) + "/" + name;
    struct stat st {};
    if (const int error = folder_.Stat(name, st); error != 0 && error != ENOENT) return error;
    if (st.st_nlink > 0 && !S_ISLNK(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        if (!MayUseFile(folder_.Standing(), st)) return kSecondName;
        existing_ = st;
    }
    return MakeTemporary();
}

int AtomicReplacement::MakeTemporary() {
    if (existing_ && options_.onlyIfAbsent) return EEXIST;
    const Making making;
    if (Ending()) return EINTR;
    // Long names leave room for the suffix within the file system's limit on a name.
    if (const int error = folder_.CreateUniqueFile("." + name_.substr(0, 200) + ".", ".tmp",
                                                   FinalMode(options_, existing_).value_or(0666), fd_, temporary_))
        return error;
    int error = ::fstat(fd_.Get(), &temporaryInfo_) == 0 ? 0 : errno;
    if (error == 0) error = EnterStaged(folder_, temporary_, temporaryInfo_, nullptr, staged_);
    if (error == 0) error = SetModeAndOwner(fd_.Get(), options_, existing_);
    if (error != 0) Discard();
    return error;
}

int AtomicReplacement::Write(std::string_view data) {
    if (error_ == 0 && !fd_.IsOpen()) error_ = EBADF;
    if (error_ == 0) error_ = WriteAll(fd_.Get(), data);
    return error_;
}

int AtomicReplacement::Commit() {
    int error = fd_.IsOpen() ? error_ : (error_ != 0 ? error_ : EBADF);
    if (error == 0) error = SetTimesAsked(fd_.Get(), options_);
    if (error == 0 && options_.durable && ::fsync(fd_.Get()) != 0) error = errno;
    if (const int closed = fd_.Close(); error == 0) error = closed;
    if (error != 0) {
        Discard();
        return error;
    }
    if (options_.onlyIfAbsent) {
        // Never replacing what is there, so two creators racing cannot overwrite each other.
        error = folder_.Rename(temporary_, folder_, name_, true);
    } else {
        for (int attempt = 1; (error = folder_.Rename(temporary_, folder_, name_)) != 0; ++attempt) {
            if (attempt >= options_.renameAttempts) break;
            std::this_thread::sleep_for(options_.renamePause);
        }
    }
    if (error != 0) {
        Discard();
        return error;
    }
    ForgetListed(target_);
    if (options_.durable) folder_.Flush();
    ForgetStaged(staged_);
    temporary_.clear();
    return 0;
}

void AtomicReplacement::Discard() {
    fd_.Reset();
    if (temporary_.empty()) return;
    // Only the file we made: whatever stands under its name by now is left alone.
    folder_.RemoveFile(temporary_, temporaryInfo_);
    ForgetStaged(staged_);
    temporary_.clear();
}

int ReplaceFile(const std::string& target, std::string_view bytes, const ReplaceOptions& options) {
    AtomicReplacement file;
    if (const int error = file.Open(target, options)) return error;
    if (const int error = file.Write(bytes)) return error;
    return file.Commit();
}

namespace {

// kStagingMark is held locked by the process using the staging folder, from before the mark is
// made to its removal.

// "." stem "." and six letters or digits, as MakeUniqueChild makes a staging folder's name.
bool IsStagingName(const std::string& name) {
    if (name.size() < 8 || name.front() != '.' || name[name.size() - 7] != '.') return false;
    return std::all_of(name.end() - 6, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Removes from parent the staging folders a run killed on its way left there: ours, 0700, of a
// staging folder's name, holding our mark, and locked by no process alive. Once per folder and
// process: a run makes many in the same output folder.
void RemoveStaleStagingFolders(const HeldFolder& parent) {
    static std::mutex lock;
    static std::set<std::pair<dev_t, ino_t>> swept;
    try {
        const std::lock_guard guard(lock);
        if (!swept.emplace(parent.Standing().info.st_dev, parent.Standing().info.st_ino).second) return;
    } catch (...) {
        return;
    }
    const int listing = ::openat(parent.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
        if (IsStagingName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        HeldFolder folder;
        if (parent.OpenChild(name, folder) != 0) continue;
        const struct stat& info = folder.Standing().info;
        if (info.st_uid != ::geteuid() || (info.st_mode & 0777) != 0700) continue;
        // A live run holds its folder locked.
        if (::flock(folder.Fd(), LOCK_EX | LOCK_NB) != 0) continue;
        struct stat mark {};
        if (folder.Stat(kStagingMark, mark) != 0 || !S_ISREG(mark.st_mode) || mark.st_uid != ::geteuid()) continue;
        folder.RemoveContents();
        parent.RemoveFile(name, info);
    }
}

}  // namespace

int StagingFolder::Create(const std::string& parent, const std::string& stem) {
    Remove();
    if (!IsUsablePath(parent) || stem.find_first_of(std::string("/\0", 2)) != std::string::npos) return EINVAL;
    // Hidden, whatever the stem: the file search never enters folders whose names begin with ".", so
    // a mask over this folder's parent never lists what the writers are still busy with.
    const std::string hidden = stem.empty() || stem.front() != '.' ? "." + stem : stem;
    // Never made through a link another user may have left on the way to parent.
    if (const int error = parent_.Open(parent)) return error;
    RemoveStaleStagingFolders(parent_);
    const Making making;
    int error = Ending() ? EINTR : parent_.MakeUniqueChild(hidden.substr(0, 200) + ".", folder_, name_);
    if (error == 0) {
        // Locked before it is marked: a later run removes only a marked folder nobody holds locked.
        // A folder that cannot be locked gets no mark and is never taken for a killed run's.
        UniqueFd mark;
        if (::flock(folder_.Fd(), LOCK_EX) == 0) folder_.CreateFile(kStagingMark, 0600, mark);
        error = EnterStaged(parent_, name_, folder_.Standing().info, &folder_, staged_);
        if (error != 0) {
            folder_.RemoveContents();
            parent_.RemoveFile(name_, folder_.Standing().info);
        }
    }
    if (error != 0) {
        folder_ = HeldFolder();
        parent_ = HeldFolder();
        name_.clear();
        return error;
    }
    // Where another user may rename what the parent holds, the folder is reached through its
    // descriptor only; elsewhere its name leads nowhere else, and another process may be given it.
    path_ = parent_.Standing().shared ? folder_.FdPath() : parent + (parent.back() == '/' ? "" : "/") + name_;
    StagingFolderMade()(parent, name_);
    return 0;
}

int StagingFolder::Install(const std::string& written, const std::string& target, const ReplaceOptions& options) {
    if (!folder_.IsOpen()) return ENOENT;
    std::string name = written;
    if (name.size() > path_.size() && name.compare(0, path_.size(), path_) == 0 && name[path_.size()] == '/')
        name.erase(0, path_.size() + 1);
    HeldFolder into;
    std::string intoName;
    std::string resolved;
    std::optional<struct stat> existing;
    if (const int error = ResolveTarget(target, options.atLink, into, intoName, resolved, existing)) return error;
    if (!into.IsOpen()) return ENOENT;
    if (existing && options.onlyIfAbsent) return EEXIST;
    if (FinalMode(options, existing) || options.keepOwner || options.durable || options.times ||
        KeepsReadOnlyMark(options, existing)) {
        UniqueFd file;
        if (const int error = folder_.OpenForReading(name, file)) return error;
        if (const int error = SetModeAndOwner(file.Get(), options, existing)) return error;
        if (const int error = SetTimesAsked(file.Get(), options)) return error;
        if (options.durable && ::fsync(file.Get()) != 0) return errno;
    }
    if (const int error = folder_.Rename(name, into, intoName, options.onlyIfAbsent)) return error;
    ForgetListed(resolved);
    if (options.durable) into.Flush();
    return 0;
}

void StagingFolder::Remove() {
    path_.clear();
    if (!folder_.IsOpen()) return;
    RemoveMadeFolder(parent_, name_, folder_);
    ForgetStaged(staged_);
    folder_ = HeldFolder();
    parent_ = HeldFolder();
    name_.clear();
}

int ResolveWriteTarget(const std::string& path, std::string& target) {
    HeldFolder folder;
    std::string name;
    std::optional<struct stat> existing;
    return ResolveTarget(path, AtLink::WriteThrough, folder, name, target, existing);
}

int OpenFileToChange(const std::string& path, UniqueFd& fd, struct stat* info) {
    fd.Reset();
    std::string target;
    if (const int error = ResolveWriteTarget(path, target)) return error;
    HeldFolder folder;
    std::string name;
    if (const int error = folder.OpenParent(target, name)) return error;
    return folder.OpenForReading(name, fd, info);
}

int CreateFolders(const std::string& folder, mode_t mode) {
    if (!IsUsablePath(folder)) return EINVAL;
    std::error_code failed;
    std::string plain = std::filesystem::absolute(folder, failed).lexically_normal().string();
    if (failed) return EINVAL;
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    // The deepest folder there is, reached as the trust rule allows, and the names missing below it.
    std::vector<std::string> missing;
    HeldFolder held;
    for (std::string level = plain;; level = FolderOf(level)) {
        const int error = held.Open(level);
        if (error == 0) break;
        if (error != ENOENT || level == "/") return error;
        missing.push_back(NameOf(level));
    }
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        HeldFolder child;
        int error = held.MakeChild(*name, mode, child);
        // Made meanwhile by another run, or another user: entered only as a folder, never a link.
        if (error == EEXIST || error == kNotPrivate) error = held.OpenChild(*name, child);
        if (error != 0) return error;
        held = std::move(child);
    }
    return 0;
}

int CreateNewFile(const std::string& path, mode_t mode, UniqueFd& fd) {
    fd.Reset();
    HeldFolder folder;
    std::string name;
    if (const int error = folder.OpenParent(path, name)) return error;
    return folder.CreateFile(name, mode, fd);
}

int OpenForAppend(const std::string& path, UniqueFd& fd, mode_t mode) {
    fd.Reset();
    HeldFolder folder;
    std::string name;
    std::string target;
    std::optional<struct stat> existing;
    if (const int error = ResolveTarget(path, AtLink::WriteThrough, folder, name, target, existing)) return error;
    if (!folder.IsOpen()) return ENOENT;
    return folder.OpenForAppend(name, fd, mode);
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

std::string TooLargeText(std::uint64_t size, std::uint64_t bound, std::string_view pattern) {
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
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && (next == '1' || next == '2' || next == '3')) {
            text += next == '1' ? inUnits(size) : next == '2' ? std::to_string(size) : inUnits(bound);
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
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
