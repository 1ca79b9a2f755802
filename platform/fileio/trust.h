#pragma once
// Whether another local user may have put something where we read, write or keep our own files.
// Every layer asks here and nowhere else: the file search, the safe opening and replacing of
// files, the office (what of a document's surroundings it may see) and every private folder we
// keep (settings, caches, office profiles, their exchange folders, the run's lock).
//
// - A folder is "shared" when what it holds may come from another user: another user owns it
//   (not we, not root), or someone but us may write to it. Write is counted from the mode bits
//   and from the folder's access ACL: an ACL entry giving write to another user, or to a group,
//   makes it shared. Group write counts as others' unless the group has no member but us (no
//   other user has it as primary group or is listed in it). A folder below a shared one is
//   shared too, except a folder of ours (or root's) in a sticky folder of ours or root's, as our
//   own folders in /tmp are: nobody else may rename or remove them.
// - Below a shared folder a link is followed only when it is ours or root's, and a file with a
//   second name (a hard link) is never taken for the file it names: another user may have given
//   one of our files that name.
// - Our private folders live below $XDG_CACHE_HOME (or $XDG_RUNTIME_DIR, $XDG_CONFIG_HOME ...) or
//   the home folder ($HOME, else the password database's entry for us), never in /tmp: another
//   user may have made a folder there first. A private folder already there is used only when it
//   is ours, a folder rather than a link, with mode 0700, and no link of another user on its way.
//
// Refusals of the rule come back as the error numbers below, apart from the system's own errno
// values, so that a text can say which it was (ErrorText). No call throws.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace platform::fileio {

// Our refusals, beyond every errno value.
enum TrustError : int {
    kForeignLink = 0x10001,     // a link another user may have left below a shared folder
    kSecondName = 0x10002,      // a file with a second name below a shared folder
    kNotPrivate = 0x10003,      // a private folder that is not ours alone, or lies in a shared folder
    kNoPrivateHome = 0x10004,   // neither the XDG variable nor a home folder names where to keep it
    kTheirFile = 0x10005,       // another user's file in a sticky folder everyone may write
    kOthersFile = 0x10006,      // a file that says what we do (a job, settings), owned by another user
    kInSharedFolder = 0x10007,  // such a file in a folder others can write, or behind another user's link
    kKernelFile = 0x10008,      // a file of the kernel's own (/proc, /sys): process and system facts
};

// Whether error is one of the refusals above, ESTALE (a file or folder swapped after it was listed
// or checked) or ELOOP (a link found where the listing or the check found none): the rule kept
// something of another user's from us, rather than the system failing.
bool IsRefusal(int error);

// Whether the open file fd lies on one of the kernel's own file systems (proc, sysfs and those
// mounted below /sys): what it holds are facts of processes and of the system, an environment
// with its secrets among them, never a document.
bool IsKernelFile(int fd);

// What an error number of this layer means, for a person: our refusal and why, or the system's
// text for an errno value.
std::string ErrorText(int error);

// The standing of one folder, found by walking to it from "/".
struct FolderStanding {
    bool shared = false;      // what the folder holds may come from another user
    bool fromOthers = false;  // the folder itself may have been put or swapped there by another user
    struct stat info {};      // the folder's own stat
};

// Whether someone other than us (and root) may write to the folder: its owner, mode bits and
// access ACL. The ACL is read from fd when it is open on the folder, else from path (no link
// followed).
bool OthersMayWrite(const struct stat& folder, const std::string& path, int fd = -1);

// The standing of the folder child (its stat, its path or an open descriptor on it, for the ACL)
// found in parent; throughLink when it was reached through a link in parent, and then everything
// below counts as shared whoever owns it.
FolderStanding EnterFolder(const FolderStanding& parent, const struct stat& child, const std::string& path,
                           bool throughLink = false, int fd = -1);

