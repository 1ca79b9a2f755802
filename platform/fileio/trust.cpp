#include "platform/fileio/trust.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/fileio/path_parts.h"

namespace platform::fileio {

using detail::FolderOf;
using detail::IsUsablePath;

std::string ErrorText(int error) {
    switch (error) {
        case kForeignLink:
            return "refused: a link another user may have left below a folder others can write "
                   "(not followed)";
        case kSecondName:
            return "refused: a file with more than one name below a folder others can write (another user may "
                   "have given a file of ours that name)";
        case kNotPrivate: return "refused: a folder that is not ours alone (another user's, a link, or open to others)";
        case kTheirFile: return "refused: another user's file in a folder everyone may write";
        case kOthersFile: return "refused: another user's file; copy it into a folder of your own";
        case kInSharedFolder: return "refused: it lies in a folder others can write; copy it into a folder of your own";
        case kKernelFile:
            return "refused: a file of the kernel's own (/proc, /sys), holding facts of processes and of the "
                   "system, not a document";
        case kNoPrivateHome: return "neither the XDG folder variable nor a home folder says where to keep it";
        // The system's words ("stale file handle", "too many levels of symbolic links") would say
        // nothing of what happened. A file or folder is found by a listing, a check of the way to
        // it or its making; what stands at its name since is another.
        case ESTALE: return "refused: another file or folder was put in its place after it was found";
        case ELOOP: return "refused: a link where a file or folder was expected (not followed)";
        default: return std::generic_category().message(error);
    }
}

bool IsRefusal(int error) {
    return error == ESTALE || error == ELOOP || (error >= kForeignLink && error <= kKernelFile);
}

bool IsKernelFile(int fd) {
    struct statfs where {};
    if (::fstatfs(fd, &where) != 0) return false;
    switch (static_cast<unsigned long>(where.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case EFIVARFS_MAGIC: return true;
        default: return false;
    }
}

namespace {

bool OursOrRoots(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// Buffer for the reentrant user and group look-ups.
std::vector<char> LookupBuffer() { return std::vector<char>(65536); }

// Whether gid is a group of ours (our own or one we are in) that no other user is in: nobody
// else as primary group, nobody else listed. Root is not counted: it may write anywhere anyway.
bool GroupIsOursAlone(gid_t gid) {
    bool ours = gid == ::getegid();
    if (!ours) {
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
        if (count > 0 && ::getgroups(count, groups.data()) == count) {
            for (const gid_t group : groups) ours = ours || group == gid;
        }
    }
    if (!ours) return false;
    std::vector<char> buffer = LookupBuffer();
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0) return false;
    for (char** member = found != nullptr ? found->gr_mem : nullptr; member != nullptr && *member != nullptr;
         ++member) {
        std::vector<char> userBuffer = LookupBuffer();
        passwd user{};
        passwd* known = nullptr;
        if (::getpwnam_r(*member, &user, userBuffer.data(), userBuffer.size(), &known) != 0 || known == nullptr)
            return false;
        if (!OursOrRoots(known->pw_uid)) return false;
    }
    // The enumeration of the password database keeps its place in the process: one walk at a time.
    static std::mutex walking;
    const std::lock_guard guard(walking);
    ::setpwent();
    bool alone = true;
    passwd user{};
    passwd* next = nullptr;
    while (alone && ::getpwent_r(&user, buffer.data(), buffer.size(), &next) == 0 && next != nullptr) {
        alone = next->pw_gid != gid || OursOrRoots(next->pw_uid);
    }
    ::endpwent();
    return alone;
}

// The entries of a POSIX access ACL as the kernel keeps them in its attribute.
constexpr const char* kAclAttribute = "system.posix_acl_access";
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclGroupObj = 0x04;
constexpr std::uint16_t kAclGroup = 0x08;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kAclOther = 0x20;
constexpr std::uint16_t kAclWrite = 0x02;

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

// The access ACL of the folder: true and its entries, or false when it has none beyond its mode
// bits. An attribute that cannot be read or understood is taken as one giving write to others.
bool ReadAcl(const std::string& path, int fd, std::vector<AclEntry>& entries, bool& unreadable) {
    unreadable = false;
    std::vector<unsigned char> bytes(4 + 8 * 64);
    for (;;) {
        const ssize_t n = fd >= 0 ? ::fgetxattr(fd, kAclAttribute, bytes.data(), bytes.size())
                                  : ::lgetxattr(path.c_str(), kAclAttribute, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.resize(static_cast<std::size_t>(n));
            break;
        }
        if (errno == ENODATA || errno == ENOTSUP) return false;
        if (errno != ERANGE || bytes.size() > (1u << 20)) {
            unreadable = true;
            return false;
        }
        bytes.resize(bytes.size() * 4);
    }
    std::uint32_t version = 0;
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0) {
        unreadable = true;
        return false;
    }
    std::memcpy(&version, bytes.data(), 4);
    if (version != kAclVersion) {
        unreadable = true;
        return false;
    }
    for (std::size_t at = 4; at < bytes.size(); at += 8) {
        AclEntry entry{};
        std::memcpy(&entry.tag, bytes.data() + at, 2);
        std::memcpy(&entry.permissions, bytes.data() + at + 2, 2);
        std::memcpy(&entry.id, bytes.data() + at + 4, 4);
        entries.push_back(entry);
    }
    return true;
}

}  // namespace

bool OthersMayWrite(const struct stat& folder, const std::string& path, int fd) {
    if (!OursOrRoots(folder.st_uid)) return true;
    if ((folder.st_mode & S_IWOTH) != 0) return true;
    std::vector<AclEntry> acl;
    bool unreadable = false;
    if (!ReadAcl(path, fd, acl, unreadable)) {
        if (unreadable) return true;
        return (folder.st_mode & S_IWGRP) != 0 && !GroupIsOursAlone(folder.st_gid);
    }
    // With named entries the group bits of the mode are the mask: what a named user or group, and
    // the owning group, get at most.
    std::uint16_t mask = 07;
    for (const AclEntry& entry : acl) {
        if (entry.tag == kAclMask) mask = entry.permissions;
    }
    for (const AclEntry& entry : acl) {
        const bool writes = (entry.permissions & kAclWrite) != 0;
        const bool masked = (entry.permissions & mask & kAclWrite) != 0;
        if (entry.tag == kAclOther && writes) return true;
        if (entry.tag == kAclUser && masked && !OursOrRoots(static_cast<uid_t>(entry.id))) return true;
        if (entry.tag == kAclGroupObj && masked && !GroupIsOursAlone(folder.st_gid)) return true;
        if (entry.tag == kAclGroup && masked && !GroupIsOursAlone(static_cast<gid_t>(entry.id))) return true;
    }
    return false;
}

FolderStanding EnterFolder(const FolderStanding& parent, const struct stat& child, const std::string& path,
                           bool throughLink, int fd) {
    FolderStanding standing;
    standing.info = child;
    standing.fromOthers = parent.fromOthers || (parent.shared && (throughLink || !KeptFromOthers(parent, child)));
    standing.shared = standing.fromOthers || OthersMayWrite(child, path, fd);
    return standing;
}

bool KeptFromOthers(const FolderStanding& folder, const struct stat& entry) {
    if (folder.fromOthers) return false;
    if (!folder.shared) return true;
    // In a sticky folder of ours or root's, nobody else may rename or remove an entry of ours.
    return (folder.info.st_mode & S_ISVTX) != 0 && OursOrRoots(folder.info.st_uid) && OursOrRoots(entry.st_uid);
}

bool MayFollowLink(const FolderStanding& folder, const struct stat& link) {
    return !folder.shared || OursOrRoots(link.st_uid);
}

bool MayUseFile(const FolderStanding& folder, const struct stat& file) {
    return !folder.shared || !S_ISREG(file.st_mode) || file.st_nlink <= 1;
}

bool MayUseInSharedFolder(const std::string& path, const struct stat& info) {
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0) return false;
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & shared) != shared) return true;
    return info.st_uid == ::geteuid() || info.st_uid == folder.st_uid;
}

