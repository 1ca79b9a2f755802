#pragma once
// Files written whole or not at all, and files opened for reading without hanging on what is not
// a file. Every layer that owns a descriptor, replaces a file or stages one for an encoder or the
// office goes through here, so the rules below hold the same everywhere:
//
// - A replacement is written to an exclusive temporary file beside its target (same folder, so
//   the final rename stays on one file system) and renamed over the target only when every write
//   and the close succeeded. On any failure the temporary file is removed and the target is as it
//   was; nothing is left behind.
// - The replaced file gets the bits a new file would get: the caller's, else 0666 less the umask,
//   never the old file's (a file others could write would stay writable by them under our new
//   content), and never a set-user-ID or set-group-ID bit. The temporary file carries the final
//   bits from its creation, so a private file is never readable by others while it is written;
//   times asked for are set on it after the last write, before the rename.
// - In a sticky folder that everyone may write (/tmp), another user's file is not replaced: it
//   is refused (kTheirFile) unless we or the folder's owner own it, as the kernel's
//   fs.protected_regular refuses it to a shell redirection, whatever that setting is here.
// - A link at the target is written through by default: the file it names is replaced and the
//   link stays. A caller writing outputs may ask for the link itself to be replaced instead.
//   Links are followed by hand (a link may name a file not made yet), so the kernel's guard for
//   shared folders is applied here: in a sticky folder that everyone may write (/tmp), a link is
//   followed only when it is ours or the folder's owner's; any other is refused (kForeignLink), as
//   the kernel refuses it to a shell redirection.
// - Below a shared folder (trust.h says which are), a link or a second name (a hard link) may have
//   been put there by someone else, whatever it names: a link is followed there only when it is
//   ours or root's, on every folder of the way to the target too (kForeignLink), and a file with
//   more than one name is never replaced or appended to (kSecondName).
// - Durable: when asked, the file's data is flushed to disk before the rename and the folder after
//   it, so the new content survives a power loss once the call returns. Each caller says which it
//   wants and why; flushing costs tens of milliseconds on a busy disk.
// - Opening for reading never blocks: a FIFO, a device or a socket given as a file name is refused
//   at once. Opening for appending (logs) never blocks either, follows links by the rule above
//   and appends to regular files only.
//
// Calls return 0, an errno value (EISDIR for a folder where a file was wanted, EINVAL for
// something that is not a regular file, EIO for a write that stopped short) or one of trust.h's
// refusals (kForeignLink, kSecondName); ErrorText tells them apart for a person. None throws.
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fileio/held_folder.h"
#include "platform/fileio/trust.h"
#include "platform/fileio/unique_fd.h"

namespace platform::fileio {

// Writes all of data, going on after interruptions: 0 or an errno value.
int WriteAll(int fd, std::string_view data);

// What a link at the target of a replacement stands for.
enum class AtLink {
    WriteThrough,  // the file the link names is replaced; the link stays
    Replace,       // the link itself is replaced by the new file; what it named is untouched
};

struct ReplaceOptions {
    // Permission bits of the new file; std::nullopt gives 0666 less the umask. Set-user-ID and
    // set-group-ID bits are never given: an output must not grant what its writer may.
    std::optional<mode_t> mode;
    // A replaced file of ours (never a link, never another user's file) that nobody may write keeps
    // that read-only mark: the new file gets no write bit either.
    bool keepReadOnlyMark = false;
    // The access and write times the new file carries, set on its descriptor after the last write
    // and before it is put in place; std::nullopt leaves them as the writing made them.
    std::optional<std::array<timespec, 2>> times;
    // A file edited in place stays the file it was to its readers: the file replaced keeps its own
    // permission bits (never a set-ID bit), as the walk to it found them, never read through a link
    // again. A new file gets mode's.
    bool keepMode = false;
    AtLink atLink = AtLink::WriteThrough;
    // Flush the file before the rename and its folder after it.
    bool durable = false;
    // When root replaces another user's file, the file stays theirs; anyone else's replacement
    // keeps the old file's group where they belong to it.
    bool keepOwner = false;
    // Only create: an existing target is never replaced, and Commit answers EEXIST.
    bool onlyIfAbsent = false;
    // Attempts at the rename that puts the file in place, renamePause apart: a writer whose
    // target another program may hold for a moment rides it out instead of failing at once.
    int renameAttempts = 1;
    std::chrono::milliseconds renamePause{0};
};

// One replacement in progress: open it, write to Fd(), then Commit. Whatever is not committed is
// removed when the object goes.
class AtomicReplacement {
public:
    AtomicReplacement() = default;
    ~AtomicReplacement() { Discard(); }
    AtomicReplacement(const AtomicReplacement&) = delete;
    AtomicReplacement& operator=(const AtomicReplacement&) = delete;

