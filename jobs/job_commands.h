#pragma once
// The main window's job commands: the job grid treated as a document (new, open, save, save as,
// save the log as a job, the recent job files) and the row commands (add the edited item, remove,
// move). They hold the job's name and changed flag and reach the window through the interfaces of
// job_ui.h; every text shown passes through the translator.
//
// A command that cannot do its work says so to the user and leaves the job as it was: a failed or
// refused save keeps the changed flag and the old file, an open of a missing file changes nothing,
// and a "Save Conversion Job?" answered Cancel, or Yes whose save then fails, stops the command
// that asked.
// No call throws.
#include <string>

#include "foundation/mru.h"
#include "jobs/job_files.h"
#include "jobs/job_grid.h"
#include "jobs/job_ui.h"

namespace jobs {

// Texts of the job commands (English; shown translated).
inline constexpr const char* kUnableToCreateFile =
    "Unable to create file. Try a different folder such as 'My Documents'";
inline constexpr const char* kDoesNotExist = "does not exist.";
inline constexpr const char* kPartOfLongJob =
    "This conversion job is loaded in parts because it is longer than 30,000 tasks; it cannot be saved from here.";
inline constexpr const char* kItemTextHoldsLineBreak =
    "A path or search text of this item holds a TAB or a line break, which a conversion job cannot store.";
inline constexpr const char* kItemRowTooLong =
    "The paths and search texts of this item are together longer than a conversion job can store in one task (1 MB).";
inline constexpr const char* kItemReadsAsPlaceholder =
    "The image options of this item begin like the end mark of a conversion job (\"*\" as the third character).";

// The move commands of the job grid's menus; the target row is taken from the grid's RowSel.
enum class JobRowMove { Up, Down, First, Last };

class ConversionJobCommands {
public:
    struct Parts {
        Grid& fgToDo;
        Grid& fgLog;
        JobWindow& window;
        JobItemEditor& editor;
        // The recent job-file list "mruFileOpen", set up by the window.
        foundation::clsMRU& mruFileOpen;
    };
    explicit ConversionJobCommands(const Parts& parts);

    // Path of the current job file; "*" or "" while the job is untitled.
    std::string sConversionJobFile = "*";
    // The job changed since it was opened or saved.
    bool bAskToSaveZQWFileBeforeExit = false;

    bool IsUntitled() const { return sConversionJobFile.empty() || sConversionJobFile == "*"; }

    // Opens sFile (path tokens expanded), or the file chosen in the Open dialog when sFile is empty.
    // True when the job was loaded. A missing file is reported ("<path> does not exist.") and changes
    // nothing; a load stopped by Pause or a read failure leaves the rows read so far as an untitled
    // job; a cancelled dialog changes nothing. A run in progress is paused first; while it has not
    // returned the job it ran stays, and the file chosen waits (False): OpenJobChosenDuringRun
    // loads it once the run has returned. A later Open during the same run replaces the one waiting.
    bool ConversionJobOpen(std::string sFile);
    // Loads the job chosen while a run was going on, as ConversionJobOpen would have; the window
    // calls it once the run has returned. False when none waits, the run has still not returned (it
    // keeps waiting), or the job was not loaded whole.
    bool OpenJobChosenDuringRun();
    bool HasJobChosenDuringRun() const { return !jobChosenDuringRun_.empty(); }
    // Saves to the current file, or asks for one when untitled. True when the job was written.
    bool ConversionJobSave();
    // Asks for a file ("Save Conversion Job As") and saves the job to it; it becomes the current
    // file. A name without an extension gets ".ZQW"; an existing file is replaced only after a Yes
    // (No asks for another name). True when written.
    bool ConversionJobSaveAs();
    // Starts a new untitled job, after offering to save a changed one. False when the offer was
    // cancelled or its save failed.
    bool ConversionJobNew();
    // Asks for a file as Save As does (".ZQW" added, an existing file replaced only after a Yes) and
    // writes the log's failed items to it as a job. True when written.
    bool ConversionJobSaveLogAs();
    // Offers to save a changed job before it is replaced ("Save Conversion Job?", Yes / No /
    // Cancel). True when the caller may go on: No, or Yes and the job was saved.
    bool CheckToSaveFileBeforeErasing();

    // Adds the edited item, validated, as a new row of the job grid. True when it became a row.
    bool AddFileToConvertGUI();
    // Removes the current item row (never the placeholder) and loads the new current row into the
    // editor; marks the job changed.
    void RemoveActionItem();
    // Moves the current row by a menu command and marks the job changed when the move applies.
    void MoveJobRow(JobRowMove move);
    // Key up on the job grid: Ctrl+U moves up, Ctrl+D moves down. shift holds the modifier bits
    // (1 Shift, 2 Ctrl, 4 Alt).
    void JobGridKeyUp(int keyCode, int shift);
    // Recent-file menu item index (1 the newest): opens that job file, or says it does not exist.
    void mnuMRU_Click(int index);

private:
    std::string Translate(const std::string& text) const { return p_.window.Translate(text); }
    void ShowMessage(const std::string& text);
    // "<path> does not exist."
    void ShowDoesNotExist(const std::string& path);
    // Tells which items a job file just written had to leave out (FitsInJobRow).
    void ShowLeftOut(const std::vector<std::string>& leftOut);
    bool RefusePartOfLongJob();
    // Tells the user the edited item was not added, and why; False.
    bool RefuseToAdd(const std::string& description);
    // Writes the job to path, adding the edited item first when the job holds none.
    bool WriteJob(const std::string& path);
    // The one way a job file to write is chosen: the picker (opened at startPath when that names
    // a file), ".ZQW" added to a bare name, an existing file taken only after "Do you want to
    // replace it?" is answered Yes (No asks for another name). "" when the picker was cancelled.
    std::string PickJobFileToSave(const std::string& title, const std::string& filter, const std::string& startPath);

    // ConversionJobOpen's steps from the read on: the grid, the log, the name, the recent list.
    bool LoadJob(const std::string& sFile);

    Parts p_;
    bool bOpenDialogShown_ = false;
    // The job file chosen while a run had not returned yet; "" none.
    std::string jobChosenDuringRun_;
};

}  // namespace jobs
