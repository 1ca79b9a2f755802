/*
 * Tests HeldFolder's promises: after a held folder's name is swapped for a link, every call still
 * lands in the folder that was checked; links and bad names inside are refused; removal never
 * follows a link inside; and renames honour noReplace. Each test builds files under a TempFolder
 * and opens a HeldFolder on it. It then changes the tree by path through std::filesystem behind
 * the holder's back, and checks by path where each call landed. A victim or outside folder's files
 * must keep their text throughout.
 */
#include "platform/fileio/held_folder.h"

#include "platform/fileio/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/test_support.h"

namespace fio = platform::fileio;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// The folder held is renamed aside and a link of its name put to another folder, as whoever may
// rename entries of its parent can do between a check and the step after it.
void SwapForLink(const std::string& folder, const std::string& elsewhere) {
    // A rename keeps the folder's inode, so the descriptor held on it still reaches it, now under
    // the ".aside" name that the test reads back by path.
    fs::rename(folder, folder + ".aside");
    fs::create_directory_symlink(elsewhere, folder);
}

}  // namespace

TEST(HeldFolder, EveryStepLandsInTheFolderCheckedAfterItsNameIsSwappedForALink) {
    TempFolder temp;
    const std::string held = temp.path() + "/held";
    const std::string victim = temp.path() + "/victim";
    fs::create_directory(held);
    fs::create_directory(victim);
    WriteFile(held + "/read.txt", "ours");
    WriteFile(victim + "/read.txt", "victim's");
    WriteFile(victim + "/made.txt", "victim's");
    WriteFile(victim + "/gone.txt", "victim's");

    fio::HeldFolder folder;
    ASSERT_EQ(folder.Open(held), 0);
    // gone is taken before the swap, so it describes the held folder's gone.txt and not the
    // victim's file of the same name.
    struct stat gone {};
    WriteFile(held + "/gone.txt", "ours");
    ASSERT_EQ(folder.Stat("gone.txt", gone), 0);
    // From here on, held's path leads into victim; each check of victim below shows the descriptor
    // was not redirected with the name.
    SwapForLink(held, victim);

    fio::UniqueFd fd;
    ASSERT_EQ(folder.OpenForReading("read.txt", fd), 0);
    char buffer[16] = {};
    EXPECT_EQ(::read(fd.Get(), buffer, sizeof buffer - 1), 4);
    EXPECT_STREQ(buffer, "ours");

    ASSERT_EQ(folder.CreateFile("new.txt", 0600, fd), 0);
    ASSERT_EQ(fio::WriteAll(fd.Get(), "new"), 0);
    fd.Reset();
    // The file made through the descriptor shows up under ".aside", the folder that was checked,
    // and not in victim.
    EXPECT_EQ(ReadFile(held + ".aside/new.txt"), "new");
    EXPECT_FALSE(fs::exists(victim + "/new.txt"));

    fio::HeldFolder same;
    // Duplicate gives a second descriptor on the same folder, so this Rename replaces made.txt
    // inside the held folder while victim's made.txt keeps its text.
    ASSERT_EQ(folder.Duplicate(same), 0);
    ASSERT_EQ(folder.Rename("new.txt", same, "made.txt"), 0);
    EXPECT_EQ(ReadFile(victim + "/made.txt"), "victim's");

    // RemoveFile compares device and inode with gone, which matches the held folder's entry, so
    // that entry is removed and victim's gone.txt is left.
    ASSERT_EQ(folder.RemoveFile("gone.txt", gone), 0);
    EXPECT_EQ(ReadFile(victim + "/gone.txt"), "victim's");
    EXPECT_FALSE(fs::exists(held + ".aside/gone.txt"));

    // A path for a library that insists on one reaches the held folder too.
    EXPECT_EQ(ReadFile(folder.FdPath() + "/made.txt"), "new");
}

TEST(HeldFolder, AnEntrySwappedSinceItWasReadIsNotRemoved) {
    TempFolder temp;
    WriteFile(temp.path() + "/doc.txt", "read");
    WriteFile(temp.path() + "/other.txt", "other");
    fio::HeldFolder folder;
    ASSERT_EQ(folder.Open(temp.path()), 0);
    struct stat read {};
    ASSERT_EQ(folder.Stat("doc.txt", read), 0);
    // doc.txt is moved aside and a link put at its name, so the entry now has another inode than
    // read; RemoveFile gives ESTALE and leaves the link in place.
    fs::rename(temp.path() + "/doc.txt", temp.path() + "/doc.aside");
    fs::create_symlink(temp.path() + "/other.txt", temp.path() + "/doc.txt");
    EXPECT_EQ(folder.RemoveFile("doc.txt", read), ESTALE);
    EXPECT_TRUE(fs::is_symlink(temp.path() + "/doc.txt"));
    EXPECT_EQ(ReadFile(temp.path() + "/other.txt"), "other");
}

