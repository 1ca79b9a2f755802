#pragma once
// The switches of the search-and-replace special process. The main window keeps them as settings
// (MainSettings, keys "bFenmCaseSensitive", "bFenmUseRegularExpression", "bFenmWholeWordOnly" ...)
// and every item of process 56 carries them into its run (clsConversionOptions, letters D X W B L
// Z J of a job row). Both hold this one struct, so the editor hands them on in one assignment and
// a switch added later reaches both.
#include <string>

namespace foundation {

struct SearchAndReplaceSwitches {
    bool bCaseSensitive = false;         // letter case counts
    bool bUseRegularExpression = false;  // the find text is a regular expression
    bool bFenmWholeWordOnly = false;
    bool bFenmBeginningOfLine = false;  // no match at the start of a line
    bool bFenmEndOfLine = false;        // no match at the end of a line
    bool bFenmMultiLine = false;        // an expression may span lines
    bool bFenmGenerateReportWhenDone = false;
    std::string sFenmReportFileName;  // the report written when bFenmGenerateReportWhenDone
};

}  // namespace foundation
