#include "engine/special_processes.h"

#include <memory>

#include "engine/file_operations.h"
#include "engine/item_routing.h"
#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "jobs/job_files.h"
#include "jobs/job_ui.h"
#include "platform/process/process.h"

namespace engine {

namespace {

// The job-file loader asks the window for more than the host: during a run it gets the session's
// host behind the window's face. What only an idle window does (menus, the editor, recent lists)
// waits for the run loop, which refreshes the window when the run ends.
class RunJobWindow final : public jobs::WindowlessJobWindow {
public:
    explicit RunJobWindow(EngineSession& session) : host_(session.host), bCommandLineMode_(session.bCommandLineMode) {}

    foundation::BoxAnswer ShowMessageBox(const std::string& text, const std::string& title,
                                         foundation::BoxButtons buttons, foundation::BoxIcon icon) override {
        return host_.ShowMessageBox(text, title, buttons, icon);
    }
    void SetStatusPanelText(foundation::StatusPanelIndex panel, const std::string& text) override {
        host_.SetStatusPanelText(panel, text);
    }
    bool bRunning() const override { return host_.bRunning(); }
    void SetRunning(bool running) override { host_.SetRunning(running); }
    void ShowBusyPointer(bool busy) override { host_.ShowBusyPointer(busy); }
    void LetPendingEventsRun() override { host_.LetPendingEventsRun(); }
    std::string Translate(const std::string& text) override { return host_.Translate(text); }
    bool HasPerson() const override { return host_.HasPerson(); }

