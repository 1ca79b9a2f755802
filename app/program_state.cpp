#include "app/program_state.h"

namespace app {

std::string sIniFile;
std::string sUserDataFolder;
bool bCommandLineMode = false;
bool bAutomationMode = false;
bool bIgnoreControlEvents = false;
std::int16_t glnMeasurement = 0;
std::int32_t lLastTXError = 0;
std::string sLastTXError;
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
    bIgnoreControlEvents = false;
    glnMeasurement = 0;
    lLastTXError = 0;
    sLastTXError.clear();
    clnWordConvertTypeExtensions.clear();
    sLastCommandLineError.clear();
    gbPostErrorLevel = false;
}

}  // namespace app
