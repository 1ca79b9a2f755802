#pragma once
// The program's face of the search-and-replace library (libfenmoor.so.1): its nine switches as
// properties, a run that copies the input to the output and lets the library replace in the
// output, the texts of the library's result codes, and the tab-separated report of the matches of
// the last run.
//
// The program always runs the library synchronously, in its slot 0: every run has ended when
// SearchAndReplace returns, and its records stay readable until the next run. The library's
// switches are process-wide; SearchAndReplace sets all nine before each run. One thread (the
// host's); nothing here throws.
#include <cstdint>
#include <string>

#include "engine/engine_host.h"

namespace engine {

class clsFenmoor {
public:
    // All off when the object is made: case-insensitive, literal find text, matches allowed at
    // line starts and ends.
    bool bUseRegularExpressions = false;
    bool bRunOnSeparateThread = false;  // the program leaves it off
    bool bByteOffsetsOnly = false;      // records hold the byte offset twice instead of line and column
    bool bDoSubFolders = false;         // the program leaves it off
    bool bWholeWordOnly = false;
    bool bCaseSensitive = false;
    bool bMultiLine = false;
    bool bBeginningOfLine = false;  // on: no match may start at the beginning of a line
    bool bEndOfLine = false;        // on: no match may end at the end of a line

    // Replaces every match of sFindString by ReplaceWith in a copy of sFileIn that then takes the
    // place of sFileOut (unless both name the same file, which is then changed in place; the copies
    // let host's pending window events run first). The two texts (UTF-8) meet the file's text by
    // whole characters in its own encoding, as the library decides it, a case-insensitive search
    // ignoring the case of every letter. The library's result: 0 (also with no match), 1 to 16 an
    // expression that does not compile or a text the file's encoding cannot hold (16, "bad
    // argument"), -4 a file that cannot be read, -1 the rewritten file could not be put in place;
    // -1 when a copy failed. On any result but 0 the output is left as it was. After -1 errno holds
    // the system's reason (ENOSPC for a full disk, ENOTDIR for a path below a file), 0 when there was none.
    std::int32_t SearchAndReplace(foundation::Host& host, const std::string& sFileIn, const std::string& sFileOut,
                                  const std::string& sFindString, const std::string& ReplaceWith);

    // The text of a result code, translated by host: "" for 0, the expression errors 1 to 17, and
    // the library's names of its own codes: "FILE_RENAME_ERROR" (-1), "THREAD_NOT_ACTIVE" (-2),
    // "THREAD_KILLED" (-3), "INPUT_FILE_ERROR" (-4), "THREAD_MAX" (-9), "THREAD_CREATION_ERROR"
    // (-14), "INVALID_RECORD_NUMBER" (-22); "" for any other code.
    std::string SearchAndReplaceErrorString(foundation::Host& host, std::int32_t lErrorCode) const;

    // Writes the records of slot 0 to sReportPath: the header, translated by host, "Record", "Line",
    // "Column", "Text Found", "File" and one line per record (number, line, column, matched text,
    // path; with byte offsets the offset twice), or only "No matches found." (translated). Fields
    // are separated by TAB, lines end with CR LF. A record the library cannot give back whole is
    // written with what came back, and host beeps once for every answer that failed. The report
    // replaces an earlier one whole or not at all. True when written.
    bool SaveDataToTabFile(RunLoopWindow& host, const std::string& sReportPath) const;

    // Forwarders to the library: its answers unchanged.
    std::int32_t GetRecordPathInfo(std::string& RecordPath, std::int32_t Thread, std::int32_t RecordNumber) const;
    std::int32_t GetRecordTextInfo(std::string& StringFound, std::int32_t Thread, std::int32_t RecordNumber) const;
    std::int32_t GetRecordLocusInfo(std::int32_t Thread, std::int32_t RecordNumber, std::int32_t& LineNumber,
                                    std::int32_t& ColumnNumber) const;
    std::int32_t GetSearchCountInfo(std::int32_t Thread) const;
    double GetFolderProgressInfo(std::int32_t Thread) const;
    std::string GetCurrentFileInfo(std::int32_t Thread) const;
    std::int32_t ErrorInfo(std::int32_t Thread) const;
    void KillThreadNumber(std::int32_t Thread) const;
    void CleanUp() const;

private:
    // The copy the last run worked on and the output it stood for: its records name the output.
    std::string stagedCopy_;
    std::string stagedFor_;
};

}  // namespace engine