int ReadLink(const std::string& path, const struct stat& info, std::string& text) {
    return ReadLinkAt(AT_FDCWD, path, info, text);
}

int ReadLinkAt(int folder, const std::string& name, const struct stat& info, std::string& text) {
    // A link of /proc tells no size (st_size 0), and one may change between lstat and readlink:
    // the buffer grows until the text fits, up to the longest path the system takes.
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(length));
            return 0;
        }
        if (buffer.size() > PATH_MAX) return ENAMETOOLONG;
        buffer.resize(buffer.size() * 2);
    }
}

int TraceFolder(const std::string& folder, FolderStanding& standing) {
    if (!IsUsablePath(folder)) return EINVAL;
    std::string start = folder;
    if (start.front() != '/') {
        std::error_code error;
        start = std::filesystem::current_path(error).string() + "/" + start;
        if (error) return error.value();
    }
    // The names still to walk, the next one last; the folders walked, each with its standing.
    std::vector<std::string> names;
    const auto push = [&names](const std::string& path) {
        std::vector<std::string> parts;
        for (std::size_t at = 0; at <= path.size();) {
            const std::size_t slash = std::min(path.find('/', at), path.size());
            if (slash > at) parts.push_back(path.substr(at, slash - at));
            at = slash + 1;
        }
        names.insert(names.end(), parts.rbegin(), parts.rend());
    };
    struct Walked {
        std::string path;
        FolderStanding standing;
    };
    std::vector<Walked> walked(1);
    walked[0].path = "/";
    if (::stat("/", &walked[0].standing.info) != 0) return errno;
    walked[0].standing.shared = OthersMayWrite(walked[0].standing.info, "/");
    bool throughSharedLink = false;
    push(start);
    for (int hops = 0; !names.empty();) {
        const std::string name = std::move(names.back());
        names.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            if (walked.size() > 1) walked.pop_back();
            continue;
        }
        const Walked& here = walked.back();
        const std::string path = (here.path == "/" ? "" : here.path) + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return errno;
        if (S_ISLNK(st.st_mode)) {
            if (!MayFollowLink(here.standing, st)) return kForeignLink;
            if (++hops > 40) return ELOOP;
            std::string text;
            if (const int error = ReadLink(path, st, text)) return error;
            // Everything reached through a link in a shared folder stays shared, wherever it lies.
            throughSharedLink = throughSharedLink || here.standing.shared;
            if (!text.empty() && text.front() == '/') walked.resize(1);
            push(text);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        FolderStanding next = EnterFolder(here.standing, st, path, throughSharedLink);
        walked.push_back(Walked{path, next});
    }
    standing = walked.back().standing;
    return 0;
}

