/*
 * Checks a job item (clsConversionOptions) before it is added or run, and reports the outcome
 * either through message boxes or through log lines. ValidateConversionOptions expands the path
 * tokens, then hands the item to the conversion or special-item validator. The validator leaves
 * its first failing code in item.lErr, and on the way it may complete the output name or create
 * output folders. A writeability test of the output folder follows, and then the path fields get
 * back their token form. ReportValidationErrorGUI turns lErr into boxes and prompts through
 * WindowReporter and returns whether to go on. ReportValidationErrorCommandLine turns it into
 * lines for sErr and the log.
 */
#include "jobs/validation.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "jobs/file_type_codes.h"
#include "platform/text/ascii_case.h"
#include "platform/text/trim.h"

namespace jobs {
namespace fs = std::filesystem;
using platform::text::TrimSpaces;

namespace {

// CR separates the parts of a box text; CRLF joins the command-line lines in sErr.
constexpr const char* CR = "\r";
constexpr const char* LF = "\n";
constexpr const char* CRLF = "\r\n";

// ---- Texts (English; every piece is shown translated) -------------------------------------------

constexpr const char* kInputFolder = "Input Folder";
constexpr const char* kInputFile = "Input File";
constexpr const char* kOutputFolder = "Output Folder";
constexpr const char* kOutputFile = "Output File";
constexpr const char* kNoSuchPath = "does not exist.";
constexpr const char* kOutputNeedsWildcard = "'Output File' must have wild card (*) since Input file has a wildcard.";
constexpr const char* kWildcardExample = "For example: 'C:\\MyFiles\\*.PDF'";
constexpr const char* kOutputWildcardNotAllowed = "cannot have a wildcard (*) in it unless the Input file does.";
constexpr const char* kSpecialOutputWildcard = "cannot have a wildcard (*) for this special process";
constexpr const char* kImageOptionsBlank = "Conversion Options empty.";
constexpr const char* kPdfToPdf = "Input and Output file types are identical.";
constexpr const char* kUnknownSpecialProcess = "Invalid Special Process Identifier specified";
constexpr const char* kInputTypeUnsuitable = "Invalid Input file type for the Special Process specified.";
constexpr const char* kNotAFolder = "Output must be a specific file. Not a folder.";
constexpr const char* kFindTextEmpty = "String to find and replace is empty.";

// Window only.
constexpr const char* kUnableToAdd = "Unable to add/update: ";
constexpr const char* kOutputNotSpecified = "Output file not specified. Use a wildcard to specify whole folder.";
constexpr const char* kCreateMaskFolder = "does not exist. Create it?";
constexpr const char* kCreateFolder = "does not exist.  Create it?";
constexpr const char* kCreateItAgain = "Create it?";
constexpr const char* kFolderNotCreated = "could not be created.";
constexpr const char* kInputNotSpecified = "Input File has not been specified.";
constexpr const char* kAddAnyway = "Add anyway?";
constexpr const char* kInvalidOutputType = "Invalid Output File type specified";
constexpr const char* kOutputNotSpecifiedShort = "Output File has not been specified.";
constexpr const char* kAppendOntoItself = "Input and Output File are the same. Cannot concatenate a file onto itself";
constexpr const char* kUseRecommendedFolder = "Do you want to use the recommended output folder path below instead";
constexpr const char* kOutputMismatchCaption = "Output File Type Mismatch";
constexpr const char* kOutputMismatchNotice =
    "'Convert to File Format' and 'Output File' extension do not match.  For example, you may have chosen .HTM "
    "for the file format, but specified .DOC for the file extension.  Do you want to continue?";
constexpr const char* kInputMismatchCaption = "Input File Type Mismatch";
constexpr const char* kInputMismatchNotice =
    "'Input File Format' and 'Input File' extension do not match.  For example, you may have chosen .RTF for the "
    "file format, but specified .HTM for the file extension.  Do you want to continue?";
constexpr const char* kSpecialMismatchCaption = "File Type Mismatch";
constexpr const char* kSpecialMismatchNotice =
    "'File Format' and 'Input File' extension do not match.  For example, you may have chosen .RTF for the file "
    "format, but specified .HTM for the file extension.  Do you want to continue?";

// Command line only.
constexpr const char* kInvalidOutputTypeSwitch = "Invalid Output File type specified (/C# switch).";
constexpr const char* kOutputTypeTableHint =
    "If you are not using the built in 'Loomfold' conversion, use the correct Output type lookup table";
constexpr const char* kJobFileMissing =
    "Conversion Job File (*.ZQW) specified in the command line (/J) does not exist.";
constexpr const char* kCannotAppendToItself = "Cannot concatenate a file with itself.";

// ---- Text helpers -------------------------------------------------------------------------------

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }
// Input wildcards count both "*" and "?", while the output checks below look for "*" only.
bool HasWildcard(std::string_view path) { return Contains(path, '*') || Contains(path, '?'); }

// The last "." of the path's last component: a dot in a folder name ("/my.folder/out") says nothing
// about the file's extension.
std::size_t ExtensionDot(std::string_view path) {
    // Only "/" is treated as a separator. For "/my.folder/out" the dot is at 3 and the slash at
    // 10, so the result is npos.
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return dot;
    const auto slash = path.rfind('/');
    return (slash != std::string_view::npos && slash > dot) ? std::string_view::npos : dot;
}

// The text after ExtensionDot with trailing blanks removed; "" when the name has no dot.
std::string NameExtension(std::string_view path) {
    // For example, "/out/a.JPG  " gives "JPG", and "/out/a" gives "".
    const auto dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string()
                                         : std::string(platform::text::TrimTrailingSpaces(path.substr(dot + 1)));
}

// The path up to its first "*" (the folder of a mask such as "/out/*.jpg").
std::string BeforeFirstStar(const std::string& path) { return path.substr(0, path.find('*')); }

// Any "S" anywhere in sActionToDo makes the item a special one.
bool IsSpecialItem(const clsConversionOptions& item) { return Contains(item.sActionToDo, 'S'); }

// Restores a path field's own text (trimmed) when validation left its expanded form as it was, so
// that path tokens stay in the item; a path that validation completed stays expanded.
void RestoreUnlessCompleted(std::string& field, const std::string& kept) {
    // If validation appended ".jpg" to the expanded path, the two no longer match, so the
    // completed expanded path is kept. An untouched path goes back to its token form.
    if (TrimSpaces(field) == foundation::ExpandPathTokens(kept)) field = std::string(TrimSpaces(kept));
}

// Makes folder with its missing parents; True when it exists afterwards. Only an absolute path is
// made (a relative one would land wherever the program happens to run), and nothing is made when a
// folder still to be made is reached through "..": "/out/new/../x" would leave "/out/new" behind,
// outside the folder named.
bool MakeOutputFolder(const std::string& folder) {
    // An existing folder passes at once, whether relative or not.
    if (foundation::FolderExists(folder)) return true;
    if (folder.empty() || folder.front() != '/') return false;
    fs::path prefix;
    bool missing = false;
    // Iterating the path yields "/" first, then each part. The missing flag latches at the first
    // folder that does not exist, so a ".." before that point is allowed, but one after it
    // refuses.
    for (const fs::path& part : fs::path(folder)) {
        prefix /= part;
        missing = missing || !foundation::FolderExists(prefix.string());
        if (missing && part == "..") return false;
    }
    foundation::CreateFolderTree(folder);
    // Success is judged by the folder existing afterwards, not by anything CreateFolderTree
    // reports.
    return foundation::FolderExists(folder);
}

// Only text-like and Word types can be appended, stripped of empty lines or searched.
bool SuitsSpecialProcess(std::int32_t type) {
    switch (type) {
        case FileTypeText:
        case FileTypeTextOther:
        case FileTypeHtml:
        case FileTypeRtf:
        case FileTypeUnicodeText:
        case FileTypeDoc:
        case FileTypeDocx: return true;
        default: return false;
    }
}

// The path the output-folder test looks at.
const std::string& OutputFolderTestPath(const clsConversionOptions& item) {
    // When saving beside the input, the output folder is the input's, so that path is tested
    // instead.
    return item.bSaveInOriginalFolder ? item.sOriginalFile : item.sTargetFile;
}

// Lets the code write T("text") for host translation.
class Translation {
public:
    explicit Translation(foundation::Host& host) : host_(host) {}
    std::string operator()(const std::string& text) const { return host_.Translate(text); }

private:
    foundation::Host& host_;
};

// ---- The window reporter ------------------------------------------------------------------------

class WindowReporter {
public:
    // The prompter also serves as the translation host for T.
    WindowReporter(const ValidationWindow& window, JobWindow& prompter, clsConversionOptions& item)
        : window_(window), prompter_(prompter), item_(item), T(prompter) {}

