#include "platform/fileio/fileio.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fileio/held_folder.h"
#include "testsupport/test_support.h"

namespace fio = platform::fileio;
namespace fs = std::filesystem;
using testsupport::FolderNames;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

TEST(ReplaceFile, ModeIsGivenOrANewFilesAndNothingIsLeftBeside) {
    struct Case {
        const char* name;
        std::optional<mode_t> before;  // nullopt: no file there yet
        std::optional<mode_t> given;
        mode_t after;
    };
    const mode_t fresh = 0666 & ~CurrentUmask();
    const Case cases[] = {
        // The old file's bits are never kept: whoever could write it would write our new content.
        {"new", std::nullopt, std::nullopt, fresh}, {"private", 0640, std::nullopt, fresh},
        {"open-to-all", 0666, std::nullopt, fresh}, {"read-only", 0444, std::nullopt, fresh},
        {"set-id", 04755, std::nullopt, fresh},     {"given-over-existing", 0644, 0600, 0600},
        {"given-new", std::nullopt, 0600, 0600},    {"given-beyond-umask", std::nullopt, 0666, 0666},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        const std::string path = temp / c.name;
        if (c.before) {
            WriteFile(path, "old text that is longer than the new");
            ASSERT_EQ(::chmod(path.c_str(), *c.before), 0);
        }
        fio::ReplaceOptions options;
        options.mode = c.given;
        EXPECT_EQ(fio::ReplaceFile(path, "new", options), 0) << c.name;
        EXPECT_EQ(ReadFile(path), "new") << c.name;
        EXPECT_EQ(ModeOf(path), c.after) << c.name;
        EXPECT_EQ(FolderNames(temp.path()), std::vector<std::string>{c.name});
    }
}

TEST(ReplaceFile, ALinkIsWrittenThroughUnlessItIsToBeReplaced) {
    TempFolder temp;
    WriteFile(temp / "real/data.txt", "old");
    ASSERT_EQ(::chmod((temp / "real/data.txt").c_str(), 0600), 0);
    fs::create_symlink(temp / "real/data.txt", temp / "link.txt");
    fs::create_symlink("real/later.txt", temp / "dangling.txt");

    EXPECT_EQ(fio::ReplaceFile(temp / "link.txt", "through"), 0);
    EXPECT_TRUE(fs::is_symlink(temp / "link.txt"));
    EXPECT_EQ(ReadFile(temp / "real/data.txt"), "through");
    EXPECT_EQ(ModeOf(temp / "real/data.txt"), 0666 & ~CurrentUmask());
    // A link to a file not made yet makes that file.
    EXPECT_EQ(fio::ReplaceFile(temp / "dangling.txt", "made"), 0);
    EXPECT_TRUE(fs::is_symlink(temp / "dangling.txt"));
    EXPECT_EQ(ReadFile(temp / "real/later.txt"), "made");
    EXPECT_EQ(FolderNames(temp / "real"), (std::vector<std::string>{"data.txt", "later.txt"}));

    fio::ReplaceOptions replaceLink;
    replaceLink.atLink = fio::AtLink::Replace;
    EXPECT_EQ(fio::ReplaceFile(temp / "link.txt", "instead", replaceLink), 0);
    EXPECT_FALSE(fs::is_symlink(temp / "link.txt"));
    EXPECT_EQ(ReadFile(temp / "link.txt"), "instead");
    EXPECT_EQ(ReadFile(temp / "real/data.txt"), "through");
    // The link's own bits (0777) are not the file's.
    EXPECT_EQ(ModeOf(temp / "link.txt"), 0666 & ~CurrentUmask());
}

TEST(ReplaceFile, FailuresLeaveTheTargetAsItWasAndNothingBeside) {
    TempFolder temp;
    WriteFile(temp / "file.txt", "keep");
    fs::create_directory(temp / "folder");
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string target;
        int error;
    };
    const Case cases[] = {
        {temp / "file.txt/below.txt", ENOTDIR},
        {temp / "missing/x.txt", ENOENT},
        {temp / "folder", EISDIR},
        {temp.path() + "/", EISDIR},
        {temp / "pipe", EINVAL},
        {"", EINVAL},
        {temp / std::string("nul\0x", 5), EINVAL},
    };
    for (const Case& c : cases) EXPECT_EQ(fio::ReplaceFile(c.target, "new"), c.error) << c.target;

    // Not committed: the temporary file goes with the object.
    {
        fio::AtomicReplacement pending;
        ASSERT_EQ(pending.Open(temp / "file.txt"), 0);
        EXPECT_EQ(pending.Write("half"), 0);
        EXPECT_EQ(FolderNames(temp.path()).size(), 4u);
    }
    EXPECT_EQ(ReadFile(temp / "file.txt"), "keep");
    EXPECT_EQ(FolderNames(temp.path()), (std::vector<std::string>{"file.txt", "folder", "pipe"}));
}

