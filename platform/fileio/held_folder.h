#pragma once
// A folder checked once and then held open: every later step in it (open, create, write, mode,
// rename, delete, a walk below it) is taken relative to the descriptor, never by a path looked up
// again. Whoever may rename entries of a folder (another user who owns it, or anyone in a shared
// one) can swap a name for a link between a check by path and the step that follows; through the
// descriptor the step lands in the folder that was checked, whatever its name leads to by then.
//
// - Names given to the calls below are one name each: never empty, ".", ".." or holding a "/" or
//   a NUL (EINVAL). A link at a name is never followed (ELOOP), so a call reaches only what lies
//   in this folder itself.
// - A folder opened through Open is the one TraceFolder checked (device and inode compared:
//   ESTALE for one swapped between the check and the open); a child carries its parent's
//   standing entered as trust.h's EnterFolder says.
// - A library that insists on a path gets FdPath of a descriptor we opened ("/proc/self/fd/N"):
//   the kernel resolves it to that file or folder, never to a name looked up again.
//
// Calls return 0, an errno value or one of trust.h's refusals (ErrorText tells them apart). None
// throws. One object is used by one thread at a time; several may hold the same folder.
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fileio/trust.h"
#include "platform/fileio/unique_fd.h"

namespace platform::fileio {

// Whether an open follows a link at the name it opens.
enum class OpenLinks { Follow, Refuse };

class HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(HeldFolder&&) noexcept = default;
    HeldFolder& operator=(HeldFolder&&) noexcept = default;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Walks to path from "/" as TraceFolder does (a link followed only where MayFollowLink allows
    // it), then holds the folder the walk checked: 0, kForeignLink, ESTALE for a folder swapped
    // between the walk and the open, or an errno value. A path FdPath gave ("/proc/self/fd/N") is
    // no walk: it holds that descriptor's folder again, with the standing of that folder alone
    // (nothing on its way can be swapped).
    int Open(const std::string& path);
    // Holds the folder that holds path's last name, and gives that name: as Open, with EISDIR for a
    // path whose last name is empty, "." or "..".
    int OpenParent(const std::string& path, std::string& name);
    // Holds the folder at path only while it is the folder of device and inode given: ESTALE for
    // another (one swapped in for it, or a link put at its name). No walk checks the way: for a
    // folder a listing of this run checked and held already.
    int Reopen(const std::string& path, dev_t device, ino_t inode);
    // Holds the folder a listing of this run found path in (as Reopen), and gives path's last name
    // and the file its record names (listed, or read since). A path no listing found: the folder is
    // held as OpenParent holds it, and file is what lies at the name now (its lstat).
    int OpenListedParent(const std::string& path, std::string& name, struct stat& file);
    // The same, with throughLink set when the listing followed a link at path's name (then file is
    // what the link named).
    int OpenListedParent(const std::string& path, std::string& name, struct stat& file, bool& throughLink);
    // A second hold of the same folder (its own descriptor), for another object or thread.
    int Duplicate(HeldFolder& copy) const;

    bool IsOpen() const { return fd_.IsOpen(); }
    int Fd() const { return fd_.Get(); }
    // The path the folder was reached by, for texts and for building the names shown to a person;
    // never to reach the folder again.
    const std::string& Path() const { return path_; }
    const FolderStanding& Standing() const { return standing_; }
    // A path that reaches this very folder whatever its name leads to now.
    std::string FdPath() const { return FdPath(fd_.Get()); }
    static std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

    // ---- Sub-folders ------------------------------------------------------------------------------
    // Holds the sub-folder name (no link followed: ELOOP; ENOTDIR for what is not a folder).
    int OpenChild(const std::string& name, HeldFolder& child) const;
    // Makes the sub-folder name with mode (less the umask) and holds it: EEXIST when anything stands
    // there, and kNotPrivate when what was opened is not the folder we made (another user's, or one
    // whose bits are not what we asked).
    int MakeChild(const std::string& name, mode_t mode, HeldFolder& child) const;
    // Makes a new sub-folder named prefix followed by six random characters, mode 0700, and holds
    // it: name set to the name made.
    int MakeUniqueChild(const std::string& prefix, HeldFolder& child, std::string& name) const;
    // Removes the sub-folder name and everything below it, walking by descriptors: a link below is
    // removed as a link, never followed. ENOENT when nothing is there.
    int RemoveTree(const std::string& name) const;
    // Removes everything inside this folder, walking as RemoveTree does; the folder itself stays.
    int RemoveContents() const;

    // ---- Files ------------------------------------------------------------------------------------
    // The lstat of name (a link is described, not followed).
    int Stat(const std::string& name, struct stat& info) const;
    // Opens the regular file name for reading: EISDIR for a folder, EINVAL for a FIFO, device or
    // socket (never waited on), ELOOP for a link (unless links says Follow: then the link at name
    // is followed, for one a listing found and allowed), kSecondName for a file with a second name
    // in a shared folder. info, when given, is the file's stat.
    int OpenForReading(const std::string& name, UniqueFd& fd, struct stat* info = nullptr,
                       OpenLinks links = OpenLinks::Refuse) const;
    // Creates the file name, which must not exist (EEXIST; a link there counts as existing), opened
    // with flags (O_WRONLY by default, O_RDWR allowed) and mode less the umask.
    int CreateFile(const std::string& name, mode_t mode, UniqueFd& fd, int flags = 0) const;
    // Creates a new file named prefix followed by random characters and suffix: name set.
    int CreateUniqueFile(const std::string& prefix, const std::string& suffix, mode_t mode, UniqueFd& fd,
                         std::string& name) const;
    // Opens an existing regular file name for appending (no link followed; a FIFO or device is
    // refused without waiting; kSecondName for a file with a second name in a shared folder), or
    // creates it with mode less the umask.
    int OpenForAppend(const std::string& name, UniqueFd& fd, mode_t mode = 0666) const;

    // Renames from (in this folder) to toName in the folder to. With noReplace an existing toName
    // is never replaced (EEXIST).
    int Rename(const std::string& from, const HeldFolder& to, const std::string& toName, bool noReplace = false) const;
    // Gives the file name a second name toName in the folder to (never replacing: EEXIST).
    int Link(const std::string& name, const HeldFolder& to, const std::string& toName) const;
    // Removes the entry name only while it is still the file (or empty folder) expected describes
    // (its device and inode): ESTALE for anything else there now, which is left as it is.
    int RemoveFile(const std::string& name, const struct stat& expected) const;
    // Removes the entry name, whatever it is but a folder: for names we made here ourselves.
    int RemoveOwnEntry(const std::string& name) const;
    // The entry at name that stands for the original read (read: the file read, as
    // OpenListedParent gives it), for a delete or move of that original: the entry itself while it
    // is that file; when the listing followed a link at name (throughLink), the link itself while
    // it still names that file and no other user can have put or changed it (ours, in a folder
    // nobody else may change, as KeptFromOthers says). 0 and entry set to its lstat; ESTALE for
    // anything else there now, or an errno value.
    int FindOriginal(const std::string& name, const struct stat& read, bool throughLink, struct stat& entry) const;

    // The names this folder holds but "." and "..": 0 and names set, or an errno value.
    int List(std::vector<std::string>& names) const;
    // Makes the link name holding text (never replacing anything: EEXIST).
    int MakeLink(const std::string& text, const std::string& name) const;

    // Opens relative (names joined by "/", no "..", no leading "/") below this folder without
    // following any link on the way or at its end and without leaving the folder: openat2 with
    // RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS, else a walk of O_NOFOLLOW
    // opens. flags as for open(2); O_CREAT takes mode.
    int OpenBeneath(const std::string& relative, int flags, UniqueFd& fd, mode_t mode = 0) const;

    // Reads the link name (info its lstat, for the buffer's size): 0 and its text, or an errno value.
    int ReadLink(const std::string& name, const struct stat& info, std::string& text) const;

    // Flushes the folder's entries to disk (after a rename that must survive a power loss).
    void Flush() const;

private:
    int Check(const std::string& name) const;

    UniqueFd fd_;
    std::string path_;
    FolderStanding standing_;
};

// For tests only: hook is called with the path of every folder Open has walked to, right before it
// opens it, where another user would swap it for a link. An empty hook ends the calls.
void SetFolderTracedHook(std::function<void(const std::string& folder)> hook);

}  // namespace platform::fileio
