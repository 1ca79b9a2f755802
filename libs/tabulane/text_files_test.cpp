/*
 * Tests the tabulane text-file exports for appending, UTF-16 detection and blank-line removal.
 * Each test builds its files in a fresh TempFolder, calls an export, then checks the result code
 * and the bytes read back. The codes seen are 0 for success, -2 when the target cannot be written
 * and -3 when the source cannot be read. Failure cases also check that the target is unchanged and
 * that no extra names are left in the folder. The root-only test runs some appends as the user
 * nobody and reads their results back from the child's exit status.
 */
#include "libs/tabulane/tabulane.h"
#include "libs/tabulane/tabulane_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <pwd.h>
#include <utility>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace fs = std::filesystem;

TEST(TabulaneAppend, PlainAppendKeepsOneKindOfLineEndAndLeadsIn) {
    struct Case {
        const char* name;
        std::optional<std::string> target;  // nullopt: no target file yet
        std::string source;
        // Only exactly 1 puts a form feed in front of the appended text; 0 and -1 add none.
        int32_t pageBreak;
        std::string expected;
    };
    // The expectations follow one rule for line ends. An existing target keeps its own kind.
    // Otherwise the source's first line end decides, and CR LF is used where neither file has one.
    // A non-empty target that lacks a final line end gets one before the new text, as "abc" +
    // "x\n" with page break 1 gives "abc\n\x0Cx\n".
    const Case cases[] = {
        {"page break after a target without line end", "abc", "x\n", 1, std::string("abc\n\x0Cx\n")},
        {"missing target is created with the source's line ends", std::nullopt, "x\n", 0, "x\n"},
        {"empty target gets no leading line end", "", "x\n", 1, "\x0Cx\n"},
        {"target ending in LF gets nothing more", "abc\n", "x", 0, "abc\nx"},
        {"LF source onto a CR LF target takes the target's", "a\r\nb", "x\ny\n", 0, "a\r\nb\r\nx\r\ny\r\n"},
        {"CR LF source onto a LF target takes the target's", "a\nb", "x\r\ny\r\n", 0, "a\nb\nx\ny\n"},
        {"a mixed source follows its first line end", "", "x\ny\r\nz\n", 0, "x\ny\nz\n"},
        {"no line end anywhere: CR LF", "abc", "x", 1, "abc\r\n\x0Cx"},
        {"page break only for exactly 1", "abc\r\n", "x", -1, "abc\r\nx"},
        {"CR LF stays, lone CR stays, what follows a 0x1A stays too", "",
         std::string("a\r\nb\rc\x1A"
                     "d\n"),
         0,
         "a\r\nb\rc\x1A"
         "d\r\n"},
        {"a 0x1A as the source's last byte stays", "t\n", "x\n\x1A", 0, "t\nx\n\x1A"},
        {"a 40000-character line is copied whole", "", std::string(40000, 'q') + "\r\n", 0,
         std::string(40000, 'q') + "\r\n"},
        {"NUL bytes are copied", "", std::string("a\0b\n", 4), 0, std::string("a\0b\n", 4)},
        // A UTF-8 byte order mark of the source is kept only where it starts the target.
        {"a byte order mark starts a new target", std::nullopt, "\xEF\xBB\xBFx\n", 0, "\xEF\xBB\xBFx\n"},
        {"a byte order mark never lands mid-file",
         "\xEF\xBB\xBF"
         "a\n",
         "\xEF\xBB\xBFx\n", 0,
         "\xEF\xBB\xBF"
         "a\nx\n"},
        {"nor after a page break", "", "\xEF\xBB\xBFx", 1, "\x0Cx"},
    };
    // Each case gets its own folder, so no target carries over from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string source = dir / "source.txt", target = dir / "target.txt";
        WriteFile(source, c.source);
        // With nullopt nothing is written, so the append must create the target.
        if (c.target) WriteFile(target, *c.target);
        // The last argument 0 leaves out the path lines that the PathHeader tests turn on with 1.
        EXPECT_EQ(ConcatenateTwoTextFilesEx(source.c_str(), target.c_str(), c.pageBreak, 0), 0);
        EXPECT_EQ(ReadFile(target), c.expected);
    }
}

