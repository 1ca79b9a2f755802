#pragma once
// The documents of a mask row rendered ahead. The office renders one document at a time and most of
// a document's time is spent there, so while the main thread rasterises one document's PDF, further
// office processes render the PDFs of the next documents, in file order, into a private hidden
// folder of the row (LOOMFOLD_OFFICE_PROCESSES counts them with the main office). The main thread
// takes each file's PDF at its turn, moves it into the file's temporary PDF and goes on exactly as
// when it had rendered it itself: a failed document brings the code and the text the main thread's
// own rendering gives, so log rows, pass marks, status texts, result codes and the file options
// stay as they are, in file order.
//
// The main office renders too: when every worker is busy, a thread of the row renders the next
// file of the same queue on it, through controls of its own on the main office and with a host
// like a worker's (no events run, texts translated when the file is taken), and stores it as a
// worker would, while the main thread rasterises the files before. So the main thread's own
// controls, events and texts between files are as before, and the row's files still come out in
// file order. Before the main thread renders a file itself (one not rendered ahead), that thread
// finishes the file it renders (pending events run meanwhile; a file that will not be taken is
// killed instead) and takes no further one in the row; at the row's end a file it renders is
// killed with its office as a worker's is, and the main office's next call starts a fresh one.
//
// Only the main thread touches the window, the grids, the log, the run flag and pending events:
// the worker threads render through controls of their own, each bound to an office of its own
// (with its own private profile) and to a host that runs no events and leaves every text to be
// translated by the main thread when it takes the document. The look-ahead is bounded (at most
// twice the office processes' documents rendered or in progress beyond the current file). A pause
// starts no further document and waits for none (the file in progress is rendered again when the
// row goes on); the row's end drops what was rendered for later files, kills the
// offices still busy with one (a hung document would hold them for a whole call time-out) and
// removes the row's folder. A document whose office hangs or dies fails alone, as on the main
// thread, and so does one whose rendering throws on a worker (as an office that crashed during the
// load: kConvertInputNotLoaded, kLoadFailedPrefix and the failure's text); a worker whose office cannot be
// started leaves its documents to the main thread. The
// workers format documents with the settings as the row began; when the options window changes
// them during the row, the rest of the row is rendered by the main thread, with the new ones.
//
// The worker offices stay warm across rows and runs: the session keeps them (OfficePool), made at
// the first row that renders ahead, and they end with the session (or with the program: they are
// offices like the main one).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_session.h"
#include "jobs/conversion_options.h"

namespace engine {

inline constexpr int kDefaultOfficeProcesses = 2;

// The office processes that render a mask row's documents, the main thread's office among them (so
// the further ones are one fewer): LOOMFOLD_OFFICE_PROCESSES when it holds a whole number (blanks
// around it allowed), at least 1 and at most the machine's hardware threads; otherwise
// kDefaultOfficeProcesses, at most the hardware threads. 1 renders every document on the main
// thread's office, one after the other. An environment variable, so the window, the command
// line and the scheduler follow it alike.
int OfficeProcesses();

// Stops every office the session renders with, the main one and the further ones, together: at the
// program's end. A later call starts an office again.
void StopOffices(EngineSession& session);

class RenderAhead {
public:
    // Starts rendering files from files[start - 1] on when the row renders ahead: a conversion row
    // through the word-processing control, of documents (not PDFs) into an image type, at least
    // two office processes and at least two files left. The row's hidden folder is made in
    // stagingParent. Otherwise, or when that folder cannot be made or a worker thread cannot be
    // started (those started are ended first), nothing is rendered ahead and Active() is False.
    // Main thread.
    RenderAhead(EngineSession& session, const jobs::clsConversionOptions& block, const std::vector<std::string>& files,
                std::size_t start, const std::string& stagingParent);
    // Drops everything not taken yet: no further document starts, offices busy with one are killed,
    // the worker threads are waited for and the row's folder goes with all in it.
    ~RenderAhead();
    RenderAhead(const RenderAhead&) = delete;
    RenderAhead& operator=(const RenderAhead&) = delete;

    bool Active() const { return shared_ != nullptr; }

    // The row's loop has come to files[position - 1]: what was rendered for earlier files and not
    // taken is dropped, and the look-ahead moves on.
    void Reach(std::size_t position);

    // Gives the current file's rendering to item, whose sOriginalFile is the current file and
    // sTargetFile the temporary PDF to fill: waits for it in file order (pending events run
    // meanwhile), then moves the PDF to sTargetFile with lErr 0 and sErr "", or sets the failure's
    // lErr and sErr (texts translated now, naming sTargetFile). False when the file was not
    // rendered ahead: the caller renders it, and the main office renders nothing further ahead in
    // this row. A pause (or the program's end) that comes while it waits ends the wait at once,
    // the main office killed if it was still rendering: False, and StoppedByPause.
    bool Take(jobs::clsConversionOptions& item);
    // A pause ended Take's wait: the caller renders nothing, the file is left for the Begin that
    // goes on with the row, and the row's end kills every office still busy.
    bool StoppedByPause() const { return stoppedByPause_; }

    struct Shared;

private:
    // Take, but for the main office's thread, which the main thread stops when it renders the file
    // itself.
    bool TakeRendered(jobs::clsConversionOptions& item);
    // True once the main thread's formatting settings differ from the workers'.
    bool Reformatted();

    EngineSession& session_;
    std::shared_ptr<Shared> shared_;
    // The formatting settings changed during the row: the rest is rendered by the caller.
    bool stale_ = false;
    bool stoppedByPause_ = false;
};

// Sets session.renderAhead to ahead (when active) for the guard's life, and back to none.
class RenderAheadInUse {
public:
    RenderAheadInUse(EngineSession& session, RenderAhead& ahead) : session_(session) {
        if (ahead.Active()) session.renderAhead = &ahead;
    }
    ~RenderAheadInUse() { session_.renderAhead = nullptr; }
    RenderAheadInUse(const RenderAheadInUse&) = delete;
    RenderAheadInUse& operator=(const RenderAheadInUse&) = delete;

private:
    EngineSession& session_;
};

}  // namespace engine
