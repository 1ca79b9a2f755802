/*
 * Tests the folder services of folders.h against a private temporary tree. The Folders fixture
 * points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME into its own TempFolder, so token expansion and
 * output-folder suggestions resolve to known places below it. Most tests are tables of inputs and
 * expected results, with the input streamed into each failure message. Tests that need a second
 * user skip unless run as root, and play that user as nobody.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <regex>
#include <string>

#include "foundation/file_search.h"
#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "platform/fileio/fileio.h"
#include "testsupport/test_support.h"

namespace foundation {
namespace {

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// A private home with a documents folder, and private application-data folders.
class Folders : public ::testing::Test {
protected:
    // The body runs after every member is built, so the variables already point here; with the
    // documents folder present, %MYDOCUMENTS% resolves without having to create it.
    Folders() {
        fs::create_directories(temp_ / "home/Documents");
        fs::create_directories(temp_ / "config");
        fs::create_directories(temp_ / "data");
    }
    std::string Home() const { return temp_ / "home"; }
    std::string Documents() const { return temp_ / "home/Documents"; }

    // Declared before the ScopedEnv members on purpose: members are built in declaration order,
    // and their initializers read temp_.
    TempFolder temp_;
    ScopedEnv home_{"HOME", temp_ / "home"};
    // Per the expansion table, %APPDATA% follows this variable and %LOCALAPPDATA% follows
    // XDG_DATA_HOME below.
    ScopedEnv config_{"XDG_CONFIG_HOME", temp_ / "config"};
    ScopedEnv data_{"XDG_DATA_HOME", temp_ / "data"};
};

TEST_F(Folders, ExpandPathTokens) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Only the first token row found is expanded. APPDATA's row precedes WINDIR's, so
    // "%WINDIR%/x;%APPDATA%/y" keeps %WINDIR%, while %WINDIR% alone becomes /usr. Trailing
    // separators survive the trim and the backslash conversion.
    const Case cases[] = {
        {"  %appdata%/x ", temp_ / "config/x"},
        {"%APPDATA%\\Brimwell, Inc\\Loomfold\\", temp_ / "config/Brimwell, Inc/Loomfold/"},
        {"%MyDocuments%/a/%MYDOCUMENTS%", Documents() + "/a/" + Documents()},
        {"%WINDIR%/x;%APPDATA%/y", "%WINDIR%/x;" + (temp_ / "config/y")},
        {"%HOMEPATH%/y", Home() + "/y"},
        {"%userprofile%", Home()},
        {"%LOCALAPPDATA%/z", temp_ / "data/z"},
        {"%WINDIR%/Temp/Out", "/usr/Temp/Out"},
        {"%PROGRAMFILES(X86)%/a", "/opt/a"},
        {"no tokens \\ here ", "no tokens / here"},
        {"%UNKNOWN%/x", "%UNKNOWN%/x"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandPathTokens(c.in), c.out) << c.in;
}

// The documents folder is removed first, so expansion has to recreate home/Documents itself.
TEST_F(Folders, DocumentsTokenFallsBackToHomeDocumentsMadeWhenMissing) {
    fs::remove(Documents());
    EXPECT_EQ(ExpandPathTokens(" %MYDOCUMENTS%\\x "), Documents() + "/x");
    EXPECT_TRUE(fs::is_directory(Documents()));

    // The desktop's own documents folder counts when it exists; one it names but lacks gives way.
    WriteFile(temp_ / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // user-dirs.dirs names Dokumente, which does not exist yet, so expansion falls back to
    // home/Documents and does not create Dokumente.
    EXPECT_EQ(ExpandPathTokens("%MYDOCUMENTS%/x"), Documents() + "/x");
    EXPECT_FALSE(fs::exists(Home() + "/Dokumente"));
    fs::create_directories(Home() + "/Dokumente");
    EXPECT_EQ(ExpandPathTokens("%MYDOCUMENTS%/x"), Home() + "/Dokumente/x");
}

TEST_F(Folders, TokenWhoseFolderIsMissingStaysUnexpanded) {
    // Without a home folder there is nowhere to make the documents folder either.
    ScopedEnv noHome{"HOME", temp_ / "gone"};
    EXPECT_EQ(ExpandPathTokens(" %MYDOCUMENTS%\\x "), "%MYDOCUMENTS%/x");
    EXPECT_EQ(ExpandPathTokens("%USERPROFILE%/x"), "%USERPROFILE%/x");
    EXPECT_FALSE(fs::exists(temp_ / "gone"));
}

TEST(PathNames, FileNameParentAndDrive) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* parent;
        const char* drive;
    };
    // There are no drive letters, so "C:\a\b" is a relative path with no drive, and its parent
    // keeps "C:". The share path turns into "//server/share/x", an absolute path whose drive is
    // "/". Both bAddBackslash values must give the same drive.
    const Case cases[] = {
        {"/a/b.txt", "b.txt", "/a", "/"},
        {"/a/b", "b.", "/a", "/"},
        {"/a/b/", "b.", "/a", "/"},
        {"C:\\a\\b", "b.", "C:/a", ""},
        {"/a", "a.", "/", "/"},
        {"/", "", "", "/"},
        {"name.tar.gz", "name.tar.gz", "", ""},
        {"\\\\server\\share\\x", "x.", "//server/share", "/"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileNameOfPath(c.path), c.fileName) << c.path;
        EXPECT_EQ(GetParentFolderPath(c.path), c.parent) << c.path;
        EXPECT_EQ(GetDriveOrShare(c.path, false), c.drive) << c.path;
        EXPECT_EQ(GetDriveOrShare(c.path, true), c.drive) << c.path;
    }
}

TEST(PathNames, TrimSubstring) {
    // Backslashes are not converted here: the leading and trailing ones are trimmed as text.
    // "abab" empties completely because the trim repeats.
    EXPECT_EQ(TrimSubstring("\\\\\\a\\b\\\\", "\\"), "a\\b");
    EXPECT_EQ(TrimSubstring("xXabcXx", "x"), "abc");
    EXPECT_EQ(TrimSubstring("abab", "ab"), "");
    EXPECT_EQ(TrimSubstring("abc", ""), "abc");
    EXPECT_EQ(TrimSubstring("", "a"), "");
}

TEST_F(Folders, ExistenceAndAbsolutePaths) {
    WriteFile(temp_ / "f.txt", "x");
    EXPECT_TRUE(FolderExists(temp_.path()));
    // The trailing "\" is read as "/", so this still names the folder.
    EXPECT_TRUE(FolderExists(temp_.path() + "\\"));
    EXPECT_FALSE(FolderExists(temp_ / "f.txt"));
    EXPECT_FALSE(FolderExists(""));
    EXPECT_TRUE(PathExists(temp_ / "f.txt"));
    EXPECT_TRUE(PathExists(temp_.path()));
    EXPECT_FALSE(PathExists(temp_ / "missing"));

    // GetAbsolutePath resolves against the current folder, so the test switches to temp_ and
    // switches back afterwards. EXPECT, unlike ASSERT, keeps going after a failure, so the restore
    // below always runs.
    const fs::path cwd = fs::current_path();
    fs::current_path(temp_.path());
    EXPECT_EQ(GetAbsolutePath(".\\"), temp_.path());
    EXPECT_EQ(GetAbsolutePath("a/../b/./c"), temp_ / "b/c");
    // The input need not exist: "/x/y/../z/" is reduced by text alone to "/x/z".
    EXPECT_EQ(GetAbsolutePath("/x/y/../z/"), "/x/z");
    fs::current_path(cwd);
}

TEST_F(Folders, CreateFolderTreeMakesParentsAndIgnoresFailures) {
    CreateFolderTree(temp_.path() + "\\a\\b\\c\\");
    EXPECT_TRUE(FolderExists(temp_ / "a/b/c"));
    WriteFile(temp_ / "plain", "x");
    // A regular file blocks the path, and an empty path names nothing. Both calls must return
    // quietly; the check below confirms nothing was made.
    CreateFolderTree(temp_ / "plain/below");
    CreateFolderTree("");
    EXPECT_FALSE(FolderExists(temp_ / "plain/below"));
}

TEST_F(Folders, DeepestExistingFolder) {
    fs::create_directories(temp_ / "a/b");
    WriteFile(temp_ / "a/file.txt", "x");
    struct Case {
        std::string path;
        std::string deepest;
    };
    // A file on the way stops the search at the folder that holds it. A path whose first folder is
    // missing gives the root, and a relative path gives "".
    const Case cases[] = {
        {temp_ / "a/b/missing/c", temp_ / "a/b"},
        {temp_.path() + "\\a\\\\b\\", temp_ / "a/b"},
        {temp_ / "a/file.txt/x", temp_ / "a"},
        {"/no-such-top-folder-xyz/a", "/"},
        {"relative/path", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetDeepestExistingFolder(c.path), c.deepest) << c.path;
}

TEST_F(Folders, GetExistingFolderForDialog) {
    fs::create_directories(temp_ / "in");
    // The folder part exists, so the result is that folder with a trailing "/".
    EXPECT_EQ(GetExistingFolderForDialog(temp_ / "in/x.docx"), temp_ / "in/");
    // The deepest existing folder is "in". The file name is appended to it, and the missing
    // "gone/deeper" part is dropped.
    EXPECT_EQ(GetExistingFolderForDialog(temp_ / "in/gone/deeper/x.docx"), temp_ / "in/x.docx");
    EXPECT_EQ(GetExistingFolderForDialog("%APPDATA%/x.zqw"), temp_ / "config/");
    EXPECT_EQ(GetExistingFolderForDialog("bare.docx"), "bare.docx");
}

TEST_F(Folders, MoveIntoMissingNestedFolderCreatesIt) {
    WriteFile(temp_ / "in/report.docx", "content");
    // The target is spelled with backslashes and does not exist yet. The move creates done/a/b
    // with its parents.
    ASSERT_TRUE(MoveFileToFolder(temp_ / "in/report.docx", temp_.path() + "\\done\\a\\b"));
    EXPECT_EQ(ReadFile(temp_ / "done/a/b/report.docx"), "content");
    EXPECT_FALSE(fs::exists(temp_ / "in/report.docx"));
}

TEST_F(Folders, MoveReplacesAnExistingTarget) {
    WriteFile(temp_ / "in/x.txt", "new");
    WriteFile(temp_ / "out/x.txt", "old");
    ASSERT_TRUE(MoveFileToFolder(temp_ / "in/x.txt", temp_ / "out/"));
    EXPECT_EQ(ReadFile(temp_ / "out/x.txt"), "new");
    EXPECT_FALSE(fs::exists(temp_ / "in/x.txt"));
}

TEST_F(Folders, MoveOntoItselfKeepsTheFile) {
    WriteFile(temp_ / "in/x.txt", "keep me");
    EXPECT_TRUE(MoveFileToFolder(temp_ / "in/x.txt", temp_ / "in"));
    // "in/../in/" resolves to the file's own folder, so this call also succeeds without touching
    // the file.
    EXPECT_TRUE(MoveFileToFolder(temp_ / "in/x.txt", temp_ / "in/../in/"));
    EXPECT_EQ(ReadFile(temp_ / "in/x.txt"), "keep me");
    // Another name of the same file: dropping the old name completes the move.
    fs::create_directories(temp_ / "out");
    fs::create_hard_link(temp_ / "in/x.txt", temp_ / "out/x.txt");
    // out/x.txt is a hard link to the same inode, so the target already is the file: only the old
    // name in "in" goes.
    EXPECT_TRUE(MoveFileToFolder(temp_ / "in/x.txt", temp_ / "out"));
    EXPECT_FALSE(fs::exists(temp_ / "in/x.txt"));
    EXPECT_EQ(ReadFile(temp_ / "out/x.txt"), "keep me");
}

TEST_F(Folders, MoveFailuresKeepTheSource) {
    WriteFile(temp_ / "in/x.txt", "x");
    WriteFile(temp_ / "plain", "x");
    fs::create_directories(temp_ / "out/x.txt");
    EXPECT_FALSE(MoveFileToFolder(temp_ / "in/x.txt", temp_ / "plain/sub"));
    EXPECT_FALSE(MoveFileToFolder(temp_ / "in/x.txt", temp_ / "out"));  // a folder has the name
    EXPECT_FALSE(MoveFileToFolder(temp_ / "in/missing.txt", temp_ / "out2"));
    EXPECT_FALSE(MoveFileToFolder(temp_ / "in", temp_ / "out3"));
    // A path with an embedded NUL character (length 3) must fail rather than be cut short.
    EXPECT_FALSE(MoveFileToFolder(std::string("a\0b", 3), temp_ / "out4"));
    // None of the failures above may have disturbed the source.
    EXPECT_EQ(ReadFile(temp_ / "in/x.txt"), "x");
}

// The user's own link a search followed is the original itself: "delete" removes the link and
// "move" moves it, the file it names stays. Below a folder others may write a link is not taken
// for ours: it stays, and so does what it names.
TEST_F(Folders, TheUsersOwnLinkAsInputIsDeletedOrMovedAsTheLink) {
    struct Case {
        const char* name;
        bool move;
        mode_t inMode;
        bool done;
    };
    const Case cases[] = {
        {"delete", false, 0755, true},
        {"move", true, 0755, true},
        {"delete below a folder others may write", false, 0777, false},
        {"move below a folder others may write", true, 0777, false},
    };
    // Each row gets its own root folder, so links and moved files from earlier rows cannot
    // interfere.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = temp_ / ("row" + std::to_string(row++));
        WriteFile(root + "/real/letter.pdf", "the letter");
        fs::create_directories(root + "/in");
        fs::create_symlink("../real/letter.pdf", root + "/in/letter.pdf");
        // Mode 0777 opens "in" to every user. A link in such a folder is not taken as the user's
        // own, so the expected result is ESTALE and nothing moves.
        fs::permissions(root + "/in", fs::perms(c.inMode));
        // The ListedFileRecord stays in scope for the rest of the iteration, across the search,
        // the trace and the move or delete.
        const platform::fileio::ListedFileRecord run;
        CFileSearch search;
        // The move or delete relies on this listing to know the folder the file was found in.
        ASSERT_EQ(search.BuildFileList(root + "/in/*.pdf", false, false), 0);
        ASSERT_EQ(search.TotalFound(), 1);
        platform::fileio::TracedFile read;
        // The traced open records the file as read. Only that record is needed, so its descriptor
        // is reset before acting.
        ASSERT_EQ(platform::fileio::OpenTracedFile(root + "/in/letter.pdf", read), 0);
        read.fd.Reset();
        int error = 0;
        if (c.move) {
            EXPECT_EQ(MoveFileToFolder(ExactPath(root + "/in/letter.pdf"), ExactPath(root + "/done"), &error), c.done);
        } else {
            // The delete path reports its errno value as a return value; the callback does
            // nothing.
            error = KillOriginalFile(ExactPath(root + "/in/letter.pdf"), [] {});
        }
        EXPECT_EQ(error, c.done ? 0 : ESTALE);
        // On success the link itself is gone from "in". On refusal it stays.
        EXPECT_EQ(fs::is_symlink(root + "/in/letter.pdf"), !c.done);
        EXPECT_EQ(fs::is_symlink(root + "/done/letter.pdf"), c.move && c.done);
        EXPECT_EQ(ReadFile(root + "/real/letter.pdf"), "the letter");
        // symlink_status does not follow links, so this proves the real file is still a regular
        // file in its place.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root + "/real/letter.pdf")));
    }
}

// A missing folder is never made where a link another user left in a folder of theirs leads.
TEST_F(Folders, CreateFolderTreeMakesNothingWhereAnotherUsersLinkLeads) {
    // The other user is played by nobody, which needs root.
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the other user is played by nobody, which needs root";
    temp_.OpenToNobody();
    const std::string theirs = temp_ / "theirs";
    fs::create_directories(temp_ / "private");
    // "theirs" belongs to nobody and holds a link "out" that leads into the private folder.
    ASSERT_TRUE(testsupport::NobodysFolderWithLink(theirs, "out", temp_ / "private"));
    // Creating through another user's link must make nothing, and the move through it below must
    // fail as well.
    CreateFolderTree(ExactPath(theirs + "/out/made/deeper"));
    WriteFile(temp_ / "in/x.txt", "x");
    EXPECT_FALSE(MoveFileToFolder(ExactPath(temp_ / "in/x.txt"), ExactPath(theirs + "/out/moved")));
    // Nothing may have appeared in the private folder the link leads to.
    EXPECT_TRUE(testsupport::FolderNames(temp_ / "private").empty());
    EXPECT_EQ(ReadFile(temp_ / "in/x.txt"), "x");
}

TEST_F(Folders, MoveAcrossFileSystemsKeepsModeAndTimes) {
    const std::string shm = "/dev/shm";
    struct stat a {};
    struct stat b {};
    // The test needs /dev/shm on a different device from temp_; otherwise the move would be a
    // plain rename.
    if (::stat(shm.c_str(), &a) != 0 || ::stat(temp_.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system at hand";
    }
    const TempFolder other(shm);
    WriteFile(other / "x.bin", "payload");
    ::chmod((other / "x.bin").c_str(), 0640);
    // utimensat takes the access time first, then the modification time. Only the modification
    // time, 1600000000, is checked below.
    const std::array<timespec, 2> times{timespec{1500000000, 0}, timespec{1600000000, 0}};
    ::utimensat(AT_FDCWD, (other / "x.bin").c_str(), times.data(), 0);

    const bool moved = MoveFileToFolder(other / "x.bin", temp_ / "out");
    struct stat info {};
    ::stat((temp_ / "out/x.bin").c_str(), &info);
    const bool sourceGone = !fs::exists(other / "x.bin");
    ASSERT_TRUE(moved);
    EXPECT_TRUE(sourceGone);
    EXPECT_EQ(ReadFile(temp_ / "out/x.bin"), "payload");
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1600000000);
    // The cross-device copy must leave exactly one entry in "out".
    EXPECT_EQ(testsupport::FolderNames(temp_ / "out").size(), 1u);
}

TEST_F(Folders, CopyFolderTree) {
    WriteFile(temp_ / "src/a.txt", "a");
    WriteFile(temp_ / "src/sub/b.txt", "b");
    fs::create_symlink("a.txt", temp_ / "src/link");

    // The trailing "/" on the destination puts the source folder inside it, as into/src. The link
    // is copied as a link with the same relative target.
    ASSERT_TRUE(CopyFolderTree(temp_ / "src", temp_ / "into/", false));
    EXPECT_EQ(ReadFile(temp_ / "into/src/sub/b.txt"), "b");
    EXPECT_EQ(fs::read_symlink(temp_ / "into/src/link"), "a.txt");

    // Without a trailing "/" the destination itself becomes the copy. The trailing "\" on the
    // source makes no difference.
    ASSERT_TRUE(CopyFolderTree(temp_.path() + "\\src\\", temp_ / "copy", false));
    EXPECT_EQ(ReadFile(temp_ / "copy/a.txt"), "a");
    EXPECT_EQ(ReadFile(temp_ / "copy/sub/b.txt"), "b");

    WriteFile(temp_ / "copy/a.txt", "changed");
    // Without overwrite the copy stops at the first existing file and leaves the changed file as
    // it is. With overwrite the source content comes back.
    EXPECT_FALSE(CopyFolderTree(temp_ / "src", temp_ / "copy", false));
    EXPECT_EQ(ReadFile(temp_ / "copy/a.txt"), "changed");
    EXPECT_TRUE(CopyFolderTree(temp_ / "src", temp_ / "copy", true));
    EXPECT_EQ(ReadFile(temp_ / "copy/a.txt"), "a");

    // Copying a folder into its own subtree fails and creates nothing there. A missing source, or
    // a source that is a file, fails as well.
    EXPECT_FALSE(CopyFolderTree(temp_ / "src", temp_ / "src/sub/inside", true));
    EXPECT_FALSE(fs::exists(temp_ / "src/sub/inside"));
    EXPECT_FALSE(CopyFolderTree(temp_ / "missing", temp_ / "copy2", true));
    EXPECT_FALSE(CopyFolderTree(temp_ / "src/a.txt", temp_ / "copy3", true));
}

TEST_F(Folders, UniqueTempFileNames) {
    // The prefix is trimmed to "ab", which leaves 8 - 2 = 6 places for digits. The check after it
    // accepts one to six digits before the extension.
    const std::string name = GetUniqueTempFileName(temp_.path(), " ab ", "log");
    const std::string start = temp_ / "ab";
    ASSERT_EQ(name.rfind(start, 0), 0u) << name;
    ASSERT_GT(name.size(), start.size() + 4);
    EXPECT_TRUE(std::regex_match(name.substr(start.size()), std::regex(R"(\d{1,6}\.log)"))) << name;
    EXPECT_TRUE(fs::is_regular_file(name));

    // Eight characters leave room for one name only, without digits; nine for none.
    EXPECT_EQ(GetUniqueTempFileName(temp_.path(), "ABCDEFGH", ""), temp_ / "ABCDEFGH.TMP");
    EXPECT_EQ(GetUniqueTempFileName(temp_.path(), "ABCDEFGH", ""), "");
    EXPECT_EQ(GetUniqueTempFileName(temp_.path(), "ABCDEFGHI", ""), "");
    // Ä takes two bytes in UTF-8, yet the prefix is accepted, so the limit counts characters. The
    // extension keeps its letter case.
    EXPECT_EQ(GetUniqueTempFileName(temp_.path(), "ÄBCDEFGH", "dat"), temp_ / "ÄBCDEFGH.dat");

    // A planted link is never followed.
    fs::create_symlink(temp_ / "planted-target", temp_ / "PLANTED1.TMP");
    // A symbolic link already holds the only possible name. The call returns "" instead of
    // creating the file at the link's target.
    EXPECT_EQ(GetUniqueTempFileName(temp_.path(), "PLANTED1", ""), "");
    EXPECT_FALSE(fs::exists(temp_ / "planted-target"));

    WriteFile(temp_ / "plain", "x");
    EXPECT_EQ(GetUniqueTempFileName(temp_ / "plain", "", ""), "");

    // An empty folder means the temporary folder, which TMPDIR redirects here.
    ScopedEnv tmp("TMPDIR", temp_ / "home");
    const std::string inTemp = GetUniqueTempFileName("", "x", "");
    EXPECT_EQ(inTemp.rfind(Home() + "/x", 0), 0u) << inTemp;
}

TEST_F(Folders, IsFolderWriteable) {
    fs::create_directories(temp_ / "out");
    EXPECT_TRUE(IsFolderWriteable(temp_ / "out"));
    // The path need not exist: its deepest existing folder, "out", is probed. The probe file is
    // removed again, which the count below checks.
    EXPECT_TRUE(IsFolderWriteable(temp_ / "out/new/deeper/file.jpg"));
    EXPECT_EQ(testsupport::FolderNames(temp_ / "out").size(), 0u);
    EXPECT_FALSE(IsFolderWriteable(""));
    // A path of blanks counts as empty; a relative path has no deepest existing folder.
    EXPECT_FALSE(IsFolderWriteable("   "));
    EXPECT_FALSE(IsFolderWriteable("relative/out"));
    // Below a regular file nothing can be made, however writeable the folder holding it; the file
    // itself is an output that may be replaced.
    WriteFile(temp_ / "out/file.txt", "x");
    EXPECT_FALSE(IsFolderWriteable(temp_ / "out/file.txt/sub/a.png"));
    EXPECT_FALSE(IsFolderWriteable(temp_ / "out/file.txt/a.png"));
    // The file's own path probes "out", which is writeable. Paths through the file have no
    // writeable folder below it.
    EXPECT_TRUE(IsFolderWriteable(temp_ / "out/file.txt"));
}

TEST_F(Folders, IsFolderWriteableAsUnprivilegedUser) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to nobody";
    temp_.OpenToNobody();
    fs::create_directories(temp_ / "closed");
    fs::create_directories(temp_ / "open");
    fs::permissions(temp_ / "open", fs::perms(0777));
    const int result = testsupport::RunAsNobody([&] {
        // Each folder sets its own bit, so the single result shows which of the two checks passed.
        // Only the 0777 folder is writeable for nobody, which gives 2.
        return (IsFolderWriteable(temp_ / "closed/sub") ? 1 : 0) + (IsFolderWriteable(temp_ / "open/sub") ? 2 : 0);
    });
    EXPECT_EQ(result, 2);
}

TEST_F(Folders, CheckOutputFolder) {
    fs::create_directories(temp_ / "out");
    struct Case {
        std::string folder;
        int status;
        std::string suggestion;
        std::string message;
    };
    // The message is seeded with this text, so a case with status 0 can prove the message was left
    // alone.
    const std::string untouched = "untouched";
    // Each suggestion keeps the part of the path below the folder that was refused. For example,
    // "%WINDIR%\Temp\Out" expands to /usr/Temp/Out, and its "Temp/Out" goes below Documents. The
    // "/home/..." case stops at the folder of all home folders. The "../" run resolves to /etc/x.
    // A usable folder is suggested as itself, without its trailing "/".
    const Case cases[] = {
        {"/NewFolder", OutputFolderRoot, Documents() + "/NewFolder",
         "Output folder: You should not write or create sub directories in the system root directory."},
        {" /NewFolder/sub/ ", OutputFolderRoot, Documents() + "/NewFolder/sub",
         "Output folder: You should not write or create sub directories in the system root directory."},
        {"%WINDIR%\\Temp\\Out", OutputFolderSystem, Documents() + "/Temp/Out",
         "Output folder is a system folder and should not be used."},
        {"/etc/lomf-out", OutputFolderSystem, Documents() + "/lomf-out",
         "Output folder is a system folder and should not be used."},
        {"/opt/x", OutputFolderSystem, Documents() + "/x", "Output folder is a system folder and should not be used."},
        {"/home/lomf-new-user/out", OutputFolderProtected, Documents() + "/lomf-new-user/out",
         "Output folder is a protected folder and should not be used."},
        {temp_ / "out/../../../../../../etc/x", OutputFolderSystem, Documents() + "/x",
         "Output folder is a system folder and should not be used."},
        {temp_ / "out/", OutputFolderUsable, temp_ / "out", untouched},
        {temp_ / "out/new/sub", OutputFolderUsable, temp_ / "out/new/sub", untouched},
        {"%userprofile%/Documents/out", OutputFolderUsable, Documents() + "/out", untouched},
        {"relative/out", OutputFolderNotWriteable, Documents(), "Output folder is not writeable."},
        {temp_ / "out/file.txt/sub", OutputFolderNotWriteable, Documents(), "Output folder is not writeable."},
    };
    // The file is written after the table is built but before any case runs, so the "file.txt/sub"
    // case meets a regular file in its path.
    WriteFile(temp_ / "out/file.txt", "a file, no folder");
    for (const Case& c : cases) {
        std::string suggestion;
        std::string message = untouched;
        EXPECT_EQ(CheckOutputFolder(c.folder, suggestion, message), c.status) << c.folder;
        EXPECT_EQ(suggestion, c.suggestion) << c.folder;
        EXPECT_EQ(message, c.message) << c.folder;
    }
}

TEST_F(Folders, CheckOutputFolderNotWriteableAndNoDocumentsFolder) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to nobody";
    temp_.OpenToNobody();
    fs::create_directories(temp_ / "closed");
    // The check runs as nobody, for whom "closed" is not writeable, and its three results are
    // reduced to 0 or 1 for the parent to compare.
    const int result = testsupport::RunAsNobody([&] {
        std::string suggestion;
        std::string message;
        const int status = CheckOutputFolder(temp_ / "closed/new", suggestion, message);
        return (status == OutputFolderNotWriteable && suggestion == Documents() &&
                message == "Output folder is not writeable.")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);

    // Without a documents folder the proposal goes below the home folder.
    fs::remove(Documents());
    std::string suggestion;
    std::string message;
    EXPECT_EQ(CheckOutputFolder("/NewFolder", suggestion, message), OutputFolderRoot);
    EXPECT_EQ(suggestion, Home() + "/NewFolder");
}

}  // namespace
}  // namespace foundation