// A missing source is a no-op success for ConcatenateTwoTextFilesEx, but an error for
// ConcatenateTwoTextFiles.
TEST(TabulaneAppend, MissingSourceIsSuccessOnlyForTheExtendedAppend) {
    TempFolder dir;
    const std::string missing = dir / "missing.txt", target = dir / "target.txt", newTarget = dir / "new.txt";
    WriteFile(target, "keep");
    EXPECT_EQ(ConcatenateTwoTextFilesEx(missing.c_str(), target.c_str(), 1, 0), 0);
    EXPECT_EQ(ReadFile(target), "keep");
    // With no source and no target, the extended append still leaves an empty target behind.
    EXPECT_EQ(ConcatenateTwoTextFilesEx(missing.c_str(), newTarget.c_str(), 0, 0), 0);
    EXPECT_TRUE(fs::exists(newTarget));
    EXPECT_EQ(ReadFile(newTarget), "");
    // The plain append reports the missing source as -3 and does not touch the target.
    EXPECT_EQ(ConcatenateTwoTextFiles(missing.c_str(), target.c_str()), -3);
    EXPECT_EQ(ReadFile(target), "keep");
}

// A folder, the target itself, or a link resolving to the target are all refused as sources, with
// or without path lines.
TEST(TabulaneAppend, UnreadableOrSelfSourceFailsAndLeavesTargetAlone) {
    TempFolder dir;
    const std::string folder = dir / "folder", target = dir / "target.txt", link = dir / "link.txt";
    fs::create_directory(folder);
    WriteFile(target, "keep\n");
    // The link resolves to the target, so the check for source equal to target has to compare
    // files rather than path strings.
    fs::create_symlink(target, link);
    struct Case {
        const char* name;
        std::string source;
    };
    for (const Case& c : {Case{"a folder as source", folder}, Case{"the target itself", target},
                          Case{"the target through a link", link}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConcatenateTwoTextFilesEx(c.source.c_str(), target.c_str(), 0, 0), -3);
        EXPECT_EQ(ConcatenateTwoTextFilesEx(c.source.c_str(), target.c_str(), 0, 1), -3);
        EXPECT_EQ(ConcatenateTwoTextFiles(c.source.c_str(), target.c_str()), -3);
        EXPECT_EQ(ConcatenateTwoUnicodeTextFiles(c.source.c_str(), target.c_str()), -3);
        EXPECT_EQ(ReadFile(target), "keep\n");
    }
}

// Each target here cannot be opened for writing, or a write to it fails, so the result is -2
// rather than -3.
TEST(TabulaneAppend, TargetThatCannotBeWrittenGivesMinus2) {
    TempFolder dir;
    const std::string source = dir / "source.txt", plainFile = dir / "plain";
    WriteFile(source, "x\n");
    WriteFile(plainFile, "");
    // This path passes through a regular file, so it can never be opened.
    const std::string belowFile = plainFile + "/target.txt";
    EXPECT_EQ(ConcatenateTwoTextFilesEx(source.c_str(), belowFile.c_str(), 0, 0), -2);
    EXPECT_EQ(ConcatenateTwoTextFilesEx(source.c_str(), "", 0, 0), -2);
    EXPECT_EQ(ConcatenateTwoUnicodeTextFiles(source.c_str(), belowFile.c_str()), -2);
    // A full disk while writing is a failure, not a success.
    EXPECT_EQ(ConcatenateTwoTextFiles(source.c_str(), "/dev/full"), -2);
}