    // Creates the temporary file beside target: 0 or an errno value (ENOENT for a missing folder,
    // EISDIR for a folder at the target, EACCES for one that cannot be written).
    int Open(const std::string& target, const ReplaceOptions& options = {});
    // The same for the file name in a folder already held: a link at name is replaced, never
    // followed, whatever options.atLink says.
    int Open(const HeldFolder& folder, const std::string& name, const ReplaceOptions& options = {});
    int Fd() const { return fd_.Get(); }
    // The file that will be replaced: the target, or the file its link names.
    const std::string& Target() const { return target_; }

    // Appends data; after a failure later writes do nothing and Commit fails with the first error.
    int Write(std::string_view data);
    // Puts the file in place: 0 or an errno value, and then the temporary file is gone and the
    // target untouched.
    int Commit();
    // Drops the temporary file; the target is not touched.
    void Discard();

private:
    // Makes the temporary file in folder_ once the target is known.
    int MakeTemporary();

    ReplaceOptions options_;
    std::string target_;
    // The target's folder as the walk to it checked it, and the target's name there: the temporary
    // file is made and renamed in that folder, whatever its path leads to by then.
    HeldFolder folder_;
    std::string name_;
    std::string temporary_;
    struct stat temporaryInfo_ {};
    std::uint64_t staged_ = 0;
    UniqueFd fd_;
    std::optional<struct stat> existing_;
    int error_ = 0;
};

// Replaces target by bytes whole, as AtomicReplacement does: 0 or an errno value.
int ReplaceFile(const std::string& target, std::string_view bytes, const ReplaceOptions& options = {});

// A private folder (mode 0700) beside a target, for writers that insist on opening a path of their
// own (image encoders, the office): their files land where nobody else can reach them, and
// Install's rename stays on one file system. Removed with all it holds when the object goes. Its
// name always begins with ".", so a file search with sub-folders never enters it.
//
// The folder it is made in and the folder itself are held open from the start: whoever may rename
// entries beside it (the owner of a folder in a shared drop) may swap its name for a link, but
// every step after (the writers' files, Install's rename, the removal) reaches the folder made.
// Where someone other than us may rename entries of the parent, Path() is FdPath of the held
// folder ("/proc/self/fd/N"), good in this process only; elsewhere it is the parent's path and the
// folder's name, which another process (the office) may be given.
//
// A run killed before it removed its folders leaves them behind: the first Create in a parent
// removes what such a run left there, and only that (a folder of ours, mode 0700, of this name's
// pattern, holding our mark, which no live process holds locked), never following a link.
// Whoever lists what the writers left in a staging folder passes over that mark.
inline constexpr char kStagingMark[] = ".loomfold-staging";
class StagingFolder {
public:
    StagingFolder() = default;
    ~StagingFolder() { Remove(); }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Makes the folder in parent, named after stem: 0 or an errno value.
    int Create(const std::string& parent, const std::string& stem);
    bool IsCreated() const { return folder_.IsOpen(); }
    const std::string& Path() const { return path_; }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The folder itself, held.
    const HeldFolder& Held() const { return folder_; }