    // Returns true only when the user chose to go on with the item despite the code.
    bool Report();

private:
    // Every box is captioned with the translated "Error".
    void Box(const std::string& text, BoxIcon icon = BoxIcon::Information) {
        prompter_.ShowMessageBox(text, T("Error"), BoxButtons::Ok, icon);
    }
    // True only when the answer equals the given yes button, so closing the box counts as no.
    bool Asks(const std::string& text, BoxButtons buttons, BoxIcon icon, BoxAnswer yes) {
        return prompter_.ShowMessageBox(text, T("Error"), buttons, icon) == yes;
    }
    std::string General(const std::string& text) { return T(kUnableToAdd) + CR + CR + text; }
    // The code's own box, then the same text once more after "Unable to add/update: ".
    void BoxTwice(const std::string& text) {
        Box(text);
        Box(General(text));
    }

    // The item's own panel: the path boxes of a special item lie on the Special panel.
    EditorBox OwnBox(EditorBox box) const {
        // A special item's path boxes are the Specialized ones, so focus lands on the panel that
        // is actually shown.
        if (!IsSpecialItem(item_)) return box;
        if (box == EditorBox::cbOriginalFile) return EditorBox::cbOriginalFileSpecialized;
        if (box == EditorBox::cbTargetFile) return EditorBox::cbTargetFileSpecialized;
        return box;
    }
    void Focus(EditorBox box) {
        // Without an editor there is nothing to focus, and the message is still shown.
        if (window_.editor != nullptr) window_.editor->FocusEditorBox(OwnBox(box));
    }