// Whether the entry (its lstat) found in a folder of the standing given can have been renamed,
// replaced or removed by no other user: the folder is not shared, or it is a sticky folder of ours
// or root's (as /tmp) that nobody swapped in, and the entry is ours or root's.
bool KeptFromOthers(const FolderStanding& folder, const struct stat& entry);

// Whether a link (its lstat) found in a folder of the standing given may be followed: a link of
// ours or root's always; another user's only in a folder that is not shared.
bool MayFollowLink(const FolderStanding& folder, const struct stat& link);

// Whether a regular file (its stat) found in a folder of the standing given may be read or written
// as the file it names: in a shared folder only with a single name.
bool MayUseFile(const FolderStanding& folder, const struct stat& file);

// The rule of the kernel's fs.protected_symlinks and fs.protected_regular, applied by hand for
// machines that run with them off: in a sticky folder that everyone may write, a link is followed,
// and a file written, only when we or the folder's owner own it (info is path's lstat).
bool MayUseInSharedFolder(const std::string& path, const struct stat& info);

// Walks to folder from "/", following links by MayFollowLink: 0 and its standing, kForeignLink for
// a link that may not be followed, or an errno value (ENOTDIR, ENOENT, ELOOP, EACCES ...).
int TraceFolder(const std::string& folder, FolderStanding& standing);

// Reads the link at path (info its lstat): 0 and its text, or an errno value. The text may be
// longer than info says: links of /proc tell no size.
int ReadLink(const std::string& path, const struct stat& info, std::string& text);
// The same for the link name in the folder held open as folder (AT_FDCWD: the current folder).
int ReadLinkAt(int folder, const std::string& name, const struct stat& info, std::string& text);

// Whether a file that says what we do (a job to run, settings to take) may be taken as one of ours:
// 0 when path is a regular file of ours or root's in a folder that, traced from "/", is not shared
// (links on the way and at its end followed only as TraceFolder follows them). kOthersFile for
// another user's file, kInSharedFolder for one in a folder others can write or reached through a
// link another user may have left, EINVAL for what is no regular file (a FIFO is never opened),
// else an errno value. As a version-control tool refuses a repository another user owns: what
// such a file says (a program to launch, where to move our documents) would be theirs to choose.
int CheckFileOfOurs(const std::string& path);

// ---- What the office may see of a document's surroundings -------------------------------------

enum class OfficeView {
    FolderReadOnly,  // the document's folder, read-only, with every file in it
    DocumentAlone,   // nothing but the document (a copy of it)
};

// What the office may be shown of folder (absolute): the folder itself only where, traced from
// "/", it is ours (or root's) alone, and not a home folder or "/"; a home folder or "/" holds far
// more than the documents in it, and another user leaves what they like where they may write.
OfficeView ViewForOffice(const std::string& folder);

// ---- Where our private folders live ------------------------------------------------------------

// Our user's entry in the password database (by the real user id, through the reentrant look-up:
// safe while other threads look users up): true and its name and home folder, false when there is
// none.
bool OurPasswordEntry(std::string& name, std::string& home);

// Our home folder: $HOME when it is absolute, else the password database's entry for us; empty
// when neither names one.
std::string HomeFolder();

// The folder for our caches: $XDG_CACHE_HOME when it is absolute, else the home folder's ".cache";
// empty when neither names one (never /tmp).
std::string CacheHome();

// Creates folder and its missing parents, each private to the user (0700: no umask gives the group
// or others a bit); folders there already are left as they are. 0 when folder exists afterwards
// and, traced from "/", is not shared; kNotPrivate when it is shared or reached through a link
// another user may have left, else an errno value.
int CreatePrivateFolders(const std::string& folder);

// A folder for our private files (a profile, a cache, an exchange folder), made as
// CreatePrivateFolders does. One there already is used only when it is a folder (not a link) of
// ours with mode 0700; anything else is refused with kNotPrivate and left as it is: never chmod'ed,
// never entered.
int MakePrivateFolder(const std::string& folder);

}  // namespace platform::fileio
