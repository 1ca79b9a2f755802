/*
 * Tests where each product's settings INI is placed and when a place is refused. Every fixture
 * test points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME into a fresh temporary folder and clears the
 * remembered locations, so results depend only on that folder. The tests cover the path, contents
 * and modes of a fresh INI, the separation of the products, retrying after a failure, refusing
 * folders another user controls, the search without a fixed folder, and failed special-folder
 * lookups. Tests that must act as the user nobody need root and are skipped otherwise.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/settings_location.h"
#include "platform/ini/ini.h"
#include "platform/shell/shell.h"
#include "testsupport/test_support.h"

namespace foundation {
namespace {

using testsupport::ScopedEnv;
using testsupport::TempFolder;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// The "?" default lets a test tell a missing key apart from any value the write test stored.
std::string Partial(const std::string& ini) { return platform::ini::GetProfileString(ini, "Main", "Partial", "?"); }

// A private home and configuration folder, and no remembered location.
class SettingsLocation : public ::testing::Test {
protected:
    // Cleared on both sides: accepted locations are remembered for the whole process, so without
    // this a path accepted in an earlier test would be returned from memory and this test's
    // environment would be ignored.
    SettingsLocation() { ResetSettingsLocationForTesting(); }
    ~SettingsLocation() override { ResetSettingsLocationForTesting(); }

    // Members are built in declaration order, so temp_ must stay above the ScopedEnv members that
    // take paths inside it.
    TempFolder temp_;
    ScopedEnv home_{"HOME", temp_ / "home"};
    ScopedEnv config_{"XDG_CONFIG_HOME", temp_ / "config"};
    ScopedEnv data_{"XDG_DATA_HOME", temp_ / "data"};
};

TEST_F(SettingsLocation, FreshLocationIsCreatedAndProved) {
    const std::string ini = GetSettingsIniPath(SettingsProductMainProgram);
    EXPECT_EQ(ini, temp_ / "config/Brimwell, Inc/Loomfold/Lomf_SearchHistory.INI");
    EXPECT_TRUE(fs::is_regular_file(ini));
    // "Level3" is what the second read-back leaves behind, so this shows both write tests ran on
    // this file.
    EXPECT_EQ(Partial(ini), "Level3");
    EXPECT_EQ(sDataFolder, temp_ / "config/Brimwell, Inc/Loomfold");
}

// Others must not read the recent paths and search texts, nor change where documents are moved.
TEST_F(SettingsLocation, FoldersAndFileMadeArePrivateWhateverTheUmask) {
    // With umask 0, any mode narrower than 0666 or 0777 below must come from the folder and file
    // creation itself, not from the process mask.
    const mode_t before = ::umask(0);
    const std::string ini = GetSettingsIniPath(SettingsProductMainProgram);
    ::umask(before);
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // Keeps the permission bits, including setuid, setgid and sticky, and drops the file-type
        // bits.
        return st.st_mode & 07777;
    };
    ASSERT_FALSE(ini.empty());
    EXPECT_EQ(modeOf(ini), 0600u);
    EXPECT_EQ(modeOf(temp_ / "config/Brimwell, Inc/Loomfold"), 0700u);
    EXPECT_EQ(modeOf(temp_ / "config/Brimwell, Inc"), 0700u);
}

TEST_F(SettingsLocation, EachProductKeepsItsOwnLocation) {
    const std::string program = GetSettingsIniPath(SettingsProductMainProgram);
    // The controls' lookups save and restore sDataFolder, so it must still hold the main program's
    // folder afterwards.
    const std::string dataFolder = sDataFolder;
    EXPECT_EQ(GetSettingsIniPath(SettingsProductWordControl), temp_ / "config/Brimwell, Inc/Quilt2/Quillset.INI");
    EXPECT_EQ(GetSettingsIniPath(SettingsProductPdfTextControl), temp_ / "config/Brimwell, Inc/Pagyx/Pagyx.INI");
    EXPECT_EQ(sDataFolder, dataFolder);

    // Remembered for the process: another configuration folder changes nothing.
    ScopedEnv elsewhere("XDG_CONFIG_HOME", temp_ / "other");
    // A remembered location is returned before any special folder is looked up, so nothing is
    // created under the new configuration folder.
    EXPECT_EQ(GetSettingsIniPath(SettingsProductMainProgram), program);
    EXPECT_EQ(GetSettingsIniPath(SettingsProductWordControl), temp_ / "config/Brimwell, Inc/Quilt2/Quillset.INI");
    EXPECT_FALSE(fs::exists(temp_ / "other/Brimwell, Inc"));
}

TEST(SettingsNames, BaseNameAndFolderByProductCode) {
    struct Case {
        int code;
        const char* baseName;
        const char* folder;
    };
    const Case cases[] = {
        {23, "Lomf_SearchHistory", "Loomfold"},
        {50000, "Pagyx", "Pagyx"},
        {50003, "Quillset", "Quilt2"},
        {0, "ABC", "123"},
        {-1, "ABC", "123"},
    };
    // Codes 0 and -1 are in no product entry, so they take the "ABC"/"123" fallback.
    for (const Case& c : cases) {
        EXPECT_EQ(GetSettingsFileBaseName(c.code), c.baseName);
        EXPECT_EQ(GetSettingsFolderName(c.code), c.folder);
    }
}

TEST_F(SettingsLocation, FailedLocationIsTestedAgainByTheNextCall) {
    // The maker folder's name is taken by a regular file: the folder cannot be created.
    WriteFile(temp_ / "config/Brimwell, Inc", "in the way");
    // The write test fails, yet sDataFolder is already set: with a fixed special folder it is
    // assigned before the test runs.
    EXPECT_EQ(GetSettingsIniPath(SettingsProductMainProgram), "");
    EXPECT_EQ(sDataFolder, temp_ / "config/Brimwell, Inc/Loomfold");

    fs::remove(temp_ / "config/Brimwell, Inc");
    // The failed result was not remembered, so this call tests the location again and now passes.
    const std::string ini = GetSettingsIniPath(SettingsProductMainProgram);
    EXPECT_EQ(ini, temp_ / "config/Brimwell, Inc/Loomfold/Lomf_SearchHistory.INI");
    EXPECT_EQ(Partial(ini), "Level3");
}

TEST_F(SettingsLocation, ReadOnlyIniFailsTheTest) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to nobody";
    temp_.OpenToNobody();
    const std::string ini = temp_ / "config/Brimwell, Inc/Loomfold/Lomf_SearchHistory.INI";
    // Run as root, this creates the folders and leaves the file behind for the checks that follow
    // as nobody.
    ASSERT_TRUE(IsIniLocationWritable(ini));  // leaves Partial=Level3 behind
    fs::permissions(temp_ / "config", fs::perms(0755));
    fs::permissions(temp_ / "config/Brimwell, Inc", fs::perms(0755));
    fs::permissions(temp_ / "config/Brimwell, Inc/Loomfold", fs::perms(0755));
    ::chmod(ini.c_str(), 0644);

    // For nobody the file and its folder are read-only; a folder of its own proves the probe can pass.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    fs::create_directories(temp_ / "open");
    ASSERT_EQ(::chown((temp_ / "open").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // RunAsNobody hands back the lambda's int, so the probe's result comes back as 1 or 0.
    EXPECT_EQ(testsupport::RunAsNobody([&] { return IsIniLocationWritable(ini) ? 1 : 0; }), 0);
    EXPECT_EQ(testsupport::RunAsNobody([&] { return IsIniLocationWritable(temp_ / "open/Mine.INI") ? 1 : 0; }), 1);
    // Nobody's failed probe left the value root wrote unchanged.
    EXPECT_EQ(Partial(ini), "Level3");
}

// A settings folder another user could have made first (HOME=/tmp puts ours in /tmp, where anyone
// may make ".config" before us) or may write holds settings that could be theirs: where documents
// are moved, which program a job launches. It is refused and its file neither read nor written.
TEST_F(SettingsLocation, AFolderAnotherUserCouldHaveMadeFirstIsRefusedAndItsFileNotRead) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can plant nobody's folder";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    // Unchanged bytes after the lookup show that no write test reached this file.
    const std::string planted = "[frmMain]\r\nsMoveToFolder=/their/drop\r\n";
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> plant;  // the configuration folder it made
    };
    const Case cases[] = {
        {"made-first-in-tmp",
         [&](const std::string& root) {
             ::chmod(root.c_str(), 01777);
             const std::string config = root + "/.config";
             fs::create_directories(config + "/Brimwell, Inc/Loomfold");
             for (const std::string& folder : {config, config + "/Brimwell, Inc", config + "/Brimwell, Inc/Loomfold"})
                 ::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid);
             return config;
         }},
        {"open-to-all",
         [](const std::string& root) {
             fs::create_directories(root + "/config/Brimwell, Inc/Loomfold");
             ::chmod((root + "/config/Brimwell, Inc").c_str(), 0777);
             return root + "/config";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also clears the refusal text, so the check below can only see the reason given by this
        // case's own lookup.
        ResetSettingsLocationForTesting();
        const std::string root = temp_ / c.name;
        // mkdir fails when the folder already exists, so each case starts from a folder it made
        // itself.
        ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
        const std::string config = c.plant(root);
        const std::string ini = config + "/Brimwell, Inc/Loomfold/Lomf_SearchHistory.INI";
        WriteFile(ini, planted);
        ScopedEnv at("XDG_CONFIG_HOME", config);
        EXPECT_EQ(GetSettingsIniPath(SettingsProductMainProgram), "");
        EXPECT_NE(SettingsFolderRefusal().find("for the settings: refused"), std::string::npos)
            << SettingsFolderRefusal();
        EXPECT_EQ(testsupport::ReadFile(ini), planted);
    }
}

TEST_F(SettingsLocation, SearchWithoutFixedFolderTakesTheFirstThatPasses) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to nobody";
    temp_.OpenToNobody();
    // As nobody: the program folder (the build tree) is not writable and there is no public-share
    // folder; the local application-data folder is the first candidate that passes.
    fs::create_directories(temp_ / "home");
    fs::create_directories(temp_ / "data");
    fs::permissions(temp_ / "home", fs::perms(0777));
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown((temp_ / "data").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const int result = testsupport::RunAsNobody([&] {
        // With csidl 0 the candidates are tried in order: the program folder, the public
        // documents, then local application data, which is XDG_DATA_HOME here.
        const std::string ini = FindSettingsFileLocation("Probe.INI", "Brimwell, Inc", "Loomfold", 0);
        if (ini != temp_ / "data/Brimwell, Inc/Loomfold/Probe.INI") return 1;
        // Return values 1 and 2 tell which of the two checks failed.
        if (sDataFolder != temp_ / "data/Brimwell, Inc/Loomfold") return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(SettingsLocation, FailedSpecialFolderLookups) {
    // An unknown code makes the lookup report neither success nor a missing folder, so it gets the
    // "not valid" text; GetSpecialFolderPath reduces both failures to "(error)".
    EXPECT_EQ(GetSpecialFolderByCsidl(9999), "Folder Not Valid On this OS");
    EXPECT_EQ(GetSpecialFolderPath(9999), "(error)");
    // The home folder has no documents folder yet.
    fs::create_directories(temp_ / "home");
    EXPECT_EQ(GetSpecialFolderByCsidl(platform::shell::CSIDL_PERSONAL), "Special Folder Does Not Exist");
    EXPECT_EQ(GetSpecialFolderPath(platform::shell::CSIDL_PERSONAL), "(error)");
    // The profile folder is HOME itself, which does exist.
    EXPECT_EQ(GetSpecialFolderByCsidl(platform::shell::CSIDL_PROFILE), temp_ / "home");

    const fs::path cwd = fs::current_path();
    fs::current_path(temp_.path());
    EXPECT_FALSE(IsIniLocationWritable("Special Folder Does Not Exist/Brimwell, Inc/X/x.INI"));
    // The lowercase spelling is refused too, because the error texts are matched without regard to
    // case.
    EXPECT_FALSE(IsIniLocationWritable("folder not valid on this os/x.INI"));
    EXPECT_FALSE(fs::exists("Special Folder Does Not Exist"));
    fs::current_path(cwd);
    EXPECT_FALSE(IsIniLocationWritable(""));
    // The explicit length of 12 keeps the embedded NUL in the string; such a path is refused
    // before any folder is made.
    EXPECT_FALSE(IsIniLocationWritable(std::string("/tmp/a\0b.INI", 12)));
}

TEST(IsVistaOrLater, AlwaysTrue) { EXPECT_TRUE(IsVistaOrLater()); }

}  // namespace
}  // namespace foundation
