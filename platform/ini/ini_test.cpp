/*
 * Exercises the profile functions of platform/ini on real files in a temporary folder and checks
 * what ends up on disk byte for byte. The IniFile fixture gives each test its own folder and a
 * Settings.INI path in it; Put writes raw bytes, Bytes reads them back, and Get reads with
 * "<default>" as the fallback so that a missing key shows up as that text. Reads, single and
 * multi-key writes and deletes are checked against exact file contents. Later tests use forked or
 * child processes and changed permissions, links and umasks to check how files are locked,
 * replaced and protected.
 */
#include "platform/ini/ini.h"

#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <random>
#include <string>

#include "testsupport/test_support.h"

namespace fs = std::filesystem;
using namespace platform::ini;

namespace {

class IniFile : public ::testing::Test {
protected:
    void Put(const std::string& bytes) const { testsupport::WriteFile(path_, bytes); }
    std::string Bytes() const { return testsupport::ReadFile(path_); }
    std::string Get(std::string_view section, std::string_view key, std::size_t buffer = 500) const {
        return GetProfileString(path_, section, key, "<default>", buffer);
    }
    std::size_t FilesInFolder() const { return testsupport::FolderNames(folder_.path()).size(); }

    testsupport::TempFolder folder_;
    const std::string path_ = folder_ / "Settings.INI";
};

TEST_F(IniFile, ValuesReadBackExactlyAsWritten) {
    const std::string values[] = {"plain",  "",   " padded ",  "\"quoted\"",  "'single'", "\"",
                                  "\"half", "  ", "a=b;c [x]", "tab\tinside", "\t",       "M\xC3\xBCller \xE2\x82\xAC"};
    // Each value is written over the same key and read back at once, so values a reader would trim
    // or unquote, such as " padded " or "  ", must come back unchanged.
    for (const std::string& value : values) {
        ASSERT_TRUE(WriteProfileString(path_, "frmMain", "Value", value)) << value;
        EXPECT_EQ(Get("frmMain", "Value"), value);
    }
    ASSERT_TRUE(WriteProfileString(path_, "frmMain", "Value", " padded "));
    EXPECT_EQ(Bytes(), "[frmMain]\r\nValue=\" padded \"\r\n") << "created with CR LF, quoted only when needed";
}

TEST_F(IniFile, ReadStripsBlanksAndOnePairOfQuotesLikeWindows) {
    // Reads go through trimming first and quote removal second: "  some text  " loses its blanks,
    // ""y"" loses one pair, "z' keeps its unmatched marks, and ' s ' loses its quotes but keeps
    // the inner blanks.
    Put("[S]\r\n  spaced  =  some text  \r\nq=\"x\"\r\nqq=\"\"y\"\"\r\nmixed=\"z'\r\nsingle=' s '\r\nempty=\r\n");
    EXPECT_EQ(Get("S", "spaced"), "some text");
    EXPECT_EQ(Get("S", "q"), "x");
    EXPECT_EQ(Get("S", "qq"), "\"y\"");
    EXPECT_EQ(Get("S", "mixed"), "\"z'");
    EXPECT_EQ(Get("S", "single"), " s ");
    EXPECT_EQ(Get("S", "empty"), "");
    EXPECT_EQ(Get("S", "missing"), "<default>");
    EXPECT_EQ(Get("Other", "q"), "<default>");
}

TEST_F(IniFile, NamesMatchWhateverTheirLetterCase) {
    ASSERT_TRUE(WriteProfileString(path_, "frmMain", "sLastFolder", "a"));
    EXPECT_EQ(Get("FRMMAIN", "slastfolder"), "a");
    // A second write in another letter case changes the existing line and keeps both names as
    // first spelled.
    ASSERT_TRUE(WriteProfileString(path_, "FrmMain", "SLASTFOLDER", "b"));
    EXPECT_EQ(Bytes(), "[frmMain]\r\nsLastFolder=b\r\n") << "the stored spelling is kept";
    ASSERT_TRUE(WriteProfileString(path_, "\xC3\x84nderung", "k", "1"));
    EXPECT_EQ(Get("\xC3\xA4NDERUNG", "K"), "1");
}

TEST_F(IniFile, ReadBufferCutsAtFirstNulAndAtItsSize) {
    // The length 19 keeps the embedded NUL: "[S]\n" is 4, "nul=ab" 6, the NUL 1, "cd\n" 3 and
    // "long=" 5.
    Put(std::string("[S]\nnul=ab\0cd\nlong=", 19) + std::string(600, 'x') + "\numlauts=" + std::string(1200, 'a') +
        "\n");
    EXPECT_EQ(Get("S", "nul"), "ab");
    // A buffer of 500 gives at most 499 characters, one place being left for a terminating NUL; a
    // buffer of 0 gives nothing, and a too long default is cut the same way.
    EXPECT_EQ(Get("S", "long"), std::string(499, 'x'));
    EXPECT_EQ(Get("S", "long", 128), std::string(127, 'x'));
    EXPECT_EQ(Get("S", "long", 0), "");
    EXPECT_EQ(GetProfileString(path_, "S", "missing", std::string(600, 'd')), std::string(499, 'd'));

    std::string umlauts;
    // The value is 600 repeats of a two-byte sequence; the read must keep 499 whole repeats, not
    // 499 bytes.
    for (int i = 0; i < 600; ++i) umlauts += "\xC3\xA4";
    ASSERT_TRUE(WriteProfileString(path_, "S", "umlauts", umlauts));
    std::string expected;
    for (int i = 0; i < 499; ++i) expected += "\xC3\xA4";
    EXPECT_EQ(Get("S", "umlauts"), expected) << "characters are counted, none is split";
}

TEST_F(IniFile, ProfileIntTakesLeadingDigitsElseTheDefault) {
    struct Case {
        const char* stored;
        long expected;
    };
    // Only a sign and leading digits count: no digits gives the default -5, quotes and blanks go
    // first as in reads, "0x1F" gives 0 from the digit before the x, and out-of-range numbers
    // clamp to LONG_MAX or LONG_MIN.
    const Case cases[] = {{"12abc", 12},
                          {"abc", -5},
                          {"", -5},
                          {"-7", -7},
                          {"+3", 3},
                          {" 42 ", 42},
                          {"\"5\"", 5},
                          {"-", -5},
                          {"0x1F", 0},
                          {"99999999999999999999999", LONG_MAX},
                          {"-99999999999999999999999", LONG_MIN}};
    std::string text = "[N]\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) text += "k" + std::to_string(i) + "=" + cases[i].stored + "\n";
    Put(text);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(GetProfileInt(path_, "N", "k" + std::to_string(i), -5), cases[i].expected) << cases[i].stored;
    EXPECT_EQ(GetProfileInt(path_, "N", "missing", 7), 7);
    // A missing file also gives the default.
    EXPECT_EQ(GetProfileInt(folder_ / "none.ini", "N", "k0", 7), 7);
}

TEST_F(IniFile, ReadingNeverCreatesAndWritingCreatesOnlyTheFile) {
    EXPECT_EQ(Get("S", "k"), "<default>");
    EXPECT_TRUE(GetProfileSectionKeys(path_, "S").empty());
    // Deletes on a missing file report success, there being nothing to delete, and still create
    // nothing.
    EXPECT_TRUE(DeleteProfileKey(path_, "S", "k"));
    EXPECT_TRUE(DeleteProfileSection(path_, "S"));
    EXPECT_FALSE(fs::exists(path_));

    // A write into a missing folder, under a plain file, with an empty path or onto a folder fails
    // without creating anything.
    EXPECT_FALSE(WriteProfileString(folder_ / "missing/Settings.INI", "S", "k", "v"));
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    testsupport::WriteFile(folder_ / "plain", "x");
    EXPECT_FALSE(WriteProfileString(folder_ / "plain/Settings.INI", "S", "k", "v"));
    EXPECT_FALSE(WriteProfileString("", "S", "k", "v"));
    fs::create_directory(folder_ / "a-folder");
    EXPECT_FALSE(WriteProfileString(folder_ / "a-folder", "S", "k", "v"));

    EXPECT_TRUE(WriteProfileString(path_, "S", "k", "v"));
    EXPECT_EQ(Get("S", "k"), "v");
}

TEST_F(IniFile, LineBreaksAndUnreadableNamesAreRefused) {
    // Lines end in \n only, so the unchanged bytes at the end also show that no refused write
    // converted line ends.
    Put("[S]\nk=old\n");
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {{"S", "k", "a\rb"}, {"S", "k", "a\nb"}, {"S", "k", "line\r\n"}, {"S", "a=b", "v"},
                   {"S", "", "v"},     {"S", " ", "v"},    {"S", "[x", "v"},       {"S", ";c", "v"},
                   {"a]b", "k", "v"},  {"", "k", "v"},     {"S\n", "k", "v"}};
    for (const auto& r : refused)
        EXPECT_FALSE(WriteProfileString(path_, r.section, r.key, r.value)) << r.section << '|' << r.key;
    EXPECT_EQ(Bytes(), "[S]\nk=old\n");
}

TEST_F(IniFile, ForeignLinesOrderAndLineEndStyleAreKept) {
    Put("; settings of another tool\n"
        "orphan=before any section\n"
        "[First]\n"
        "  Keep = this  \n"
        "no equals sign here\n"
        "; comment=not a key\n"
        "\n"
        "[Second]\n"
        "x=1\n"
        "last=line without end");
    // The match ignores case; the key's spelling and the blanks around "=" are kept while the
    // trailing blanks go with the old value.
    ASSERT_TRUE(WriteProfileString(path_, "first", "keep", "changed"));
    // The added key lands after the last key of First, before the line without "=" and the
    // comment.
    ASSERT_TRUE(WriteProfileString(path_, "First", "added", "2"));
    // The last line had no end, so it gets "\n", the file's own style, before the new key.
    ASSERT_TRUE(WriteProfileString(path_, "Second", "tail", "3"));
    ASSERT_TRUE(WriteProfileString(path_, "Third", "k", "4"));
    EXPECT_EQ(Bytes(),
              "; settings of another tool\n"
              "orphan=before any section\n"
              "[First]\n"
              "  Keep = changed\n"
              "added=2\n"
              "no equals sign here\n"
              "; comment=not a key\n"
              "\n"
              "[Second]\n"
              "x=1\n"
              "last=line without end\n"
              "tail=3\n"
              "[Third]\n"
              "k=4\n");
    // Keys keeps stored spelling and lists neither the line without "=" nor the comment line.
    EXPECT_EQ(GetProfileSectionKeys(path_, "FIRST"), (std::vector<std::string>{"Keep", "added"}));
    EXPECT_EQ(Get("First", "no equals sign here"), "<default>");
    EXPECT_EQ(Get("First", "; comment"), "<default>");

    ASSERT_TRUE(DeleteProfileKey(path_, "first", "KEEP"));
    // Deleting Second removes its header and every line up to the next header, the key added to it
    // included.
    ASSERT_TRUE(DeleteProfileSection(path_, "second"));
    EXPECT_EQ(Bytes(),
              "; settings of another tool\n"
              "orphan=before any section\n"
              "[First]\n"
              "added=2\n"
              "no equals sign here\n"
              "; comment=not a key\n"
              "\n"
              "[Third]\n"
              "k=4\n");
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file left behind";
}

// Several keys go into one rewrite of the file, which then reads as the same keys written one by
// one: kept lines stay, new keys follow their section's last key, a new section comes last, and
// what is read from the changed file is what a fresh read of its bytes gives.
TEST_F(IniFile, SeveralKeysAreWrittenInOneRewrite) {
    Put("[First]\r\na=1\r\n; note\r\n[Second]\r\nb=2\r\n[Third]\r\nc=3\r\n");
    testsupport::ReplacementCounter replacements(folder_.path());
    EXPECT_TRUE(WriteProfileStrings(path_, "second",
                                    {{"b", "20"}, {"new", "x"}, {"later", "y"}, {"new", "x2"}, {"A", " spaced "}}));
    EXPECT_EQ(replacements.Count("Settings.INI"), 1);
    EXPECT_TRUE(WriteProfileStrings(path_, "Fourth", {{"d", "4"}, {"e", "5"}}));
    EXPECT_TRUE(WriteProfileStrings(path_, "First", {{"f", "6"}}));
    EXPECT_EQ(replacements.Count("Settings.INI"), 2);
    const std::string expected =
        "[First]\r\na=1\r\nf=6\r\n; note\r\n[Second]\r\nb=20\r\nnew=x2\r\nlater=y\r\nA=\" spaced \"\r\n"
        "[Third]\r\nc=3\r\n[Fourth]\r\nd=4\r\ne=5\r\n";
    EXPECT_EQ(Bytes(), expected);
    const std::string copy = folder_ / "Copy.INI";
    testsupport::WriteFile(copy, expected);
    for (const auto& [section, key] : std::vector<std::pair<std::string, std::string>>{{"First", "a"},
                                                                                       {"First", "f"},
                                                                                       {"Second", "b"},
                                                                                       {"Second", "new"},
                                                                                       {"Second", "later"},
                                                                                       {"Second", "a"},
                                                                                       {"Third", "c"},
                                                                                       {"Fourth", "d"},
                                                                                       {"Fourth", "e"},
                                                                                       {"Third", "d"}}) {
        SCOPED_TRACE(section + "/" + key);
        // A key that is absent, such as d in Third, must give the default from both files alike.
        EXPECT_EQ(Get(section, key), GetProfileString(copy, section, key, "<default>"));
    }
    EXPECT_EQ(GetProfileSectionKeys(path_, "second"), (std::vector<std::string>{"b", "new", "later", "A"}));
    // An entry the file cannot hold is left out and makes the result false; the others are written.
    EXPECT_FALSE(WriteProfileStrings(path_, "Third", {{"c", "line\nbreak"}, {"g", "7"}, {"=", "8"}}));
    EXPECT_EQ(Get("Third", "c"), "3");
    EXPECT_EQ(Get("Third", "g"), "7");
}

TEST_F(IniFile, FirstOccurrenceWinsAndDeletesLeaveNoDuplicateBehind) {
    // [a] folds to the same name as [A], so it is hidden: j in it reads as the default and only k
    // is listed.
    Put("[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\nj=4\r\n");
    EXPECT_EQ(Get("A", "k"), "1");
    EXPECT_EQ(Get("A", "j"), "<default>");
    EXPECT_EQ(GetProfileSectionKeys(path_, "a"), (std::vector<std::string>{"k"}));
    ASSERT_TRUE(WriteProfileString(path_, "A", "k", "9"));
    // Only the first k of the first section changes; the duplicate and the hidden section stay as
    // they were.
    EXPECT_EQ(Bytes(), "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\nj=4\r\n");
    ASSERT_TRUE(DeleteProfileKey(path_, "A", "k"));
    EXPECT_EQ(Get("A", "k"), "<default>");
    ASSERT_TRUE(DeleteProfileSection(path_, "A"));
    // Both sections of the folded name are removed, leaving an empty file.
    EXPECT_EQ(Bytes(), "");
}

TEST_F(IniFile, BinaryGarbageIsReadAndRewrittenWithoutLosingItsLines) {
    // A fixed seed makes the bytes the same in every run.
    std::mt19937 random(42);
    std::string garbage;
    for (int i = 0; i < 20000; ++i) garbage.push_back(static_cast<char>(random() & 0xFF));
    garbage += "\n";
    Put(garbage);
    EXPECT_EQ(Get("S", "k"), "<default>");
    // Its result is not checked; listing keys of such a file must simply not fail.
    GetProfileSectionKeys(path_, "S");
    ASSERT_TRUE(WriteProfileString(path_, "Main", "Partial", "Level3"));
    EXPECT_EQ(Get("Main", "Partial"), "Level3");

    // Text that is not UTF-8 is Windows-1252; once rewritten it is UTF-8 with the same characters.
    const std::string rewritten = Bytes();
    const std::string tail = "[Main]\r\nPartial=Level3\r\n";
    ASSERT_GT(rewritten.size(), tail.size());
    ASSERT_TRUE(WriteProfileString(path_, "Main", "Partial", "Level4"));
    // Everything before the appended section must be identical after the second write.
    EXPECT_EQ(Bytes().substr(0, rewritten.size() - tail.size()), rewritten.substr(0, rewritten.size() - tail.size()))
        << "a second rewrite changes nothing but its own line";
}

TEST_F(IniFile, Windows1252FileIsReadAsSuchAndRewrittenAsUtf8) {
    // The bytes are not valid UTF-8, so they are read through the legacy decoding and come back
    // wholly in UTF-8, the new line included.
    Put("[S]\r\nname=M\xFC"
        "ller\r\nsign=\x80\r\n");
    EXPECT_EQ(Get("S", "name"), "M\xC3\xBCller");
    EXPECT_EQ(Get("s", "SIGN"), "\xE2\x82\xAC");
    ASSERT_TRUE(WriteProfileString(path_, "S", "new", "\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(Bytes(), "[S]\r\nname=M\xC3\xBCller\r\nsign=\xE2\x82\xAC\r\nnew=\xC3\xA9t\xC3\xA9\r\n");
}

TEST_F(IniFile, ByteOrderMarkIsKept) {
    Put("\xEF\xBB\xBF[S]\nk=1\n");
    EXPECT_EQ(Get("S", "k"), "1");
    ASSERT_TRUE(WriteProfileString(path_, "S", "k", "2"));
    // Both the mark and the \n line ends survive the rewrite.
    EXPECT_EQ(Bytes(), "\xEF\xBB\xBF[S]\nk=2\n");
}

TEST_F(IniFile, OversizedFileReadsAsEmptyAndIsNeverRewritten) {
    { testsupport::WriteFile(path_, "[S]\nk=v\n"); }
    fs::resize_file(path_, 1ull << 30);  // sparse: costs no disk
    // A file of this size reads as empty, the write is refused and the size stays as it was.
    EXPECT_EQ(Get("S", "k"), "<default>");
    EXPECT_FALSE(WriteProfileString(path_, "S", "k", "w"));
    EXPECT_EQ(fs::file_size(path_), 1ull << 30);

    // Large but within reason: read and rewritten whole.
    std::string big;
    // Replacing "value 5" (7 characters) by "changed!" (8) is why the file grows by exactly one
    // byte.
    for (int i = 0; i < 100000; ++i) big += "[s" + std::to_string(i) + "]\nkey=value " + std::to_string(i) + "\n";
    Put(big);
    EXPECT_EQ(Get("s99999", "key"), "value 99999");
    ASSERT_TRUE(WriteProfileString(path_, "s5", "key", "changed!"));
    EXPECT_EQ(Get("s5", "key"), "changed!");
    EXPECT_EQ(fs::file_size(path_), big.size() + 1);
}

TEST_F(IniFile, ReadOnlyFileIsNotWritten) {
    Put("[Main]\nPartial=Level3\n");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(WriteProfileString(path_, "Main", "Partial", "level2")) << "no write bit: read-only even for root";
    EXPECT_EQ(Get("Main", "Partial"), "Level3");

    // A user without write permission on a file (0644, owned by root) in a folder it cannot write.
    fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add);
    folder_.OpenToNobody();
    const int probe = testsupport::RunAsNobody([&] {
        const bool refused = !WriteProfileString(path_, "Main", "Partial", "level2");
        const bool readable = GetProfileString(path_, "Main", "Partial", "") == "Level3";
        return refused && readable ? 0 : 1;
    });
    EXPECT_EQ(probe, 0);
    EXPECT_EQ(Bytes(), "[Main]\nPartial=Level3\n");
}

TEST_F(IniFile, AnotherProcesssWriteIsSeen) {
    ASSERT_TRUE(WriteProfileString(path_, "S", "k", "1"));
    EXPECT_EQ(Get("S", "k"), "1");
    // Rewritten in place by another program: same file, same size, at once.
    Put("[S]\r\nk=2\r\n");
    EXPECT_EQ(Get("S", "k"), "2");

    // A write from a child process must be seen by the parent's next read.
    testsupport::RunInChild([&] { return WriteProfileString(path_, "S", "k", "3") ? 0 : 1; });
    EXPECT_EQ(Get("S", "k"), "3");
}

TEST_F(IniFile, ConcurrentWritersLoseNoKey) {
    constexpr int kProcesses = 3;
    constexpr int kKeys = 40;
    // Each child writes its own 40 names and exits with 1 if any write failed; none of the 120
    // keys may be lost, so the processes must not overwrite each other's rewrites.
    for (int p = 0; p < kProcesses; ++p) {
        if (::fork() == 0) {
            bool ok = true;
            for (int k = 0; k < kKeys; ++k)
                ok = WriteProfileString(path_, "S", "p" + std::to_string(p) + "k" + std::to_string(k), "v") && ok;
            ::_exit(ok ? 0 : 1);
        }
    }
    for (int p = 0; p < kProcesses; ++p) {
        int status = 0;
        ::wait(&status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(GetProfileSectionKeys(path_, "S").size(), static_cast<std::size_t>(kProcesses * kKeys));
    // No temporary file may be left behind by any of the children.
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(IniFile, LinkedSettingsFileIsWrittenWhereItPoints) {
    fs::create_directory(folder_ / "real");
    testsupport::WriteFile(folder_ / "real/Settings.INI", "[S]\nk=1\n");
    fs::create_symlink(folder_ / "real/Settings.INI", path_);
    // The link must stay a link and the file it points at must get the value.
    ASSERT_TRUE(WriteProfileString(path_, "S", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(GetProfileString(folder_ / "real/Settings.INI", "S", "k", ""), "2");
}

TEST_F(IniFile, NewAndRewrittenFilesArePrivateWhateverTheUmaskAndTheOldMode) {
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    testsupport::WriteFile(folder_ / "shared.INI", "[S]\nk=1\n");
    ASSERT_EQ(::chmod((folder_ / "shared.INI").c_str(), 0644), 0);
    // Under umask 0 and 022 alike, both a fresh file and a rewritten 0644 file must end up 0600;
    // the old umask is restored before anything is checked.
    for (const mode_t mask : {0000, 0022}) {
        const std::string fresh = folder_ / ("umask-" + std::to_string(mask) + ".INI");
        const mode_t before = ::umask(mask);
        const bool written = WriteProfileString(fresh, "S", "k", "v");
        const bool rewritten = WriteProfileString(folder_ / "shared.INI", "S", "k", "2");
        ::umask(before);
        EXPECT_TRUE(written && rewritten);
        EXPECT_EQ(modeOf(fresh), 0600u) << mask;
        EXPECT_EQ(modeOf(folder_ / "shared.INI"), 0600u) << mask;
    }
}

TEST_F(IniFile, AnotherUsersLinkInASharedStickyFolderIsNotWrittenThrough) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a link away";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user to give the link to";
    testsupport::WriteFile(folder_ / "private/Settings.INI", "[S]\nk=1\n");
    const std::string shared = folder_ / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // The folder is world-writable with the sticky bit, and the link inside it is given to nobody,
    // so writing through it must be refused and the target left at 1.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_symlink(folder_ / "private/Settings.INI", shared + "/Settings.INI");
    ASSERT_EQ(::lchown((shared + "/Settings.INI").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_FALSE(WriteProfileString(shared + "/Settings.INI", "S", "k", "2"));
    EXPECT_EQ(GetProfileString(folder_ / "private/Settings.INI", "S", "k", ""), "1");
    EXPECT_TRUE(fs::is_symlink(shared + "/Settings.INI"));
}

}  // namespace