TEST(ReplaceFile, AFailedRenameIsTriedAgainOnlyWhenAsked) {
    TempFolder temp;
    const std::string target = temp / "file.txt";
    // A folder that takes the target's place after Open stands for a target another program holds
    // for a moment: the rename over it fails until the folder goes.
    for (const int attempts : {1, 100}) {
        SCOPED_TRACE(attempts);
        fio::ReplaceOptions options;
        options.renameAttempts = attempts;
        options.renamePause = std::chrono::milliseconds(100);
        fio::AtomicReplacement file;
        ASSERT_EQ(file.Open(target, options), 0);
        ASSERT_EQ(file.Write("new"), 0);
        fs::create_directories(target + "/held");
        if (attempts == 1) {
            EXPECT_EQ(file.Commit(), EISDIR);
            fs::remove_all(target);
            EXPECT_TRUE(FolderNames(temp.path()).empty());
            continue;
        }
        // The folder goes while the attempts go on for ten seconds, which no busy machine outlasts.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            fs::remove_all(target);
        });
        const int result = file.Commit();
        release.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(FolderNames(temp.path()), std::vector<std::string>{"file.txt"});
    }
}

TEST(ReplaceFile, AWriteThatStopsShortReplacesNothing) {
    TempFolder temp;
    WriteFile(temp / "file.txt", "keep");
    // A file-size limit makes the write fail part way, as a full disk would.
    const int status = testsupport::RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        fio::AtomicReplacement file;
        if (file.Open(temp / "file.txt") != 0) return 3;
        if (file.Write(std::string(8192, 'x')) != EFBIG) return 4;
        // Later writes do nothing, and the commit reports the first failure.
        if (file.Write("more") != EFBIG || file.Commit() != EFBIG) return 5;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(temp / "file.txt"), "keep");
    EXPECT_EQ(FolderNames(temp.path()), std::vector<std::string>{"file.txt"});
}

TEST(ReplaceFile, AFolderThatCannotBeWrittenIsReportedAndLeftAlone) {
    TempFolder temp;
    temp.OpenToNobody();
    WriteFile(temp / "shared/file.txt", "keep");
    fs::permissions(temp / "shared", fs::perms(0755));
    const int status = testsupport::RunAsNobody([&] { return fio::ReplaceFile(temp / "shared/file.txt", "new"); });
    if (status == 126) GTEST_SKIP() << "no unprivileged user to run the probe as";
    EXPECT_EQ(status, EACCES);
    EXPECT_EQ(ReadFile(temp / "shared/file.txt"), "keep");
    EXPECT_EQ(FolderNames(temp / "shared"), std::vector<std::string>{"file.txt"});
}

TEST(ReplaceFile, DurableAndOnlyIfAbsentWriteTheSameFileInAnyFolder) {
    TempFolder temp;
    fio::ReplaceOptions durable;
    durable.durable = true;
    EXPECT_EQ(fio::ReplaceFile(temp / "a.txt", "one", durable), 0);
    EXPECT_EQ(fio::ReplaceFile(temp / "a.txt", "two", durable), 0);
    EXPECT_EQ(ReadFile(temp / "a.txt"), "two");
    // A bare name lives in the current folder, which is the one flushed.
    const int status = testsupport::RunInChild([&] {
        if (::chdir(temp.path().c_str()) != 0) return 2;
        return fio::ReplaceFile("bare.txt", "here", durable);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(temp / "bare.txt"), "here");

    fio::ReplaceOptions create;
    create.onlyIfAbsent = true;
    create.durable = true;
    EXPECT_EQ(fio::ReplaceFile(temp / "a.txt", "three", create), EEXIST);
    EXPECT_EQ(fio::ReplaceFile(temp / "b.txt", "new", create), 0);
    // A file that turns up between the open and the commit is not replaced either.
    fio::AtomicReplacement late;
    ASSERT_EQ(late.Open(temp / "c.txt", create), 0);
    ASSERT_EQ(late.Write("late"), 0);
    WriteFile(temp / "c.txt", "first");
    EXPECT_EQ(late.Commit(), EEXIST);
    EXPECT_EQ(ReadFile(temp / "a.txt"), "two");
    EXPECT_EQ(ReadFile(temp / "b.txt"), "new");
    EXPECT_EQ(ReadFile(temp / "c.txt"), "first");
    EXPECT_EQ(FolderNames(temp.path()), (std::vector<std::string>{"a.txt", "b.txt", "bare.txt", "c.txt"}));
}

TEST(ReplaceFile, RootKeepsTheOwnerOnlyWhenAsked) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a file away";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user to give the file to";
    TempFolder temp;
    for (const bool keep : {true, false}) {
        const std::string path = temp / (keep ? "kept" : "taken");
        WriteFile(path, "old");
        ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        fio::ReplaceOptions options;
        options.keepOwner = keep;
        EXPECT_EQ(fio::ReplaceFile(path, "new", options), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, keep ? nobody->pw_uid : ::geteuid()) << path;
    }
}

