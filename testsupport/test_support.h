#pragma once
// Helpers every folder's tests share: a private temporary folder, whole-file reads and writes,
// scoped environment variables, and probes run in a child process, as the unprivileged user
// "nobody" where a test needs one (the tests run as root, where permission bits never stop a write).
// For tests only: no library links this.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh folder below parent (the temporary-files folder unless given), private to its owner,
// removed with everything in it when the object goes. The constructor throws when no folder can be
// made, which fails the test that wanted one.
class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        // Named after the test program, so a folder left by a crashed run says where it came from.
        std::string pattern = (parent / (std::string(program_invocation_short_name) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of name below the folder; name may hold further folders ("a/b.txt").
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Lets a probe run by RunAsNobody reach what lies below: mkdtemp makes the folder private to
    // its owner, while the folders a test makes inside it are open to all for reading already.
    void OpenToNobody() { std::filesystem::permissions(path_, std::filesystem::perms(0755)); }

private:
    std::string path_;
};

// LibreOffice's own document templates, which tests make their documents from.
inline const char* const kLibreOfficeTemplates = "/usr/lib/libreoffice/share/template/common";

// Writes bytes as the whole file, making its folders first; a failure fails the current test.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) ADD_FAILURE() << "cannot write " << path;
}

// The whole file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything still to come from a descriptor, such as the read end of a pipe whose writers have
// all closed it.
inline std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// The names in a folder, sorted (the listing order is the file system's).
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// True while pid runs: a process that has ended but is not reaped yet (a zombie) does not.
inline bool ProcessAlive(pid_t pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Waits until pid no longer runs (killed, crashed, ended), as a test must after a signal before it
// counts on the end: the signal is only sent when kill returns. False when it still runs after a
// minute, far past what a busy machine takes.
inline bool WaitUntilGone(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (ProcessAlive(pid)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Sets an environment variable, or removes it for std::nullopt, and puts back what was there
// before when the object goes.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        Set(value);
    }
    // A null pointer would become a string from nowhere: say std::nullopt to remove a variable.
    ScopedEnv(std::string name, std::nullptr_t) = delete;
    ~ScopedEnv() { Set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Changes the variable again; what was there before this object is still what comes back.
    void Set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// True when permission bits do not bind this process; a test that needs a user they bind runs its
// probe through RunAsNobody, and skips otherwise.
inline bool RunningAsRoot() { return ::geteuid() == 0; }

// What an outside tool printed on standard output and how it ended (-1: it did not exit normally).
// The command goes through the shell: quote paths in it. For tools that check our output
// independently (nm, mutool, ImageMagick), never for anything a test's result depends on us running.
struct ToolResult {
    std::string output;
    int exitCode = -1;
};

inline ToolResult RunTool(const std::string& command) {
    ToolResult result;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
        const int status = ::pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

// A small tmpfs mounted on folder (which must exist) for as long as it lives, for a disk that
// fills up. Mounting needs root: when it fails, Mounted() is false and Why() holds mount's words.
class SmallFileSystem {
public:
    SmallFileSystem(std::string folder, const std::string& size) : folder_(std::move(folder)) {
        const ToolResult mount = RunTool("mount -t tmpfs -o size=" + size + " tmpfs '" + folder_ + "' 2>&1");
        mounted_ = mount.exitCode == 0;
        why_ = mount.output;
    }
    ~SmallFileSystem() {
        if (mounted_) RunTool("umount -l '" + folder_ + "' 2>&1");
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

namespace detail {

// What a child does before its probe: true when it may go on.
using Entry = std::function<bool()>;

// Drops the calling process to "nobody" with no supplementary groups. The user is looked up
// before forking: the user database may take locks that another thread holds at the fork.
inline Entry DropToNobody() {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return [] { return false; };
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    return [uid, gid] {
        return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0;
    };
}

// Forks; the child takes enter and then runs probe, while the parent runs meanwhile (when given)
// and then waits for it. Returns what the probe returned (0-125), 126 when enter failed, 127 when
// the child could not start or died.
inline int RunChild(const Entry& enter, const std::function<int()>& probe,
                    const std::function<void()>& meanwhile = nullptr) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(enter() ? probe() : 126);
    if (child < 0) return 127;
    if (meanwhile) meanwhile();
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child || !WIFEXITED(status)) return 127;
    return WEXITSTATUS(status);
}

}  // namespace detail

// Runs probe in a forked child, so what it changes in its process (the environment, locks,
// descriptors) leaves the test's own process alone. Returns the probe's result (0-125), 127 when
// the child could not start or died.
inline int RunInChild(const std::function<int()>& probe) {
    return detail::RunChild([] { return true; }, probe);
}

// Runs probe in a forked child that has dropped to "nobody" and no supplementary groups; returns
// the probe's result (0-125), 126 when the child could not drop its privileges (the test does not
// run as root, or there is no such user), 127 when it could not start or died.
inline int RunAsNobody(const std::function<int()>& probe) { return detail::RunChild(detail::DropToNobody(), probe); }

// Another user's folder holding their link to something of ours: makes folder (mode 0755) owned by
// nobody and, as nobody, the link name in it naming target. False when nobody could not.
inline bool NobodysFolderWithLink(const std::string& folder, const std::string& name, const std::string& target) {
    const passwd* nobody = ::getpwnam("nobody");
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (nobody == nullptr || failed || ::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
        ::chmod(folder.c_str(), 0755) != 0)
        return false;
    return RunAsNobody([&] { return ::symlink(target.c_str(), (folder + "/" + name).c_str()) == 0 ? 0 : 1; }) == 0;
}

// Runs probe as RunAsNobody does and returns the text it made, for probes that have more to tell
// than an exit status; std::nullopt when the child could not drop its privileges, died, or could
// not hand the text over.
inline std::optional<std::string> ReportAsNobody(const std::function<std::string()>& probe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    std::string report;
    bool writeEndOpen = true;
    const int status = detail::RunChild(
        detail::DropToNobody(),
        [&] {
            ::close(fds[0]);
            const std::string text = probe();
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
                if (n <= 0) return 3;
                done += static_cast<std::size_t>(n);
            }
            return 0;
        },
        // Read while the child runs, so a report larger than the pipe holds cannot stall it.
        [&] {
            ::close(fds[1]);
            writeEndOpen = false;
            report = ReadToEnd(fds[0]);
        });
    if (writeEndOpen) ::close(fds[1]);
    ::close(fds[0]);
    if (status != 0) return std::nullopt;
    return report;
}

// Makes a FIFO at fifo, which no process writes to, and runs call, which reads it. True when call
// returned on its own. A reader that opens a FIFO plainly waits for a writer: when call has not
// returned after a minute, a writer is opened so it can return, and the result is False, so a
// test of "never blocks" fails instead of hanging.
inline bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& call) {
    if (::mkfifo(fifo.c_str(), 0600) != 0) return false;
    auto running = std::async(std::launch::async, call);
    if (running.wait_for(std::chrono::minutes(1)) == std::future_status::ready) return true;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    running.wait();
    if (writer >= 0) ::close(writer);
    return false;
}

// Counts, while it lives, how often a file of the folder is replaced by a rename onto its name: a
// rewrite through a temporary file and a rename is one replacement. Counted from the kernel's
// notices (inotify), which are queued as the renames happen, so nothing is timed.
class ReplacementCounter {
public:
    explicit ReplacementCounter(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Both halves of a rename: the kernel merges a notice with an identical one queued just
        // before it, and the temporary name between two renames onto the file keeps them apart.
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~ReplacementCounter() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReplacementCounter(const ReplacementCounter&) = delete;
    ReplacementCounter& operator=(const ReplacementCounter&) = delete;

    // The renames onto name since the last call (or since it was made); -1 when nothing can be
    // watched here.
    int Count(const std::string& name) {
        if (fd_ < 0) return -1;
        int count = 0;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name == event->name) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int fd_;
};

}  // namespace testsupport