    bool OfferToCreate(const std::string& shown, const std::string& folder, const std::string& question);
    bool MismatchNotice(const char* caption, const char* notice, bool& setting, EditorBox box);
    bool OutputFolderNotWriteable();

    const ValidationWindow& window_;
    JobWindow& prompter_;
    clsConversionOptions& item_;
    Translation T;
};

// shown is the folder as the item names it; folder the same folder with its tokens expanded.
bool WindowReporter::OfferToCreate(const std::string& shown, const std::string& folder, const std::string& question) {
    // A blank folder means no output was named, so there is nothing to offer to create.
    if (TrimSpaces(shown).empty()) {
        Box(T(kOutputNotSpecified));
        Focus(EditorBox::cbTargetFile);
        return false;
    }
    const std::string text = T(kOutputFolder) + CR + CR + shown + CR + CR + question;
    if (!Asks(text, BoxButtons::YesNo, BoxIcon::Information, BoxAnswer::Yes)) {
        Focus(EditorBox::cbTargetFile);
        return false;
    }
    // The expanded form is what gets created; the shown form keeps the user's tokens.
    if (MakeOutputFolder(folder)) return true;
    // Going on would let an item in whose output has nowhere to go.
    Box(T(kOutputFolder) + CR + CR + shown + CR + CR + T(kFolderNotCreated));
    Focus(EditorBox::cbTargetFile);
    return false;
}

bool WindowReporter::MismatchNotice(const char* caption, const char* notice, bool& setting, EditorBox box) {
    // Always returns false. A Continue answer shows only as item_.lErr being reset to
    // ValidationPassed. The "don't show again" setting follows the checkbox whichever button was
    // clicked.
    const PromptWithDisableOptionAnswer answer = prompter_.PromptWithDisableOption(T(caption), T(notice));
    if (answer.bClickedContinue) {
        item_.lErr = ValidationPassed;
    } else {
        Focus(box);
    }
    setting = answer.bClickedCheckBox;
    return false;
}

bool WindowReporter::OutputFolderNotWriteable() {
    std::string suggestion;
    std::string message;
    // CheckOutputFolder fills the message and a suggested folder. When its status is
    // OutputFolderNotWriteable there is no way forward. Otherwise the suggestion is offered, and
    // accepting it rewrites both the item and the editor box.
    const int status = foundation::CheckOutputFolder(item_.sTargetFile, suggestion, message);
    std::string text = T(message) + CR + CR + foundation::ExpandPathTokens(item_.sTargetFile) + CR + CR;
    bool goOn = false;
    if (status == foundation::OutputFolderNotWriteable) {
        Box(text, BoxIcon::Critical);
    } else {
        text += T(kUseRecommendedFolder) + ":" + CR + CR + suggestion;
        if (Asks(text, BoxButtons::OkCancel, BoxIcon::Exclamation, BoxAnswer::Ok)) {
            item_.sTargetFile = suggestion;
            if (window_.editor != nullptr)
                window_.editor->SetEditorBoxText(OwnBox(EditorBox::cbTargetFile), suggestion);
            goOn = true;
        }
    }
    Focus(EditorBox::cbTargetFile);
    return goOn;
}

bool WindowReporter::Report() {
    // Folders are created from the expanded path, while the boxes show the item's own text.
    const std::string expandedTarget = foundation::ExpandPathTokens(item_.sTargetFile);
    switch (item_.lErr) {
        case ValidationPassed: return false;
        case ValidationInputFolderMissing:
            BoxTwice(T(kInputFolder) + CR + CR + foundation::GetParentFolderPath(item_.sOriginalFile) + CR + CR +
                     T(kNoSuchPath));
            Focus(EditorBox::cbOriginalFile);
            return false;
        case ValidationOutputNeedsWildcard:
            BoxTwice(T(kOutputNeedsWildcard) + CR + CR + T(kWildcardExample));
            Focus(EditorBox::cbTargetFile);
            return false;
        case ValidationOutputMaskFolderMissing:
            return OfferToCreate(BeforeFirstStar(item_.sTargetFile), BeforeFirstStar(expandedTarget),
                                 T(kCreateMaskFolder));
        case ValidationInputFileMissing:
            Focus(EditorBox::cbOriginalFile);
            // An empty input gets a plain notice; a named but missing file can still be added
            // after a Yes.
            if (item_.sOriginalFile.empty()) {
                Box(General(T(kInputNotSpecified)));
                return false;
            }
            return Asks(General(T(kInputFile) + CR + CR + item_.sOriginalFile + CR + CR + T(kNoSuchPath) + LF + LF +
                                T(kAddAnyway)),
                        BoxButtons::YesNo, BoxIcon::Information, BoxAnswer::Yes);
        case ValidationOutputWildcardNotAllowed:
            BoxTwice(T(kOutputFile) + CR + CR + item_.sTargetFile + CR + CR + T(kOutputWildcardNotAllowed));
            Focus(EditorBox::cbTargetFile);
            return false;
        case ValidationOutputFolderMissing: {
            // ValidateConversionItem already tried MakeOutputFolder, so this offer mostly appears
            // for relative paths, ".." paths, or folders that could not be made.
            const bool goOn = OfferToCreate(foundation::GetParentFolderPath(item_.sTargetFile),
                                            foundation::GetParentFolderPath(expandedTarget),
                                            T(kCreateFolder) + CR + CR + T(kCreateItAgain));
            if (goOn) Focus(EditorBox::cbTargetFile);
            return goOn;
        }
        case ValidationOutputTypeHasNoExtension: Box(T(kInvalidOutputType)); return false;
        // For a window this code means the output extension mismatch; the job-file meaning belongs
        // to the command line.
        case ValidationJobFileMissingOrOutputMismatch:
            return MismatchNotice(kOutputMismatchCaption, kOutputMismatchNotice,
                                  window_.settings.bConv_DontShowFileMismatchAgain, EditorBox::cbTargetFile);
        case ValidationInputExtensionMismatch:
            return MismatchNotice(kInputMismatchCaption, kInputMismatchNotice,
                                  window_.settings.bConv_DontShowFileMismatchAgain, EditorBox::cbOriginalFile);
        case ValidationOutputBlank:
            Focus(EditorBox::cbTargetFile);
            Box(General(T(kOutputNotSpecifiedShort)));
            return false;
        case ValidationImageOptionsBlank: Box(T(kImageOptionsBlank)); return false;
        case ValidationPdfToPdf: Box(T(kPdfToPdf)); return false;
        case ValidationUnknownSpecialProcess: Box(T(kUnknownSpecialProcess)); return false;
        case ValidationInputTypeUnsuitable: Box(T(kInputTypeUnsuitable)); return false;
        case ValidationAppendOutputWildcard:
            Box(T(kOutputFile) + CR + CR + item_.sTargetFile + CR + CR + T(kSpecialOutputWildcard));
            Focus(EditorBox::cbTargetFileSpecialized);
            return false;
        case ValidationAppendOntoItself:
            Box(T(kAppendOntoItself));
            Focus(EditorBox::cbTargetFileSpecialized);
            return false;
        case ValidationAppendOutputIsFolder:
            Box(T(kNotAFolder));
            Focus(EditorBox::cbTargetFileSpecialized);
            return false;
        case ValidationFindTextEmpty:
            Box(T(kFindTextEmpty));
            Focus(EditorBox::cbFindString);
            return false;
        case ValidationSpecialExtensionMismatch:
            return MismatchNotice(kSpecialMismatchCaption, kSpecialMismatchNotice,
                                  window_.settings.bSP_DontShowFileMismatchAgain, EditorBox::cbOriginalFileSpecialized);
        case ValidationOutputFolderNotWriteable: return OutputFolderNotWriteable();
        // An unknown code shows just the "Unable to add/update:" prefix.
        default: Box(General("")); return false;
    }
}

// The command line's texts, line by line: each line goes to the log (or stderr) as one line, where
// the control characters of the names in it are escaped.
std::vector<std::string> CommandLineLines(const clsConversionOptions& item, const Translation& T) {
    // One string per line. An empty vector means nothing is logged and sErr stays empty.
    switch (item.lErr) {
        case ValidationInputFolderMissing:
            return {T(kInputFolder), foundation::GetParentFolderPath(item.sOriginalFile), T(kNoSuchPath)};
        case ValidationOutputNeedsWildcard: return {T(kOutputNeedsWildcard), T(kWildcardExample)};
        case ValidationOutputMaskFolderMissing:
        case ValidationOutputFolderMissing:
            // The mask and plain-folder cases both name the target's parent folder here.
            return {T(kOutputFolder), foundation::GetParentFolderPath(item.sTargetFile), T(kNoSuchPath)};
        case ValidationInputFileMissing: return {T(kInputFile), item.sOriginalFile, T(kNoSuchPath)};
        case ValidationOutputWildcardNotAllowed:
            return {T(kOutputFile), item.sTargetFile, T(kOutputWildcardNotAllowed)};
        // The empty middle line stands where the window would show a path.
        case ValidationOutputTypeHasNoExtension: return {T(kInvalidOutputTypeSwitch), "", T(kOutputTypeTableHint)};
        case ValidationJobFileMissingOrOutputMismatch: return {T(kJobFileMissing)};
        case ValidationOutputBlank:
            // "does not exist" alone would send the user looking for a file nobody named.
            if (TrimSpaces(item.sTargetFile).empty()) {
                return {T(kOutputFile), item.sTargetFile, T(kNoSuchPath),
                        T("No output was named: name it with /T, or save beside the input with /G.")};
            }
            return {T(kOutputFile), item.sTargetFile, T(kNoSuchPath)};
        case ValidationImageOptionsBlank: return {T(kImageOptionsBlank)};
        case ValidationPdfToPdf: return {T(kPdfToPdf)};
        case ValidationUnknownSpecialProcess: return {T(kUnknownSpecialProcess)};
        case ValidationInputTypeUnsuitable: return {T(kInputTypeUnsuitable)};
        case ValidationAppendOutputWildcard: return {T(kOutputFile), item.sTargetFile, T(kSpecialOutputWildcard)};
        case ValidationAppendOntoItself: return {T(kCannotAppendToItself)};
        case ValidationAppendOutputIsFolder: return {T(kNotAFolder)};
        case ValidationFindTextEmpty: return {T(kFindTextEmpty)};
        case ValidationOutputFolderNotWriteable: {
            std::string suggestion;
            std::string message;
            // Run again only for its message; the suggested folder is of no use on a command line.
            foundation::CheckOutputFolder(item.sTargetFile, suggestion, message);
            return {T(kOutputFolder) + ": " + T(message), foundation::ExpandPathTokens(item.sTargetFile)};
        }
        default: return {};
    }
}

}  // namespace

