#pragma once
// Starting an outside program and waiting for it with a time-out, as the launch step of a job does.
//
// A program is started directly (posix_spawn), never through a shell: its parameters are one text
// split into an argument vector by SplitParameters, so nothing in them can run a second command.
// The program path is taken as it is written (a relative path from the current folder); the search
// path is not consulted. The child gets the caller's environment and current folder, /dev/null as
// its standard input, output and error (never the caller's pipes, which a program left running
// would hold open), and no other descriptor.
//
// Priority classes (the job's numbers) become nice values; a caller that is not root never gets a
// child above normal priority (nor above its own). The window state is a hint only: programs on
// this platform place their own windows.
//
// A program still running when the caller stops waiting is left running, never killed: when the
// RunningProgram is destroyed it hands the child to a reaper that collects it whenever it ends, so
// it never lingers as a zombie. No call throws; failures come back as the results documented below.
// One thread uses one RunningProgram at a time.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::process {

// Priority classes, numbered as the job rows store them.
inline constexpr std::int32_t kPriorityIdle = 64;
inline constexpr std::int32_t kPriorityBelowNormal = 16384;
inline constexpr std::int32_t kPriorityNormal = 32;
inline constexpr std::int32_t kPriorityAboveNormal = 32768;
inline constexpr std::int32_t kPriorityHigh = 128;
inline constexpr std::int32_t kPriorityRealtime = 256;

// The nice value a priority class asks for: idle 19, below normal 10, normal 0, above normal -5,
// high -10, real time -15 (a nice value, never a real-time scheduling policy, which could starve
// the machine). Any other number counts as normal.
int NiceForPriorityClass(std::int32_t priorityClass);

// Splits a parameter text into arguments, by the rule Windows programs apply to their command
// line, so a job written there passes the same arguments here:
// - blanks and tabs outside double quotes separate arguments; runs of them count once;
// - a double quote starts or ends a quoted part (the quote itself is dropped); blanks inside a
//   quoted part belong to the argument, and "" gives an empty argument;
// - inside a quoted part, two double quotes in a row give one literal double quote;
// - backslashes are literal, except before a double quote: 2n backslashes and a quote give n
//   backslashes and the quote acts as above; 2n+1 backslashes and a quote give n backslashes and a
//   literal double quote.
// Nothing else is special: ";", "|", "&", "$", "`", "*" and redirections are ordinary characters.
std::vector<std::string> SplitParameters(std::string_view parameters);

// How a wait ended.
enum class WaitOutcome {
    Ended,     // the program has ended; ExitCode() holds its code
    TimedOut,  // the wait's time was up while the program still ran
    Stopped,   // betweenRounds answered false while the program still ran
};

// A started program.
class RunningProgram {
public:
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t ProcessId() const;

    // True once the program has ended (and has been collected); never blocks.
    bool HasEnded();

    // Waits until the program ends, waitSeconds have passed (-1: no limit; 0 or more: the time-out,
    // checked as "more than waitSeconds seconds"; any other negative number: no wait at all), or
    // betweenRounds answers false. betweenRounds
    // runs once before every round (a caller lets its pending window events run there); between
    // rounds the thread sleeps until the program ends or a round of about a tenth of a second is
    // over, so the wait never spins. An ended program wins over a time-out seen in the same round.
    WaitOutcome Wait(std::int32_t waitSeconds, const std::function<bool()>& betweenRounds);

    // The program's exit code (0 to 255) once it has ended; 128 + the signal number when a signal
    // ended it; 0 while it runs.
    std::int32_t ExitCode() const;

    struct Impl;
    explicit RunningProgram(std::unique_ptr<Impl> impl);

private:
    bool WaitForEnd(std::chrono::milliseconds upTo);

    std::unique_ptr<Impl> impl_;
};

// Starts program with the arguments (argv[0] is the program path, then arguments), the nice value
// of priorityClass and windowState as a hint. nullptr when it cannot be started (missing, not
// executable, not a file, out of resources); errorText then says why.
std::unique_ptr<RunningProgram> StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                             std::int32_t windowState, std::int32_t priorityClass,
                                             std::string& errorText);

}  // namespace platform::process
