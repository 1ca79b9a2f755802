#include "platform/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform::process {

namespace {

constexpr std::chrono::milliseconds kRound{100};

// pidfd_open has no wrapper in every libc this builds with.
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

std::int32_t ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

// Collects a child nobody waits for any more, whenever it ends. The child stays unreaped until
// then, so its process id cannot be handed to another process meanwhile.
void ReapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (...) {
        // No thread to spare: one last look, and the child stays a zombie only if it still runs.
        int status = 0;
        ::waitpid(pid, &status, WNOHANG);
    }
}

}  // namespace

struct RunningProgram::Impl {
    pid_t pid = -1;
    int pidfd = -1;  // -1 where the kernel has no process descriptors: then waitpid with naps
    bool reaped = false;
    std::int32_t exitCode = 0;

    // One non-blocking look; true once the child is collected.
    bool Collect() {
        if (reaped) return true;
        int status = 0;
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            exitCode = ExitCodeOf(status);
            reaped = true;
        } else if (got < 0 && errno == ECHILD) {
            // Someone else collected it (SIGCHLD ignored, a stray wait): it has ended, code unknown.
            reaped = true;
        }
        return reaped;
    }
};

RunningProgram::RunningProgram(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RunningProgram::~RunningProgram() {
    if (!impl_) return;
    if (!impl_->Collect()) ReapLater(impl_->pid);
    if (impl_->pidfd >= 0) ::close(impl_->pidfd);
}

pid_t RunningProgram::ProcessId() const { return impl_->pid; }

bool RunningProgram::HasEnded() { return impl_->Collect(); }

std::int32_t RunningProgram::ExitCode() const { return impl_->exitCode; }

bool RunningProgram::WaitForEnd(std::chrono::milliseconds upTo) {
    if (impl_->Collect()) return true;
    if (upTo.count() <= 0) return false;
    if (impl_->pidfd >= 0) {
        pollfd entry{impl_->pidfd, POLLIN, 0};
        const int rc = ::poll(&entry, 1, static_cast<int>(upTo.count()));
        if (rc > 0) return impl_->Collect();
        if (rc == 0 || errno == EINTR) return false;
        // A descriptor that cannot be polled: fall back to naps.
    }
    const auto until = std::chrono::steady_clock::now() + upTo;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (impl_->Collect()) return true;
    }
    return false;
}

WaitOutcome RunningProgram::Wait(std::int32_t waitSeconds, const std::function<bool()>& betweenRounds) {
    const auto start = std::chrono::steady_clock::now();
    const bool limited = waitSeconds != -1;
    const auto limit = std::chrono::seconds(std::max<std::int32_t>(waitSeconds, 0));
    for (;;) {
        if (HasEnded()) return WaitOutcome::Ended;
        if (betweenRounds && !betweenRounds()) return HasEnded() ? WaitOutcome::Ended : WaitOutcome::Stopped;
        auto round = kRound;
        if (limited) {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            if (elapsed > limit || waitSeconds < -1) return HasEnded() ? WaitOutcome::Ended : WaitOutcome::TimedOut;
            // Wake just after the limit rather than up to a round late.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(limit - elapsed) + std::chrono::milliseconds(1);
            round = std::min(round, left);
        }
        WaitForEnd(round);
    }
}

int NiceForPriorityClass(std::int32_t priorityClass) {
    switch (priorityClass) {
        case kPriorityIdle: return 19;
        case kPriorityBelowNormal: return 10;
        case kPriorityAboveNormal: return -5;
        case kPriorityHigh: return -10;
        case kPriorityRealtime: return -15;
        default: return 0;
    }
}

std::vector<std::string> SplitParameters(std::string_view text) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;  // an argument has begun (an empty "" counts)
    bool quoted = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            std::size_t backslashes = 0;
            while (i < text.size() && text[i] == '\\') {
                ++backslashes;
                ++i;
            }
            inArgument = true;
            if (i < text.size() && text[i] == '"') {
                current.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    current.push_back('"');
                    ++i;
                }
                // An even run leaves the quote to act as a quote, next round.
            } else {
                current.append(backslashes, '\\');
            }
            continue;
        }
        if (c == '"') {
            inArgument = true;
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                current.push_back('"');
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        current.push_back(c);
        inArgument = true;
        ++i;
    }
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

std::unique_ptr<RunningProgram> StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                             std::int32_t /*windowState*/, std::int32_t priorityClass,
                                             std::string& errorText) {
    errorText.clear();
    try {
        if (program.empty() || program.find('\0') != std::string::npos) {
            errorText = "no program named";
            return nullptr;
        }
        std::vector<std::string> words;
        words.reserve(arguments.size() + 1);
        words.push_back(program);
        for (const std::string& argument : arguments) {
            // The kernel ends an argument at its first NUL; cut it there ourselves, visibly.
            words.push_back(argument.substr(0, argument.find('\0')));
        }
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        if (::posix_spawn_file_actions_init(&actions) != 0) {
            errorText = "out of resources";
            return nullptr;
        }
        posix_spawnattr_t attributes;
        if (::posix_spawnattr_init(&attributes) != 0) {
            ::posix_spawn_file_actions_destroy(&actions);
            errorText = "out of resources";
            return nullptr;
        }
        // The program reads nothing of ours and writes nowhere of ours: a program left running after
        // the wait would otherwise hold the caller's pipes (`$(lomf ...)`, `lomf ... | tee`) open long
        // after we ended. Every descriptor above standard error stays behind, whether or not its
        // owner remembered close-on-exec.
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        // A fresh program starts with every signal at its default and none blocked, whatever the
        // caller's threads had set.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        // Nice values belong to threads here and a child takes its parent thread's: the child is
        // spawned from a short-lived thread already at the wanted value, so it never runs a moment
        // at the wrong one. Without privilege a thread can only lower itself, which is the rule
        // wanted: never above normal, never above the caller.
        const int wanted = NiceForPriorityClass(priorityClass);
        pid_t pid = -1;
        int rc = 0;
        std::thread spawner([&] {
            errno = 0;
            const int current = ::getpriority(PRIO_PROCESS, 0);
            const int target = ::geteuid() == 0 ? wanted : std::max(wanted, errno == 0 ? current : 0);
            if (target != current) ::setpriority(PRIO_PROCESS, 0, target);
            rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        });
        spawner.join();
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            errorText = std::strerror(rc);
            return nullptr;
        }
        try {
            auto impl = std::make_unique<RunningProgram::Impl>();
            impl->pid = pid;
            impl->pidfd = OpenProcessDescriptor(pid);  // close-on-exec by the kernel's rule
            return std::make_unique<RunningProgram>(std::move(impl));
        } catch (...) {
            // It runs; nobody will wait for it, but it must not linger once it ends.
            ReapLater(pid);
            throw;
        }
    } catch (...) {
        errorText = "out of resources";
        return nullptr;
    }
}

}  // namespace platform::process