// An append adds to the file its path names, in place: our own link stays a link and its file gets
// the text, every name of a file sees it, the file keeps its inode, mode and owner, a read-only
// file is refused and a writable one in a folder we may not write is appended to.
TEST(TabulaneAppend, AppendsInPlaceToTheFileItsPathNames) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the other user is played by nobody, which needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    const uid_t nobodyUid = nobody->pw_uid;
    const gid_t nobodyGid = nobody->pw_gid;
    // Every case below is run once against each of the three append exports.
    struct Export {
        const char* name;
        std::function<int32_t(const char*, const char*)> call;
    };
    const Export exports[] = {
        {"ConcatenateTwoTextFiles", [](const char* s, const char* t) { return ConcatenateTwoTextFiles(s, t); }},
        {"ConcatenateTwoTextFilesEx",
         [](const char* s, const char* t) { return ConcatenateTwoTextFilesEx(s, t, 0, 0); }},
        {"ConcatenateTwoUnicodeTextFiles",
         [](const char* s, const char* t) { return ConcatenateTwoUnicodeTextFiles(s, t); }},
    };
    struct Case {
        const char* what;
        // Lays out the target in dir and returns the name the append is given and the file whose
        // bytes and inode are looked at.
        std::function<std::pair<std::string, std::string>(const TempFolder&)> lay;
        bool asNobody;
        int32_t expected;
    };
    // Each lay function returns two paths: the name handed to the append, and the file checked
    // afterwards. They differ for the link and the hard link.
    const Case cases[] = {
        {"our own link",
         [](const TempFolder& dir) {
             WriteFile(dir / "keep/real.txt", "old\n");
             // The link is relative, so it resolves against the link's own folder.
             fs::create_symlink("keep/real.txt", dir / "link.txt");
             return std::pair{dir / "link.txt", dir / "keep/real.txt"};
         },
         false, 0},
        {"a second name",
         [](const TempFolder& dir) {
             WriteFile(dir / "one.txt", "old\n");
             // The append is given one.txt but the bytes are read through two.txt. This passes
             // only if the shared inode is written.
             fs::create_hard_link(dir / "one.txt", dir / "two.txt");
             return std::pair{dir / "one.txt", dir / "two.txt"};
         },
         false, 0},
        {"a read-only file, as another user",
         [&](const TempFolder& dir) {
             // The folder goes to nobody as well, so only the file's 0444 mode keeps nobody from
             // appending. That case expects -2 and an unchanged file.
             WriteFile(dir / "open/ro.txt", "old\n");
             ::chown((dir / "open").c_str(), nobodyUid, nobodyGid);
             ::chown((dir / "open/ro.txt").c_str(), nobodyUid, nobodyGid);
             ::chmod((dir / "open/ro.txt").c_str(), 0444);
             return std::pair{dir / "open/ro.txt", dir / "open/ro.txt"};
         },
         true, -2},
        {"a writable file in a folder that user may not write",
         [&](const TempFolder& dir) {
             // The closed folder stays owned by root, so nobody can write the file but cannot
             // create names next to it. A success here means the bytes went into the file in
             // place.
             WriteFile(dir / "closed/rw.txt", "old\n");
             ::chown((dir / "closed/rw.txt").c_str(), nobodyUid, nobodyGid);
             return std::pair{dir / "closed/rw.txt", dir / "closed/rw.txt"};
         },
         true, 0},
        {"another user's file, appended to by root",
         [&](const TempFolder& dir) {
             WriteFile(dir / "theirs.txt", "old\n");
             ::chown((dir / "theirs.txt").c_str(), nobodyUid, nobodyGid);
             ::chmod((dir / "theirs.txt").c_str(), 0640);
             // Root appends to a 0640 file owned by nobody, and its owner, group and mode must
             // stay as they were.
             return std::pair{dir / "theirs.txt", dir / "theirs.txt"};
         },
         false, 0},
    };
    for (const Export& e : exports) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.name) + ": " + c.what);
            TempFolder dir;
            dir.OpenToNobody();
            WriteFile(dir / "source.txt", "new\n");
            // The target is laid out after the source, inside the same folder.
            const auto [named, looked] = c.lay(dir);
            struct stat before {};
            ASSERT_EQ(::stat(looked.c_str(), &before), 0);
            const auto append = [&] { return e.call((dir / "source.txt").c_str(), named.c_str()); };
            // Exit statuses cannot be negative, so the child adds 64 and the parent subtracts it.
            // For example, -2 travels as 62 and 0 as 64.
            constexpr int kShift = 64;  // results travel in the probe's exit status, 0-125
            const int32_t result =
                c.asNobody ? testsupport::RunAsNobody([&] { return append() + kShift; }) - kShift : append();
            EXPECT_EQ(result, c.expected);
            // On success the new text follows the old; on failure the old text stays alone.
            EXPECT_EQ(ReadFile(looked), c.expected == 0 ? "old\nnew\n" : "old\n");
            struct stat after {};
            ASSERT_EQ(::stat(looked.c_str(), &after), 0);
            // An unchanged inode, mode and owner show that the file was appended to, not replaced
            // by a new file under the same name.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            // Only the link case makes link.txt, and there it must still be a link afterwards.
            EXPECT_TRUE(fs::is_symlink(dir / "link.txt") || !fs::exists(fs::symlink_status(dir / "link.txt")));
        }
    }
}

