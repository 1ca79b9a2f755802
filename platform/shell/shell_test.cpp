/*
 * Tests the shell services: the wildcard matcher against a table of names and specs, folder
 * lookups under a fixture that isolates HOME and the XDG variables, the temp and program folders,
 * and the opener through a script put first on PATH that reports its arguments over a pipe.
 */
#include "platform/shell/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/test_support.h"

namespace fs = std::filesystem;
namespace shell = platform::shell;

namespace {

// The 200-"a" case with many stars and no "b" checks that backtracking ends with false.
TEST(PathMatchSpec, MatchesTheShellsWildcardRules) {
    struct Case {
        std::string name;
        const char* spec;
        bool match;
    };
    const Case cases[] = {
        {"x.DOC", "*.doc", true},
        {"y.doc", "*.doc", true},
        {"z.docx", "*.doc", false},
        {"file.doc.bak", "*.doc", false},
        {"README", "*.*", true},
        {"a.b.c", "*.*", true},
        {"README", "*.txt;*.*", true},
        {"README", "*.", false},
        {"a[1].txt", "a[1].txt", true},
        {"a1.txt", "a[1].txt", false},
        {"x.pdf", "*.doc;*.pdf", true},
        {"x.pdf", " *.doc ;  *.PDF ", true},
        {"x.txt", "*.doc;*.pdf", false},
        {"ab", "?b", true},
        {"b", "?b", false},
        {"\xC3\xA4"
         "b",
         "?b", true},                                    // one character, two bytes
        {"\xC3\x84RGER.TXT", "\xC3\xA4rger.txt", true},  // ÄRGER.TXT / ärger.txt
        {"\xC3\x89T\xC3\x89.doc", "*\xC3\xA9t\xC3\xA9*", true},
        {"abc", "", false},
        {"abc", ";;", false},
        {"aXbXc", "*b*c", true},
        {"abc", "a*", true},
        {"", "*", true},
        {std::string(200, 'a'), "*a*a*a*a*a*a*a*a*a*a*a*a*b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::PathMatchSpec(c.name, c.spec), c.match) << '"' << c.name << "\" with \"" << c.spec << '"';
}

// A private home folder and none of the variables that move the folders, for one test; the
// variables come back afterwards.
class ShellEnvironment : public ::testing::Test {
protected:
    // Only the home folder exists at the start, and everything beneath it is made by the test or
    // by the lookups.
    void SetUp() override { fs::create_directories(home_); }
    // Returns nothing for any nonzero result and checks that out kept its value, as GetFolderPath
    // promises.
    static std::optional<std::string> Folder(int csidl) {
        std::string out = "unchanged";
        const int rc = shell::GetFolderPath(csidl, out);
        if (rc != 0) {
            EXPECT_EQ(out, "unchanged");
            return std::nullopt;
        }
        return out;
    }

    // Members initialise in declaration order: home_ is built from root_, and homeVariable_ from
    // home_.
    testsupport::TempFolder root_;
    const std::string home_ = root_ / "home";
    testsupport::ScopedEnv homeVariable_{"HOME", home_};
    // nullopt leaves the variable unset for the test, and each ScopedEnv restores it at
    // destruction.
    testsupport::ScopedEnv configHome_{"XDG_CONFIG_HOME", std::nullopt};
    testsupport::ScopedEnv dataHome_{"XDG_DATA_HOME", std::nullopt};
    testsupport::ScopedEnv configDirs_{"XDG_CONFIG_DIRS", std::nullopt};
    testsupport::ScopedEnv tmpdir_{"TMPDIR", std::nullopt};
};

TEST_F(ShellEnvironment, ApplicationDataFollowsXdgVariablesAndIsCreatedPrivate) {
    // These calls create ~/.config and ~/.local/share, and the mask with perms::all must come to
    // owner-only 0700.
    EXPECT_EQ(Folder(shell::CSIDL_APPDATA), home_ + "/.config");
    EXPECT_EQ(Folder(shell::CSIDL_LOCAL_APPDATA), home_ + "/.local/share");
    EXPECT_EQ(fs::status(home_ + "/.local/share").permissions() & fs::perms::all, fs::perms::owner_all);

    fs::create_directories(root_ / "cfg");
    // The trailing "/" is stripped from the result.
    configHome_.Set(root_ / "cfg/");
    // A relative value makes the lookup fall back to ~/.local/share.
    dataHome_.Set("relative/data");  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(Folder(shell::CSIDL_APPDATA), root_ / "cfg");
    EXPECT_EQ(Folder(shell::CSIDL_LOCAL_APPDATA), home_ + "/.local/share");
    EXPECT_EQ(Folder(shell::CSIDL_PROFILE), home_);
}

TEST_F(ShellEnvironment, DocumentsComeFromUserDirsElseHomeDocumentsAndMustExist) {
    // Without ~/Documents the lookup answers 1 and leaves out alone.
    EXPECT_FALSE(Folder(shell::CSIDL_PERSONAL)) << "no Documents folder yet";
    std::string out;
    EXPECT_EQ(shell::GetFolderPath(shell::CSIDL_PERSONAL, out), 1);

    fs::create_directories(home_ + "/Documents");
    EXPECT_EQ(Folder(shell::CSIDL_PERSONAL), home_ + "/Documents");

    // The documents lookup never creates ~/.config, so the folder is made here before
    // user-dirs.dirs is written into it.
    fs::create_directories(home_ + "/.config");
    fs::create_directories(home_ + "/Dokumente");
    fs::create_directories(home_ + "/Shared");
    // One entry uses the "$HOME/…" form and the other an absolute path with a trailing "/", which
    // the lookup strips.
    testsupport::WriteFile(home_ + "/.config/user-dirs.dirs",
                           "# written by xdg-user-dirs-update\n"
                           "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                           "XDG_PUBLICSHARE_DIR=\"" +
                               home_ + "/Shared/\"\n");
    EXPECT_EQ(Folder(shell::CSIDL_PERSONAL), home_ + "/Dokumente");
    EXPECT_EQ(Folder(shell::CSIDL_COMMON_DOCUMENTS), home_ + "/Shared");
}

TEST_F(ShellEnvironment, AllUsersAndSystemFoldersAndUnknownNumbers) {
    fs::create_directories(root_ / "xdg");
    // The relative first entry is skipped. The second must exist, which is why it was created just
    // above.
    configDirs_.Set("relative:" + (root_ / "xdg") + ":/etc/xdg");
    EXPECT_EQ(Folder(shell::CSIDL_COMMON_APPDATA), root_ / "xdg");
    EXPECT_EQ(Folder(shell::CSIDL_WINDOWS), "/usr");

    std::string out = "unchanged";
    // Unknown numbers must give neither 0 nor 1 and must leave out untouched.
    for (int unknown : {-1, 1, 999}) {
        const int rc = shell::GetFolderPath(unknown, out);
        EXPECT_NE(rc, 0) << unknown;
        EXPECT_NE(rc, 1) << unknown;
    }
    EXPECT_EQ(out, "unchanged");
}

TEST_F(ShellEnvironment, TempFolderIsTmpdirWhenItExistsElseTmp) {
    EXPECT_EQ(shell::TempFolder(), "/tmp");
    // The doubled trailing "/" is stripped.
    tmpdir_.Set(root_.path() + "//");
    EXPECT_EQ(shell::TempFolder(), root_.path());
    // A TMPDIR naming a folder that does not exist falls back to /tmp.
    tmpdir_.Set(root_ / "missing");
    EXPECT_EQ(shell::TempFolder(), "/tmp");
}

TEST(ProgramFolders, PointAtTheRunningExecutableAndTheSourceData) {
    const std::string program = shell::ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_NE(program.back(), '/');
    // fs::equivalent compares the files themselves, so spellings of the path may differ.
    EXPECT_TRUE(fs::equivalent(program + "/platform_shell_test", "/proc/self/exe"));
    // Run from the build tree: no share/loomfold beside it, so the source tree's data folder.
    EXPECT_TRUE(fs::equivalent(shell::ProgramDataFolder(), LOOMFOLD_DATA_DIR));
}

TEST_F(ShellEnvironment, OpenerGetsTheTargetAsOneArgumentWithoutAShell) {
    // A stand-in opener on PATH reports its arguments through descriptor 9 and exits.
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    // The script prints its argument count and its first argument to descriptor 9, and PATH holds
    // only this folder.
    testsupport::WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >&9\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    testsupport::ScopedEnv path("PATH", bin.string());

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    // dup2 places the pipe's write end at 9 without close-on-exec, so the spawned script inherits
    // it.
    ASSERT_EQ(::dup2(channel[1], 9), 9);
    ::close(channel[1]);
    const std::string target = "-my file; $(touch pwned) 'x'.pdf";
    const bool started = shell::OpenWithDefaultProgram(target);
    ::close(9);
    const std::string report = testsupport::ReadToEnd(channel[0]);
    ::close(channel[0]);

    EXPECT_TRUE(started);
    // One argument, prefixed with "./" because of the leading "-". No "pwned" file shows the
    // "$(…)" was never run by a shell.
    EXPECT_EQ(report, "1\n./" + target + "\n");
    EXPECT_FALSE(fs::exists("pwned"));

    // With PATH pointing at a folder that does not exist, the spawn fails and the call gives
    // false. The empty target is refused before any spawn.
    path.Set(root_ / "empty");
    EXPECT_FALSE(shell::OpenWithDefaultProgram("/tmp"));
    EXPECT_FALSE(shell::OpenWithDefaultProgram(""));
}

}  // namespace
