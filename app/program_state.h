#pragma once
// The state the whole program shares: start-up, the command-line runner and its grammar, the
// automation service, the windows and the engine read and write these. Several of them live where
// their owner lives and are only named here (sDataFolder in the settings location, sLanguageName and
// bCJKLanguage in the translator). One thread: the program's main thread.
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
// Code is filling controls or grids, or a run is going on: change handlers do nothing.
extern bool bIgnoreControlEvents;
using foundation::bCJKLanguage;
using foundation::sLanguageName;
// Unit of the formatting dialogs: 1 inch, 2 centimetre; 0 until the main window's settings are read.
extern std::int16_t glnMeasurement;
// The word-processing control's last reported error (-1234: a load failed without one).
extern std::int32_t lLastTXError;
extern std::string sLastTXError;
// Extensions of the extra Word save formats, keyed by the format code as decimal text (kept by the
// type catalogues, which look codes up there).
using jobs::clnWordConvertTypeExtensions;
// Error text of the last runner call that ended with -4.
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