// ---- Validation -----------------------------------------------------------------------------------

std::int32_t ValidateConversionOptions(clsConversionOptions& item, const ValidationWindow& window) {
    // Copies are kept before expansion, so the token forms can be restored at the end.
    const std::string keptTarget = item.sTargetFile;
    const std::string keptOriginal = item.sOriginalFile;
    const std::string keptLog = item.sLogFile;
    const std::string keptLogAsJob = item.sLogAsConversionJobFile;
    const std::string keptBatchJob = item.sCurrentBatchJobFile;
    for (std::string* path : {&item.sTargetFile, &item.sOriginalFile, &item.sLogFile, &item.sLogAsConversionJobFile,
                              &item.sCurrentBatchJobFile}) {
        *path = foundation::ExpandPathTokens(*path);
    }

    bool testOutputFolder = true;
    // A special item is validated by the special-item validator; any other item goes through the
    // conversion validator.
    if (IsSpecialItem(item)) {
        ValidateSpecializedItem(item, window);
        // A launched program's "output" is its argument list.
        testOutputFolder = item.lSpecialProcess != SpecialProcessLaunchProgram;
    } else {
        ValidateConversionItem(item, window);
    }
    // This test runs after either validator. When it fails, its code replaces whatever they set. A
    // blank path is skipped.
    if (testOutputFolder) {
        const std::string& path = OutputFolderTestPath(item);
        if (!TrimSpaces(path).empty() && !foundation::IsFolderWriteable(path))
            item.lErr = ValidationOutputFolderNotWriteable;
    }

    // The target and input paths keep a completion made by validation. The log and job fields
    // always get their own text back.
    RestoreUnlessCompleted(item.sTargetFile, keptTarget);
    RestoreUnlessCompleted(item.sOriginalFile, keptOriginal);
    item.sLogFile = keptLog;
    item.sLogAsConversionJobFile = keptLogAsJob;
    item.sCurrentBatchJobFile = keptBatchJob;
    return item.lErr;
}