// Lowers the file-size limit so that writes fail part-way, as on a full disk.
class FileSizeLimit {
public:
    // The old limit and the old SIGXFSZ handler are saved before anything changes, so the
    // destructor can put both back.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending
        // the test process.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered; the hard limit stays, so restoring the saved limit is
        // allowed.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so no write past the old limit can happen while
    // SIGXFSZ is handled again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // The limit in force when the object was made; the destructor restores it.
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(TabulaneAppend, WriteFailurePartWayLeavesTargetAsItWas) {
    TempFolder dir;
    const std::string source = dir / "source.txt", target = dir / "target.txt";
    // The 200000-byte source is twice the 100000-byte limit set below, so every write fails
    // part-way.
    WriteFile(source, std::string(200000, 'x'));
    WriteFile(target, "keep\n");
    {
        FileSizeLimit limit(100000);
        EXPECT_EQ(ConcatenateTwoTextFilesEx(source.c_str(), target.c_str(), 1, 0), -2);
        EXPECT_EQ(ConcatenateTwoTextFilesEx(source.c_str(), target.c_str(), 1, 1), -2);
        EXPECT_EQ(ConcatenateTwoUnicodeTextFiles(source.c_str(), target.c_str()), -2);
        // DeleteEmptyLinesFromTextFile hits the same limit while writing its output.
        EXPECT_EQ(DeleteEmptyLinesFromTextFile(source.c_str(), target.c_str()), -2);
    }
    EXPECT_EQ(ReadFile(target), "keep\n");
    // Only source.txt and target.txt remain, so no temporary file was left behind.
    EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 2u);

    // A target the append would have made is not left behind empty.
    const std::string fresh = dir / "fresh.txt";
    {
        FileSizeLimit limit(100000);
        // The target did not exist before, and it must not exist after a failed append.
        EXPECT_EQ(ConcatenateTwoTextFilesEx(source.c_str(), fresh.c_str(), 0, 0), -2);
        EXPECT_EQ(ConcatenateTwoUnicodeTextFiles(source.c_str(), fresh.c_str()), -2);
    }
    // Nor when its source cannot be read.
    EXPECT_EQ(ConcatenateTwoUnicodeTextFiles((dir / "missing").c_str(), fresh.c_str()), -3);
    EXPECT_EQ(ConcatenateTwoTextFiles((dir / "missing").c_str(), fresh.c_str()), -3);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// With path lines on, each append writes the source's path as a line before its text.
TEST(TabulaneAppend, PathHeaderSequenceOntoMissingTarget) {
    TempFolder dir;
    const std::string a = dir / "a.txt", b = dir / "b.txt", missing = dir / "missing.txt", target = dir / "all.txt";
    WriteFile(a, "alpha\n");
    WriteFile(b, "beta");

    // The new target takes the source's LF line ends, also for its path lines.
    ASSERT_EQ(ConcatenateTwoTextFilesEx(a.c_str(), target.c_str(), 1, 1), 0);
    // For example, the first append onto the missing target gives a form feed, a's path, LF, then
    // "alpha\n".
    std::string expected = "\x0C" + a + "\nalpha\n";
    EXPECT_EQ(ReadFile(target), expected);

    // The second append puts the target's own path in front, once.
    ASSERT_EQ(ConcatenateTwoTextFilesEx(b.c_str(), target.c_str(), -1, 1), 0);
    // The target's own path becomes its first line, ahead of everything already written. Then a
    // form feed, b's path and "beta" follow, with "beta" having no line end.
    expected = target + "\n" + expected + "\x0C" + b + "\nbeta";
    EXPECT_EQ(ReadFile(target), expected);

    // A missing source still leaves its path line; a line end is added first.
    ASSERT_EQ(ConcatenateTwoTextFilesEx(missing.c_str(), target.c_str(), 0, 1), 0);
    // The target ended in "beta" without a line end, so LF comes first. The missing source then
    // adds only its path line.
    expected += "\n" + missing + "\n";
    EXPECT_EQ(ReadFile(target), expected);
    // The three names are a.txt, b.txt and all.txt.
    EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 3u);  // no temporary file left behind
}

