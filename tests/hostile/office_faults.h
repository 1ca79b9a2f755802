#pragma once
// Finds the office process a run started and strikes it while it works on a given document: the
// office is the soffice.bin whose command line names a marker (the private home of a lomf run) or
// whose parent is this process. For tests only.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/test_support.h"

namespace hostile {

// A file below /proc; empty when the process went meanwhile (a stream would throw on that read).
inline std::string ReadProcFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text = testsupport::ReadToEnd(fd);
    ::close(fd);
    return text;
}

// The parent of pid, 0 when it is gone.
inline pid_t ParentOf(pid_t pid) {
    const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos ? 0 : std::atoi(stat.c_str() + close + 4);
}

// The soffice.bin processes matching: marker in their command line, or (empty marker) descendants
// of ancestor (this process unless named).
inline std::vector<pid_t> OfficeProcesses(const std::string& marker, pid_t ancestor = ::getpid()) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string base = "/proc/" + std::string(entry->d_name);
        const std::string cmdline = ReadProcFile(base + "/cmdline");
        // The office's program itself; the sandbox's processes name it among their arguments.
        const std::string program = cmdline.substr(0, cmdline.find('\0'));
        if (!program.ends_with("/soffice.bin")) continue;
        if (!marker.empty()) {
            if (cmdline.find(marker) != std::string::npos) found.push_back(pid);
            continue;
        }
        // The office runs in its sandbox, a few generations below us.
        pid_t above = pid;
        for (int depth = 0; depth < 4 && above > 1 && above != ancestor; ++depth) above = ParentOf(above);
        if (above == ancestor) found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

// True while pid has path open. Told by the file itself, not by the name the link shows: an office
// in its sandbox sees the file through a mount of its own.
inline bool HoldsOpen(pid_t pid, const std::string& path) {
    struct stat wanted {};
    if (::stat(path.c_str(), &wanted) != 0) return false;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        struct stat open {};
        if (::stat(fd.path().c_str(), &open) == 0 && open.st_dev == wanted.st_dev && open.st_ino == wanted.st_ino)
            return true;
    }
    return false;
}

// Watches from its own thread for an office that opens document, and sends it signal once.
class OfficeStriker {
public:
    OfficeStriker(std::string marker, std::string document, int signal)
        : thread_([this, marker = std::move(marker), document = std::move(document), signal] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
              while (!stop_ && std::chrono::steady_clock::now() < deadline) {
                  for (pid_t pid : OfficeProcesses(marker)) {
                      if (HoldsOpen(pid, document)) {
                          ::kill(pid, signal);
                          struck_ = pid;
                          return;
                      }
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~OfficeStriker() { Stop(); }
    OfficeStriker(const OfficeStriker&) = delete;
    OfficeStriker& operator=(const OfficeStriker&) = delete;

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The process struck, 0 when none was.
    pid_t Struck() const { return struck_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<pid_t> struck_{0};
    std::thread thread_;
};

}  // namespace hostile