TEST(HeldFolder, NoLinkIsFollowedAndNoNameLeavesTheFolder) {
    TempFolder temp;
    const std::string outside = temp.path() + "/outside";
    fs::create_directories(temp.path() + "/held/sub");
    fs::create_directory(outside);
    WriteFile(outside + "/secret.txt", "secret");
    fs::create_directory_symlink(outside, temp.path() + "/held/link");
    fs::create_symlink(outside + "/secret.txt", temp.path() + "/held/file-link");

    fio::HeldFolder folder;
    ASSERT_EQ(folder.Open(temp.path() + "/held"), 0);
    fio::HeldFolder child;
    // link is a directory link, which OpenChild never follows (ELOOP); sub is a real folder and
    // opens.
    EXPECT_EQ(folder.OpenChild("link", child), ELOOP);
    EXPECT_EQ(folder.OpenChild("sub", child), 0);
    fio::UniqueFd fd;
    EXPECT_EQ(folder.OpenForReading("file-link", fd), ELOOP);
    // A link at the name counts as existing, so nothing is written through it to secret.txt.
    EXPECT_EQ(folder.CreateFile("file-link", 0600, fd), EEXIST);
    // Each name is empty, ".", ".." or holds a slash, so each is refused with EINVAL.
    for (const char* name : {"", ".", "..", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(folder.CreateFile(name, 0600, fd), EINVAL);
    }
    // Each path crosses a link, climbs out with "..", or starts at "/"; only a nonzero result is
    // checked, since openat2 and the fallback walk may give different errno values.
    for (const char* relative : {"link/secret.txt", "file-link", "sub/../../outside/secret.txt", "/etc/passwd"}) {
        SCOPED_TRACE(relative);
        EXPECT_NE(folder.OpenBeneath(relative, O_RDONLY, fd), 0);
    }
    WriteFile(temp.path() + "/held/sub/in.txt", "in");
    EXPECT_EQ(folder.OpenBeneath("sub/in.txt", O_RDONLY, fd), 0);
    EXPECT_EQ(ReadFile(outside + "/secret.txt"), "secret");
}

TEST(HeldFolder, AFolderMadeIsPrivateAndItsRemovalNeverFollowsALinkInside) {
    TempFolder temp;
    const std::string outside = temp.path() + "/outside";
    fs::create_directory(outside);
    WriteFile(outside + "/keep.txt", "keep");
    fio::HeldFolder folder;
    ASSERT_EQ(folder.Open(temp.path()), 0);
    // With umask 0 the created mode is exactly 0700. It is restored before the ASSERT, which would
    // otherwise return and leave the umask at 0.
    const mode_t old = ::umask(0);
    fio::HeldFolder made;
    std::string name;
    const int error = folder.MakeUniqueChild(".stage.", made, name);
    ::umask(old);
    ASSERT_EQ(error, 0);
    // rfind with position 0 is 0 only when name starts with the prefix.
    EXPECT_EQ(name.rfind(".stage.", 0), 0u);
    EXPECT_EQ(fs::status(temp.path() + "/" + name).permissions(), fs::perms::owner_all);
    fio::HeldFolder inner;
    ASSERT_EQ(made.MakeChild("inner", 0700, inner), 0);
    // These links are placed by path inside the made folder; RemoveTree must remove them as links,
    // so keep.txt survives.
    fs::create_directory_symlink(outside, temp.path() + "/" + name + "/inner/link");
    fs::create_symlink(outside + "/keep.txt", temp.path() + "/" + name + "/keep-link");
    EXPECT_EQ(made.MakeChild("inner", 0700, inner), EEXIST);

    ASSERT_EQ(folder.RemoveTree(name), 0);
    EXPECT_FALSE(fs::exists(temp.path() + "/" + name));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "keep");
}

TEST(HeldFolder, ARenameThatMayNotReplaceLeavesWhatIsThere) {
    TempFolder temp;
    WriteFile(temp.path() + "/a.txt", "a");
    WriteFile(temp.path() + "/b.txt", "b");
    fio::HeldFolder folder;
    ASSERT_EQ(folder.Open(temp.path()), 0);
    EXPECT_EQ(folder.Rename("a.txt", folder, "b.txt", true), EEXIST);
    EXPECT_EQ(ReadFile(temp.path() + "/b.txt"), "b");
    EXPECT_EQ(folder.Rename("a.txt", folder, "c.txt", true), 0);
    EXPECT_EQ(ReadFile(temp.path() + "/c.txt"), "a");
    EXPECT_EQ(folder.Rename("c.txt", folder, "b.txt"), 0);
    EXPECT_EQ(ReadFile(temp.path() + "/b.txt"), "a");
}