TEST(TabulaneAppend, PathHeadersLeaveNoByteOrderMarkMidFile) {
    TempFolder dir;
    const std::string a = dir / "a.txt", b = dir / "b.txt", target = dir / "all.txt";
    WriteFile(a,
              "\xEF\xBB\xBF"
              "alpha\n");
    WriteFile(b,
              "\xEF\xBB\xBF"
              "beta\n");
    // The target's own mark stays at its start, ahead of its path line; the sources' go.
    WriteFile(target,
              "\xEF\xBB\xBF"
              "start\n");
    ASSERT_EQ(ConcatenateTwoTextFilesEx(a.c_str(), target.c_str(), 0, 1), 0);
    ASSERT_EQ(ConcatenateTwoTextFilesEx(b.c_str(), target.c_str(), 0, 1), 0);
    // One mark is left, at offset 0, and the sources' marks are gone.
    EXPECT_EQ(ReadFile(target), "\xEF\xBB\xBF" + target + "\nstart\n" + a + "\nalpha\n" + b + "\nbeta\n");
}

TEST(TabulaneAppend, UnicodeAppendKeepsOnlyTheFirstByteOrderMark) {
    TempFolder dir;
    const std::string source = dir / "source.txt", target = dir / "target.txt";
    // The source is 11 bytes: a mark, "hi", a second mark, "!" and one odd byte. The target is 6
    // bytes: a mark and "ok".
    WriteFile(source, std::string("\xFF\xFEh\0i\0\xFF\xFE!\0\n", 11));
    WriteFile(target, std::string("\xFF\xFEo\0k\0", 6));
    // The result is 14 bytes: the 6 target bytes, the source's first mark, then 6 bytes for "hi!".
    EXPECT_EQ(ConcatenateTwoUnicodeTextFiles(source.c_str(), target.c_str()), 0);
    // The source's mark lands mid-file, its second mark is dropped, its odd last byte is not copied.
    EXPECT_EQ(ReadFile(target), std::string("\xFF\xFEo\0k\0\xFF\xFEh\0i\0!\0", 14));

    const std::string fresh = dir / "fresh.txt";
    EXPECT_EQ(ConcatenateTwoUnicodeTextFiles(source.c_str(), fresh.c_str()), 0);
    // A new target keeps the source's mark at its start, giving 8 bytes.
    EXPECT_EQ(ReadFile(fresh), std::string("\xFF\xFEh\0i\0!\0", 8));
    EXPECT_EQ(ConcatenateTwoUnicodeTextFiles((dir / "missing").c_str(), fresh.c_str()), -3);
}