// Another user's file in a sticky folder everyone may write (/tmp) is theirs: a replacement, an
// append or an install onto it is refused, whatever fs.protected_regular says here. Our own file
// there, and one of the folder's owner, are replaced; in a folder without the sticky bit the
// file is replaced and becomes ours with a new file's bits.
TEST(ReplaceFile, AnotherUsersFileInASharedStickyFolderIsNotReplaced) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a file away";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user to give the file to";
    TempFolder temp;
    struct Case {
        const char* name;
        mode_t folderMode;
        bool folderIsNobodys;
        bool fileIsNobodys;
        int error;
    } cases[] = {
        {"theirs-in-sticky", 01777, false, true, fio::kTheirFile},
        {"ours-in-sticky", 01777, false, false, 0},
        {"folder-owners-in-sticky", 01777, true, true, 0},
        {"theirs-in-plain", 0777, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = temp / c.name;
        const std::string file = folder + "/y-failed.zqw";
        WriteFile(file, "theirs");
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        if (c.folderIsNobodys) {
            ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        if (c.fileIsNobodys) {
            ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        fio::UniqueFd appended;
        EXPECT_EQ(fio::OpenForAppend(file, appended), c.error);
        appended.Reset();
        fio::StagingFolder staging;
        ASSERT_EQ(staging.Create(temp.path(), c.name), 0);
        WriteFile(staging / "new", "installed");
        EXPECT_EQ(staging.Install(staging / "new", file), c.error);
        EXPECT_EQ(fio::ReplaceFile(file, "ours"), c.error);
        EXPECT_EQ(ReadFile(file), c.error ? "theirs" : "ours");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.error ? 0666u : 0666u & ~CurrentUmask());
        EXPECT_EQ(st.st_uid, c.error ? nobody->pw_uid : ::geteuid());
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"y-failed.zqw"});
    }
}

TEST(StagingFolder, InstallsWhatAWriterLeftAndRemovesTheRest) {
    TempFolder temp;
    WriteFile(temp / "victim.txt", "keep me");
    WriteFile(temp / "kept.png", "old");
    ASSERT_EQ(::chmod((temp / "kept.png").c_str(), 0600), 0);
    fs::create_symlink(temp / "victim.txt", temp / "out.png");
    {
        fio::StagingFolder staging;
        ASSERT_EQ(staging.Create(temp.path(), ".out.png"), 0);
        EXPECT_EQ(ModeOf(staging.Path()), 0700u);
        WriteFile(staging / "image.png", "pixels");
        WriteFile(staging / "side-file", "left by an encoder");
        fio::ReplaceOptions options;
        options.atLink = fio::AtLink::Replace;
        EXPECT_EQ(staging.Install(staging / "image.png", temp / "out.png", options), 0);
        WriteFile(staging / "second.png", "more pixels");
        EXPECT_EQ(staging.Install(staging / "second.png", temp / "kept.png", options), 0);
        EXPECT_EQ(staging.Install(staging / "missing.png", temp / "x.png", options), ENOENT);
    }
    EXPECT_FALSE(fs::is_symlink(temp / "out.png"));
    EXPECT_EQ(ReadFile(temp / "out.png"), "pixels");
    EXPECT_EQ(ReadFile(temp / "victim.txt"), "keep me");
    EXPECT_EQ(ReadFile(temp / "kept.png"), "more pixels");
    EXPECT_EQ(ModeOf(temp / "kept.png"), 0666 & ~CurrentUmask()) << "the written file's bits, not the old one's";
    EXPECT_EQ(FolderNames(temp.path()), (std::vector<std::string>{"kept.png", "out.png", "victim.txt"}));

    fio::StagingFolder nowhere;
    EXPECT_EQ(nowhere.Create(temp / "victim.txt", ".x"), ENOTDIR);
    EXPECT_FALSE(nowhere.IsCreated());
}

TEST(StagingFolder, IsHiddenWhateverItsStemSoSearchesWithSubFoldersNeverEnterIt) {
    TempFolder temp;
    for (const std::string stem : {"Delme", ".pages", ".out.png"}) {
        fio::StagingFolder staging;
        ASSERT_EQ(staging.Create(temp.path(), stem), 0) << stem;
        const std::string name = fs::path(staging.Path()).filename().string();
        EXPECT_EQ(name.rfind((stem.front() == '.' ? "" : ".") + stem + ".", 0), 0u) << name;
    }
}