void ValidateConversionItem(clsConversionOptions& item, const ValidationWindow& window) {
    // The conversion options are checked first, before any path is looked at.
    if (TrimSpaces(item.sExtraParams).empty()) {
        item.lErr = ValidationImageOptionsBlank;
        return;
    }
    // A PDF input cannot be converted to PDF or PDF/A.
    if (item.lOriginalFileType == FileTypePdf &&
        (item.lTargetFileType == ImageTypePdf || item.lTargetFileType == ImageTypePdfA)) {
        item.lErr = ValidationPdfToPdf;
        return;
    }
    // For a command-line job file only its existence is checked; all other checks are skipped.
    if (!item.sCLBatchJobFile.empty()) {
        if (!foundation::IsExistingFile(item.sCLBatchJobFile)) item.lErr = ValidationJobFileMissingOrOutputMismatch;
        return;
    }

    JobEditorBoxes* editor = window.editor;
    if (editor != nullptr) {
        // The editor boxes are trimmed too, so their text and the item stay in step for the
        // completion below.
        for (EditorBox box : {EditorBox::cbTargetFile, EditorBox::cbOriginalFile}) {
            editor->SetEditorBoxText(box, std::string(TrimSpaces(editor->EditorBoxText(box))));
        }
    }
    item.sTargetFile = std::string(TrimSpaces(item.sTargetFile));
    item.sOriginalFile = std::string(TrimSpaces(item.sOriginalFile));

    // Completing a blank output would name the root folder.
    if (item.sTargetFile.empty()) {
        item.lErr = ValidationOutputBlank;
        return;
    }

    // The image table's plain extension, possibly "". An empty one is refused only after the path
    // checks.
    const std::string ext = GetExtensionForFileType(item.lTargetFileType, false, ExtensionTableImage);
    const bool wildcardInput = HasWildcard(item.sOriginalFile);
    const std::string& target = item.sTargetFile;
    const std::size_t dot = ExtensionDot(target);
    std::string completion;
    if (dot == std::string::npos) {
        if (target.back() == '/') {
            // The extension also serves as the name of a single output: "/out/jpg.jpg".
            completion = wildcardInput ? "*." + ext : ext + "." + ext;
        } else if (wildcardInput && !Contains(foundation::GetFileNameOfPath(target), '*')) {
            completion = "/*." + ext;
        } else if (wildcardInput) {
            // A name pattern ("/out/*", "/out/pre_*") already names the outputs after their inputs:
            // it only lacks the extension, and is no folder to put a further "*" into.
            completion = "." + ext;
        } else if (foundation::FolderExists(target + "/")) {
            completion = "/" + ext + "." + ext;
        } else {
            completion = "." + ext;
        }
    } else if (dot > 0 && dot + 1 == target.size()) {
        completion = ext;
    }
    if (!completion.empty()) {
        item.sTargetFile += completion;
        // The same suffix is appended to the box's own text, which may still hold tokens.
        if (editor != nullptr) {
            editor->SetEditorBoxText(EditorBox::cbTargetFile,
                                     editor->EditorBoxText(EditorBox::cbTargetFile) + completion);
        }
    }

    // A single input file cannot recurse into subfolders or be saved beside itself, so both
    // options are cleared.
    if (!wildcardInput) {
        item.bDoSubFolders = false;
        item.bSaveInOriginalFolder = false;
        if (!foundation::IsExistingFile(item.sOriginalFile)) {
            item.lErr = ValidationInputFileMissing;
            return;
        }
        if (HasWildcard(item.sTargetFile)) {
            item.lErr = ValidationOutputWildcardNotAllowed;
            return;
        }
        // The output's parent folder is created here if it can be, so a missing-folder code means
        // MakeOutputFolder refused or failed.
        if (!MakeOutputFolder(foundation::GetParentFolderPath(item.sTargetFile))) {
            item.lErr = ValidationOutputFolderMissing;
            return;
        }
    } else {
        // For a wildcard input, the input's folder must exist and the output must carry "*" to
        // name the outputs.
        if (!foundation::FolderExists(foundation::GetParentFolderPath(item.sOriginalFile))) {
            item.lErr = ValidationInputFolderMissing;
            return;
        }
        if (!Contains(item.sTargetFile, '*')) {
            item.lErr = ValidationOutputNeedsWildcard;
            return;
        }
        if (!MakeOutputFolder(foundation::GetParentFolderPath(item.sTargetFile))) {
            item.lErr = ValidationOutputMaskFolderMissing;
            return;
        }
    }

    if (ext.empty()) {
        item.lErr = ValidationOutputTypeHasNoExtension;
        return;
    }
    // Nobody could answer the mismatch notice on a command line.
    if (window.settings.bConv_DontShowFileMismatchAgain || window.bCommandLineMode) return;

    // Both mismatch checks run, and the input check comes second, so its code wins when both fail.
    if (platform::text::AsciiLower(ext) != platform::text::AsciiLower(NameExtension(item.sTargetFile)))
        item.lErr = ValidationJobFileMissingOrOutputMismatch;

    // The expected input extension comes from the TX table. "html" is treated as "htm", and a
    // table answer of "*" accepts any extension.
    std::string expected = platform::text::AsciiLower(GetExtensionForTXFormat(item.lOriginalFileType, false));
    std::string given = platform::text::AsciiLower(NameExtension(item.sOriginalFile));
    if (given == "html") given = "htm";
    if (expected == "*") expected = given;
    // "doc" within "docx" passes.
    if (given.find(expected) == std::string::npos) item.lErr = ValidationInputExtensionMismatch;
}

