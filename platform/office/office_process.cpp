#include "platform/office/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::office::detail {

namespace {

// fork, with the child's part (which ends in exec or _exit) run in the child.
pid_t ForkRunning(const std::function<void()>& inChild) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        inChild();
        ::_exit(127);
    }
    return pid;
}

// The parent-death signal follows the thread that forked, not the process: an office forked by a
// thread that ends (a worker of one mask row) would be killed with it. So every office is forked by
// one thread that lives as long as the program.
class Forker {
public:
    // Runs fork (and the child's part, which ends in exec or _exit) on the forking thread; the
    // child's pid, or -1 with errno's value in error.
    pid_t Fork(const std::function<void()>& inChild, int& error) {
        std::unique_lock lock(mutex_);
        // One request at a time: each waits for the one before to be answered.
        idle_.wait(lock, [this] { return request_ == nullptr; });
        Request request{&inChild};
        request_ = &request;
        wake_.notify_all();
        idle_.wait(lock, [&request] { return request.done; });
        error = request.error;
        return request.pid;
    }

    // This process's forker, or none when the system would not start its thread (then the caller
    // forks). A process forked from ours has none of our threads: it makes a forker of its own.
    static Forker* Instance() {
        // Never destroyed: the thread may wait on it while the program's statics go.
        static std::atomic<Forker*> current{nullptr};
        for (;;) {
            Forker* seen = current.load();
            if (seen != nullptr && seen->owner_ == ::getpid()) {
                // Made by another thread a moment ago: its thread is being started.
                while (seen->state_ == kStarting) std::this_thread::yield();
                return seen->state_ == kServing ? seen : nullptr;
            }
            auto* made = new Forker;
            if (!current.compare_exchange_strong(seen, made)) {
                delete made;
                continue;
            }
            try {
                std::thread([made] { made->Serve(); }).detach();
                made->state_ = kServing;
            } catch (const std::exception&) {
                made->state_ = kRefused;
                return nullptr;
            }
            return made;
        }
    }

private:
    struct Request {
        const std::function<void()>* inChild;
        pid_t pid = -1;
        int error = 0;
        bool done = false;
    };

    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return request_ != nullptr; });
            Request& request = *request_;
            const pid_t pid = ForkRunning(*request.inChild);
            request.pid = pid;
            request.error = pid < 0 ? errno : 0;
            request.done = true;
            request_ = nullptr;
            idle_.notify_all();
        }
    }

    enum State { kStarting, kServing, kRefused };
    const pid_t owner_ = ::getpid();
    std::atomic<State> state_{kStarting};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    Request* request_ = nullptr;
};

// The steps of the office's watcher (below) run in a child forked from a program with many
// threads, which never execs: only calls that are safe after such a fork (system calls, no
// allocation, no locks) are made there.

// Writes number's decimal digits at out; returns the end.
char* PutDecimal(char* out, long number) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

// The parent of process pid by its /proc entry; -1 when it cannot be read.
pid_t ParentOf(long pid) {
    char path[48] = "/proc/";
    char* end = PutDecimal(path + 6, pid);
    std::memcpy(end, "/stat", 6);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    // "pid (name) state ppid ...": the name may hold anything, so the last ')' ends it.
    const char* close = std::strrchr(text, ')');
    if (close == nullptr || close[1] != ' ' || close[2] == '\0' || close[3] != ' ') return -1;
    long parent = 0;
    for (const char* c = close + 4; *c >= '0' && *c <= '9'; ++c) parent = parent * 10 + (*c - '0');
    return static_cast<pid_t>(parent);
}

// Kills every child of ours still running: a process that lost its parent comes to us (we are a
// subreaper), and nothing of the office may stay behind. True when one was found.
bool KillOurChildren() {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return false;
    const pid_t self = ::getpid();
    bool found = false;
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            long pid = 0;
            const char* c = entry->d_name;
            for (; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
            if (*c != '\0' || pid <= 0 || pid == self) continue;
            if (ParentOf(pid) == self) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                found = true;
            }
        }
    }
    ::close(proc);
    return found;
}

// The office's watcher: the process we start, which starts the office as its own child and
// outlives it. A sandbox launcher ties the sandbox it forks to its own life only once that sandbox
// is set up; killed before (because we died), it would leave the sandbox and its office running
// for good. The watcher ends when we die too (the parent-death signal, as every office process),
// but it is told by a signal it catches: it then kills the office's process group and whatever
// the office left without a parent (which comes to the watcher, a subreaper), and only then ends.
// SIGTERM from us asks the same. It ends as the office ended, or by SIGKILL when it killed it.
[[noreturn]] void WatchOffice(pid_t office) {
    sigset_t wanted;
    sigemptyset(&wanted);
    sigaddset(&wanted, SIGTERM);
    sigaddset(&wanted, SIGCHLD);
    int status = 0;
    bool killed = false;
    for (;;) {
        const int signal = ::sigwaitinfo(&wanted, nullptr);
        if (signal == SIGCHLD) {
            const pid_t ended = ::waitpid(office, &status, WNOHANG);
            if (ended == office) break;
            continue;
        }
        if (signal == SIGTERM) {
            ::kill(-office, SIGKILL);
            ::kill(office, SIGKILL);
            pid_t ended;
            do {
                ended = ::waitpid(office, &status, 0);
            } while (ended < 0 && errno == EINTR);
            killed = true;
            break;
        }
    }
    // The office is gone; what it forked and left behind is ours now.
    for (;;) {
        KillOurChildren();
        const pid_t reaped = ::waitpid(-1, nullptr, 0);
        if (reaped < 0 && errno != EINTR) break;
    }
    if (killed) ::kill(::getpid(), SIGKILL);
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        ::sigaction(signal, &plain, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(::getpid(), signal);
    }
    ::_exit(127);
}

}  // namespace