// The files a run lists are known while the run lives, and only then. A listed file replaced by a
// rename is opened where only we could have put the new one (a folder of ours), and refused, saying
// so, where another user may have (a folder everyone may write).
TEST(ListedFileRecord, LivesForOneRunAndTakesAReplacementOnlyWhereOnlyWeCouldMakeIt) {
    TempFolder temp;
    fs::create_directory(temp / "shared");
    fs::permissions(temp / "shared", fs::perms(0777));
    fs::create_directory(temp / "ours");
    const auto listAndReplace = [](const std::string& path) {
        WriteFile(path, "listed");
        struct stat st {};
        struct stat folder {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(::stat(fs::path(path).parent_path().c_str(), &folder), 0);
        fio::RecordListedFile(path, folder, st, false);
        WriteFile(path + ".new", "replacement");
        EXPECT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
    };
    const auto openedText = [](const std::string& path, int& error) {
        fio::UniqueFd fd;
        error = fio::OpenRegularFile(path, fd);
        fio::TracedFile traced;
        EXPECT_EQ(fio::OpenTracedFile(path, traced), error) << path;
        return fd.IsOpen() ? ReadFile("/proc/self/fd/" + std::to_string(fd.Get())) : std::string();
    };
    int error = 0;
    // No run: nothing is kept.
    listAndReplace(temp / "shared/before.txt");
    EXPECT_EQ(fio::ListedFileCount(), 0u);
    EXPECT_EQ(openedText(temp / "shared/before.txt", error), "replacement");
    {
        const fio::ListedFileRecord run;
        {
            // A thread of the same run holds its own; the record outlives it.
            const fio::ListedFileRecord worker;
            listAndReplace(temp / "shared/a.txt");
        }
        listAndReplace(temp / "ours/b.txt");
        EXPECT_EQ(fio::ListedFileCount(), 2u);
        EXPECT_EQ(openedText(temp / "shared/a.txt", error), "");
        EXPECT_EQ(error, ESTALE);
        EXPECT_EQ(fio::ErrorText(ESTALE), "refused: another file or folder was put in its place after it was found");
        EXPECT_EQ(openedText(temp / "ours/b.txt", error), "replacement");
        EXPECT_EQ(error, 0);
    }
    EXPECT_EQ(fio::ListedFileCount(), 0u);
    EXPECT_EQ(openedText(temp / "shared/a.txt", error), "replacement");
}

// A copy is whole whatever its size: a sparse file past 2 GiB copies to its last byte, its holes
// stay holes, and a copy from an offset starts there.
TEST(CopyData, CopiesEveryByteToTheEndAndKeepsHoles) {
    TempFolder temp;
    const off_t size = (off_t{1} << 31) + 4096;
    {
        const fio::UniqueFd sparse(::open((temp / "sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(sparse.IsOpen());
        ASSERT_EQ(::pwrite(sparse.Get(), "head", 4, 0), 4);
        ASSERT_EQ(::pwrite(sparse.Get(), "tail", 4, size - 4), 4);
    }
    for (const off_t offset : {off_t{0}, off_t{2}}) {
        SCOPED_TRACE(offset);
        const fio::UniqueFd from(::open((temp / "sparse").c_str(), O_RDONLY | O_CLOEXEC));
        const fio::UniqueFd to(::open((temp / "copy").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_EQ(fio::CopyData(from.Get(), offset, to.Get()), 0);
        struct stat st {};
        ASSERT_EQ(::fstat(to.Get(), &st), 0);
        EXPECT_EQ(st.st_size, size - offset);
        char head[4] = {};
        char tail[4] = {};
        EXPECT_EQ(::pread(to.Get(), head, 4, 0), 4);
        EXPECT_EQ(::pread(to.Get(), tail, 4, size - offset - 4), 4);
        EXPECT_EQ(std::string(head, 4), std::string("head").substr(static_cast<std::size_t>(offset)) +
                                            std::string(static_cast<std::size_t>(offset), '\0'));
        EXPECT_EQ(std::string(tail, 4), "tail");
        // Blocks of 512 bytes: far below the gigabytes of holes.
        EXPECT_LT(st.st_blocks, 1 << 14);
    }
}

TEST(OpenRegularFile, OpensFilesAndRefusesEverythingElseAtOnce) {
    TempFolder temp;
    WriteFile(temp / "file.txt", "text");
    fs::create_symlink(temp / "file.txt", temp / "link.txt");
    // Nobody ever writes to this FIFO: an open that waited for a writer would never return.
    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        fio::OpenLinks links;
        int error;
    };
    const Case cases[] = {
        {temp / "file.txt", fio::OpenLinks::Follow, 0},         {temp / "link.txt", fio::OpenLinks::Follow, 0},
        {temp / "link.txt", fio::OpenLinks::Refuse, ELOOP},     {temp / "pipe", fio::OpenLinks::Follow, EINVAL},
        {"/dev/null", fio::OpenLinks::Follow, EINVAL},          {temp.path(), fio::OpenLinks::Follow, EISDIR},
        {temp / "missing.txt", fio::OpenLinks::Follow, ENOENT}, {"", fio::OpenLinks::Follow, ENOENT},
    };
    for (const Case& c : cases) {
        fio::UniqueFd fd;
        struct stat info {};
        EXPECT_EQ(fio::OpenRegularFile(c.path, fd, &info, c.links), c.error) << c.path;
        EXPECT_EQ(fd.IsOpen(), c.error == 0) << c.path;
        if (c.error != 0) continue;
        EXPECT_EQ(info.st_size, 4);
        // Reads block as usual again.
        EXPECT_EQ(::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK, 0);
        char buffer[8] = {};
        EXPECT_EQ(::read(fd.Get(), buffer, sizeof buffer), 4);
    }
}

// Links are followed by hand, so the kernel's guard for links in shared folders is ours to apply:
// another user's link in a sticky folder everyone writes must not steer a write onto our files.
TEST(ReplaceFile, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a link away";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user to give the link to";
    struct Case {
        const char* name;
        mode_t folderMode;
        bool folderIsTheirs;
        bool linkIsTheirs;
        int error;  // of every write-through call
    };
    const Case cases[] = {
        {"theirs-in-shared-sticky", 01777, false, true, fio::kForeignLink},
        {"ours-in-shared-sticky", 01777, false, false, 0},
        // A folder another user owns, or one others may write to, may hold their links too.
        {"theirs-in-their-own-sticky", 01777, true, true, fio::kForeignLink},
        {"theirs-in-shared-not-sticky", 0777, false, true, fio::kForeignLink},
        {"theirs-in-sticky-not-shared", 01775, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string victim = temp / "private/secret";
        WriteFile(victim, "root only");
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        const std::string shared = temp / "shared";
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        if (c.folderIsTheirs) {
            ASSERT_EQ(::chown(shared.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        const std::string link = shared + "/x-failed.zqw";
        fs::create_symlink(victim, link);
        if (c.linkIsTheirs) {
            ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }

        std::string target;
        EXPECT_EQ(fio::ResolveWriteTarget(link, target), c.error);
        EXPECT_EQ(fio::ReplaceFile(link, "replaced"), c.error);
        EXPECT_EQ(ReadFile(victim), c.error ? "root only" : "replaced");
        {
            fio::UniqueFd log;
            EXPECT_EQ(fio::OpenForAppend(link, log), c.error);
            EXPECT_EQ(log.IsOpen(), c.error == 0);
        }
        {
            fio::StagingFolder staging;
            ASSERT_EQ(staging.Create(temp.path(), "staging"), 0);
            WriteFile(staging / "out", "installed");
            EXPECT_EQ(staging.Install(staging / "out", link), c.error);
        }
        if (c.error) {
            EXPECT_EQ(ReadFile(victim), "root only");
        }
        EXPECT_EQ(FolderNames(shared), std::vector<std::string>{"x-failed.zqw"});
        // Replacing the link itself never touches what it names.
        fio::ReplaceOptions replaceLink;
        replaceLink.atLink = fio::AtLink::Replace;
        EXPECT_EQ(fio::ReplaceFile(link, "instead", replaceLink), 0);
        EXPECT_FALSE(fs::is_symlink(link));
    }
}

// Below a shared folder a folder link on the way to a target, or a second name of the target, may
// be another user's doing: a file they made in the shared folder linking to a folder of ours, or a
// hard link to a file of ours. Nothing is replaced or appended to through either; the same in a
// folder of ours is written as asked.
TEST(ReplaceFile, NothingIsWrittenThroughLinksOrHardLinksBelowASharedFolder) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a folder away";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user to give the folder to";
    TempFolder temp;
    const std::string shared = temp / "shared";
    const std::string theirs = shared + "/mine";
    const std::string ours = temp / "ours";
    const std::string secret = temp / "secret";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(ours.c_str(), 0700), 0);
    WriteFile(secret + "/private.log", "ours\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0700), 0);
    // Their folder link into our secret folder, and a second name of our log in each place.
    fs::create_directory_symlink(secret, theirs + "/dir");
    ASSERT_EQ(::lchown((theirs + "/dir").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    fs::create_directory_symlink(secret, ours + "/dir");
    fs::create_hard_link(secret + "/private.log", shared + "/run.log");
    fs::create_hard_link(secret + "/private.log", ours + "/run.log");
    struct Case {
        std::string target;
        int error;
    } cases[] = {
        {theirs + "/dir/out.log", fio::kForeignLink},
        {theirs + "/dir/private.log", fio::kForeignLink},
        {shared + "/run.log", fio::kSecondName},
        {ours + "/dir/out.log", 0},
        {ours + "/run.log", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        {
            fio::UniqueFd log;
            EXPECT_EQ(fio::OpenForAppend(c.target, log), c.error);
            if (log.IsOpen()) {
                EXPECT_EQ(fio::WriteAll(log.Get(), "appended\n"), 0);
            }
        }
        if (c.error) {
            EXPECT_EQ(ReadFile(secret + "/private.log"), "ours\n");
            EXPECT_EQ(FolderNames(secret), std::vector<std::string>{"private.log"});
        }
        EXPECT_EQ(fio::ReplaceFile(c.target, "replaced"), c.error);
        fio::StagingFolder staging;
        ASSERT_EQ(staging.Create(temp.path(), "staging"), 0);
        WriteFile(staging / "out", "installed");
        EXPECT_EQ(staging.Install(staging / "out", c.target), c.error);
        if (c.error) {
            EXPECT_EQ(ReadFile(secret + "/private.log"), "ours\n");
            EXPECT_EQ(FolderNames(secret), std::vector<std::string>{"private.log"});
        }
    }
    EXPECT_EQ(ReadFile(secret + "/out.log"), "installed");
}

TEST(OpenForAppend, AppendsToRegularFilesAndRefusesEverythingElseAtOnce) {
    TempFolder temp;
    WriteFile(temp / "file.log", "one\n");
    fs::create_symlink(temp / "file.log", temp / "link.log");
    fs::create_directory(temp / "folder");
    // One FIFO nobody reads, one with a reader: neither may be written as a log, and the first
    // must not make the open wait.
    ASSERT_EQ(::mkfifo((temp / "lonely").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((temp / "read").c_str(), 0600), 0);
    const fio::UniqueFd reader(::open((temp / "read").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader.IsOpen());
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {temp / "file.log", 0},    {temp / "link.log", 0},         {temp / "new.log", 0},
        {temp / "lonely", EINVAL}, {temp / "read", EINVAL},        {"/dev/null", EINVAL},
        {temp / "folder", EISDIR}, {temp / "file.log/x", ENOTDIR}, {"", EINVAL},
    };
    for (const Case& c : cases) {
        fio::UniqueFd fd;
        EXPECT_EQ(fio::OpenForAppend(c.path, fd, 0640), c.error) << c.path;
        EXPECT_EQ(fd.IsOpen(), c.error == 0) << c.path;
        if (c.error != 0) continue;
        EXPECT_EQ(::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK, 0) << c.path;
        EXPECT_EQ(fio::WriteAll(fd.Get(), "more\n"), 0);
    }
    EXPECT_EQ(ReadFile(temp / "file.log"), "one\nmore\nmore\n");
    EXPECT_TRUE(fs::is_symlink(temp / "link.log"));
    EXPECT_EQ(ModeOf(temp / "new.log"), 0640 & ~CurrentUmask());
}

TEST(CreatePrivateFolders, EveryFolderMadeIsPrivateWhateverTheUmask) {
    TempFolder temp;
    fs::create_directory(temp / "open");
    ASSERT_EQ(::chmod((temp / "open").c_str(), 0755), 0);
    WriteFile(temp / "file", "x");
    const mode_t before = ::umask(0);
    const int made = fio::CreatePrivateFolders(temp / "open/Brimwell, Inc/Loomfold");
    const int again = fio::CreatePrivateFolders(temp / "open/Brimwell, Inc/Loomfold/");
    const int blocked = fio::CreatePrivateFolders(temp / "file/sub");
    ::umask(before);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(blocked, ENOTDIR);
    EXPECT_EQ(ModeOf(temp / "open"), 0755u);
    EXPECT_EQ(ModeOf(temp / "open/Brimwell, Inc"), 0700u);
    EXPECT_EQ(ModeOf(temp / "open/Brimwell, Inc/Loomfold"), 0700u);
}

// Another user who may rename what a folder holds swaps the log's or the job file's folder for a
// link to a private folder of ours the moment after it was checked: the log line and the job never
// land on our file of the same name there.
TEST(OpenForAppend, ALogOrAFileReplacedThroughAFolderSwappedAfterItsCheckNeverReachesTheLinksTarget) {
    struct Case {
        const char* name;
        std::function<int(const std::string&)> write;
    };
    const Case cases[] = {
        {"log",
         [](const std::string& path) {
             fio::UniqueFd fd;
             const int error = fio::OpenForAppend(path, fd);
             return error != 0 ? error : fio::WriteAll(fd.Get(), "a log line\n");
         }},
        {"job", [](const std::string& path) { return fio::ReplaceFile(path, "[job]\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string drop = temp / "drop";
        const std::string folder = drop + "/logs";
        fs::create_directories(folder);
        fs::permissions(drop, fs::perms(0777));
        WriteFile(temp / "private/run.log", "ours");
        ASSERT_EQ(::chmod((temp / "private/run.log").c_str(), 0600), 0);
        int swaps = 0;
        fio::SetFolderTracedHook([&](const std::string& traced) {
            if (traced != folder || swaps > 0) return;
            if (::rename(folder.c_str(), (drop + "/aside").c_str()) == 0 &&
                ::symlink((temp / "private").c_str(), folder.c_str()) == 0)
                ++swaps;
        });
        const int error = c.write(folder + "/run.log");
        fio::SetFolderTracedHook({});
        EXPECT_EQ(swaps, 1);
        EXPECT_EQ(error, ESTALE) << fio::ErrorText(error);
        EXPECT_EQ(ReadFile(temp / "private/run.log"), "ours");
        EXPECT_EQ(ModeOf(temp / "private/run.log"), 0600u);
        EXPECT_EQ(FolderNames(temp / "private"), std::vector<std::string>{"run.log"});
    }
}

// A run killed on its way leaves its staging folders behind; the next run that stages in the same
// folder removes them, and only them: not one a live run still uses, not a folder of the same
// pattern that is no staging folder of ours, and never what a link of that name leads to.
TEST(StagingFolder, WhatAKilledRunLeftIsRemovedByTheNextAndNothingElse) {
    TempFolder temp;
    const std::string out = temp / "out";
    fs::create_directories(out);
    // Run in children: one killed with its folder made, one still alive, which holds its own.
    const auto stage = [&](int stop) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            fio::StagingFolder staging;
            if (staging.Create(out, stop == SIGKILL ? ".killed.pdf" : ".alive.pdf") != 0) ::_exit(1);
            WriteFile(staging / "out.pdf", "half");
            if (::write(ready[1], "x", 1) != 1) ::_exit(1);
            if (stop == SIGKILL) ::raise(SIGKILL);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        return pid;
    };
    // The live one first: its own first staging there would remove the killed one's.
    const pid_t alive = stage(0);
    const struct Reaped {
        pid_t pid;
        ~Reaped() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaped{alive};
    const pid_t killed = stage(SIGKILL);
    ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
    // Of the pattern but not ours: a folder without our mark, and a link to a marked folder.
    fs::create_directories(out + "/.notes.abc123");
    ASSERT_EQ(::chmod((out + "/.notes.abc123").c_str(), 0700), 0);
    WriteFile(temp / "private/.loomfold-staging", "");
    ASSERT_EQ(::chmod((temp / "private").c_str(), 0700), 0);
    fs::create_directory_symlink(temp / "private", out + "/.link.abc123");
    const auto names = FolderNames(out);
    ASSERT_EQ(names.size(), 4u);

    fio::StagingFolder next;
    ASSERT_EQ(next.Create(out, ".next.pdf"), 0);
    auto left = FolderNames(out);
    std::erase_if(left, [](const std::string& name) { return name.rfind(".next.pdf.", 0) == 0; });
    std::vector<std::string> expected;
    std::copy_if(names.begin(), names.end(), std::back_inserter(expected),
                 [](const std::string& name) { return name.rfind(".killed.pdf.", 0) != 0; });
    EXPECT_EQ(left, expected);
    EXPECT_EQ(FolderNames(temp / "private"), std::vector<std::string>{".loomfold-staging"});
}

// Whoever may rename entries beside a staging folder renames it aside (here to ".out.moved") and
// puts a folder of their own at its name. The removal leaves their folder whole and takes ours
// away from where it went, emptied: nothing of the run stays in their folder.
TEST(StagingFolder, OneRenamedAsideIsRemovedWhereItWentAndWhatTookItsNameStays) {
    TempFolder temp;
    const std::string parent = temp / "out";
    fs::create_directories(parent);
    fio::StagingFolder staging;
    ASSERT_EQ(staging.Create(parent, "out.txt"), 0);
    WriteFile(staging / "written", "half");
    const auto names = FolderNames(parent);
    ASSERT_EQ(names.size(), 1u);
    fs::rename(parent + "/" + names[0], parent + "/.out.moved");
    WriteFile(parent + "/" + names[0] + "/theirs", "their file");

    staging.Remove();

    EXPECT_EQ(FolderNames(parent), std::vector<std::string>{names[0]});
    EXPECT_EQ(ReadFile(parent + "/" + names[0] + "/theirs"), "their file");
}

// A replacement sets what it was asked to on the new file before it is in place: the times, no
// set-id bit whatever mode was asked, and the read-only mark of a file of ours it replaces (never
// one read through a link at the target).
TEST(ReplaceFile, TimesModeAndReadOnlyMarkAreSetOnTheNewFile) {
    TempFolder temp;
    WriteFile(temp / "readonly.txt", "old");
    ASSERT_EQ(::chmod((temp / "readonly.txt").c_str(), 0444), 0);
    WriteFile(temp / "named.txt", "named");
    ASSERT_EQ(::chmod((temp / "named.txt").c_str(), 0444), 0);
    fs::create_symlink(temp / "named.txt", temp / "link.txt");
    struct Case {
        const char* name;
        std::optional<mode_t> mode;
        fio::AtLink atLink;
        mode_t expected;
    };
    const Case cases[] = {
        {"readonly.txt", 0644, fio::AtLink::WriteThrough, 0444},
        {"new.txt", 06755, fio::AtLink::WriteThrough, 0755},
        {"link.txt", 0644, fio::AtLink::Replace, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fio::ReplaceOptions options;
        options.mode = c.mode;
        options.atLink = c.atLink;
        options.keepReadOnlyMark = true;
        options.times = std::array<timespec, 2>{timespec{1500000000, 0}, timespec{1600000000, 0}};
        ASSERT_EQ(fio::ReplaceFile(temp / c.name, "new", options), 0);
        struct stat st {};
        ASSERT_EQ(::lstat((temp / c.name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
        EXPECT_EQ(st.st_atim.tv_sec, 1500000000);
    }
    EXPECT_EQ(ReadFile(temp / "named.txt"), "named");
    // The same through a staging folder's install.
    fio::StagingFolder staging;
    ASSERT_EQ(staging.Create(temp.path(), "staged"), 0);
    WriteFile(staging / "out", "installed");
    fio::ReplaceOptions options;
    options.keepReadOnlyMark = true;
    options.times = std::array<timespec, 2>{timespec{1500000000, 0}, timespec{1600000000, 0}};
    ASSERT_EQ(staging.Install(staging / "out", temp / "readonly.txt", options), 0);
    struct stat st {};
    ASSERT_EQ(::stat((temp / "readonly.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
}

// Missing folders are made one by one in their parent as checked: through a link of ours, as
// before, but never where a link another user left in a folder of theirs leads.
TEST(CreateFolders, MakesWhatIsMissingAndNothingWhereAnotherUsersLinkLeads) {
    TempFolder temp;
    fs::create_directories(temp / "ours");
    fs::create_directory_symlink(temp / "ours", temp / "our-link");
    EXPECT_EQ(fio::CreateFolders(temp / "a/b/c"), 0);
    EXPECT_TRUE(fs::is_directory(temp / "a/b/c"));
    EXPECT_EQ(fio::CreateFolders(temp / "our-link/new/deeper"), 0);
    EXPECT_TRUE(fs::is_directory(temp / "ours/new/deeper"));
    EXPECT_EQ(fio::CreateFolders(temp / "a/b/c"), 0);
    WriteFile(temp / "plain", "x");
    EXPECT_EQ(fio::CreateFolders(temp / "plain/sub"), ENOTDIR);
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the other user is played by nobody, which needs root";
    temp.OpenToNobody();
    const std::string theirs = temp / "theirs";
    fs::create_directories(temp / "private");
    ASSERT_TRUE(testsupport::NobodysFolderWithLink(theirs, "out", temp / "private"));
    EXPECT_EQ(fio::CreateFolders(theirs + "/out/made"), fio::kForeignLink);
    EXPECT_TRUE(FolderNames(temp / "private").empty());
}
namespace platform::fileio {
namespace {

// A file edited in place keeps its own permission bits, as the walk found them (through our own
// link, the file it names), never a set-ID bit; a new file gets the bits it is given.
TEST(ReplaceFile, KeepModeKeepsTheReplacedFilesOwnBitsWithoutSetId) {
    struct Case {
        const char* what;
        std::optional<mode_t> before;  // nullopt: no file yet
        mode_t expected;
    };
    const Case cases[] = {
        {"a private file", 0600, 0600},
        {"a set-user-ID program", 04755, 0755},
        {"a set-group-ID file", 02640, 0640},
        {"a new file", std::nullopt, 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder dir;
        const std::string file = dir / "keep/real.txt";
        std::filesystem::create_directory(dir / "keep");
        std::filesystem::create_symlink("keep/real.txt", dir / "link.txt");
        if (c.before) {
            testsupport::WriteFile(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), *c.before), 0);
        }
        ReplaceOptions options;
        options.mode = 0604;
        options.keepMode = true;
        ASSERT_EQ(ReplaceFile(dir / "link.txt", "new", options), 0);
        EXPECT_EQ(testsupport::ReadFile(file), "new");
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
    }
}

}  // namespace
}  // namespace platform::fileio

// An interrupted run removes on its way out what it staged, and only that: whoever may rename
// entries of the output folder may have renamed our staging folder or temporary file aside and put
// something of theirs (here a folder of files, or a file) under its name; that stays whole.
TEST(RemoveStagedFilesForExit, RemovesOnlyWhatWasMadeNotWhatStandsUnderItsNameNow) {
    struct Case {
        const char* name;
        // Stages in out, swaps something under the staged name as another user would, and ends the
        // process as an interrupted run does, with what it staged still there: false when it could
        // not.
        std::function<bool(const std::string& out)> stageSwapAndEnd;
        // What stands at out/swapped afterwards.
        bool sentinelIsFolder;
    };
    // Renames what was made aside, then the sentinel to its name.
    const auto swap = [](const std::string& out, const std::string& made) {
        return ::rename((out + "/" + made).c_str(), (out + "/aside").c_str()) == 0 &&
               ::rename((out + "/sentinel").c_str(), (out + "/" + made).c_str()) == 0 &&
               ::symlink(made.c_str(), (out + "/swapped").c_str()) == 0;
    };
    const Case cases[] = {
        {"staging folder",
         [&](const std::string& out) {
             bool swapped = false;
             fio::SetStagingFolderMadeHook([&](const std::string& parent, const std::string& name) {
                 if (parent == out && !swapped) swapped = swap(out, name);
             });
             fio::StagingFolder staging;
             const bool made = staging.Create(out, ".pages") == 0;
             fio::SetStagingFolderMadeHook({});
             if (!made || !swapped) return false;
             fio::UniqueFd page;
             if (staging.Held().CreateFile("page.jpg", 0600, page) != 0) return false;
             fio::RemoveStagedFilesForExit();
             // Gone without the objects' own clean-up, as the program goes.
             ::_exit(0);
         },
         true},
        {"temporary file",
         [&](const std::string& out) {
             fio::AtomicReplacement replacement;
             if (replacement.Open(out + "/letter.pdf") != 0 || replacement.Write("half") != 0) return false;
             const auto names = FolderNames(out);
             const auto made = std::find_if(names.begin(), names.end(),
                                            [](const std::string& name) { return name.rfind(".letter.pdf.", 0) == 0; });
             if (made == names.end() || !swap(out, *made)) return false;
             fio::RemoveStagedFilesForExit();
             ::_exit(0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string out = temp / "out";
        fs::create_directories(out);
        if (c.sentinelIsFolder) {
            WriteFile(temp / "out/sentinel/plan.txt", "theirs");
            WriteFile(temp / "out/sentinel/notes/more.txt", "theirs too");
        } else {
            WriteFile(temp / "out/sentinel", "theirs");
        }
        // In a child: the exit's clean-up ends every staging of the process that runs it.
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(c.stageSwapAndEnd(out) ? 0 : 2);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string swapped = fs::read_symlink(out + "/swapped").string();
        if (c.sentinelIsFolder) {
            EXPECT_EQ(ReadFile(out + "/" + swapped + "/plan.txt"), "theirs");
            EXPECT_EQ(ReadFile(out + "/" + swapped + "/notes/more.txt"), "theirs too");
            // Ours, renamed aside, was removed where it went all the same: nothing of the run stays.
            EXPECT_FALSE(fs::exists(out + "/aside"));
        } else {
            EXPECT_EQ(ReadFile(out + "/" + swapped), "theirs");
        }
    }
}

// What a person reads of a refusal says what was refused in words (never the system's "stale file
// handle" or "too many levels of symbolic links", which say nothing of what happened), fits
// whatever was found (a listed file, a checked folder, a log), and the text of a document's size
// takes a translation whole.
TEST(ErrorText, RefusalsAndSizesAreToldInWordsATranslationTakesWhole) {
    EXPECT_EQ(fio::ErrorText(ESTALE), "refused: another file or folder was put in its place after it was found");
    EXPECT_EQ(fio::ErrorText(ELOOP), "refused: a link where a file or folder was expected (not followed)");
    const std::uint64_t size = std::uint64_t{8} << 30;
    const std::uint64_t bound = std::uint64_t{256} << 20;
    EXPECT_EQ(fio::TooLargeText(size, bound),
              "8 GiB (8589934592 bytes), more than the 256 MiB a document may have here");
    EXPECT_EQ(fio::TooLargeText(size, bound, "%1 (%2 Bytes), mehr als die %3, die ein Dokument hier haben darf"),
              "8 GiB (8589934592 Bytes), mehr als die 256 MiB, die ein Dokument hier haben darf");
    // A "%" that marks nothing stays as it is.
    EXPECT_EQ(fio::TooLargeText(size, bound, "%1 = 100% of %4"), "8 GiB = 100% of %4");
}
