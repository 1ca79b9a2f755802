/*
 * Decides how the process starts and, for a windowed or command-line start, does the per-user
 * set-up under the global mutex before handing control to RunCommandLine. The settings INI, the
 * user data folder and the command-line mode are fixed before the translator is told of them, so
 * its language choice sees the final values. The demo copy depends on the data folder that the
 * settings lookup left behind, and the runner's result is turned into an exit code only when the
 * run has ended.
 */
#include "app/start_up.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/command_line.h"
#include "app/main_window_state.h"
#include "app/program_state.h"
#include "foundation/folders.h"
#include "foundation/help_file.h"
#include "foundation/settings_location.h"
#include "foundation/translator.h"
#include "foundation/utilities.h"
#include "platform/ini/ini.h"
#include "platform/shell/shell.h"

namespace app {
namespace {

// Uppercases byte by byte; the cast to unsigned char keeps std::toupper defined for bytes above
// 127.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool IsAutomationStart(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) { return IsAutomationSwitch(a); });
}

std::string DefaultUserDataFolder() {
    std::string folder = foundation::ExpandPathTokens("%APPDATA%/Brimwell, Inc/Loomfold/");
    // Adds a trailing slash when the expansion lacks one; an empty expansion stays empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string ProgramRegistryPath() {
    if (foundation::sDataFolder.empty()) return {};
    return foundation::sDataFolder + "/" + kProgramRegistryFile;
}

void InstallDemoData() {
    const std::string registry = ProgramRegistryPath();
    if (registry.empty()) return;
    // Any stored value other than "FALSE", in any case ("true", "Yes"), counts as already
    // installed.
    if (Upper(platform::ini::GetProfileString(registry, "Settings", "bDInstalled", "FALSE")) != "FALSE") return;
    // The flag is written first, so a failed write means no copy is made, and a copy that fails
    // later is never retried.
    if (!platform::ini::WriteProfileString(registry, "Settings", "bDInstalled", "TRUE")) return;
    const std::string userFolder = DefaultUserDataFolder();
    if (foundation::FolderExists(userFolder + "Demo/")) return;
    const std::string dataFolder = platform::shell::ProgramDataFolder();
    if (dataFolder.empty()) return;
    for (const char* name : {"Demo Data", "Demo Conversion Jobs", "Demo Batch Files", "Languages"}) {
        // The copies go to the default user folder even when sUserDataFolder was cleared.
        foundation::CopyFolderTree(dataFolder + "/" + name, userFolder + name, false);
    }
}

void ForgoRefusedSettingsFolder() {
    const std::string refusal = foundation::SettingsFolderRefusal();
    // Acts only when the lookup produced no INI path and gave a refusal.
    if (!sIniFile.empty() || refusal.empty()) return;
    // Nothing of that folder is read or written: not the demo record, not a language file.
    foundation::sDataFolder.clear();
    sUserDataFolder.clear();
    std::fprintf(stderr, "lomf: %s\n", foundation::EscapeControlCharacters(refusal).c_str());
}

int CommandLineExitCode(std::int32_t result, bool bPostErrorLevel) {
    if (!bPostErrorLevel || result == 0) return 0;
    // The unsigned cast makes the mask well defined: -4 is 0xFFFFFFFC, whose low byte is 252.
    return static_cast<int>(static_cast<std::uint32_t>(result) & 0xFFu);
}

StartUpResult Main() {
    StartUpResult outcome;
    const std::string& arguments = ProcessArguments();
    // Checked before the mutex and the settings lookup, so an automation start touches none of
    // them.
    if (IsAutomationStart(ProcessArgumentList())) {
        outcome.outcome = StartUpOutcome::AutomationStart;
        return outcome;
    }

    foundation::AcquireGlobalMutex();
    sIniFile = foundation::GetSettingsIniPath(foundation::SettingsProductMainProgram);
    sUserDataFolder = DefaultUserDataFolder();
    ForgoRefusedSettingsFolder();
    // Decided before the translator starts: a command-line start never asks for a language.
    bCommandLineMode = !arguments.empty();
    PublishTranslatorEnvironment();
    InstallDemoData();
    foundation::InitializeTranslator(true);
    foundation::InitHelpFile();
    // The mutex covers only the per-user set-up; the command-line run itself happens outside it.
    foundation::ReleaseGlobalMutex();

    std::string commandText;
    outcome.runnerResult = RunCommandLine(commandText);
    if (outcome.runnerResult == CommandLineWindowShown) {
        outcome.outcome = StartUpOutcome::WindowShown;
        return outcome;
    }
    outcome.outcome = StartUpOutcome::Ended;
    // A Word kept running for speed is let go before the process ends.
    if (IsMainWindowLoaded()) MainWindow().workbench.session.Word().SetOptimizeForSpeed(false);
    const bool known = outcome.runnerResult == CommandLineSucceeded ||
                       outcome.runnerResult == CommandLineBadArguments || outcome.runnerResult == CommandLineRunFailed;
    // Any result outside the three known codes ends the process with 0.
    outcome.exitCode = known ? CommandLineExitCode(outcome.runnerResult, gbPostErrorLevel) : 0;
    return outcome;
}

}  // namespace app
