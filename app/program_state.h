#pragma once
// The state the whole process shares. Each of these is set once by start-up or by a command line
// and read by faces that never see each other: /I swaps the settings INI for the rest of the
// process, and the modes decide whether a box may wait for a person in the windows, the runner, the
// automation service and the translator alike. The run state itself (settings, grids, controls,
// session, run loop) is not here: each face holds it. Several of these live where their owner lives
// and are only named here (sDataFolder in the settings location, sLanguageName and bCJKLanguage in
// the translator). One thread: the program's main thread.
#include <cstdint>
#include <map>
#include <string>

#include "foundation/settings_location.h"
#include "foundation/translator.h"
#include "jobs/type_catalogues.h"

namespace app {

// Results of RunCommandLine (and of the automation service's DoCommandLine).
enum CommandLineResultCodes : std::int32_t {
    CommandLineWindowShown = 1,  // the windows are shown and the program keeps running
    CommandLineSucceeded = 0,
    CommandLineBadArguments = -3,
    CommandLineRunFailed = -4,
};

// Full path of the settings INI; /I replaces it for the rest of the process.
extern std::string sIniFile;
// The per-user data folder (languages, demo folders), with a trailing "/".
extern std::string sUserDataFolder;
// The folder of the settings INI, without a trailing "/" (kept by the settings location).
using foundation::sDataFolder;
// A command line drives this process: no window, no box, no question; nothing is saved.
extern bool bCommandLineMode;
// The process serves the automation service.
extern bool bAutomationMode;
using foundation::bCJKLanguage;
using foundation::sLanguageName;
// Extensions of the extra Word save formats, keyed by the format code as decimal text (kept by the
// type catalogues, which look codes up there).
using jobs::clnWordConvertTypeExtensions;
// Error text of the last runner call that ended with -4 (its first failure) or -3 (what refused the
// command line; "" when nothing names it).
extern std::string sLastCommandLineError;
// The result of this command-line run becomes the process's exit code (/P).
extern bool gbPostErrorLevel;

// The program's version (14.0.1) and the name its log header and splash use.
inline constexpr int kVersionMajor = 14;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 1;
inline constexpr const char* kProgramFileName = "Lomf";

// "14.01": the major version, ".", then the minor version and the revision written together.
std::string VersionText();

// Hands the current modes and paths to the translator (it reads them when it starts and when it
// decides whether a language window may be shown).
void PublishTranslatorEnvironment();

// Back to the state a fresh process starts with; for tests only.
void ResetProgramStateForTesting();

}  // namespace app