    void SetCaption(const std::string& caption) override { host_.SetCaption(caption); }
    bool IsCommandLineMode() const override { return bCommandLineMode_; }

private:
    RunLoopWindow& host_;
    bool bCommandLineMode_;
};

}  // namespace

bool IsFileProcess(std::int32_t lSpecialProcess) {
    return lSpecialProcess != jobs::SpecialProcessLaunchProgram && lSpecialProcess != jobs::SpecialProcessReloadJobFile;
}

namespace {
constexpr const char* kOutputFailedText =
    "Unable to open or save to output file.  Could be a sharing violation, or invalid file type: (";
}  // namespace

std::string GetSpecialProcessMessage(EngineSession& session, const jobs::clsConversionOptions& item) {
    foundation::Host& host = session.host;
    switch (item.lErr) {
        case SpecialProcessSucceeded: return host.Translate("Successfully Processed.");
        case SpecialProcessOutputFailed:
            return host.Translate(kOutputFailedText) + item.sTargetFile + ")" +
                   (session.sSpecialProcessCause.empty() ? "" : " " + session.sSpecialProcessCause);
        case SpecialProcessInputFailed:
            return host.Translate(" Unable to open input file. Check file format. Could be a sharing violation: (") +
                   item.sOriginalFile + ")" +
                   (session.sSpecialProcessCause.empty() ? "" : " " + session.sSpecialProcessCause);
        case SpecialProcessSameFile: return host.Translate("Source and output File are the same.");
        case SpecialProcessNoOutput: return host.Translate("Unable to create output File.");
        case SpecialProcessCannotLaunch: return host.Translate("Unable to launch application.");
        case SpecialProcessTimedOut: return host.Translate("Process did not complete in the specified time (Timeout)");
        default: return "";
    }
}

std::int32_t RunProgramAndWait(EngineSession& session, std::string& program, std::string& parameters,
                               std::int32_t windowState, std::int32_t priorityClass, std::int32_t waitSeconds,
                               std::int32_t& exitCode) {
    program = foundation::ExpandPathTokens(program);
    // Only the tokens: the parameters' blanks, quotes and backslashes are the program's business.
    for (std::size_t open = parameters.find('%'); open != std::string::npos; open = parameters.find('%', open + 1)) {
        const std::size_t close = parameters.find('%', open + 1);
        if (close == std::string::npos) break;
        const std::string token = parameters.substr(open, close - open + 1);
        // A token is one word; the path expander would also trim blanks and turn backslashes into "/".
        const bool word = token.find_first_of(" \t\\") == std::string::npos;
        const std::string folder = word ? foundation::ExpandPathTokens(token) : token;
        if (folder != token) {
            parameters.replace(open, token.size(), folder);
            open += folder.size() - 1;
        } else {
            open = close - 1;
        }
    }

    std::string error;
    const auto running = platform::process::StartProgram(program, platform::process::SplitParameters(parameters),
                                                         windowState, priorityClass, error);
    if (!running) return SpecialProcessCannotLaunch;
    const auto outcome = running->Wait(waitSeconds, [&] {
        session.host.SetStatusPanelText(StatusPanelElapsed, ElapsedSecondsText(session.lTotalTimeStart));
        session.host.LetPendingEventsRun();
        return session.host.bRunning();
    });
    if (outcome != platform::process::WaitOutcome::Ended) return SpecialProcessTimedOut;
    exitCode = running->ExitCode();
    return SpecialProcessSucceeded;
}

std::int32_t LaunchProgramItem(EngineSession& session, jobs::clsConversionOptions& item) {
    std::int32_t exitCode = 0;
    const std::int32_t result =
        RunProgramAndWait(session, item.sOriginalFile, item.sTargetFile, item.lCommandLineWindowState,
                          item.lCommandLineThreadPriority, item.lCommandLineWaitTime, exitCode);
    item.lCommandLineExitCode = exitCode;
    return result;
}

namespace {

// Closes what a special process loaded into the controls once it is done, whatever it returned: a
// document left open keeps the office on its folder, and a later row's documents of another folder
// would be read there without the files beside them (the pictures of a web page).
class DocumentsClosedWhenDone {
public:
    explicit DocumentsClosedWhenDone(TextControlWrapper& controls) : controls_(controls) {}
    ~DocumentsClosedWhenDone() {
        controls_.TXTextControl1().ResetContents();
        controls_.TXTextControlOutput().ResetContents();
    }
    DocumentsClosedWhenDone(const DocumentsClosedWhenDone&) = delete;
    DocumentsClosedWhenDone& operator=(const DocumentsClosedWhenDone&) = delete;

private:
    TextControlWrapper& controls_;
};

}  // namespace

std::int32_t PerformSpecializedItem(EngineSession& session, jobs::clsConversionOptions& item) {
    const DocumentsClosedWhenDone closed(session.textControls);
    const foundation::MainSettings& settings = session.settings;
    const bool fileProcess = IsFileProcess(item.lSpecialProcess);
    const bool keepTimes = settings.bRetainInputFileTimeStamp && fileProcess;
    foundation::DateValue created{};
    foundation::DateValue accessed{};
    foundation::DateValue written{};
    const bool haveTimes = keepTimes && foundation::GetFileTimes(foundation::ExactPath(item.sOriginalFile), created,
                                                                 accessed, written, true) == 0;
    const auto putTimes = [&] {
        if (haveTimes)
            foundation::SetFileTimes(foundation::ExactPath(item.sTargetFile), created, accessed, written, true);
    };

    // The operation's own failure where no output exists after it: its text follows the missing
    // output's, so a broken input is named as the cause.
    std::int32_t failure = 0;
    session.sSpecialProcessCause.clear();
    session.sSpecialProcessNote.clear();
    switch (item.lSpecialProcess) {
        case jobs::SpecialProcessReloadJobFile: {
            RunJobWindow window(session);
            std::string reason;
            if (jobs::ReloadJobFileIntoGrid(item.sTargetFile, item.lTargetFileType, session.fgToDo, window, reason) !=
                0) {
                item.lErr = jobs::ReloadJobFailed;
                item.sErr = reason;
                return item.lErr;
            }
            break;
        }
        case jobs::SpecialProcessAppend:
            item.lErr = AppendDocument(session, item);
            if (!foundation::IsExistingFile(foundation::ExactPath(item.sTargetFile))) {
                failure = item.lErr;
                item.lErr = SpecialProcessNoOutput;
            }
            break;
        case jobs::SpecialProcessRemoveEmptyLines:
            item.lErr = RemoveEmptyLines(session, item);
            if (!foundation::IsExistingFile(foundation::ExactPath(item.sTargetFile))) {
                failure = item.lErr;
                item.lErr = SpecialProcessNoOutput;
            }
            break;
        case jobs::SpecialProcessSearchAndReplace:
            item.lErr = SearchAndReplaceItem(session, item);
            if (item.lErr == -1) {
                item.lErr = SpecialProcessOutputFailed;
                item.sErr = GetSpecialProcessMessage(session, item);
            }
            if (item.lErr == 0) {
                putTimes();
                // A search and replace never deletes its input.
                return DisposeOfOriginal(session, item, OriginalAfterwards::MoveOnly);
            }
            return item.lErr;
        case jobs::SpecialProcessLaunchProgram: item.lErr = LaunchProgramItem(session, item); break;
        default: break;
    }

    // The append and the empty-line removal may delete or move their input afterwards.
    const bool mayRemoveInput = item.lSpecialProcess == jobs::SpecialProcessAppend ||
                                item.lSpecialProcess == jobs::SpecialProcessRemoveEmptyLines;
    // A library's -1 is this file's failure, not the row steps' "stop the run".
    if (mayRemoveInput && item.lErr == -1) item.lErr = SpecialProcessOutputFailed;
    item.sErr = GetSpecialProcessMessage(session, item);
    if (failure != 0 && failure != SpecialProcessNoOutput) {
        item.lErr = failure == -1 ? SpecialProcessOutputFailed : failure;
        const std::string cause = GetSpecialProcessMessage(session, item);
        item.lErr = SpecialProcessNoOutput;
        if (!cause.empty()) item.sErr += (cause.front() == ' ' ? "" : " ") + cause;
    }
    if (item.lErr != 0) return item.lErr;

    if (keepTimes) putTimes();
    if (mayRemoveInput) return DisposeOfOriginal(session, item, OriginalAfterwards::DeleteThenMove);
    return item.lErr;
}

}  // namespace engine
