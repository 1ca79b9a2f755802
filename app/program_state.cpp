/*
 * Holds the process-wide paths and mode flags, builds the version text, hands the modes to the
 * translator and puts everything back to its start values for tests.
 */
#include "app/program_state.h"

namespace app {

std::string sIniFile;
std::string sUserDataFolder;
bool bCommandLineMode = false;
bool bAutomationMode = false;
std::string sLastCommandLineError;
bool gbPostErrorLevel = false;

std::string VersionText() {
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + std::to_string(kVersionRevision);
}

void PublishTranslatorEnvironment() {
    foundation::SetTranslatorEnvironment({sIniFile, sUserDataFolder, bCommandLineMode, bAutomationMode});
}

void ResetProgramStateForTesting() {
    sIniFile.clear();
    sUserDataFolder.clear();
    bCommandLineMode = false;
    bAutomationMode = false;
    // This list lives in the type catalogues, yet it is cleared here along with the flags.
    clnWordConvertTypeExtensions.clear();
    sLastCommandLineError.clear();
    gbPostErrorLevel = false;
}

}  // namespace app
