#include "platform/lock/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <thread>

#include "testsupport/test_support.h"

namespace fs = std::filesystem;
namespace lock = platform::lock;

namespace {

// Every test of this program shares one private runtime folder, fixed before the first lock use.
const testsupport::TempFolder runtimeFolder;
const testsupport::ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", runtimeFolder.path());

// True when a separate open of the lock file could take the lock right now.
bool FreeForOthers() {
    return testsupport::RunInChild([] {
               const int fd = ::open(lock::LockFilePath().c_str(), O_RDWR | O_CLOEXEC);
               return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
           }) == 0;
}

// Read-modify-write of a counter file under the lock, with a yield in the window a missing
// lock would expose.
void BumpCounter(const std::string& file, int times) {
    for (int i = 0; i < times; ++i) {
        lock::Guard guard;
        long value = 0;
        std::ifstream(file) >> value;
        sched_yield();
        std::ofstream(file, std::ios::trunc) << value + 1;
    }
}

long ReadCounter(const std::string& file) {
    long value = 0;
    std::ifstream(file) >> value;
    return value;
}

TEST(GlobalLock, LockFileIsPrivateAndHeldOnlyWhileGuarded) {
    EXPECT_EQ(lock::LockFilePath(), runtimeFolder / "Velmora_Global_Mutex.lock");
    {
        lock::Guard guard;
        ASSERT_TRUE(guard.held());
        struct stat st {};
        ASSERT_EQ(::lstat(lock::LockFilePath().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_FALSE(FreeForOthers());
    }
    EXPECT_TRUE(FreeForOthers());
    lock::Release();  // not held: harmless
    EXPECT_TRUE(FreeForOthers());
}

TEST(GlobalLock, ExcludesProcessesThatInheritedTheDescriptor) {
    const std::string counter = runtimeFolder / "process-counter";
    fs::remove(counter);
    // Open the descriptor before forking, so the child starts with the parent's copy.
    ASSERT_TRUE(lock::Acquire());
    lock::Release();
    const pid_t child = ::fork();
    if (child == 0) {
        BumpCounter(counter, 300);
        ::_exit(0);
    }
    BumpCounter(counter, 300);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(ReadCounter(counter), 600);
}

TEST(GlobalLock, ExcludesThreadsOfOneProcess) {
    const std::string counter = runtimeFolder / "thread-counter";
    fs::remove(counter);
    std::thread other(BumpCounter, counter, 300);
    BumpCounter(counter, 300);
    other.join();
    EXPECT_EQ(ReadCounter(counter), 600);
}

TEST(GlobalLock, FailsWhenTheLockFileCannotBeOpenedSafely) {
    const fs::path base = runtimeFolder / "bad";
    fs::create_directories(base / "planted");
    testsupport::WriteFile(base / "plain-file", "x");
    fs::create_symlink(base / "target", base / "planted" / "Velmora_Global_Mutex.lock");
    for (const fs::path& folder : {base / "plain-file", base / "planted", base / "missing"}) {
        const int rc = testsupport::RunInChild([&] {
            const testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.string());
            lock::Guard guard;
            return guard.held() ? 1 : 0;
        });
        EXPECT_EQ(rc, 0) << folder;
    }
    EXPECT_FALSE(fs::exists(base / "target")) << "the planted link was followed";
}

// Without a runtime folder the lock lives in the cache folder the XDG rule names, made private when
// missing; one another user could write is refused: whoever could swap the lock file would hold
// every run of ours, or none.
TEST(GlobalLock, WithoutARuntimeFolderTheCacheFolderHoldsItWhenItIsOursAlone) {
    const fs::path base = runtimeFolder / "cache-places";
    fs::create_directories(base / "open");
    fs::permissions(base / "open", fs::perms(0777));
    struct Case {
        fs::path cache;
        bool held;
    };
    const Case cases[] = {{base / "fresh/cache", true}, {base / "open", false}, {base / "open/below", false}};
    for (const Case& c : cases) {
        const int rc = testsupport::RunInChild([&] {
            const testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
            const testsupport::ScopedEnv cache("XDG_CACHE_HOME", c.cache.string());
            if (lock::LockFilePath() != (c.cache / "Velmora_Global_Mutex.lock").string()) return 2;
            lock::Guard guard;
            return guard.held() ? 1 : 0;
        });
        EXPECT_EQ(rc, c.held ? 1 : 0) << c.cache;
        EXPECT_EQ(fs::exists(c.cache / "Velmora_Global_Mutex.lock"), c.held) << c.cache;
    }
    struct stat st {};
    ASSERT_EQ(::stat((base / "fresh/cache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

}  // namespace