OfficeChild::~OfficeChild() { Kill(); }

bool OfficeChild::Start(const std::string& program, const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment, std::uint64_t memoryCeiling,
                        std::string& errorText) {
    Kill();
    exitCode_ = -1;
    termSignal_ = 0;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> variables;
    variables.reserve(environment.size() + 1);
    for (const auto& v : environment) variables.push_back(const_cast<char*>(v.c_str()));
    variables.push_back(nullptr);

    // A pipe that closes on exec tells the parent whether exec worked, and why not.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        errorText = std::string("cannot start the office: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = ::getpid();
    // fork+exec rather than posix_spawn: the parent-death signal has to be asked for in the child
    // between the two, and posix_spawn has no such step. The child forked here is the office's
    // watcher (WatchOffice); the office is its child.
    const std::function<void()> inChild = [&] {
        // Every signal waits for the watcher to take it; none runs a handler of ours.
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // We may have died between fork and prctl; then nobody would send the signal.
        if (::getppid() != parent) ::_exit(127);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        // The office is handed the passwords of the documents it opens, and the watcher is a copy
        // of us: no core dump may keep them.
        const struct rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Our descriptors are not the office's business, nor the watcher's, which never execs: it
        // keeps only the pipe that reports a failed exec, and /dev/null for its standard streams.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (null > 2) ::close(null);
        }
        const unsigned int keep = static_cast<unsigned int>(report[1]);
        if (keep > 3) ::close_range(3, keep - 1, 0);
        ::close_range(keep + 1, ~0U, 0);
        const pid_t watcher = ::getpid();
        const pid_t office = ::fork();
        if (office < 0) {
            const int err = errno;
            [[maybe_unused]] const auto written = ::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        if (office > 0) {
            ::close(report[1]);
            WatchOffice(office);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != watcher) ::_exit(127);
        // A process group of its own, which the watcher kills with it.
        ::setpgid(0, 0);
        // Whatever umask we were given, the office's pipe and every file it makes are its user's
        // alone: anyone who reaches the pipe commands the office with our rights.
        ::umask(077);
        // A hostile document (a zip bomb) must not take the machine's memory: past the ceiling the
        // office's allocations fail and it ends, failing that document only.
        if (memoryCeiling > 0) {
            const struct rlimit ceiling { memoryCeiling, memoryCeiling };
            ::setrlimit(RLIMIT_AS, &ceiling);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program.c_str(), args.data(), variables.data());
        const int err = errno;
        [[maybe_unused]] const auto written = ::write(report[1], &err, sizeof err);
        ::_exit(127);
    };
    int forkError = 0;
    pid_t child = -1;
    if (Forker* forker = Forker::Instance()) {
        child = forker->Fork(inChild, forkError);
    } else {
        child = ForkRunning(inChild);
        forkError = errno;
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        errorText = std::string("cannot start the office: ") + std::strerror(forkError);
        return false;
    }
    // Also from the parent, so a kill of the group cannot race the child's own setpgid.
    ::setpgid(child, child);
    int err = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    pid_ = child;
    if (n == static_cast<ssize_t>(sizeof err)) {
        Kill();
        errorText = "cannot start the office " + program + ": " + std::strerror(err);
        return false;
    }
    return true;
}

void OfficeChild::Reaped(int status) {
    if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) termSignal_ = WTERMSIG(status);
    pid_ = 0;
}

bool OfficeChild::Running() {
    const pid_t pid = pid_.load();
    if (pid <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid) {
        Reaped(status);
    } else {
        pid_ = 0;  // not ours to wait for any more
    }
    return false;
}

void OfficeChild::Signal() const {
    const pid_t pid = pid_.load();
    if (pid <= 0) return;
    // The watcher kills the office and all it left, then itself; a stopped watcher is woken for it.
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
}

void OfficeChild::Kill() {
    const pid_t pid = pid_.load();
    if (pid <= 0) return;
    Signal();
    int status = 0;
    pid_t r = 0;
    // The watcher's work takes moments; should it not end, it goes by force (and the office with
    // it, by its parent-death signal).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((r = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (r == 0) ::kill(pid, SIGKILL);
    while (r == 0 || (r < 0 && errno == EINTR)) r = ::waitpid(pid, &status, 0);
    if (r == pid) {
        Reaped(status);
    } else {
        pid_ = 0;
    }
}

bool OfficeChild::WaitForEnd(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (Running()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace platform::office::detail
