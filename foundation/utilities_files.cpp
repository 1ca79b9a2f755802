#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "foundation/utilities.h"
#include "foundation/utilities_detail.h"
#include "platform/fileio/fileio.h"
#include "platform/fileio/held_folder.h"

namespace foundation {
namespace detail {

long RunTimeErrorFromErrno(int error) {
    switch (error) {
        case ENOENT: return 53;   // File not found
        case ENOTDIR: return 76;  // Path not found
        case ENAMETOOLONG:
        case EINVAL: return 52;  // Bad file name or number
        case ENOSPC:
        case EDQUOT: return 61;  // Disk full
        case EIO: return 57;     // Device I/O error
        default: return 75;      // Path/File access error
    }
}

int CopyOpenFile(int from, const struct stat& info, platform::fileio::AtomicReplacement& out) {
    if (const int error = platform::fileio::CopyData(from, 0, out.Fd())) return error;
    // What a new file gets, and no permission the source did not give: a private source stays
    // private, and no set-id or execute bit of whoever made the source reaches the copy.
    struct stat made {};
    if (::fstat(out.Fd(), &made) != 0) return errno;
    if (::fchmod(out.Fd(), made.st_mode & info.st_mode & 0666) != 0) return errno;
    return out.Commit();
}

platform::fileio::ReplaceOptions CopyOptions(const struct stat& info) {
    // Not flushed to disk: the source is still there to copy again, and a flush per file would
    // hold up copies of many files. The times are set on the copy before it is put in place.
    platform::fileio::ReplaceOptions options;
    options.times = std::array<timespec, 2>{info.st_atim, info.st_mtim};
    return options;
}

int CopyFileKeepingTimes(const std::string& source, const std::string& target, bool keepReadOnlyMark) {
    if (source.find('\0') != std::string::npos || target.find('\0') != std::string::npos) return EINVAL;
    platform::fileio::UniqueFd in;
    struct stat info {};
    if (const int error = platform::fileio::OpenRegularFile(source, in, &info)) return error;
    // The target never holds a half-written copy. A link at the target is replaced, as the copy
    // always did, never written through, and its mode is never read through it.
    platform::fileio::ReplaceOptions options = CopyOptions(info);
    options.atLink = platform::fileio::AtLink::Replace;
    options.keepReadOnlyMark = keepReadOnlyMark;
    platform::fileio::AtomicReplacement out;
    if (const int error = out.Open(target, options)) return error;
    return CopyOpenFile(in.Get(), info, out);
}

}  // namespace detail

namespace {

bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

bool IsReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

}  // namespace

bool IsExistingFile(const PathText& path) {
    const std::string p(platform::text::TrimSpaces(path.Text()));
    if (p.empty() || HasNul(p)) return false;
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return ec ? a == b : same;
}

int GetFileTimes(const PathText& file, DateValue& created, DateValue& accessed, DateValue& written, bool bLocalTime) {
    const std::string& p = file.Text();
    if (p.empty() || HasNul(p)) return -1;
    struct statx info {};
    if (::statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return -1;
    const std::int64_t birth = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    created = detail::DateFromUnixSeconds(birth, bLocalTime);
    accessed = detail::DateFromUnixSeconds(info.stx_atime.tv_sec, bLocalTime);
    written = detail::DateFromUnixSeconds(info.stx_mtime.tv_sec, bLocalTime);
    return 0;
}

int SetFileTimes(const PathText& file, DateValue /*created*/, DateValue accessed, DateValue written, bool bLocalTime) {
    const std::string& p = file.Text();
    if (p.empty() || HasNul(p)) return -1;
    const auto access = detail::UnixSecondsFromDate(accessed, bLocalTime);
    const auto write = detail::UnixSecondsFromDate(written, bLocalTime);
    if (!access || !write) return -1;
    std::array<timespec, 2> times{};
    times[0].tv_sec = static_cast<time_t>(*access);
    times[1].tv_sec = static_cast<time_t>(*write);
    // On the file opened, never through a link put at its name after it was written.
    platform::fileio::UniqueFd fd;
    if (platform::fileio::OpenFileToChange(p, fd) != 0) return -1;
    return ::futimens(fd.Get(), times.data()) == 0 ? 0 : -1;
}

bool CopyFileClearingReadOnly(Host& host, const PathText& source, const PathText& target, long& errNumber) {
    host.LetPendingEventsRun();
    const std::string& from = source.Text();
    const std::string& to = target.Text();
    // A replaced read-only target of ours keeps its read-only mark, as the copy over it promises;
    // the mark is read from the target itself, never through a link at its name.
    const int error = detail::CopyFileKeepingTimes(from, to, true);
    if (error != 0) {
        struct stat info {};
        const bool sourceMissing = error == ENOENT && !HasNul(from) && ::stat(from.c_str(), &info) != 0;
        errNumber = (error == ENOENT && !sourceMissing) ? 76 : detail::RunTimeErrorFromErrno(error);
        errno = error;
        return false;
    }
    return true;
}

bool KillFile(const PathText& path) {
    const std::string& p = path.Text();
    if (p.empty() || HasNul(p)) return false;
    platform::fileio::HeldFolder folder;
    std::string name;
    return folder.OpenParent(p, name) == 0 && folder.RemoveOwnEntry(name) == 0;
}

namespace {

// Runs attempt (0 when done, else an error) up to 21 times, waitBetweenAttempts between failures
// that may pass; its last result.
template <typename Attempt>
int WithRetries(const RetryWait& waitBetweenAttempts, Attempt attempt) {
    constexpr int attempts = 21;
    for (int done = 1;; ++done) {
        bool mayPass = true;
        const int error = attempt(mayPass);
        if (error == 0 || !mayPass || done == attempts) return error;
        if (waitBetweenAttempts) {
            waitBetweenAttempts();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    }
}

}  // namespace

bool KillFileWithRetry(const PathText& path, const RetryWait& waitBetweenAttempts) {
    const std::string p(platform::text::TrimSpaces(path.Text()));
    if (p.empty() || HasNul(p)) return false;
    return WithRetries(waitBetweenAttempts, [&](bool& mayPass) {
               // Only "does not exist" counts as deleted; a path that cannot be looked at is not gone.
               platform::fileio::HeldFolder folder;
               std::string name;
               struct stat info {};
               int error = folder.OpenParent(p, name);
               if (error == 0) error = folder.Stat(name, info);
               if (error != 0) {
                   mayPass = false;
                   return error == ENOENT || error == ENOTDIR ? 0 : error;
               }
               if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
                   mayPass = false;
                   return EISDIR;
               }
               error = folder.RemoveFile(name, info);
               return error == ENOENT ? 0 : error;
           }) == 0;
}

int KillOriginalFile(const PathText& path, const RetryWait& waitBetweenAttempts) {
    const std::string p(platform::text::TrimSpaces(path.Text()));
    if (p.empty() || HasNul(p)) return EINVAL;
    return WithRetries(waitBetweenAttempts, [&](bool& mayPass) {
        platform::fileio::HeldFolder folder;
        std::string name;
        struct stat read {};
        bool throughLink = false;
        struct stat original {};
        int error = folder.OpenListedParent(p, name, read, throughLink);
        // The user's own link the listing followed goes as the link; the file it names stays.
        if (error == 0) error = folder.FindOriginal(name, read, throughLink, original);
        if (error == 0) error = folder.RemoveFile(name, original);
        // Nothing there any more counts as deleted; another file or folder there now, or a way
        // another user may have changed, is theirs and stays.
        if (error == ENOENT || error == ENOTDIR) return 0;
        mayPass = error != EISDIR && !platform::fileio::IsRefusal(error);
        return error;
    });
}

bool SetFileAttributesMasked(const std::string& path, std::uint32_t mask) {
    const std::string p = detail::ToSlashes(path);
    if (p.empty() || HasNul(p)) return false;
    // The mode is read from, and set on, the file opened: never through a link put at its name
    // after it was looked at.
    platform::fileio::UniqueFd fd;
    struct stat info {};
    if (platform::fileio::OpenFileToChange(p, fd, &info) != 0) return false;
    const bool readOnly = IsReadOnlyMode(info.st_mode);
    const bool wantReadOnly = readOnly && (mask & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly == wantReadOnly) return true;
    // Only clearing is possible here: AND with a mask never sets a bit that was clear. A file made
    // writable never keeps a set-id bit.
    return ::fchmod(fd.Get(), (info.st_mode & 0777) | S_IWUSR) == 0;
}

std::string GetFolderOfPath(const PathText& path) {
    const std::string& p = path.Text();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string GetFileExtension(std::string_view path) {
    const std::string p = detail::ToSlashes(path);
    const auto dot = p.rfind('.');
    if (dot == std::string::npos) return {};
    return std::string(platform::text::TrimSpaces(std::string_view(p).substr(dot + 1)));
}

}  // namespace foundation
