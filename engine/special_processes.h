#pragma once
// The special processes a job row runs instead of a conversion ("S" followed by the process number):
// reload the next chunk of a job file (1), append (50), remove empty lines (55), search and replace
// (56) and launch a program (60). The row steps hand each item here; the result goes into the item's
// lErr and sErr and is returned. One thread: the one that owns the session's host. Nothing here
// throws.
#include <cstdint>
#include <string>

#include "engine/engine_session.h"
#include "jobs/conversion_options.h"

namespace engine {

// Result codes of the special processes (library codes pass through besides).
enum SpecialProcessResultCodes : std::int32_t {
    SpecialProcessSucceeded = 0,
    SpecialProcessOutputFailed = -2,   // the output could not be opened, created or saved
    SpecialProcessInputFailed = -3,    // the input could not be opened
    SpecialProcessSameFile = -6,       // input and output are the same file
    SpecialProcessNoOutput = -7,       // no output file exists after the operation
    SpecialProcessCannotLaunch = -10,  // the program could not be started
    SpecialProcessTimedOut = -11,      // the program was still running when the wait ended
};

// Runs the item's special process. Returns item.lErr: 0 when it succeeded, otherwise the failure's
// code with its text in item.sErr.
// - Around the file processes (50, 55, 56): with bRetainInputFileTimeStamp the input's times go
//   onto the output; after an append or an empty-line removal that succeeded, the input is deleted
//   (bDeleteOriginalFileAfterProcessing, and only when it is not the output itself) and then moved
//   (bMoveOriginalFileAfterProcessing); after a search and replace it may be moved, never deleted.
//   A move goes into sMoveFileToFolder (which gains a trailing "/") followed by item.sSubFolder;
//   an empty sMoveFileToFolder moves nothing; a failed move is not reported.
// - A library's -1 (a copy or rename that failed) is this file's failure: it becomes -2 with the
//   output's text, so it never reads as the row steps' "stop the run".
// - Process 1 reloads the job grid from item.sTargetFile at task item.lTargetFileType; when that
//   fails the result is -1 (the run must stop) with the reason in sErr.
// - Process 60 launches item.sOriginalFile with item.sTargetFile as its parameters
//   (LaunchProgramItem); neither is a file the process changes.
// - Any other number does nothing and reports the text of the item's current code.
std::int32_t PerformSpecializedItem(EngineSession& session, jobs::clsConversionOptions& item);

// False for 60 (launch) and 1 (reload), which work on no file; True for every other number.
bool IsFileProcess(std::int32_t lSpecialProcess);

// The translated text for item.lErr (the codes above; "" for any other code), with the output's or
// the input's path appended untranslated for -2 and -3.
std::string GetSpecialProcessMessage(EngineSession& session, const jobs::clsConversionOptions& item);

// Runs item.sOriginalFile with the parameters item.sTargetFile, the item's window state, priority
// class and wait time; both texts are left with their path tokens expanded. 0, -10 or -11; the
// program's exit code goes to item.lCommandLineExitCode (0 unless it ended within the wait).
std::int32_t LaunchProgramItem(EngineSession& session, jobs::clsConversionOptions& item);

// Expands the path tokens (%APPDATA% and the like) of program and parameters (both given back
// expanded), splits the parameters into an argument vector (platform/process: SplitParameters;
// never a shell) and starts the program. Then waits while it runs and the run is not paused,
// showing the run's elapsed seconds in panel 11 and letting pending window events run on every
// round, until waitSeconds have passed (-1: no limit). 0 when the program ended (exitCode receives
// its code), -10 when it could not be started, -11 when it was still running when the wait ended
// (time-out or pause); such a program is left running, never killed, and collected when it ends.
std::int32_t RunProgramAndWait(EngineSession& session, std::string& program, std::string& parameters,
                               std::int32_t windowState, std::int32_t priorityClass, std::int32_t waitSeconds,
                               std::int32_t& exitCode);

}  // namespace engine