void ValidateSpecializedItem(clsConversionOptions& item, const ValidationWindow& window) {
    // As in conversion items, a command-line job file skips every other check.
    if (!item.sCLBatchJobFile.empty()) {
        if (!foundation::IsExistingFile(item.sCLBatchJobFile)) item.lErr = ValidationJobFileMissingOrOutputMismatch;
        return;
    }

    switch (item.lSpecialProcess) {
        // A launched program takes exactly one input, so a "*" in it is refused.
        case SpecialProcessLaunchProgram:
            if (Contains(item.sOriginalFile, '*')) {
                item.lErr = ValidationInputTypeUnsuitable;
                return;
            }
            break;
        // Append writes into one existing or new file: it must not be a mask, the input itself, or
        // a folder.
        case SpecialProcessAppend:
            if (Contains(item.sTargetFile, '*')) {
                item.lErr = ValidationAppendOutputWildcard;
                return;
            }
            if (foundation::IsSameFile(item.sOriginalFile, item.sTargetFile)) {
                item.lErr = ValidationAppendOntoItself;
                return;
            }
            if (foundation::FolderExists(item.sTargetFile)) {
                item.lErr = ValidationAppendOutputIsFolder;
                return;
            }
            break;
        case SpecialProcessRemoveEmptyLines:
        case SpecialProcessSearchAndReplace:
            // These checks mirror the conversion ones but never create folders. For a mask, the
            // test looks at the folder before the first "*".
            if (!Contains(item.sOriginalFile, '*')) {
                item.bDoSubFolders = false;
                item.bSaveInOriginalFolder = false;
                if (!foundation::IsExistingFile(item.sOriginalFile)) {
                    item.lErr = ValidationInputFileMissing;
                } else if (Contains(item.sTargetFile, '*')) {
                    item.lErr = ValidationOutputWildcardNotAllowed;
                } else if (!foundation::FolderExists(foundation::GetParentFolderPath(item.sTargetFile))) {
                    item.lErr = ValidationOutputFolderMissing;
                }
            } else if (!foundation::FolderExists(BeforeFirstStar(item.sOriginalFile))) {
                item.lErr = ValidationInputFolderMissing;
            } else if (!Contains(item.sTargetFile, '*')) {
                item.lErr = ValidationOutputNeedsWildcard;
            } else if (!foundation::FolderExists(BeforeFirstStar(item.sTargetFile))) {
                item.lErr = ValidationOutputMaskFolderMissing;
            }
            if (item.lErr != ValidationPassed) return;
            break;
        default: break;
    }

    // Special processes keep the input's format, so the output type is set to match.
    item.lTargetFileType = item.lOriginalFileType;

    bool refused = false;
    // Both checks run. An empty find string replaces the unsuitable-type code when both apply.
    switch (item.lSpecialProcess) {
        case SpecialProcessAppend:
        case SpecialProcessRemoveEmptyLines:
        case SpecialProcessSearchAndReplace:
            if (!SuitsSpecialProcess(item.lOriginalFileType)) {
                item.lErr = ValidationInputTypeUnsuitable;
                refused = true;
            }
            if (item.lSpecialProcess == SpecialProcessSearchAndReplace && item.sFindString.empty()) {
                item.lErr = ValidationFindTextEmpty;
                refused = true;
            }
            break;
        // Launching a program skips the extension check.
        case SpecialProcessLaunchProgram: return;
        default: item.lErr = ValidationUnknownSpecialProcess; return;
    }
    // The mismatch notice can be dismissed with Continue: it must never stand in for a refusal.
    if (!refused) CheckInputExtensionMismatch(item, window);
}

