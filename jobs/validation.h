#pragma once
// Item validation: before an item enters the job from the item editor, and before a command line
// runs, the item is tested and, where it can be, completed (paths trimmed, a missing output name or
// extension filled in, missing output folders of conversion items created) and its types compared
// with the extensions of its paths. The outcome is one ValidationErrorCodes value in item.lErr.
//
// Two reporters turn the code into words: ReportValidationErrorGUI through the job window's boxes and notice
// (it may repair the item and says whether the caller may go on with it), and
// ReportValidationErrorCommandLine into the item's sErr and its log file.
//
// Validation never fails as an operation and never throws: every problem becomes a code. It creates
// folders only on the way to the output folder named (never for a relative path, never through a
// ".." among the folders still to be made); the write probe of the output folder is removed again.
#include <cstdint>
#include <string>

#include "foundation/main_settings.h"
#include "jobs/conversion_options.h"
#include "jobs/job_ui.h"
#include "jobs/type_catalogues.h"

namespace jobs {

// Values of lErr set by validation; 0 the item is valid.
enum ValidationErrorCodes : std::int32_t {
    ValidationPassed = 0,
    ValidationInputFolderMissing = -1,        // the folder of a wildcard input does not exist
    ValidationOutputNeedsWildcard = -2,       // wildcard input, output without "*"
    ValidationOutputMaskFolderMissing = -3,   // the folder of a wildcard output does not exist
    ValidationInputFileMissing = -4,          // a single input file does not exist
    ValidationOutputWildcardNotAllowed = -5,  // single input, wildcard in the output
    ValidationOutputFolderMissing = -6,       // the output file's folder does not exist
    ValidationOutputTypeHasNoExtension = -7,  // the output type has no image extension
    // Command line: the job file of /J does not exist. Window: output extension and type differ.
    ValidationJobFileMissingOrOutputMismatch = -8,
    ValidationInputExtensionMismatch = -9,  // input extension and input type differ
    ValidationOutputBlank = -11,
    ValidationImageOptionsBlank = -12,
    ValidationPdfToPdf = -13,
    ValidationUnknownSpecialProcess = -101,
    ValidationInputTypeUnsuitable = -102,  // or a "*" in the program path of process 60
    ValidationAppendOutputWildcard = -103,
    ValidationAppendOntoItself = -104,
    ValidationAppendOutputIsFolder = -105,
    ValidationFindTextEmpty = -110,
    ValidationSpecialExtensionMismatch = -111,  // input extension and type of a special item differ
    ValidationOutputFolderNotWriteable = -1000000,
};

// The main window as validation sees it.
struct ValidationWindow {
    // bConv_DontShowFileMismatchAgain and bSP_DontShowFileMismatchAgain: read by validation, set by
    // the window reporter's mismatch notices.
    foundation::MainSettings& settings;
    // The editor's boxes; nullptr when no editor is there (a command line).
    JobEditorBoxes* editor = nullptr;
    // A command line drives the program: no extension tests for conversion items.
    bool bCommandLineMode = false;
};

// Expands the path tokens of the item's paths for the tests, validates the item by its action
// ("S" in sActionToDo: a special item) and tests that its output folder (the input's folder when
// bSaveInOriginalFolder) can be written (-1000000, replacing any other code; not for process 60).
// Afterwards sTargetFile and sOriginalFile get their own text back, trimmed, unless validation
// completed them (they then stay expanded); sLogFile, sLogAsConversionJobFile and
// sCurrentBatchJobFile always get their text back. Does not clear lErr first: pass a new item.
// Returns item.lErr.
std::int32_t ValidateConversionOptions(clsConversionOptions& item, const ValidationWindow& window);

// The rules of a conversion item: image options, types, the command line's job file, trimming and
// completing the output (also in the editor's boxes), input and output paths with the creation of a
// missing output folder, and the extension tests (skipped on a command line and once the user asked
// not to see them again). The output is completed only when it is not blank.
void ValidateConversionItem(clsConversionOptions& item, const ValidationWindow& window);

// The rules of a special item (processes 50, 55, 56, 60): paths by process (no folder is made),
// input type, find text, then the extension test, which runs only when no other code was set.
// Sets lTargetFileType to lOriginalFileType.
void ValidateSpecializedItem(clsConversionOptions& item, const ValidationWindow& window);

// -111 when the input's extension differs from its type's extension in the table lConversionMethod
// selects; nothing once bSP_DontShowFileMismatchAgain is set. An input without extension passes.
void CheckInputExtensionMismatch(clsConversionOptions& item, const ValidationWindow& window);

// Tells the user in the window what item.lErr means, in prompter's words, through message boxes
// titled "Error" and, for a type mismatch, the never-again notice, whose box becomes the matching
// setting. It may repair the item: create a missing output folder (Yes to "Create it?"), take the
// recommended output folder (OK), or accept a mismatch (Continue sets lErr to 0). True when the
// caller should go on with the item although lErr is not 0 (folder created, recommendation taken,
// "Add anyway?" answered Yes); False otherwise. A folder that still does not exist after "Create it?" is
// reported and gives False. Nothing is shown for an item whose lErr is 0.
bool ReportValidationErrorGUI(const ValidationWindow& window, JobWindow& prompter, clsConversionOptions& item);

// Sets item.sErr to the command-line text of item.lErr in host's words (empty for a code without
// one) and appends it as one entry to item.sLogFile with LogMessage, shown in host's box as well when
// item.bVerbose. Nothing happens for an item whose lErr is 0.
void ReportValidationErrorCommandLine(clsConversionOptions& item, foundation::Host& host);

}  // namespace jobs
