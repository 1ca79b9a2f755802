#include "platform/fileio/trust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fileio/fileio.h"
#include "testsupport/test_support.h"

namespace fio = platform::fileio;
namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

constexpr std::uint32_t kAnyId = 0xFFFFFFFF;

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};

// Gives folder an access ACL as setfacl would, through the attribute the kernel keeps it in: the
// owner rwx, the owning group r-x, others r-x, the entries given, and the mask given.
bool SetAcl(const std::string& folder, const std::vector<AclEntry>& named, std::uint16_t mask) {
    std::vector<AclEntry> entries = {{0x01, 7, kAnyId}};
    for (const AclEntry& entry : named) {
        if (entry.tag == 0x02) entries.push_back(entry);
    }
    entries.push_back({0x04, 5, kAnyId});
    for (const AclEntry& entry : named) {
        if (entry.tag == 0x08) entries.push_back(entry);
    }
    entries.push_back({0x10, mask, kAnyId});
    entries.push_back({0x20, 5, kAnyId});
    std::string bytes(4, '\0');
    const std::uint32_t version = 2;
    std::memcpy(bytes.data(), &version, 4);
    for (const AclEntry& entry : entries) {
        char raw[8];
        std::memcpy(raw, &entry.tag, 2);
        std::memcpy(raw + 2, &entry.permissions, 2);
        std::memcpy(raw + 4, &entry.id, 4);
        bytes.append(raw, 8);
    }
    return ::setxattr(folder.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

bool Shared(const std::string& folder) {
    fio::FolderStanding standing;
    EXPECT_EQ(fio::TraceFolder(folder, standing), 0) << folder;
    return standing.shared;
}

// A group and, when asked, a second user whose primary group it is, made for one test and removed
// at its end.
class TestGroup {
public:
    explicit TestGroup(bool withMate) {
        const std::string suffix = std::to_string(::getpid());
        group_ = "lomfg" + suffix;
        if (std::system(("groupadd " + group_ + " 2>/dev/null").c_str()) != 0) return;
        if (withMate) {
            mate_ = "lomfm" + suffix;
            if (std::system(
                    ("useradd -M -N -g " + group_ + " -s /usr/sbin/nologin " + mate_ + " 2>/dev/null").c_str()) != 0)
                return;
        }
        const group* made = ::getgrnam(group_.c_str());
        if (made == nullptr) return;
        gid_ = made->gr_gid;
        if (withMate) {
            const passwd* mate = ::getpwnam(mate_.c_str());
            if (mate == nullptr) return;
            mateUid_ = mate->pw_uid;
        }
        made_ = true;
    }
    ~TestGroup() {
        if (!mate_.empty()) std::system(("userdel " + mate_ + " 2>/dev/null").c_str());
        std::system(("groupdel " + group_ + " 2>/dev/null").c_str());
    }
    TestGroup(const TestGroup&) = delete;
    TestGroup& operator=(const TestGroup&) = delete;

    bool Made() const { return made_; }
    gid_t Gid() const { return gid_; }
    uid_t MateUid() const { return mateUid_; }

private:
    std::string group_;
    std::string mate_;
    gid_t gid_ = 0;
    uid_t mateUid_ = 0;
    bool made_ = false;
};

}  // namespace

// Write for another user or group through the folder's access ACL makes it shared as the mode bits
// do; an entry the mask takes write from, or one that only reads, does not.
TEST(FolderStanding, AnAclEntryGivingAnotherUserOrGroupWriteMakesAFolderShared) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the ACL names nobody, whose link only root can make";
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    if (nobody == nullptr || nogroup == nullptr) GTEST_SKIP() << "no user nobody or group nogroup here";
    struct Case {
        const char* name;
        std::vector<AclEntry> entries;
        std::uint16_t mask;
        bool shared;
    };
    const Case cases[] = {
        {"user-writes", {{0x02, 7, nobody->pw_uid}}, 7, true},
        {"group-writes", {{0x08, 7, nogroup->gr_gid}}, 7, true},
        {"user-reads", {{0x02, 5, nobody->pw_uid}}, 7, false},
        {"write-masked", {{0x02, 7, nobody->pw_uid}, {0x08, 7, nogroup->gr_gid}}, 5, false},
        {"roots", {{0x02, 7, 0}}, 7, false},
    };
    TempFolder temp;
    temp.OpenToNobody();
    const std::string secret = temp / "secret/private.pdf";
    WriteFile(secret, "%PDF-1.4 ours alone");
    ASSERT_EQ(::chmod((temp / "secret").c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = temp / c.name;
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        if (!SetAcl(folder, c.entries, c.mask))
            GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
        EXPECT_EQ(Shared(folder), c.shared);
        // What follows from it: the office is never shown such a folder, and a link the other user
        // may have left there to a file of ours is not followed.
        EXPECT_EQ(fio::ViewForOffice(folder),
                  c.shared ? fio::OfficeView::DocumentAlone : fio::OfficeView::FolderReadOnly);
        const std::string link = folder + "/link.pdf";
        fs::create_symlink(secret, link);
        ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        fio::UniqueFd log;
        EXPECT_EQ(fio::OpenForAppend(link, log), c.shared ? fio::kForeignLink : 0);
    }
}

// Group write counts as others' unless the group has no member but us: a folder of our own primary
// group stays ours alone only while nobody else has that group.
TEST(FolderStanding, GroupWriteIsOthersWhenTheGroupHasAnotherMember) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "making a group and a user needs root";
    for (const bool withMate : {false, true}) {
        SCOPED_TRACE(withMate ? "a second member" : "we alone");
        TestGroup team(withMate);
        if (!team.Made()) GTEST_SKIP() << "groupadd or useradd is not usable here";
        TempFolder temp;
        temp.OpenToNobody();
        const std::string folder = temp / "team";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), team.Gid()), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
        const std::string secret = temp / "secret/private.pdf";
        WriteFile(secret, "%PDF-1.4 ours alone");
        ASSERT_EQ(::chmod((temp / "secret").c_str(), 0700), 0);
        const std::string link = folder + "/link.pdf";
        fs::create_symlink(secret, link);
        if (withMate) {
            ASSERT_EQ(::lchown(link.c_str(), team.MateUid(), team.Gid()), 0);
        }
        const gid_t gid = team.Gid();
        // The victim runs with the team as its primary group.
        const int status = testsupport::RunInChild([&] {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0) return 20;
            fio::FolderStanding standing;
            if (fio::TraceFolder(folder, standing) != 0) return 21;
            fio::UniqueFd log;
            const int opened = fio::OpenForAppend(link, log);
            if (standing.shared != withMate) return 22;
            if (opened != (withMate ? fio::kForeignLink : 0)) return 23;
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

// Our private folders live below the XDG folder or the home folder of the password database,
// never in /tmp, and one found there already is used only when it is a folder of ours with mode
// 0700: nothing else is entered or chmod'ed, a link least of all.
TEST(PrivateFolders, LiveInOurHomeAndRefuseWhatAnotherUserMadeFirst) {
    {
        testsupport::ScopedEnv home("HOME", std::nullopt);
        testsupport::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
        const passwd* us = ::getpwuid(::getuid());
        ASSERT_NE(us, nullptr);
        EXPECT_EQ(fio::HomeFolder(), fs::path(us->pw_dir).lexically_normal().string());
        EXPECT_EQ(fio::CacheHome(), fio::HomeFolder() + "/.cache");
        cache.Set("relative/cache");
        EXPECT_EQ(fio::CacheHome(), fio::HomeFolder() + "/.cache");
    }
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the folders planted first are nobody's";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    TempFolder temp;
    temp.OpenToNobody();
    const std::string elsewhere = temp / "elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(elsewhere.c_str(), 02775), 0);
    const std::string shared = temp / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
        int error;
        mode_t modeAfter;  // of what is there afterwards (the folder a link names, for a link)
    };
    const Case cases[] = {
        {"made-fresh", [](const std::string&) {}, 0, 0700},
        {"ours-0700", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, 0, 0700},
        {"ours-open",
         [](const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             ::chmod(p.c_str(), 0755);
         },
         fio::kNotPrivate, 0755},
        {"theirs",
         [&](const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             ::chown(p.c_str(), nobody->pw_uid, nobody->pw_gid);
             ::chmod(p.c_str(), 0777);
         },
         fio::kNotPrivate, 0777},
        {"link-to-ours", [&](const std::string& p) { fs::create_directory_symlink(elsewhere, p); }, fio::kNotPrivate,
         02775},
        {"a-file", [](const std::string& p) { WriteFile(p, ""); }, fio::kNotPrivate, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = temp / c.name + "/loomfold";
        ASSERT_EQ(::mkdir((temp / c.name).c_str(), 0755), 0);
        c.plant(folder);
        EXPECT_EQ(fio::MakePrivateFolder(folder), c.error);
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        if (c.modeAfter != 0) {
            EXPECT_EQ(st.st_mode & 07777, c.modeAfter);
        }
    }
    // A folder of ours inside one others may write, as /tmp is without the sticky bit's keeping,
    // or reached through another user's link, is not private whatever its own mode.
    const std::string open = temp / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    EXPECT_EQ(fio::MakePrivateFolder(open + "/cache/loomfold"), fio::kNotPrivate);
    const std::string theirLink = shared + "/cache";
    fs::create_directory_symlink(temp / "made-fresh", theirLink);
    ASSERT_EQ(::lchown(theirLink.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(fio::MakePrivateFolder(theirLink + "/loomfold"), fio::kNotPrivate);
    EXPECT_EQ(fio::CreatePrivateFolders(theirLink), fio::kNotPrivate);
}

// A link of /proc tells no size: one naming a current folder longer than a guess is still read
// whole, so a walk through /proc/self/cwd reaches it.
TEST(TraceFolder, ALinkOfProcLongerThanItsSizeSaysIsReadWhole) {
    TempFolder temp;
    std::string deep = temp.path();
    while (deep.size() < 335) deep += "/" + std::string(40, 'd');
    fs::create_directories(deep);
    WriteFile(deep + "/a.pdf", "%PDF-1.4");
    EXPECT_EQ(testsupport::RunInChild([&] {
                  if (::chdir(deep.c_str()) != 0) return 1;
                  fio::FolderStanding standing;
                  if (fio::TraceFolder("/proc/self/cwd", standing) != 0) return 2;
                  struct stat there {};
                  if (::stat(deep.c_str(), &there) != 0 || there.st_ino != standing.info.st_ino) return 3;
                  fio::TracedFile file;
                  return fio::OpenTracedFile("/proc/self/cwd/a.pdf", file) == 0 ? 0 : 4;
              }),
              0);
}

// A job or settings file says what we do: it is taken only as ours (or root's), in a folder nobody
// else may write, wherever a link of ours leads.
TEST(FileOfOurs, AnotherUsersFileOrOneInAFolderOthersWriteIsRefused) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a file to nobody";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    TempFolder temp;
    WriteFile(temp / "ours.zqw", "ours");
    WriteFile(temp / "theirs.zqw", "theirs");
    ASSERT_EQ(::chown((temp / "theirs.zqw").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    WriteFile(temp / "open/ours.zqw", "ours, where anyone may swap it");
    ASSERT_EQ(::chmod((temp / "open").c_str(), 0777), 0);
    fs::create_symlink(temp / "theirs.zqw", temp / "to-theirs.zqw");
    fs::create_symlink(temp / "open/ours.zqw", temp / "to-open.zqw");
    ASSERT_EQ(::mkfifo((temp / "pipe.zqw").c_str(), 0600), 0);
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"ours.zqw", 0},
        {"theirs.zqw", fio::kOthersFile},
        {"open/ours.zqw", fio::kInSharedFolder},
        {"to-theirs.zqw", fio::kOthersFile},
        {"to-open.zqw", fio::kInSharedFolder},
        {"pipe.zqw", EINVAL},
        {"missing.zqw", ENOENT},
    };
    for (const auto& c : cases) EXPECT_EQ(fio::CheckFileOfOurs(temp / c.name), c.error) << c.name;
}
