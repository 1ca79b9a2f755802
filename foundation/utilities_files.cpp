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

int CopyFileKeepingTimes(const std::string& source, const std::string& target) {
    if (source.find('\0') != std::string::npos || target.find('\0') != std::string::npos) return EINVAL;
    platform::fileio::UniqueFd in;
    struct stat info {};
    if (const int error = platform::fileio::OpenRegularFile(source, in, &info)) return error;

    // Set-id bits are not carried over: a copy must not grant what the original granted its owner.
    // The target never holds a half-written copy. Not flushed to disk: the source is still there
    // to copy again, and a flush per file would hold up copies of many files. A link at the target
    // is replaced, as the copy always did, never written through.
    platform::fileio::ReplaceOptions options;
    options.mode = info.st_mode & 0777;
    options.atLink = platform::fileio::AtLink::Replace;
    platform::fileio::AtomicReplacement out;
    if (const int error = out.Open(target, options)) return error;
    if (const int error = platform::fileio::CopyData(in.Get(), 0, out.Fd())) return error;
    const std::array<timespec, 2> times{info.st_atim, info.st_mtim};
    if (::futimens(out.Fd(), times.data()) != 0) return errno;
    return out.Commit();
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
    return ::utimensat(AT_FDCWD, p.c_str(), times.data(), 0) == 0 ? 0 : -1;
}

bool CopyFileClearingReadOnly(Host& host, const PathText& source, const PathText& target, long& errNumber) {
    host.LetPendingEventsRun();
    const std::string& from = source.Text();
    const std::string& to = target.Text();
    // A replaced read-only target keeps its read-only mode, as the copy over it promises.
    struct stat old {};
    const bool targetWasReadOnly =
        !HasNul(to) && ::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode) && IsReadOnlyMode(old.st_mode);
    const int error = detail::CopyFileKeepingTimes(from, to);
    if (error != 0) {
        struct stat info {};
        const bool sourceMissing = error == ENOENT && !HasNul(from) && ::stat(from.c_str(), &info) != 0;
        errNumber = (error == ENOENT && !sourceMissing) ? 76 : detail::RunTimeErrorFromErrno(error);
        errno = error;
        return false;
    }
    if (targetWasReadOnly) ::chmod(to.c_str(), old.st_mode & 07777);
    return true;
}

bool KillFile(const PathText& path) {
    const std::string& p = path.Text();
    if (p.empty() || HasNul(p)) return false;
    return ::unlink(p.c_str()) == 0;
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
               struct stat info {};
               if (::lstat(p.c_str(), &info) != 0) {
                   mayPass = false;
                   return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
               }
               if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
                   mayPass = false;
                   return EISDIR;
               }
               return KillFile(ExactPath(p)) ? 0 : EACCES;
           }) == 0;
}

int KillOriginalFile(const PathText& path, const RetryWait& waitBetweenAttempts) {
    const std::string p(platform::text::TrimSpaces(path.Text()));
    if (p.empty() || HasNul(p)) return EINVAL;
    return WithRetries(waitBetweenAttempts, [&](bool& mayPass) {
        platform::fileio::HeldFolder folder;
        std::string name;
        struct stat read {};
        int error = folder.OpenListedParent(p, name, read);
        if (error == 0) error = folder.RemoveFile(name, read);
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
    struct stat info {};
    if (::stat(p.c_str(), &info) != 0) return false;
    const bool readOnly = IsReadOnlyMode(info.st_mode);
    const bool wantReadOnly = readOnly && (mask & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly == wantReadOnly) return true;
    // Only clearing is possible here: AND with a mask never sets a bit that was clear.
    return ::chmod(p.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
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
