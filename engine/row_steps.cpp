#include "engine/row_steps.h"

#include <vector>

#include "engine/item_routing.h"
#include "engine/render_ahead.h"
#include "engine/run_loop.h"
#include "engine/special_processes.h"
#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "jobs/input_file_lists.h"
#include "jobs/type_catalogues.h"
#include "platform/text/trim.h"

namespace engine {

namespace {

constexpr std::int32_t kLaunchProgram = jobs::SpecialProcessLaunchProgram;
constexpr std::int32_t kReloadJob = jobs::SpecialProcessReloadJobFile;
constexpr std::int32_t kAppend = jobs::SpecialProcessAppend;

bool HasWildcard(const std::string& text) { return text.find('*') != std::string::npos; }

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The folder of a path with one trailing "/" ("/" for a file at the root).
std::string FolderOf(const std::string& path) {
    const std::string parent = foundation::GetParentFolderPath(foundation::ExactPath(path));
    return parent.empty() && !path.empty() && path.front() == '/' ? "/" : WithTrailingSlash(parent);
}

std::string BaseName(const std::string& file) {
    const std::string name = foundation::GetFileNameOfPath(foundation::ExactPath(file));
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The extension a target pattern asks for: the text after its last "." when that lies in the
// pattern's file name (a dot in a folder name is no extension), else "".
std::string PatternExtension(const std::string& pattern) {
    const auto dot = pattern.rfind('.');
    const auto slash = pattern.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return pattern.substr(dot + 1);
}

// What the file loops of both steps share: progress texts, the pause test and where to start.
// A row left by a pause is not done: it records the file it goes on with, and the result of the
// files before that one, so the next Begin takes it up there (and the run loop gives it no pass
// mark meanwhile).
class FileLoop {
public:
    // A conversion's file may be cut short by the pause (the rasterising step stops between
    // pages): it goes on with the file in progress. A special process finishes its file: it goes
    // on with the next one.
    enum class FileInProgress { MayBeCutShort, Finishes };

    FileLoop(EngineSession& session, long lJobNumber, const jobs::clsConversionOptions& block, std::size_t count,
             FileInProgress inProgress = FileInProgress::Finishes)
        : session_(session),
          lJobNumber_(lJobNumber),
          input_(block.sOriginalFile),
          count_(count),
          inProgress_(inProgress) {
        // A resume position applies only to the row and input it was recorded for, once.
        if (session.lResumeFileIndex > 0 && session.lResumeRow == lJobNumber && session.sResumeInput == input_) {
            start_ = static_cast<std::size_t>(session.lResumeFileIndex);
            resultBefore_ = session.lResumeResult;
        }
        RecordResume(0, 0);
    }

    std::size_t Start() const { return start_; }
    // The result of the files an earlier Begin did in this row before it was paused.
    std::int32_t CarriedResult() const { return resultBefore_; }

    // Lets pending events run; False (with the resume position recorded) when the run was paused
    // or the program is ending. resultSoFar: the row's result over the files before position.
    bool GoOn(std::size_t position, std::int32_t resultSoFar) {
        session_.host.LetPendingEventsRun();
        if (session_.host.bRunning() && !foundation::IsProgramEnding()) {
            resultBefore_ = resultSoFar;
            return true;
        }
        if (inProgress_ == FileInProgress::Finishes) {
            RecordResume(static_cast<long>(position), resultSoFar);
        } else {
            // The file before this position was in progress when Pause was pressed.
            RecordResume(static_cast<long>(position > start_ ? position - 1 : position), resultBefore_);
        }
        return false;
    }

    // The loop went through its last file: a pause pressed during it may have cut that file short.
    void End() {
        if (inProgress_ == FileInProgress::MayBeCutShort && count_ >= start_ &&
            (!session_.host.bRunning() || foundation::IsProgramEnding()))
            RecordResume(static_cast<long>(count_), resultBefore_);
    }

    void RecordResume(long index, std::int32_t resultBefore) {
        session_.lResumeFileIndex = index;
        session_.lResumeRow = index != 0 ? lJobNumber_ : 0;
        session_.sResumeInput = index != 0 ? input_ : "";
        session_.lResumeResult = index != 0 ? resultBefore : 0;
    }

    void ShowFile(const std::string& file, std::size_t position) {
        foundation::Host& host = session_.host;
        session_.sCurrentFile = file;
        host.SetStatusPanelText(StatusPanelCurrentFile, file);
        host.SetStatusPanelText(StatusPanelProgress, " " + FormatOneDecimal(double(position) * 100.0 / double(count_)) +
                                                         host.Translate(" Percent Complete "));
    }

private:
    EngineSession& session_;
    long lJobNumber_;
    std::string input_;
    std::size_t count_;
    FileInProgress inProgress_;
    std::size_t start_ = 1;
    std::int32_t resultBefore_ = 0;
};

void ShowElapsed(EngineSession& session) {
    session.host.SetStatusPanelText(StatusPanelElapsed, ElapsedSecondsText(session.lTotalTimeStart));
}

// Lists the block's input. False when there is nothing to work on: the row then fails with -10000
// and one log row, also for a mask that matched no file (a row that did nothing has not passed).
// A sub-folder the search could not list fails the row as well (listing set to -10000), with a log
// row naming it and why, while the files found are converted all the same.
bool ListInputFiles(EngineSession& session, long lJobNumber, jobs::clsConversionOptions& block,
                    std::vector<std::string>& files, std::int32_t& listing) {
    std::vector<std::string> skipped;
    std::vector<std::string> unlisted;
    const bool listed = jobs::ExpandWildcardToFileList(session.host, block, block.sOriginalFile, files, true,
                                                       session.settings.bContinueFileListingOnError, skipped, unlisted);
    for (const std::string& line : skipped) LogSkippedFile(session, lJobNumber, block, line);
    listing = unlisted.empty() ? 0 : kNoInputFileList;
    for (const std::string& line : unlisted) {
        jobs::clsConversionOptions folder = block;
        folder.lErr = kNoInputFileList;
        folder.sErr = line;
        LogConversionError(session, lJobNumber, folder);
    }
    if (listed && !files.empty()) return true;
    // The lister explains its own failures; an empty list is ours to explain.
    if (listed) block.sErr = session.host.Translate(kNoInputFileMatches) + ": " + block.sOriginalFile;
    block.lErr = kNoInputFileList;
    LogConversionError(session, lJobNumber, block);
    return false;
}

// Records a failed file: its log row; -1 ends the row, any other code becomes the row's result and
// the block carries it. True when the loop may go on.
// What a special process that succeeded had to say about its file: a log line that is no failure.
void LogSpecialProcessNote(EngineSession& session, long lJobNumber, const jobs::clsConversionOptions& item) {
    if (session.sSpecialProcessNote.empty()) return;
    LogSkippedFile(session, lJobNumber, item, session.sSpecialProcessNote);
    session.sSpecialProcessNote.clear();
}

bool NoteFileResult(EngineSession& session, long lJobNumber, jobs::clsConversionOptions& working,
                    jobs::clsConversionOptions& block, std::int32_t fileResult, std::int32_t& rowResult) {
    if (fileResult == 0) {
        LogSpecialProcessNote(session, lJobNumber, working);
        return true;
    }
    LogConversionError(session, lJobNumber, working);
    rowResult = fileResult;
    if (fileResult == kStopTheRun) return false;
    block.lErr = working.lErr;
    block.sErr = working.sErr;
    return true;
}

void CopySearchAndReplaceFields(const jobs::clsConversionOptions& from, jobs::clsConversionOptions& to) {
    to.bCaseSensitive = from.bCaseSensitive;
    to.bUseRegularExpression = from.bUseRegularExpression;
    to.sFindString = from.sFindString;
    to.sReplaceString = from.sReplaceString;
    to.bFenmWholeWordOnly = from.bFenmWholeWordOnly;
    to.bFenmBeginningOfLine = from.bFenmBeginningOfLine;
    to.bFenmEndOfLine = from.bFenmEndOfLine;
    to.bFenmMultiLine = from.bFenmMultiLine;
    to.bFenmGenerateReportWhenDone = from.bFenmGenerateReportWhenDone;
}

// A file's target: the folder it goes to (the pattern's folder and the file's sub-folder, or the
// file's own folder), the pattern's name prefix, the base name and the extension. The pattern's text
// before its "*" may end inside a name ("pre_" of "out/pre_*.jpg"): that text is a prefix of every
// file's name, also of the files of a sub-folder ("out/sub/pre_x.jpg"), and never of a folder's.
// Only the folder the target lies in is made.
std::string TargetFor(const std::string& file, const std::string& subFolder, const std::string& patternBeforeStar,
                      bool bSaveInOriginalFolder, const std::string& extension) {
    const std::size_t slash = patternBeforeStar.rfind('/');
    const std::string patternFolder = slash == std::string::npos ? "" : patternBeforeStar.substr(0, slash + 1);
    const std::string namePrefix = patternBeforeStar.substr(patternFolder.size());
    const std::string folder = bSaveInOriginalFolder ? FolderOf(file) : patternFolder + subFolder + namePrefix;
    const std::string target = folder + BaseName(file) + "." + extension;
    if (!bSaveInOriginalFolder) {
        const std::string parent = foundation::GetParentFolderPath(foundation::ExactPath(target));
        if (!parent.empty() && !foundation::FolderExists(foundation::ExactPath(parent)))
            foundation::CreateFolderTree(foundation::ExactPath(parent));
    }
    return target;
}

// Makes the folder a target (a file or a pattern) goes into when it is missing, with its missing
// parents; that folder ("" for none).
std::string MakeTargetFolder(const std::string& target) {
    const std::string folder = foundation::GetParentFolderPath(foundation::ExactPath(target));
    if (!folder.empty() && !HasWildcard(folder) && !foundation::FolderExists(foundation::ExactPath(folder)))
        foundation::CreateFolderTree(foundation::ExactPath(folder));
    return folder;
}

}  // namespace

std::string SubFolderBelowMask(const std::string& maskFolder, const std::string& file) {
    const std::string fileFolder = FolderOf(file);
    if (fileFolder.size() <= maskFolder.size()) return "";
    return fileFolder.substr(fileFolder.size() - (fileFolder.size() - maskFolder.size()));
}

std::int32_t PerformBlockConversion(EngineSession& session, long lJobNumber, jobs::clsConversionOptions& block) {
    foundation::Host& host = session.host;
    std::vector<std::string> files;
    std::int32_t listing = 0;
    if (!ListInputFiles(session, lJobNumber, block, files, listing)) return kNoInputFileList;

    const std::string targetFolder = MakeTargetFolder(block.sTargetFile);

    jobs::clsConversionOptions working;
    working.lConversionMethod = block.lConversionMethod;
    working.sActionToDo = block.sActionToDo;
    working.lSpecialProcess = block.lSpecialProcess;

    std::int32_t result = listing;
    if (HasWildcard(block.sTargetFile)) {
        const std::string beforeStar = block.sTargetFile.substr(0, block.sTargetFile.find('*'));
        working.lTargetFileType = block.lTargetFileType;
        working.lOriginalFileType = block.lOriginalFileType;
        working.sExtraParams = block.sExtraParams;
        std::string extension = PatternExtension(block.sTargetFile);
        if (extension.empty()) extension = jobs::GetExtensionForImageType(block.lTargetFileType, false);
        const std::string maskFolder = FolderOf(block.sOriginalFile);

        FileLoop loop(session, lJobNumber, block, files.size(), FileLoop::FileInProgress::MayBeCutShort);
        result = loop.CarriedResult();
        // The next documents are rendered while one is rasterised, in a hidden folder of the
        // targets' folder (of the mask's folder when the targets go beside the inputs or their
        // folder is not made yet).
        const bool targetFolderMade = !targetFolder.empty() && !HasWildcard(targetFolder) &&
                                      !block.bSaveInOriginalFolder &&
                                      foundation::FolderExists(foundation::ExactPath(targetFolder));
        RenderAhead ahead(session, block, files, loop.Start(), targetFolderMade ? targetFolder : maskFolder);
        const RenderAheadInUse aheadInUse(session, ahead);
        bool stopped = false;
        for (std::size_t position = loop.Start(); position <= files.size(); ++position) {
            if (!loop.GoOn(position, result)) return result;
            const std::string& file = files[position - 1];
            working.sOriginalFile = file;
            working.sSubFolder = SubFolderBelowMask(maskFolder, file);
            working.sTargetFile =
                TargetFor(file, working.sSubFolder, beforeStar, block.bSaveInOriginalFolder, extension);
            working.lErr = 0;
            working.sErr.clear();
            loop.ShowFile(file, position);
            ahead.Reach(position);
            const std::int32_t fileResult = PerformConversionItem(session, working);
            ShowElapsed(session);
            if (!NoteFileResult(session, lJobNumber, working, block, fileResult, result)) {
                stopped = true;
                break;
            }
        }
        if (!stopped) loop.End();
    } else {
        session.sCurrentFile = block.sOriginalFile;
        host.SetStatusPanelText(StatusPanelCurrentFile, block.sOriginalFile);
        host.LetPendingEventsRun();
        if (session.settings.bSkipProcessedFiles &&
            foundation::IsExistingFile(foundation::ExactPath(block.sTargetFile))) {
            result = 0;
        } else {
            block.lErr = 0;
            block.sErr.clear();
            PerformConversionItem(session, block);
            if (block.lErr != 0) LogConversionError(session, lJobNumber, block);
            result = block.lErr;
        }
        ShowElapsed(session);
    }
    if (!host.bRunning() && !HasWildcard(block.sTargetFile)) FileLoop(session, lJobNumber, block, 1).RecordResume(0, 0);
    return result;
}

std::int32_t PerformBlockSpecialized(EngineSession& session, long lJobNumber, jobs::clsConversionOptions& block) {
    foundation::Host& host = session.host;
    jobs::clsConversionOptions working;
    working.lConversionMethod = block.lConversionMethod;
    working.sActionToDo = block.sActionToDo;
    working.lSpecialProcess = block.lSpecialProcess;
    CopySearchAndReplaceFields(block, working);

    const std::int32_t process = block.lSpecialProcess;
    const bool fileProcess = process != kLaunchProgram && process != kReloadJob;
    std::vector<std::string> files;
    std::int32_t listing = 0;
    if (fileProcess && !ListInputFiles(session, lJobNumber, block, files, listing)) return kNoInputFileList;

    // Only a dot in the target's file name gives an extension: one in a folder name would put a
    // folder into every target's name. Without one, each output keeps its input's, as the input
    // spells it; an input without one gets the type's.
    const std::string extension = std::string(platform::text::TrimSpaces(PatternExtension(block.sTargetFile)));
    const auto extensionFor = [&](const std::string& file) {
        if (!extension.empty()) return extension;
        const std::string own = PatternExtension(file);
        return own.empty() ? jobs::GetExtensionForFileType(block.lTargetFileType, false, working.lConversionMethod)
                           : own;
    };

    std::int32_t result = listing;
    if (fileProcess && HasWildcard(block.sOriginalFile)) {
        working.lTargetFileType = block.lTargetFileType;
        working.lOriginalFileType = block.lOriginalFileType;
        const std::string maskFolder = FolderOf(block.sOriginalFile);
        const bool append = process == kAppend;
        // Every file but the append's needs a target folder from the pattern; without one there
        // is nowhere to put the results, and writing them anywhere else would be a guess.
        if (!append && !HasWildcard(block.sTargetFile) && !block.bSaveInOriginalFolder) {
            block.lErr = SpecialProcessOutputFailed;
            block.sErr = GetSpecialProcessMessage(session, block);
            LogConversionError(session, lJobNumber, block);
            return block.lErr;
        }
        const std::string beforeStar = block.sTargetFile.substr(0, block.sTargetFile.find('*'));
        // As a conversion makes it; each other file's folder is made with its target.
        if (append) MakeTargetFolder(block.sTargetFile);

        FileLoop loop(session, lJobNumber, block, files.size());
        result = loop.CarriedResult();
        for (std::size_t position = loop.Start(); position <= files.size(); ++position) {
            if (!loop.GoOn(position, result)) return result;
            const std::string& file = files[position - 1];
            working.sOriginalFile = file;
            working.sSubFolder = SubFolderBelowMask(maskFolder, file);
            working.lErr = 0;
            working.sErr.clear();
            std::int32_t fileResult = 0;
            if (append) {
                working.sTargetFile = block.sTargetFile;
                // The target itself among the inputs is not appended onto itself; it counts as passed.
                if (!foundation::IsSameFile(file, block.sTargetFile))
                    fileResult = PerformSpecializedItem(session, working);
                loop.ShowFile(file, position);
            } else {
                working.sTargetFile =
                    TargetFor(file, working.sSubFolder, beforeStar, block.bSaveInOriginalFolder, extensionFor(file));
                loop.ShowFile(file, position);
                if (!(session.settings.bSkipProcessedFiles &&
                      foundation::IsExistingFile(foundation::ExactPath(working.sTargetFile)))) {
                    fileResult = PerformSpecializedItem(session, working);
                }
            }
            ShowElapsed(session);
            if (!NoteFileResult(session, lJobNumber, working, block, fileResult, result)) break;
        }
    } else {
        session.sCurrentFile = block.sOriginalFile;
        host.SetStatusPanelText(StatusPanelCurrentFile, block.sOriginalFile);
        host.LetPendingEventsRun();
        if (session.settings.bSkipProcessedFiles && process != kReloadJob &&
            foundation::IsExistingFile(foundation::ExactPath(block.sTargetFile))) {
            result = 0;
        } else {
            block.lErr = 0;
            block.sErr.clear();
            if (fileProcess) MakeTargetFolder(block.sTargetFile);
            PerformSpecializedItem(session, block);
            if (block.lErr != 0) {
                LogConversionError(session, lJobNumber, block);
            } else if (process == kLaunchProgram) {
                LogExitCode(session, lJobNumber, block);
            } else {
                LogSpecialProcessNote(session, lJobNumber, block);
            }
            result = block.lErr;
        }
        ShowElapsed(session);
    }
    if (!host.bRunning() && !(fileProcess && HasWildcard(block.sOriginalFile))) {
        FileLoop(session, lJobNumber, block, 1).RecordResume(0, 0);
    }
    return result;
}

}  // namespace engine