void CheckInputExtensionMismatch(clsConversionOptions& item, const ValidationWindow& window) {
    if (window.settings.bSP_DontShowFileMismatchAgain) return;
    // Unlike the conversion check, this comparison is exact, taken from the table chosen by
    // lConversionMethod. A ".html" file against an "htm" table entry counts as a mismatch.
    const std::string expected =
        platform::text::AsciiLower(GetExtensionForFileType(item.lOriginalFileType, false, item.lConversionMethod));
    // A name without a dot is taken as matching.
    const std::string given = ExtensionDot(item.sOriginalFile) == std::string::npos
                                  ? expected
                                  : platform::text::AsciiLower(NameExtension(item.sOriginalFile));
    if (expected != given) item.lErr = ValidationSpecialExtensionMismatch;
}

// ---- Reporters ----------------------------------------------------------------------------------

bool ReportValidationErrorGUI(const ValidationWindow& window, JobWindow& prompter, clsConversionOptions& item) {
    // A fresh reporter per call; it holds references to the window, prompter and item only for
    // this report.
    return WindowReporter(window, prompter, item).Report();
}

void ReportValidationErrorCommandLine(clsConversionOptions& item, foundation::Host& host) {
    // A passed item leaves sErr as it was.
    if (item.lErr == ValidationPassed) return;
    const std::vector<std::string> lines = CommandLineLines(item, Translation(host));
    // sErr is rebuilt with the lines joined by CRLF, while each line is also logged separately.
    item.sErr.clear();
    for (const std::string& line : lines) {
        item.sErr += (item.sErr.empty() ? "" : CRLF) + line;
        foundation::LogMessage(host, line, item.sLogFile, item.bVerbose);
    }
}

}  // namespace jobs
