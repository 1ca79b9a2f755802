#pragma once
// The office's process: started with an argument vector, in a process group of its own, and tied
// to ours so it never outlives us; with umask 077, no core dumps and a memory ceiling. Internal to the office layer.
// The child we start is the office's watcher, a small process of ours that starts the office as
// its own child: when we die (even by SIGKILL) or ask it to, it kills the office's process group
// and every process the office left without a parent (a sandbox still being set up), then ends.
// So no office outlives us, whenever we die. No call throws.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::office::detail {

class OfficeChild {
public:
    OfficeChild() = default;
    ~OfficeChild();  // kills and reaps a child still running
    OfficeChild(const OfficeChild&) = delete;
    OfficeChild& operator=(const OfficeChild&) = delete;

    // Starts program with argv (argv[0] included) and environment ("NAME=value" each, nothing else
    // of ours), its address space limited to memoryCeiling bytes (0: no limit). False, with the
    // reason in errorText, when it cannot be started; a child already running is killed first.
    bool Start(const std::string& program, const std::vector<std::string>& argv,
               const std::vector<std::string>& environment, std::uint64_t memoryCeiling, std::string& errorText);

    // True while the child runs; reaps it and records its exit status once it has ended.
    bool Running();
    // The exit code of an ended child, -1 while it runs, when it died from a signal or never ran.
    int ExitCode() const { return exitCode_; }
    // The signal that ended the child, 0 when none.
    int TermSignal() const { return termSignal_; }

    // Has the watcher kill the office and all it left, and reaps the watcher.
    void Kill();
    // Asks the watcher to kill the office and all it left, and leaves the reaping to the owner: the
    // one call that is safe from another thread (the time-out watchdog).
    void Signal() const;
    // Waits up to milliseconds for the child to end on its own; true when it has.
    bool WaitForEnd(int milliseconds);

    pid_t Pid() const { return pid_.load(); }

private:
    void Reaped(int status);

    std::atomic<pid_t> pid_{0};
    int exitCode_ = -1;
    int termSignal_ = 0;
};

}  // namespace platform::office::detail
