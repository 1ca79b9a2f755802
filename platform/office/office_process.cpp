#include "platform/office/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    // between the two, and posix_spawn has no such step.
    const std::function<void()> inChild = [&] {
        ::close(report[0]);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // We may have died between fork and prctl; then nobody would send the signal.
        if (::getppid() != parent) ::_exit(127);
        // Our descriptors are not the office's business: it gets /dev/null for its standard streams.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (null > 2) ::close(null);
        }
        // Whatever umask we were given, the office's pipe and every file it makes are its user's
        // alone: anyone who reaches the pipe commands the office with our rights.
        ::umask(077);
        // The office is handed the passwords of the documents it opens: no core dump may keep them.
        const struct rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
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
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

void OfficeChild::Kill() {
    const pid_t pid = pid_.load();
    if (pid <= 0) return;
    Signal();
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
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