    // Moves the complete file written (a name in this folder, or operator/'s path of one) over target
    // with the rules of options, by a rename between the held folder and the target's folder held
    // as the walk to it checked it: 0 or an errno value.
    int Install(const std::string& written, const std::string& target, const ReplaceOptions& options = {});
    // Removes the folder with whatever the writers left in it.
    void Remove();

private:
    HeldFolder parent_;
    HeldFolder folder_;
    std::string name_;
    std::string path_;
    std::uint64_t staged_ = 0;
};

// For tests only: hook is called with the parent and name of every staging folder right after it is
// made, where another user would swap it for a link. An empty hook ends the calls.
void SetStagingFolderMadeHook(std::function<void(const std::string& parent, const std::string& name)> hook);

// What a listing found at a path: the folder it listed the file in (device and inode, as held
// while it listed), the file's device and inode, and whether its name was a link (one the listing
// was allowed to follow). Opening the path later with OpenRegularFile or OpenTracedFile then opens
// that file in that folder, or nothing: a folder whose name leads elsewhere now (swapped for a
// link or another folder since) is refused with ESTALE, no link is followed where the listing
// found none, and in a shared folder a file of another device or inode (swapped in since) is
// refused with ESTALE. In a folder that is not shared only we (or root) could have put another
// file there, say a row of the run that wrote its output over a file listed for a later row: that
// file is the one opened, and the record then names it as the file read. A replacement of the path
// through this layer forgets it. Recorded only while a ListedFileRecord lives; otherwise nothing
// is kept.
void RecordListedFile(const std::string& path, const struct stat& folder, const struct stat& info, bool throughLink);

// A path's record, for the steps that follow its reading (the original deleted or moved).
struct ListedFile {
    dev_t folderDevice;
    ino_t folderInode;
    dev_t device;  // the file listed, or the one read since
    ino_t inode;
    bool throughLink;
};
// The record of path: true and found set, or false when no listing of a run alive found it.
bool FindListedFile(const std::string& path, ListedFile& found);

// The record of listed files for one run: every run holds one from its start to its end, and the
// paths listed meanwhile are forgotten when the last one alive goes, so a window, scheduler or
// service that runs for days keeps none of them. Runs in one process may overlap (threads of one
// run hold their own): the record lives as long as any of them.
class ListedFileRecord {
public:
    ListedFileRecord();
    ~ListedFileRecord();
    ListedFileRecord(const ListedFileRecord&) = delete;
    ListedFileRecord& operator=(const ListedFileRecord&) = delete;
};

// How many paths the record holds now.
std::size_t ListedFileCount();

// The file a write-through replacement of path lands on: path itself, or the file its links name
// (which need not exist yet). 0, or an error: kForeignLink for a link that may not be followed,
// EISDIR for a folder, EINVAL for something that is not a regular file.
int ResolveWriteTarget(const std::string& path, std::string& target);

// Opens the existing regular file path for a change of its mode or times, found as a write-through
// replacement would find it (a link followed only where MayFollowLink allows it, on the way and at
// its end), then opened in its folder as checked without following anything put at its name since:
// 0 and fd (and info, when given) set, or an error (ELOOP, EISDIR, EINVAL for a FIFO, device or
// socket, kForeignLink, kSecondName, ENOENT ...). The change is then made on fd, never by a path.
int OpenFileToChange(const std::string& path, UniqueFd& fd, struct stat* info = nullptr);

// Makes folder and its missing parents with mode (less the umask), each one by mkdirat in its
// parent held open, the way to the first existing folder walked as TraceFolder walks it (a link
// followed only where MayFollowLink allows it): a folder is never made where another user's link
// leads. A folder made meanwhile by someone else at a missing name is entered only when it is no
// link. 0 when folder exists afterwards, else the first error (kForeignLink, ELOOP, ENOTDIR,
// EACCES ...); what was made before it stays.
int CreateFolders(const std::string& folder, mode_t mode = 0777);

// Creates the new file path, opened for writing with mode less the umask, in its folder held as
// HeldFolder::OpenParent holds it: 0 and fd set, EEXIST when anything stands at its name (a link
// too), or an error of that walk. For writers that make a file of their own in a staging folder
// (its Path() or operator/ gives path).
int CreateNewFile(const std::string& path, mode_t mode, UniqueFd& fd);

// Opens path for appending, created with mode (less the umask) when missing: 0 and fd set, or an
// error (EISDIR for a folder, EINVAL for a FIFO, device or socket, kForeignLink for a link that
// may not be followed, kSecondName for a file with a second name below a shared folder). Never waits for a reader of a
// FIFO.
int OpenForAppend(const std::string& path, UniqueFd& fd, mode_t mode = 0666);

// For a process ending on a signal (an interrupted run): removes every temporary file of an
// AtomicReplacement and every StagingFolder not yet committed or removed, whichever thread made it,
// and only what was made: a folder is emptied through its descriptor wherever it is by then, and a
// name is removed only while it still leads to what we made there, as the objects' own removal does
// (whoever may rename entries of the folder may have put something of theirs under it).
// From then on opening a replacement or creating a staging folder fails with EINTR, so nothing new
// is left behind; call it once, right before _exit. Targets are untouched: each is either as it
// was or whole. No lock is held while a file system is asked anything.
void RemoveStagedFilesForExit();

// Opens path for reading when it is a regular file: 0 and fd (and info, when given) set, or an
// errno value (EISDIR for a folder, EINVAL for a FIFO, device or socket, ELOOP for a link when
// links are refused or where the listing of path found none, ESTALE for a file other than the one
// the listing found). Never waits for a writer of a FIFO. OpenLinks is held_folder.h's.
int OpenRegularFile(const std::string& path, UniqueFd& fd, struct stat* info = nullptr,
                    OpenLinks links = OpenLinks::Follow);

// A regular file opened where a walk from "/" finds it, for a reader that hands it on to another
// process by name (the office), and the folder it lies in.
struct TracedFile {
    UniqueFd fd;
    struct stat info {};
    // The folder that holds the file as the walk reached it: absolute, every link on the way
    // resolved, so the name below it reaches this file without a link another user may change.
    std::string folder;
    std::string name;
    FolderStanding standing;  // the folder's
};

// Opens path for reading as OpenRegularFile does, walking to it from "/": a link on the way or at
// its end is followed only where MayFollowLink allows it, and a file with a second name in a
// shared folder is refused. 0 and file set, kForeignLink or kSecondName for a link or a file the
// rule refuses, kKernelFile for a file of /proc or /sys (a document is never one), or an errno value: ESTALE for a
// folder swapped during the walk or a file other than the listing found, ELOOP for a link where the listing found none,
// and those of OpenRegularFile.
int OpenTracedFile(const std::string& path, TracedFile& file);

// What a person reads of a document left unread for its size: its size and the bound, as
// "8 GiB (8589934592 bytes), more than the 256 MiB a document may have here". pattern is that text
// with %1 for the size, %2 for its bytes and %3 for the bound: kTooLargePattern, or its translation,
// so that a translated text is translated whole.
inline constexpr char kTooLargePattern[] = "%1 (%2 bytes), more than the %3 a document may have here";
std::string TooLargeText(std::uint64_t size, std::uint64_t bound, std::string_view pattern = kTooLargePattern);

// Copies everything from offset to the end of from onto to (at its start): 0 or an errno value.
// Holes of a sparse file stay holes, so a copy of a file of gigabytes that are mostly holes costs
// no more than its data; to ends with the length of from.
int CopyData(int from, off_t offset, int to);

}  // namespace platform::fileio