int CheckFileOfOurs(const std::string& path) {
    if (!IsUsablePath(path)) return EINVAL;
    std::string at = path;
    for (int hops = 0;; ++hops) {
        if (hops > 40) return ELOOP;
        const std::string folder = FolderOf(at);
        FolderStanding standing;
        if (const int error = TraceFolder(folder, standing)) return error == kForeignLink ? kInSharedFolder : error;
        if (standing.shared) return kInSharedFolder;
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) return errno;
        if (S_ISLNK(info.st_mode)) {
            std::string text;
            if (const int error = ReadLink(at, info, text)) return error;
            if (text.empty()) return ENOENT;
            at = text.front() == '/' ? text : (folder == "/" ? "" : folder) + "/" + text;
            continue;
        }
        if (!S_ISREG(info.st_mode)) return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return OursOrRoots(info.st_uid) ? 0 : kOthersFile;
    }
}

namespace {

// A home folder: the folder of all of them, root's, one directly in /home, ours, or its owner's.
bool IsHomeFolder(const std::filesystem::path& folder, const struct stat& info) {
    if (folder == "/home" || folder == "/root" || folder.parent_path() == "/home") return true;
    const auto same = [&info](const std::string& other) {
        struct stat seen {};
        return !other.empty() && other[0] == '/' && ::stat(other.c_str(), &seen) == 0 && seen.st_dev == info.st_dev &&
               seen.st_ino == info.st_ino;
    };
    if (same(HomeFolder())) return true;
    std::vector<char> buffer = LookupBuffer();
    passwd entry{};
    passwd* found = nullptr;
    return ::getpwuid_r(info.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
           found->pw_dir != nullptr && same(found->pw_dir);
}

}  // namespace

OfficeView ViewForOffice(const std::string& folder) {
    if (!IsUsablePath(folder) || folder[0] != '/') return OfficeView::DocumentAlone;
    const std::filesystem::path plain = std::filesystem::path(folder).lexically_normal();
    if (plain == "/") return OfficeView::DocumentAlone;
    FolderStanding standing;
    if (TraceFolder(folder, standing) != 0 || standing.shared || !OursOrRoots(standing.info.st_uid))
        return OfficeView::DocumentAlone;
    // Traced through links of ours, the folder may be "/" or a home folder under another name.
    if (standing.info.st_ino == 0 || IsHomeFolder(plain, standing.info)) return OfficeView::DocumentAlone;
    struct stat root {};
    if (::stat("/", &root) == 0 && root.st_dev == standing.info.st_dev && root.st_ino == standing.info.st_ino)
        return OfficeView::DocumentAlone;
    return OfficeView::FolderReadOnly;
}

bool OurPasswordEntry(std::string& name, std::string& home) {
    std::vector<char> buffer = LookupBuffer();
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    name = found->pw_name != nullptr ? found->pw_name : "";
    home = found->pw_dir != nullptr ? found->pw_dir : "";
    return true;
}

std::string HomeFolder() {
    std::string home;
    if (const char* value = std::getenv("HOME"); value != nullptr && value[0] == '/') home = value;
    if (std::string name, entered;
        home.empty() && OurPasswordEntry(name, entered) && !entered.empty() && entered[0] == '/')
        home = entered;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

std::string CacheHome() {
    std::string cache;
    if (const char* value = std::getenv("XDG_CACHE_HOME"); value != nullptr && value[0] == '/') {
        cache = value;
    } else if (const std::string home = HomeFolder(); !home.empty()) {
        cache = (home == "/" ? "" : home) + "/.cache";
    }
    while (cache.size() > 1 && cache.back() == '/') cache.pop_back();
    return cache;
}

namespace {

// Makes folder and its missing parents, each private to the user (0700: no umask gives the group
// or others a bit, and a group or the world could otherwise swap what the folder holds); folders
// there already are left as they are.
int MakeMissingLevels(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (!level.empty() && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) break;
    }
    return 0;
}

// 0 when folder, traced from "/", is not shared; kNotPrivate when it is, or lies behind a link
// another user may have left; else the errno of the walk.
int NotShared(const std::string& folder) {
    FolderStanding standing;
    if (const int error = TraceFolder(folder, standing)) return error == kForeignLink ? kNotPrivate : error;
    return standing.shared ? kNotPrivate : 0;
}

}  // namespace

int CreatePrivateFolders(const std::string& folder) {
    if (!IsUsablePath(folder)) return EINVAL;
    if (const int error = MakeMissingLevels(folder)) return error;
    return NotShared(folder);
}

int MakePrivateFolder(const std::string& folder) {
    if (!IsUsablePath(folder)) return EINVAL;
    std::string plain = folder;
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    const std::string parent = FolderOf(plain);
    if (const int error = MakeMissingLevels(parent)) return error;
    // Never made through a link another user may have left on the way.
    FolderStanding way;
    if (const int error = TraceFolder(parent, way)) return error == kForeignLink ? kNotPrivate : error;
    if (::mkdir(plain.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    // lstat: a link there is refused, never followed to whatever folder it names.
    struct stat st {};
    if (::lstat(plain.c_str(), &st) != 0) return errno;
    // The set-group-ID bit a folder inherits from its parent gives nobody access: only the access bits
    // count.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0777) != 0700) return kNotPrivate;
    // Ours alone, and nobody else may have swapped it in: a folder of ours in a sticky folder such
    // as /tmp is kept by it, one in a folder others may write is not.
    return NotShared(plain);
}

}  // namespace platform::fileio
