#include "foundation/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "foundation/translator.h"
#include "foundation/utilities_detail.h"
#include "platform/fileio/fileio.h"
#include "platform/fileio/held_folder.h"
#include "platform/fileio/trust.h"
#include "platform/shell/shell.h"

namespace foundation {
namespace {

constexpr const char* kTextNoMask =
    "No file mask/pattern detected. Please provide a path followed by a mask/pattern i.e. c:\\myfile*.d??";
constexpr const char* kTextNoFolder = "Invalid path or filename provided.";
constexpr const char* kTextTooShort = "The Invalid path or filename provided.";

// Windows error numbers that callers and users know, for the errno values a folder listing can meet.
struct ErrnoMapping {
    int errnoValue;
    std::int32_t windowsNumber;
};
constexpr ErrnoMapping kErrnoToWindows[] = {
    {ENOENT, 3},       {ENOTDIR, 3},       {EACCES, 5},   {EPERM, 5},          {ENOKEY, 86},    {EKEYEXPIRED, 86},
    {EKEYREVOKED, 86}, {EKEYREJECTED, 86}, {EMFILE, 4},   {ENFILE, 4},         {ENOMEM, 8},     {ENODEV, 21},
    {ENXIO, 21},       {ENOMEDIUM, 21},    {ESTALE, 59},  {ENOTCONN, 59},      {EHOSTDOWN, 59}, {EHOSTUNREACH, 59},
    {ENETUNREACH, 59}, {ETIMEDOUT, 59},    {EINVAL, 123}, {ENAMETOOLONG, 206}, {EIO, 1117},     {ELOOP, 1921},
};
constexpr std::int32_t kGeneralFailure = 31;
constexpr std::int32_t kAccessDenied = 5;

// Texts of their own for the failures users meet most; every other number gets the system's text.
struct FixedText {
    std::int32_t windowsNumber;
    const char* text;
};
constexpr FixedText kFixedTexts[] = {
    {2, "File Not Found."}, {3, "Path Not Found."}, {5, "Access Denied."}, {86, "Invalid Password."}};

std::size_t CountCharacters(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

struct DirCloser {
    void operator()(DIR* d) const noexcept { closedir(d); }
};

// One folder being listed. The device and inode tell a folder link that leads back into it; the
// standing tells whether what it holds may come from another user.
struct OpenFolder {
    std::unique_ptr<DIR, DirCloser> dir;
    std::string folder;  // with trailing "/"
    dev_t device;
    ino_t inode;
    platform::fileio::FolderStanding standing;
};

// What the search checked of a folder before opening it: whether a link may lead there, and
// which folder (device and inode) the check found, when it found one.
struct FolderCheck {
    bool followLink = false;
    const struct stat* checked = nullptr;
};

// Opens the folder for listing, with the standing standingOf gives its stat and its descriptor;
// sets errno and returns false on failure: ELOOP for a link where the check found none, ESTALE for
// another folder than the one checked (swapped in since).
template <typename StandingOf>
bool OpenForListing(int parentFd, const char* name, std::string folder, std::vector<OpenFolder>& stack,
                    const FolderCheck& check, StandingOf standingOf) {
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (check.followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // O_NOFOLLOW|O_DIRECTORY on a link gives ENOTDIR on some kernels.
        struct stat link {};
        if (errno == ENOTDIR && fstatat(parentFd, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
            errno = ELOOP;
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return false;
    }
    if (check.checked != nullptr && (check.checked->st_dev != st.st_dev || check.checked->st_ino != st.st_ino)) {
        close(fd);
        errno = ESTALE;
        return false;
    }
    for (const auto& open : stack) {
        if (open.device == st.st_dev && open.inode == st.st_ino) {
            close(fd);  // a loop: its files are listed where the walk already is
            return true;
        }
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int e = errno;
        close(fd);
        errno = e;
        return false;
    }
    stack.push_back(
        OpenFolder{std::unique_ptr<DIR, DirCloser>(dir), std::move(folder), st.st_dev, st.st_ino, standingOf(st, fd)});
    return true;
}

constexpr const char* kTextForeignLink = "Skipped: a link another user may have left below a shared folder";
constexpr const char* kTextForeignFolderLink =
    "Skipped: a folder link that leads through a link another user may have left below a shared folder";
constexpr const char* kTextSwapped =
    "Skipped: a folder or file swapped for another (or for a link) after it was checked";
constexpr const char* kTextStartSwapped =
    "Refused: the folder was swapped for another (or for a link) after it was checked";
constexpr const char* kTextUnlisted = "Skipped: a folder that could not be searched";
constexpr const char* kTextHardLink =
    "Skipped: a file below a shared folder with more than one name (another user may have given a file of "
    "ours that name)";

std::function<void(const std::string&)>& BeforeOpeningFolder() {
    static auto* hook = new std::function<void(const std::string&)>;
    return *hook;
}

void RunBeforeOpeningFolder(const std::string& folder) {
    if (const auto& hook = BeforeOpeningFolder()) hook(folder);
}

}  // namespace

void SetBeforeOpeningFolder(std::function<void(const std::string& folder)> hook) {
    BeforeOpeningFolder() = std::move(hook);
}

void CFileSearch::Reset() noexcept {
    totalSearched_ = 0;
    elapsedTime_ = 0.0f;
    std::vector<CFile>().swap(files_);
    skipped_.clear();
    unlisted_.clear();
    lastErrorNumber_ = 0;
    lastErrorDescription_.clear();
    lastErrorOwnText_ = false;
    lastErrorFolder_.clear();
}

std::string_view OwnErrorText(std::int32_t windowsNumber) noexcept {
    for (const FixedText& fixed : kFixedTexts) {
        if (fixed.windowsNumber == windowsNumber) return fixed.text;
    }
    return {};
}

void CFileSearch::SetError(std::int32_t number, std::string description, const std::string& folder) noexcept {
    lastErrorNumber_ = number;
    lastErrorDescription_ = std::move(description);
    lastErrorOwnText_ = true;
    try {
        lastErrorFolder_ = folder;
    } catch (...) {
        lastErrorFolder_.clear();
    }
}

void CFileSearch::SetSystemError(int errnoValue, const std::string& folder) noexcept {
    std::int32_t number = kGeneralFailure;
    for (const auto& m : kErrnoToWindows) {
        if (m.errnoValue == errnoValue) number = m.windowsNumber;
    }
    std::string text;
    try {
        const std::string_view own = OwnErrorText(number);
        text = own.empty() ? platform::fileio::ErrorText(errnoValue) : std::string(own);
    } catch (...) {
        text.clear();
    }
    const bool ownText = !OwnErrorText(number).empty();
    SetError(number, std::move(text), folder);
    lastErrorOwnText_ = ownText;
}

// A folder the walk could not list, or not to its end: the error is the search's last, and a line
// for the run's log names the folder and why, for a run that goes on without its files.
void CFileSearch::FolderFailed(int errnoValue, const std::string& folder) {
    SetSystemError(errnoValue, folder);
    std::string cause = lastErrorOwnText_ ? Translate(lastErrorDescription_) : lastErrorDescription_;
    unlisted_.push_back(Translate(kTextUnlisted) + ": " + folder + ": " + cause);
}

std::int32_t CFileSearch::BuildFileList(const std::string& spath, bool bSearchSubfolders,
                                        bool bContinueOnError) noexcept {
    Reset();
    try {
        if (CountCharacters(spath) < 3) {
            SetError(kFileSearchTooShort, kTextTooShort);
            return lastErrorNumber_;
        }
        std::string text = detail::ToSlashes(spath);
        // A drive letter stands for the root; "C:*.doc" means the root's *.doc.
        const auto first = static_cast<unsigned char>(text[0]);
        if (text[1] == ':' && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z')) {
            text.erase(0, 2);
            if (text.empty() || text[0] != '/') text.insert(0, "/");
        }
        const std::size_t slash = text.rfind('/');
        if (slash == std::string::npos) {
            SetError(kFileSearchNoFolder, kTextNoFolder);
            return lastErrorNumber_;
        }
        std::string mask = text.substr(slash + 1);
        if (platform::text::TrimSpaces(mask).empty()) {
            SetError(kFileSearchNoMask, kTextNoMask);
            return lastErrorNumber_;
        }
        text.resize(slash + 1);
        return BuildFileList1(text, mask, bSearchSubfolders, false, bContinueOnError);
    } catch (const std::bad_alloc&) {
        SetSystemError(ENOMEM);
    } catch (...) {
        SetSystemError(EINVAL);
    }
    return lastErrorNumber_;
}

std::int32_t CFileSearch::BuildFileList1(const std::string& spath, const std::string& sFileMask, bool bSearchSubfolders,
                                         bool bExclude, bool bContinueOnError) noexcept {
    Reset();
    const auto start = std::chrono::steady_clock::now();
    try {
        folder_ = detail::ToSlashes(spath);
        if (folder_.empty() || folder_.back() != '/') folder_ += '/';
        mask_ = sFileMask;
        searchSubfolders_ = bSearchSubfolders;
        matchValue_ = bExclude ? 0 : 1;
        continueOnError_ = bContinueOnError;
        Search();
        files_.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        SetSystemError(ENOMEM);
    } catch (...) {
        SetSystemError(EINVAL);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    elapsedTime_ = static_cast<float>(std::round(elapsed.count() * 100.0) / 100.0);
    return lastErrorNumber_;
}

// Depth-first, in listing order: a sub-folder is searched when the listing reaches it. Only the
// folders on the current path are held open, so memory follows the depth and the matches found,
// not the size of the tree.
void CFileSearch::Search() {
    namespace fileio = platform::fileio;
    std::vector<OpenFolder> stack;
    if (folder_.find('\0') != std::string::npos) {
        SetSystemError(EINVAL);
        return;
    }
    // The start folder is held as its walk from "/" checked it, and listed through that hold: a
    // name swapped for a link (or another folder) between the check and the open is refused.
    fileio::FolderStanding start;
    const int traced = fileio::TraceFolder(folder_, start);
    if (traced == fileio::kForeignLink) {
        // Access refused, by us rather than the system: the text says so.
        SetError(kAccessDenied, fileio::ErrorText(traced));
        return;
    }
    // A folder the walk from "/" cannot see (one on the way we may not enter) may still be reached
    // from the current folder: what it holds is then taken as others', and a link at its last name
    // is not followed.
    if (traced != 0) start.shared = start.fromOthers = true;
    RunBeforeOpeningFolder(folder_);
    fileio::HeldFolder held;
    if (traced == 0) {
        if (const int error = held.Reopen(folder_, start.info.st_dev, start.info.st_ino)) {
            if (error == ESTALE) {
                SetError(kAccessDenied, kTextStartSwapped);
            } else {
                SetSystemError(error);
            }
            return;
        }
    }
    std::string unchecked = folder_;
    while (unchecked.size() > 1 && unchecked.back() == '/') unchecked.pop_back();
    const bool opened = traced == 0 ? OpenForListing(held.Fd(), ".", folder_, stack, FolderCheck{false, &start.info},
                                                     [&](const struct stat&, int) { return start; })
                                    : OpenForListing(AT_FDCWD, unchecked.c_str(), folder_, stack, FolderCheck{},
                                                     [&](const struct stat& folder, int) {
                                                         fileio::FolderStanding standing = start;
                                                         standing.info = folder;
                                                         return standing;
                                                     });
    if (!opened) {
        // A link or another folder at the name since the walk checked it: refused by us, not by
        // the system, and the text says so.
        if (errno == ELOOP || errno == ESTALE) {
            SetError(kAccessDenied, kTextStartSwapped);
        } else {
            SetSystemError(errno);
        }
        return;
    }
    while (!stack.empty()) {
        OpenFolder& current = stack.back();
        errno = 0;
        const dirent* entry = readdir(current.dir.get());
        if (entry == nullptr) {
            // A listing cut short leaves out the rest of its folder (and what lies below it).
            if (const int error = errno; error != 0)
                FolderFailed(error, current.folder.substr(0, current.folder.size() - 1));
            stack.pop_back();
            continue;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const int parentFd = dirfd(current.dir.get());
        const std::string path = current.folder + std::string(name);

        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        struct stat st {};
        bool haveStat = false;
        // Links count as what they lead to; a broken link is neither a file nor a folder. Below a
        // shared folder (/tmp, or a folder another user made there) a link another user may have
        // left is not followed, whatever the kernel's fs.protected_symlinks says: it could lead to
        // a file only we may read, whose pages would land in an output that user can read.
        bool isLink = false;
        bool mayFollow = true;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat link {};
            if (fstatat(parentFd, entry->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0) {
                isLink = S_ISLNK(link.st_mode);
                mayFollow = !isLink || fileio::MayFollowLink(current.standing, link);
                haveStat = fstatat(parentFd, entry->d_name, &st, 0) == 0;
            }
            isFolder = haveStat && S_ISDIR(st.st_mode);
            isFile = haveStat && S_ISREG(st.st_mode);
        }
        // The kernel's fs.protected_symlinks may refuse to follow such a link before we are asked:
        // what it leads to is then unknown, and its name alone tells whether the user listed it.
        if (!mayFollow && !haveStat) {
            if ((platform::shell::PathMatchSpec(name, mask_) ? 1 : 0) == matchValue_) Skip(kTextForeignLink, path);
            continue;
        }

        if (isFolder) {
            // Folders beginning with "." hold tool data (version control, caches), never documents.
            if (!searchSubfolders_ || name.front() == '.') continue;
            if (!continueOnError_ && lastErrorNumber_ != 0) continue;
            if (!mayFollow) {
                Skip(kTextForeignLink, path);
                continue;
            }
            // Through a folder link, every link on its way counts as well, and what it leads to
            // stays shared where the link lay in a shared folder.
            fileio::FolderStanding traced;
            const int tracing = isLink ? fileio::TraceFolder(path, traced) : 0;
            if (tracing == fileio::kForeignLink) {
                Skip(kTextForeignFolderLink, path);
                continue;
            }
            const fileio::FolderStanding& parent = current.standing;
            const auto standingOf = [&](const struct stat& folder, int fd) {
                fileio::FolderStanding standing = fileio::EnterFolder(parent, folder, path, isLink, fd);
                standing.shared = standing.shared || traced.shared;
                standing.fromOthers = standing.fromOthers || traced.fromOthers;
                return standing;
            };
            // A folder is opened as it was found: through the link checked, or as the folder itself
            // (a link put at its name since is not followed), and it must be the folder checked.
            FolderCheck check{isLink, nullptr};
            if (isLink) check.checked = tracing == 0 ? &traced.info : &st;
            RunBeforeOpeningFolder(path + "/");
            if (!OpenForListing(parentFd, entry->d_name, path + "/", stack, check, standingOf)) {
                if (errno == ELOOP || errno == ESTALE) {
                    Skip(kTextSwapped, path);
                } else {
                    FolderFailed(errno, path);
                }
            }
            continue;
        }
        if (!isFile) continue;  // devices, pipes, sockets

        ++totalSearched_;
        const int matched = platform::shell::PathMatchSpec(name, mask_) ? 1 : 0;
        if (matched != matchValue_) continue;
        if (!mayFollow) {
            Skip(kTextForeignLink, path);
            continue;
        }
        if (!haveStat) {
            // Listed as a file, not a link: a link put at its name since is not what was listed.
            haveStat = fstatat(parentFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (haveStat && !S_ISREG(st.st_mode)) {
                Skip(kTextSwapped, path);
                continue;
            }
        }
        if (haveStat && !fileio::MayUseFile(current.standing, st)) {
            Skip(kTextHardLink, path);
            continue;
        }
        // What is opened later is this very file, or nothing.
        if (haveStat) fileio::RecordListedFile(path, current.standing.info, st, isLink);
        files_.push_back(CFile{path, haveStat ? static_cast<std::int64_t>(st.st_size) : 0});
    }
}

// The path stays out of the text looked up: one translation serves every path.
void CFileSearch::Skip(const char* why, const std::string& path) { skipped_.push_back(Translate(why) + ": " + path); }

}  // namespace foundation
