#pragma once
// The conversion item: one job task, either a conversion (input file or mask rendered to image files)
// or a special process (append, remove empty lines, search and replace, launch a program).
// A plain record: every way into the engine fills one, validation completes it, the run steps write
// their result into lErr and sErr. Copy it freely; a default-constructed item holds the creation values.
// Nothing here throws.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/search_and_replace_switches.h"

namespace jobs {

// Type code meaning "no type given" in lOriginalFileType and lTargetFileType.
inline constexpr std::int32_t FileTypeNotSet = -12345678;

// lSpecialProcess, and the number behind "S" in sActionToDo.
enum SpecialProcessCodes : std::int32_t {
    SpecialProcessNone = 0,           // a conversion item
    SpecialProcessReloadJobFile = 1,  // only rows the job-file reader adds: load the next chunk
    SpecialProcessAppend = 50,        // append the input to the output file
    SpecialProcessRemoveEmptyLines = 55,
    SpecialProcessSearchAndReplace = 56,
    SpecialProcessLaunchProgram = 60,
    SpecialProcessNotListed = -1,  // the request entry at the end of the editor's list
};

// lConversionMethod.
enum ConversionMethodCodes : std::int32_t {
    ConversionMethodWord = 1,            // through Microsoft Word (letter M in a job row)
    ConversionMethodTextControl = 2,     // through the word-processing control; the creation value
    ConversionMethodSpecialProcess = 4,  // a special item as the editor builds it
};

// The switches of search and replace are the base; a new item is case-sensitive.
class clsConversionOptions : public foundation::SearchAndReplaceSwitches {
public:
    clsConversionOptions() { bCaseSensitive = true; }

    std::string sExtraParams = "1";  // image options record; "1" holds no "^" and sets no option
    std::string sActionToDo = "C";   // "C", or "S" followed by the process number
    std::string sCurrentBatchJobFile;
    std::string sOriginalFile;  // input file or folder with mask; process 60: the program
    std::int32_t lOriginalFileType = FileTypeNotSet;
    std::string sTargetFile;        // output file or folder with "*"; process 60: the arguments
    bool bVerbose = false;          // command line /V
    bool bOpenButDoNotRun = false;  // command line /O
    std::int32_t lTargetFileType = FileTypeNotSet;
    bool bDoSubFolders = false;
    bool bSaveInOriginalFolder = false;
    std::int32_t lConversionMethod = ConversionMethodTextControl;
    bool bPostErrorLevel = false;  // command line /P
    std::string sSubFolder;        // per input file: its folder relative to the mask's folder
    std::int32_t lSpecialProcess = SpecialProcessNone;
    std::int32_t lCommandLineThreadPriority = 32;  // 64 idle, 32 normal, 128 high, 256 realtime
    std::int32_t lCommandLineWindowState = 1;      // 0 hidden, 1 normal, 3 maximised, 6 minimised
    std::int32_t lCommandLineWaitTime = -1;        // seconds; -1 waits without limit
    std::int32_t lCommandLineExitCode = 0;
    std::string sFindString;
    std::string sReplaceString;
    std::string sIniFileOverride;         // command line /I
    std::string sLogFile;                 // command line /L
    std::string sLogAsConversionJobFile;  // command line /B
    std::string sCLBatchJobFile;          // command line /J
    std::string sErr;
    std::int32_t lErr = 0;
};

// A job row keeps its cells apart with TAB and its rows with CR LF, so a text holding any of the three
// would shift cells or split the row when written. True when text holds none of them.
bool FitsInJobCell(std::string_view text) noexcept;

// True when every text of the item that a job row carries (image options, action, input, output,
// find and replacement text) fits in a job cell. Callers refuse the item when this is False.
bool ItemFitsInJobRow(const clsConversionOptions& item) noexcept;

}  // namespace jobs