TEST(TabulaneUnicode, IsUnicodeFileRule) {
    struct Case {
        const char* name;
        std::string content;
        int32_t expected;
    };
    // Only a little-endian mark, or whole byte pairs read as UTF-16LE, give 1. Big-endian text,
    // all-NUL pairs, 8-bit text and files under two bytes give 0.
    const Case cases[] = {
        {"little-endian mark", std::string("\xFF\xFEh\0", 4), 1},
        {"little-endian mark alone", "\xFF\xFE", 1},
        {"big-endian mark", std::string("\xFE\xFF\0h\0i", 6), 0},
        {"ASCII as UTF-16LE without mark", std::string("h\0e\0l\0l\0o\0", 10), 1},
        // As the search library and the office read it: "€ abc", its first unit no ASCII character.
        {"UTF-16LE without mark beyond ASCII", std::string("\xAC\x20 \0a\0b\0c\0", 10), 1},
        {"odd length, whole units decide", std::string("h\0e", 3), 1},
        {"8-bit text", "hello world", 0},
        {"NUL pairs", std::string(10, '\0'), 0},
        {"UTF-16BE without mark", std::string("\0h\0e\0l", 6), 0},
        {"one NUL in 8-bit text", std::string("ab\0cdefgh", 9), 0},
        {"one byte", "a", 0},
        {"empty", "", 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "probe.txt";
        WriteFile(path, c.content);
        EXPECT_EQ(IsUnicodeFile(path.c_str()), c.expected);
    }
    EXPECT_EQ(IsUnicodeFile((dir / "missing").c_str()), 0);
    // Appending an empty name yields the folder's own path.
    EXPECT_EQ(IsUnicodeFile((dir / "").c_str()), 0);  // the folder itself
    EXPECT_EQ(IsUnicodeFile(nullptr), 0);
}

// Each case writes to a separate output, so the source must come out unchanged.
TEST(TabulaneEmptyLines, RemovesBlankLinesAndKeepsEveryOtherLineWhole) {
    struct Case {
        const char* name;
        std::string source;
        std::string expected;
    };
    // Lines made only of blanks, tabs or VT are removed. A line holding only a form feed stays,
    // and any line with other text keeps its spaces.
    const Case cases[] = {
        {"blank lines go, trailing blanks stay, LF kept", "a\n \t\n  b  \n\nc", "a\n  b  \nc\n"},
        {"CR LF kept; a mixed file follows its first line end", "a\r\n\r\nb\n\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"no line end at all: CR LF", "abc", "abc\r\n"},
        {"CR LF in, a line of VT and FF stays whole, what follows a 0x1A stays", std::string("x\v\f\r\n\r\ny\x1A\nz"),
         std::string("x\v\f\r\ny\x1A\r\nz\r\n")},
        {"a form feed alone is a page break, kept; blanks, tabs and VT alone go", "a\n\f\n\v \t\nb\n", "a\n\f\nb\n"},
        {"a 40000-character line comes out whole", std::string(40000, 'w') + "\n", std::string(40000, 'w') + "\n"},
        {"a long line of leading blanks stays whole", std::string(40000, ' ') + "w\n", std::string(40000, ' ') + "w\n"},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string source = dir / "in.txt", target = dir / "out.txt";
        WriteFile(source, c.source);
        EXPECT_EQ(DeleteEmptyLinesFromTextFile(source.c_str(), target.c_str()), 0);
        EXPECT_EQ(ReadFile(target), c.expected);
        EXPECT_EQ(ReadFile(source), c.source);
        // Only in.txt and out.txt remain.
        EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 2u);
    }
}

// With the same path as source and target, the file is rewritten in place.
TEST(TabulaneEmptyLines, ReplacesTheSourceInPlaceKeepingItsPermissions) {
    TempFolder dir;
    const std::string file = dir / "in.txt";
    WriteFile(file, "a\n\n");
    ::chmod(file.c_str(), 0640);
    EXPECT_EQ(DeleteEmptyLinesFromTextFile(file.c_str(), file.c_str()), 0);
    EXPECT_EQ(ReadFile(file), "a\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The rewritten file keeps the 0640 mode of the file it replaces.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 1u);
}

// A source that is missing or a folder gives -3, and a target that cannot be written gives -2.
TEST(TabulaneEmptyLines, FailuresLeaveEverythingAsItWas) {
    TempFolder dir;
    const std::string source = dir / "in.txt", folder = dir / "folder";
    WriteFile(source, "a\n");
    fs::create_directory(folder);
    EXPECT_EQ(DeleteEmptyLinesFromTextFile((dir / "missing").c_str(), (dir / "out").c_str()), -3);
    EXPECT_EQ(DeleteEmptyLinesFromTextFile(folder.c_str(), (dir / "out").c_str()), -3);
    EXPECT_EQ(DeleteEmptyLinesFromTextFile(source.c_str(), ""), -2);
    EXPECT_EQ(DeleteEmptyLinesFromTextFile(source.c_str(), (source + "/below").c_str()), -2);
    // The rename over a folder never succeeds: after the retries the folder is still a folder.
    EXPECT_EQ(DeleteEmptyLinesFromTextFile(source.c_str(), folder.c_str()), -2);
    // After the rename attempts give up, the folder is untouched and no temporary file is left.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ReadFile(source), "a\n");
    EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 2u);
}

}  // namespace
