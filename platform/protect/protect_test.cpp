/*
 * Tests Seal, Unseal, IsSealed and KeyProblem against a fresh temporary key folder for each test.
 * The cases cover round trips, and check that handling a secret leaves the process non-dumpable
 * with a core limit of 0. They also check the key file's mode, size and reuse, and the refusal of
 * keys others could read, linked keys and missing folders. Finally they cover the replacement of a
 * corrupt key, and show that processes racing to create the key end up sharing one.
 */
#include "platform/protect/protect.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/test_support.h"

namespace fs = std::filesystem;
namespace protect = platform::protect;

namespace {

// Each test owns its own TempFolder. KeyFile names the key file that Seal creates there, and
// ReadKey returns its bytes.
class SealedValues : public ::testing::Test {
protected:
    std::string KeyFile() const { return folder_ / "sealing.key"; }
    std::string ReadKey() const { return testsupport::ReadFile(KeyFile()); }

    testsupport::TempFolder folder_;
};

// The secrets include non-ASCII bytes, an embedded NUL (kept by the explicit length of 10),
// surrounding blanks and 2000 bytes. Each sealed form must carry the marker and hold no blank or
// line break. It must not contain the secret, and it must differ from a second seal of the same
// text. It must also unseal to the original.
TEST_F(SealedValues, RoundTripWithOneMarkedIniSafeTextPerSeal) {
    const std::string secrets[] = {"secret", "p\xC3\xA4ssw\xC3\xB6rd", std::string("nul\0inside", 10), " padded ",
                                   std::string(2000, 'x')};
    for (const std::string& secret : secrets) {
        const std::string sealed = protect::Seal(secret, folder_.path());
        ASSERT_TRUE(protect::IsSealed(sealed)) << secret;
        EXPECT_EQ(sealed.find_first_of(" \t\r\n"), std::string::npos);
        EXPECT_EQ(sealed.find(secret), std::string::npos);
        EXPECT_NE(protect::Seal(secret, folder_.path()), sealed) << "a fresh nonce per seal";
        EXPECT_EQ(protect::Unseal(sealed, folder_.path()), secret);
    }
    EXPECT_EQ(protect::Seal("", folder_.path()), "");
}

// A crash must not write a secret to a core file: once a secret passes through, the process is not
// dumpable and may write no core. Each case runs in a child that starts dumpable with cores allowed.
TEST_F(SealedValues, ProcessHandlingASecretWritesNoCore) {
    const std::string sealed = protect::Seal("secret", folder_.path());
    ASSERT_TRUE(protect::IsSealed(sealed));
    struct Case {
        const char* name;
        std::function<void()> call;
        bool holdsSecret;
    };
    const Case cases[] = {
        {"seal", [&] { protect::Seal("secret", folder_.path()); }, true},
        {"unseal", [&] { protect::Unseal(sealed, folder_.path()); }, true},
        {"clear text", [&] { protect::Unseal("clear", folder_.path()); }, true},
        {"empty", [&] { protect::Unseal("", folder_.path()); }, false},
        {"keep out", [] { protect::KeepOutOfCoreDumps(); }, true},
    };
    for (const auto& c : cases) {
        // The child makes itself dumpable and raises its soft core limit to the hard limit,
        // returning 2 if either fails. It then makes one call, and returns 0 only when it is
        // non-dumpable with a core limit of 0. Clear text counts as a secret, so only the empty
        // text is expected to leave the process dumpable, giving 1.
        const int result = testsupport::RunInChild([&] {
            struct rlimit allowed {};
            ::getrlimit(RLIMIT_CORE, &allowed);
            allowed.rlim_cur = allowed.rlim_max;
            if (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0 || ::setrlimit(RLIMIT_CORE, &allowed) != 0) return 2;
            c.call();
            struct rlimit core {};
            ::getrlimit(RLIMIT_CORE, &core);
            const bool noCore = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && core.rlim_cur == 0;
            return noCore ? 0 : 1;
        });
        EXPECT_EQ(result, c.holdsSecret ? 0 : 1) << c.name;
    }
}

// After the first seal, the key is a regular file of mode 0600 holding 32 bytes. The second seal
// reuses it unchanged, and the folder holds just that one entry, so no temporary file was left
// behind.
TEST_F(SealedValues, KeyFileIsPrivateAndKeptAcrossSeals) {
    ASSERT_FALSE(protect::Seal("a", folder_.path()).empty());
    struct stat st {};
    ASSERT_EQ(::lstat(KeyFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string key = ReadKey();
    EXPECT_EQ(key.size(), 32u);
    ASSERT_FALSE(protect::Seal("b", folder_.path()).empty());
    EXPECT_EQ(ReadKey(), key);
    EXPECT_EQ(testsupport::FolderNames(folder_.path()).size(), 1u) << "no temporary left";
}

// A key others could read opens every password it sealed for whoever read it: it is refused and left
// as it is, neither tightened and used on nor silently replaced, and the reason names it.
TEST_F(SealedValues, AKeyOthersCouldReadIsRefusedAndLeftAsItIs) {
    // In each case, Seal gives "", Unseal gives nullopt, KeyProblem names the exposure, and the
    // key's mode and bytes stay as they were. Restoring 0700 and 0600 afterwards makes the old
    // text open again, which shows the key was never replaced.
    const std::string sealed = protect::Seal("a", folder_.path());
    ASSERT_FALSE(sealed.empty());
    const std::string key = ReadKey();
    EXPECT_EQ(protect::KeyProblem(folder_.path()), "");
    struct Case {
        const char* name;
        mode_t keyMode;
        mode_t folderMode;
    };
    const Case cases[] = {{"key readable by all", 0644, 0700},
                          {"key readable by its group", 0640, 0700},
                          {"folder open to all", 0600, 0777}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(KeyFile().c_str(), c.keyMode), 0);
        ASSERT_EQ(::chmod(folder_.path().c_str(), c.folderMode), 0);
        EXPECT_EQ(protect::Seal("b", folder_.path()), "");
        EXPECT_EQ(protect::Unseal(sealed, folder_.path()), std::nullopt);
        EXPECT_NE(protect::KeyProblem(folder_.path()).find("could be read by others"), std::string::npos)
            << protect::KeyProblem(folder_.path());
        struct stat st {};
        ASSERT_EQ(::lstat(KeyFile().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.keyMode);
        EXPECT_EQ(ReadKey(), key);
    }
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0700), 0);
    ASSERT_EQ(::chmod(KeyFile().c_str(), 0600), 0);
    EXPECT_EQ(protect::Unseal(sealed, folder_.path()), "a");
}

// Texts that do not start with the exact marker, including a partial marker and one after a blank,
// come back as they were, and no key file is created.
TEST_F(SealedValues, ClearTextComesBackUnchanged) {
    for (const char* clear : {"", "plain", "{lomf-sealed", " {lomf-sealed:v1}x"})
        EXPECT_EQ(protect::Unseal(clear, folder_.path()), clear);
    EXPECT_FALSE(fs::exists(KeyFile())) << "reading never creates a key";
}

TEST_F(SealedValues, DamagedOrForeignSealedTextGivesNothing) {
    const std::string sealed = protect::Seal("secret", folder_.path());
    ASSERT_TRUE(protect::IsSealed(sealed));
    std::string flipped = sealed;
    flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == 'A' ? 'B' : 'A';
    const std::string marker = sealed.substr(0, sealed.find('}') + 1);

    // The damaged texts are one changed character near the end, the text cut by 8 characters, the
    // bare marker, a marker followed by non-base64 characters, and a trailing newline. Each must
    // give nullopt.
    const std::string damaged[] = {flipped, sealed.substr(0, sealed.size() - 8), marker, marker + "!!not base64!!",
                                   sealed + "\n"};
    for (const std::string& text : damaged) EXPECT_EQ(protect::Unseal(text, folder_.path()), std::nullopt) << text;

    // A second folder without a key gives nullopt and gets no key. Once a seal there creates a
    // different key, the first folder's text still does not open.
    const testsupport::TempFolder other;
    EXPECT_EQ(protect::Unseal(sealed, other.path()), std::nullopt) << "no key there";
    EXPECT_FALSE(fs::exists(other / "sealing.key"));
    ASSERT_FALSE(protect::Seal("x", other.path()).empty());
    EXPECT_EQ(protect::Unseal(sealed, other.path()), std::nullopt) << "another key";
}

// A missing key folder is not created, and an empty folder name is refused. A symbolic link in
// place of the key file makes Seal fail without creating the file the link points to.
TEST_F(SealedValues, UnsafeOrMissingKeyPlacesAreRefused) {
    EXPECT_EQ(protect::Seal("x", folder_ / "missing"), "");
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    EXPECT_EQ(protect::Seal("x", ""), "");

    fs::create_symlink(folder_ / "elsewhere", KeyFile());
    EXPECT_EQ(protect::Seal("x", folder_.path()), "");
    EXPECT_FALSE(fs::exists(folder_ / "elsewhere"));
    fs::remove(KeyFile());
}

// A 9-byte key file has the wrong size. Unseal fails and leaves it in place, but the next Seal
// replaces it with a new 32-byte key of mode 0600, while the old text stays unopenable.
TEST_F(SealedValues, CorruptKeyFileIsReplacedAndWhatItSealedIsLost) {
    const std::string before = protect::Seal("old secret", folder_.path());
    ASSERT_FALSE(before.empty());
    testsupport::WriteFile(KeyFile(), "too short");

    EXPECT_EQ(protect::Unseal(before, folder_.path()), std::nullopt);
    EXPECT_EQ(testsupport::ReadFile(KeyFile()), "too short") << "reading never replaces the key";

    const std::string after = protect::Seal("new secret", folder_.path());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(fs::file_size(KeyFile()), 32u);
    EXPECT_EQ(fs::status(KeyFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(protect::Unseal(after, folder_.path()), "new secret");
    EXPECT_EQ(protect::Unseal(before, folder_.path()), std::nullopt);
    EXPECT_EQ(testsupport::FolderNames(folder_.path()).size(), 1u) << "no temporary left";
}

// Six forked children seal different secrets at the same moment into a folder with no key yet.
// Each writes its text to its own file, and _exit then stops the child before it can continue the
// loop or the test. Every text unsealing in the parent shows that all children ended up using one
// key.
TEST_F(SealedValues, ProcessesRacingToCreateTheKeyShareOne) {
    constexpr int kProcesses = 6;
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::ofstream(folder_ / "sealed-" + std::to_string(i) + ".txt")
                << protect::Seal("secret " + std::to_string(i), folder_.path());
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
    for (int i = 0; i < kProcesses; ++i) {
        std::string sealed;
        std::ifstream(folder_ / "sealed-" + std::to_string(i) + ".txt") >> sealed;
        EXPECT_EQ(protect::Unseal(sealed, folder_.path()), "secret " + std::to_string(i));
    }
}

}  // namespace
