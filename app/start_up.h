#pragma once
// Start-up of the program: which of the three ways the process runs (automation service, windowed
// program, command-line run), the per-user initialisation under the cross-process lock, the
// once-per-user copy of the demo folders, and what becomes of the runner's result.
//
// One thread: the program's main thread. Nothing here throws.
#include <cstdint>
#include <string>
#include <vector>

namespace app {

// Name of the per-user file that records the demo install; it lies beside the settings INI so that
// /I, which only changes the settings INI of a run, never moves it.
inline constexpr const char* kProgramRegistryFile = "Lomf_Registry.INI";

// What Main decided.
enum class StartUpOutcome {
    AutomationStart,  // an argument is the automation switch: nothing was initialised
    WindowShown,      // the windowed program runs on until its frame closes
    Ended,            // a command-line run is over: end the process with ExitCode
};

struct StartUpResult {
    StartUpOutcome outcome = StartUpOutcome::Ended;
    std::int32_t runnerResult = 0;
    int exitCode = 0;  // what the shell sees (8 bits: -3 gives 253, -4 gives 252)
};

// True when one of the arguments is exactly the automation switch ("-Embedding"), in any letter case.
bool IsAutomationStart(const std::vector<std::string>& arguments);

// The process's entry routine. Call SetProcessArguments first.
StartUpResult Main();

// The exit code of a command-line run: the result when /P was given and it is not 0, else 0; as
// the 8-bit status the shell sees.
int CommandLineExitCode(std::int32_t result, bool bPostErrorLevel);

// The per-user data folder with a trailing "/": "<application data>/Brimwell, Inc/Loomfold/".
std::string DefaultUserDataFolder();

// After the settings lookup: when it refused the settings folder as not ours alone (another user
// could have made it first), says so on stderr and forgets that folder as the data folder, so the
// run goes on with the default settings and reads nothing of it (no language file, no demo record).
void ForgoRefusedSettingsFolder();

// The file that records the demo install ("" while the settings location is unknown).
std::string ProgramRegistryPath();

// Copies the demo folders ("Demo Data", "Demo Conversion Jobs", "Demo Batch Files", "Languages")
// from the program's data folder into sUserDataFolder once per user: "bDInstalled" is set to "TRUE"
// before copying, so a failed copy is not tried again; a user who already has a "Demo" folder gets
// nothing copied. Every failure ends it silently.
void InstallDemoData();

}  // namespace app
