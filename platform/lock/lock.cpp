#include "platform/lock/lock.h"

#include "platform/fileio/fileio.h"
#include "platform/shell/shell.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace platform::lock {
namespace {

constexpr const char* kLockName = "Velmora_Global_Mutex";

// The flock is tied to one open file description. flock does not exclude threads sharing that
// description, and a forked child inherits it (and so the parent's lock), so this process keeps
// its own description, remembers which process opened it, and serialises its threads itself.
struct ProcessLock {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    fileio::UniqueFd fd;
    pid_t owner = 0;
};

ProcessLock& State() {
    static ProcessLock state;
    return state;
}

fileio::UniqueFd OpenLockFile() {
    const std::string path = LockFilePath();
    if (path.empty()) return {};
    // The cache folder may not exist yet on a fresh account; one another user could have made or
    // may write is refused: whoever holds the lock file holds every run of ours.
    if (shell::AbsoluteFromEnv("XDG_RUNTIME_DIR").empty() &&
        fileio::CreatePrivateFolders(path.substr(0, path.rfind('/'))) != 0)
        return {};
    // Opened through its folder held, no link followed at its name; appended to only in name:
    // nothing is ever written to it, it is only locked.
    fileio::HeldFolder folder;
    std::string name;
    fileio::UniqueFd fd;
    if (folder.OpenParent(path, name) != 0 || folder.OpenForAppend(name, fd, 0600) != 0) return {};
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return {};
    if ((st.st_mode & 07777) != 0600) ::fchmod(fd.Get(), 0600);
    return fd;
}

// Caller holds state.mutex.
bool EnsureDescriptor(ProcessLock& state) {
    const pid_t self = ::getpid();
    if (state.fd.IsOpen() && state.owner == self) return true;
    if (state.fd.IsOpen()) {
        // Inherited through fork: the description and its lock belong to the parent.
        state.fd.Reset();
        state.held = false;
    }
    state.fd = OpenLockFile();
    state.owner = self;
    return state.fd.IsOpen();
}

}  // namespace

std::string LockFilePath() {
    try {
        std::string folder = shell::AbsoluteFromEnv("XDG_RUNTIME_DIR");
        if (folder.empty()) folder = fileio::CacheHome();
        if (folder.empty()) return {};
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder + "/" + kLockName + ".lock";
    } catch (...) {
        return {};
    }
}

bool Acquire() {
    try {
        ProcessLock& state = State();
        std::unique_lock<std::mutex> guard(state.mutex);
        if (!EnsureDescriptor(state)) return false;
        state.released.wait(guard, [&] { return !state.held; });
        state.held = true;
        const int fd = state.fd.Get();
        guard.unlock();
        // Waiting for another process happens outside the mutex; this thread already owns `held`.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
        return true;
    } catch (...) {
        return false;
    }
}

void Release() {
    try {
        ProcessLock& state = State();
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            if (!state.held || state.owner != ::getpid()) return;
            ::flock(state.fd.Get(), LOCK_UN);
            state.held = false;
        }
        state.released.notify_one();
    } catch (...) {}
}

Guard::Guard() : held_(Acquire()) {}

Guard::~Guard() {
    if (held_) Release();
}

bool Guard::held() const { return held_; }

}  // namespace platform::lock
