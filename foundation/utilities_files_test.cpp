/*
 * Tests the foundation file helpers against real files in a TempFolder: identity and existence
 * checks, deletion with retries, file times round-tripped through DateValue, copies over read-only
 * targets and links, clearing the read-only mark, and splitting paths into folder and extension.
 * Table-driven cases attach the path to each failure message. Tests that need a second user run
 * only as root, dropping to nobody through testsupport, and skip otherwise. Several tests end by
 * listing the folder to show that no temporary file or replaced node is left behind.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "foundation/host.h"
#include "foundation/utilities.h"
#include "testsupport/recording_host.h"
#include "testsupport/test_support.h"

namespace foundation {
namespace {

using testsupport::RecordingHost;

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// Returns the permission, set-id and sticky bits of path, following links. A failed stat leaves
// info zeroed, so a missing file reads as 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The process's umask (read by setting it and putting it back: the test runs on one thread here).
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Sets whole-second access and modification times, following a link at path (flags 0), so tests
// can compare exact tv_sec values.
void SetTimes(const std::string& path, time_t accessed, time_t written) {
    const std::array<timespec, 2> times{timespec{accessed, 0}, timespec{written, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times.data(), 0), 0);
}

// std::filesystem::equivalent decides when both names exist, so a symbolic link, a hard link and a
// ./ path all match. Names differing only in case name no existing file here, so the fallback
// string comparison rejects them.
TEST(IsSameFile, IsDecidedByIdentityNotByLetterCase) {
    TempFolder temp;
    WriteFile(temp / "Same.pdf", "x");
    fs::create_symlink(temp / "Same.pdf", temp / "link.pdf");
    fs::create_hard_link(temp / "Same.pdf", temp / "hard.pdf");
    EXPECT_TRUE(IsSameFile(temp / "Same.pdf", temp / "link.pdf"));
    EXPECT_TRUE(IsSameFile(temp / "Same.pdf", temp / "hard.pdf"));
    EXPECT_TRUE(IsSameFile(temp / "Same.pdf", temp.path() + "/./Same.pdf"));
    EXPECT_FALSE(IsSameFile(temp / "Same.pdf", temp / "same.pdf"));
    EXPECT_FALSE(IsSameFile(temp / "Same.pdf", temp / "SAME.PDF"));
    // Names that do not both exist are compared as written.
    EXPECT_TRUE(IsSameFile(temp / "gone.pdf", temp / "gone.pdf"));
    EXPECT_FALSE(IsSameFile(temp / "gone.pdf", temp / "Gone.pdf"));
}

// stat follows the link, so link.txt counts, and spaces around the path are trimmed. A folder, a
// device, a wildcard, a different case, an embedded NUL or an over-long name all give false.
TEST(IsExistingFile, OnlyRegularFilesThatExist) {
    TempFolder temp;
    WriteFile(temp / "doc.txt", "x");
    WriteFile(temp / "sub/inner.txt", "x");
    fs::create_symlink(temp / "doc.txt", temp / "link.txt");
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {temp / "doc.txt", true},
        {"  " + (temp / "doc.txt") + "  ", true},
        {temp.path() + "\\sub\\inner.txt", true},
        {temp / "link.txt", true},
        {temp / "DOC.TXT", false},
        {temp / "sub", false},
        {temp / "missing.txt", false},
        {temp / "*.txt", false},
        {"", false},
        {"/dev/null", false},
        {temp / "doc.txt" + std::string("\0x", 2), false},
        {temp / std::string(300, 'n'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsExistingFile(c.path), c.exists) << c.path;
}

// An absent file or an absent folder ends the first attempt with ENOENT or ENOTDIR, which counts
// as deleted and is not retried, so no wait runs.
TEST(KillFileWithRetry, MissingFileIsDeletedAtOnce) {
    TempFolder temp;
    int waits = 0;
    EXPECT_TRUE(KillFileWithRetry(temp / "never-there.txt", [&] { ++waits; }));
    EXPECT_TRUE(KillFileWithRetry(temp / "no-folder/x.txt", [&] { ++waits; }));
    EXPECT_EQ(waits, 0);
}

// A read-only mode does not stop the entry's removal. A link is removed as the entry itself, and
// its target keeps its content.
TEST(KillFileWithRetry, DeletesReadOnlyFileAndLinkButNotItsTarget) {
    TempFolder temp;
    WriteFile(temp / "ro.txt", "x");
    ::chmod((temp / "ro.txt").c_str(), 0444);
    WriteFile(temp / "target.txt", "keep");
    fs::create_symlink(temp / "target.txt", temp / "link.txt");
    int waits = 0;
    EXPECT_TRUE(KillFileWithRetry(temp / "ro.txt", [&] { ++waits; }));
    EXPECT_TRUE(KillFileWithRetry(temp / "link.txt", [&] { ++waits; }));
    EXPECT_FALSE(fs::exists(temp / "ro.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "link.txt")));
    EXPECT_EQ(ReadFile(temp / "target.txt"), "keep");
    EXPECT_EQ(waits, 0);
}

// A folder gives EISDIR with mayPass false, so the call fails on the first attempt with no wait,
// and the folder stays.
TEST(KillFileWithRetry, FolderIsNotAFileToDelete) {
    TempFolder temp;
    fs::create_directory(temp / "folder");
    int waits = 0;
    EXPECT_FALSE(KillFileWithRetry(temp / "folder", [&] { ++waits; }));
    EXPECT_TRUE(fs::is_directory(temp / "folder"));
    EXPECT_EQ(waits, 0);
}

// WithRetries waits only between attempts, so 21 failing attempts give 20 waits. The child returns
// 100 instead of the count if the file was deleted, keeping that outcome apart from any count.
TEST(KillFileWithRetry, FileThatCannotBeDeletedFailsAfter21Attempts) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to nobody";
    TempFolder temp;
    temp.OpenToNobody();
    WriteFile(temp / "locked/kept.txt", "x");
    ::chmod((temp / "locked").c_str(), 0755);
    // As nobody the root-owned folder refuses the delete on every attempt.
    const int waits = testsupport::RunAsNobody([&] {
        int count = 0;
        const bool deleted = KillFileWithRetry(temp / "locked/kept.txt", [&] { ++count; });
        return deleted ? 100 : count;
    });
    EXPECT_EQ(waits, 20);
    EXPECT_TRUE(fs::exists(temp / "locked/kept.txt"));
}

// Both local-time and UTC conversions give back the exact seconds when read with GetFileTimes and
// written with SetFileTimes. The created value is passed along, but SetFileTimes does not use it.
TEST(FileTimes, SetFromAnotherFileGivesTheSameTimesToTheSecond) {
    TempFolder temp;
    WriteFile(temp / "in.txt", "in");
    WriteFile(temp / "out.txt", "out");
    SetTimes(temp / "in.txt", 1600000000, 1700000123);
    for (bool local : {true, false}) {
        DateValue created = -1;
        DateValue accessed = -1;
        DateValue written = -1;
        ASSERT_EQ(GetFileTimes(temp / "in.txt", created, accessed, written, local), 0);
        ASSERT_EQ(SetFileTimes(temp / "out.txt", created, accessed, written, local), 0);
        struct stat info {};
        ASSERT_EQ(::stat((temp / "out.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_atim.tv_sec, 1600000000);
        EXPECT_EQ(info.st_mtim.tv_sec, 1700000123);
    }
}

// As day values, 0 seconds gives 25569.0, and 2 days plus 43200 seconds (half a day) later gives
// 25569 + 2.5 = 25571.5.
TEST(FileTimes, UtcValuesAreDayCountsSince1899) {
    TempFolder temp;
    WriteFile(temp / "f", "x");
    SetTimes(temp / "f", 0, 86400 * 2 + 43200);  // 1970-01-01 and 1970-01-03 12:00 UTC
    DateValue created = 0;
    DateValue accessed = 0;
    DateValue written = 0;
    ASSERT_EQ(GetFileTimes(temp / "f", created, accessed, written, false), 0);
    EXPECT_DOUBLE_EQ(accessed, 25569.0);
    EXPECT_DOUBLE_EQ(written, 25571.5);
}

// The sum is 7 + 8 + 9 = 24 only if neither failed GetFileTimes call wrote an argument. A missing
// file and NaN dates both make SetFileTimes return -1.
TEST(FileTimes, FailuresGiveMinusOneAndLeaveTheArgumentsAlone) {
    TempFolder temp;
    DateValue created = 7;
    DateValue accessed = 8;
    DateValue written = 9;
    EXPECT_EQ(GetFileTimes(temp / "missing", created, accessed, written, true), -1);
    EXPECT_EQ(GetFileTimes("", created, accessed, written, true), -1);
    EXPECT_EQ(created + accessed + written, 24);
    EXPECT_EQ(SetFileTimes(temp / "missing", 45000, 45000, 45000, true), -1);
    EXPECT_EQ(SetFileTimes(temp / "missing", NAN, NAN, NAN, false), -1);
}

TEST(CopyFileClearingReadOnly, ReplacesReadOnlyTargetWhichStaysReadOnly) {
    TempFolder temp;
    WriteFile(temp / "src.txt", "new content");
    SetTimes(temp / "src.txt", 1600000000, 1650000000);
    WriteFile(temp / "dst.txt", "old");
    ::chmod((temp / "dst.txt").c_str(), 0444);
    RecordingHost host;
    long err = 0;
    ASSERT_TRUE(CopyFileClearingReadOnly(host, temp / "src.txt", temp / "dst.txt", err));
    EXPECT_EQ(ReadFile(temp / "dst.txt"), "new content");
    EXPECT_EQ(ModeOf(temp / "dst.txt"), 0444u);
    struct stat info {};
    ::stat((temp / "dst.txt").c_str(), &info);
    EXPECT_EQ(info.st_mtim.tv_sec, 1650000000);
    EXPECT_EQ(host.pendingEventRuns, 1);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(testsupport::FolderNames(temp.path()).size(), 2u);
}

// A missing source gives ENOENT with the source absent, so 53. ENOENT or ENOTDIR for the target's
// folder gives 76. A 300-byte name gives 52, which RunTimeErrorFromErrno returns for ENAMETOOLONG
// and EINVAL. A folder as source falls to the default, 75.
TEST(CopyFileClearingReadOnly, FailuresGiveTheRunTimeErrorNumber) {
    TempFolder temp;
    HeadlessHost host;
    WriteFile(temp / "src.txt", "x");
    WriteFile(temp / "plain", "x");
    // Nobody writes to this FIFO: a copy that opened it for reading would wait for ever, and one
    // that renamed over it would replace the node itself.
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string source;
        std::string target;
        long err;
    };
    const Case cases[] = {
        {temp / "missing.txt", temp / "dst.txt", 53},
        {temp / "src.txt", temp / "no-folder/dst.txt", 76},
        {temp / "src.txt", temp / "plain/dst.txt", 76},
        {temp / "src.txt", temp / std::string(300, 'n'), 52},
        {temp.path(), temp / "dst.txt", 75},
        {temp / "pipe", temp / "dst.txt", 52},
        {temp / "src.txt", temp / "pipe", 52},
    };
    for (const Case& c : cases) {
        long err = 0;
        EXPECT_FALSE(CopyFileClearingReadOnly(host, c.source, c.target, err)) << c.target;
        EXPECT_EQ(err, c.err) << c.source << " -> " << c.target;
    }
    // After every failure the FIFO is still a FIFO, whether it was source or target, and no target
    // or temporary file is left.
    EXPECT_TRUE(fs::is_fifo(temp / "pipe"));
    EXPECT_EQ(testsupport::FolderNames(temp.path()), (std::vector<std::string>{"pipe", "plain", "src.txt"}));
}

// The copy gets a new file's mode, less what its source does not allow: never a set-id bit, never
// a mode read through a link at the target (the link is replaced, what it names stays as it was).
// Only a read-only file of ours that it replaces leaves it read-only.
TEST(CopyFileClearingReadOnly, TheCopyGetsANewFilesModeNeverOneReadThroughALink) {
    TempFolder temp;
    WriteFile(temp / "named.txt", "named");
    ::chmod((temp / "named.txt").c_str(), 0444);
    fs::create_symlink(temp / "named.txt", temp / "link.txt");
    WriteFile(temp / "readonly.txt", "old");
    ::chmod((temp / "readonly.txt").c_str(), 0444);
    struct Case {
        mode_t source;
        const char* target;
        mode_t expected;
    };
    // Expected modes before the umask: 0644 & 0644 & 0666 = 0644 through the link; 04755 & 0666
    // drops set-id and execute to 0644; 02755 gives 0644, but replacing the read-only file leaves
    // 0444; 0600 stays private.
    const Case cases[] = {
        {0644, "link.txt", 0644},
        {04755, "new.txt", 0644},
        {02755, "readonly.txt", 0444},
        {0600, "private.txt", 0600},
    };
    RecordingHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove(temp / "src.txt");
        WriteFile(temp / "src.txt", "copied");
        ::chmod((temp / "src.txt").c_str(), c.source);
        long err = 0;
        ASSERT_TRUE(CopyFileClearingReadOnly(host, temp / "src.txt", temp / c.target, err));
        struct stat st {};
        // lstat is used so that a link left at the target would show as a link and fail S_ISREG.
        ASSERT_EQ(::lstat((temp / c.target).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The new file's mode is reduced by the process umask, so the expected mode is masked the
        // same way.
        EXPECT_EQ(st.st_mode & 07777, c.expected & ~CurrentUmask());
        EXPECT_EQ(ReadFile(temp / c.target), "copied");
    }
    // The file the link named keeps both its mode and its content.
    EXPECT_EQ(ModeOf(temp / "named.txt"), 0444u);
    EXPECT_EQ(ReadFile(temp / "named.txt"), "named");
}

// Times and the read-only mark are changed on the file opened, never through a link another user
// left at its name (in a folder of theirs), and a file made writable keeps no set-id bit.
TEST(SetFileAttributesMasked, ClearingReadOnlyKeepsNoSetIdBitAndFollowsNoOtherUsersLink) {
    TempFolder temp;
    WriteFile(temp / "setid", "x");
    ::chmod((temp / "setid").c_str(), 04555);
    // Clearing the read-only mark of 04555 gives (04555 & 0777) | S_IWUSR = 0555 | 0200 = 0755,
    // with the set-id bit gone.
    EXPECT_TRUE(SetFileAttributesMasked(temp / "setid", ~FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ModeOf(temp / "setid"), 0755u);
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the other user is played by nobody, which needs root";
    temp.OpenToNobody();
    const std::string theirs = temp / "theirs";
    WriteFile(temp / "ours.txt", "ours");
    ::chmod((temp / "ours.txt").c_str(), 0444);
    SetTimes(temp / "ours.txt", 1500000000, 1500000000);
    // ours.txt is reachable through a link in a folder nobody owns. Changes made through that name
    // fail, and ours.txt keeps its time and its 0444 mode.
    ASSERT_TRUE(testsupport::NobodysFolderWithLink(theirs, "out.txt", temp / "ours.txt"));
    EXPECT_EQ(SetFileTimes(theirs + "/out.txt", 45000, 45000, 45000, true), -1);
    EXPECT_FALSE(SetFileAttributesMasked(theirs + "/out.txt", ~FILE_ATTRIBUTE_READONLY));
    struct stat st {};
    ASSERT_EQ(::stat((temp / "ours.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(SetFileAttributesMasked, ClearingReadOnlyMakesTheFileWritable) {
    TempFolder temp;
    WriteFile(temp / "f", "x");
    ::chmod((temp / "f").c_str(), 0444);
    // The mask lacks FILE_ATTRIBUTE_READONLY, so the mark is cleared: 0444 | 0200 = 0644. The next
    // call finds the file already writable and returns true without a change. A missing file fails
    // to open and gives false.
    EXPECT_TRUE(SetFileAttributesMasked(temp / "f", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(ModeOf(temp / "f"), 0644u);
    EXPECT_TRUE(SetFileAttributesMasked(temp / "f", ~FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(SetFileAttributesMasked(temp / "missing", 0));
}

TEST(PathParts, FolderAndExtension) {
    struct Case {
        const char* path;
        const char* folder;
        const char* extension;
    };
    // The extension is everything after the last dot. So a dot in a folder name gives d/readme,
    // archive.tar.gz gives gz, and name. gives nothing. Spaces around the extension are trimmed,
    // and the folder keeps its trailing slash.
    const Case cases[] = {
        {"/home/ann/in/report.DOCX", "/home/ann/in/", "DOCX"},
        {"C:\\a\\b.txt", "C:/a/", "txt"},
        {"report", "", ""},
        {"/data.d/readme", "/data.d/", "d/readme"},
        {"/in/name.", "/in/", ""},
        {"/in/name. jpg ", "/in/", "jpg"},
        {"/in/archive.tar.gz", "/in/", "gz"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFileExtension(c.path), c.extension) << c.path;
    }
}

}  // namespace
}  // namespace foundation
