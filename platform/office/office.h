#pragma once
// One LibreOffice process of our own, kept warm across documents, and the connection to it.
//
// The process runs headless with a private profile (never the user's own LibreOffice profile) and
// a pipe named for this connection only. It is started at the first call that needs it and stays
// until Stop, the object's end, or a failure: every call into the office has a time-out, and when
// the office hangs past it or its process dies, that call fails with one of the numbers below, the
// process is killed, and the next call starts a fresh one. The process is tied to ours by a
// parent-death signal, so it never outlives this program, also when this program is killed.
//
// Only our user reaches the office: it runs with umask 077 (its pipe and files are ours alone) and
// without core dumps, under a pipe name nobody can guess, and we connect only to a socket our user
// owns whose listener is the process we started; a name someone else took first is given up for a
// fresh one. Its profile has no content providers that reach the network.
//
// A document reaches nothing but what its conversion needs: the office runs in a bubblewrap
// sandbox with no network and no capabilities (also when root starts it), that sees the system's
// programs and fonts, its own profile, its exchange folder (the one place files pass between us
// and the office), the folder of the documents it loads (read only) where that folder is ours (or
// root's) alone and not a home folder or `/` (elsewhere the office reads a copy of the document
// alone), and a private /tmp of ours that holds its pipes and temporary files and is emptied
// whenever the office ends. Its address space has a ceiling
// (LOOMFOLD_OFFICE_MEMORY_MB, kDefaultMemoryCeilingMb by default). Where the sandbox cannot be made
// the start fails with a text that names LOOMFOLD_OFFICE_SANDBOX, which "off" turns it off.
//
// No call throws. Talking UNO to the office is for the office layers only (office_uno.h).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::office {

// Our own failure numbers, outside the ranges the word-processing control's callers know. Their
// texts say what happened in words; a text never holds a password.
enum OfficeErrorNumber : int {
    kOfficeCannotStart = 29001,  // the office could not be started or never answered on its pipe
    kOfficeTimedOut = 29002,     // a call took longer than the time-out; the process was killed
    kOfficeEnded = 29003,        // the office process ended during a call (a crash, a kill)
    kOfficeFailed = 29004,       // LibreOffice refused the call; the text is LibreOffice's own
};

inline constexpr std::chrono::seconds kDefaultCallTimeout{120};
inline constexpr std::uint64_t kDefaultMemoryCeilingMb = 4096;
// The largest document we read whole into our own memory (a web page whose references are
// confined, the rest of a document loaded from an offset): a sixteenth of the office's own
// ceiling, so that with the copies the confinement makes we never hold more than the office may.
// A larger one fails alone with a text naming its size (fileio::TooLargeText); a document the
// office reads from its file (or from a copy we stream to it) has no bound of ours.
inline constexpr std::uint64_t kLargestDocumentInMemory = (kDefaultMemoryCeilingMb << 20) / 16;
// The longest a start of the office may take until it answers on its pipe, whatever the call
// time-out: a short time-out set for the calls (a document that must not hold a run for long)
// would otherwise fail the start of the fresh office that follows a hang on a busy machine.
inline constexpr std::chrono::seconds kStartTimeout{120};

struct OfficeSettings {
    // The longest a single call may take once the office runs; its start has kStartTimeout.
    std::chrono::milliseconds callTimeout = kDefaultCallTimeout;
    // The folder that holds our office profiles; empty: DefaultProfileFolder().
    std::filesystem::path profileFolder;
    // LibreOffice's program folder (holding soffice.bin and unorc); empty: the installed one.
    std::filesystem::path programFolder;
};

// $XDG_CACHE_HOME/loomfold/office-profile, or ~/.cache/loomfold/office-profile. Kept between runs,
// so later starts skip the profile's first-time set-up.
std::filesystem::path DefaultProfileFolder();

class Office {
public:
    explicit Office(OfficeSettings settings = {});
    // Drops what the office layers hold and ends the process.
    ~Office();
    Office(const Office&) = delete;
    Office& operator=(const Office&) = delete;

    // Starts the process and connects, unless that is done already. False with a text when the
    // office cannot be started or does not answer within kStartTimeout.
    bool Start(std::string& errorText);
    // Asks the office to end, and kills it when it does not within a few seconds. Every UNO
    // reference the office layers hold is dropped first. Harmless when nothing runs.
    void Stop();

    // The time-out of each following call.
    void SetCallTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds CallTimeout() const;

    // Kills the running office process (its whole process group) at once, from any thread: a call
    // in progress on the thread that uses this office then fails as one whose office ended, and the
    // next call starts a fresh process. Nothing is waited for; harmless when nothing runs.
    void KillProcess();

    // The folder whose documents the following loads read. The office sees that folder only: one
    // running for another folder is ended, and the next call starts one for this folder. A folder
    // the office may not see (see above) changes nothing: its documents are read from copies.
    void SetDocumentFolder(const std::string& folder);
    // False when a document of folder would be read from a copy here but not in a fresh office: a
    // document held in this office keeps it on another folder.
    bool SeesFolder(const std::string& folder);
    // The office's exchange folder (private to our user): what the office is to read besides the
    // documents' own folder, and what it writes, goes there. Empty when no profile is free.
    std::string ExchangeFolder();

    // The process id of the running office, 0 when none runs: the office's watcher, our small
    // process that starts the office (in its sandbox, the sandbox's launcher) as its child and ends
    // it, with all it started, when it is told to or when we die; a kill of the watcher takes the
    // office with it.
    pid_t ProcessId() const;
    // The office program itself (soffice.bin, the process that answers on the pipe), 0 when none
    // answers.
    pid_t OfficeProcessId() const;
    // True while the office process runs; an office that has ended (a crash, a kill from outside)
    // is noticed here without starting a new one, which every Call would.
    bool Running();
    // How many times this object has brought up a working office; a restart after a failure
    // counts, the restart LibreOffice asks for after setting up a new profile does not.
    int Starts() const;
    // How many office processes this object has launched, those that ended before they answered
    // (killed while they started, say) and the restarts of a start included.
    int Launches() const;
    // The socket the office listens on, empty when none runs. Only our user can reach it.
    std::string PipePath() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// True when the office program is where this build looks for it: False is the definite answer that
// no office is installed, where a failed Start may have passed causes.
bool OfficeProgramInstalled();

// The office makes its files for its user alone (umask 077). The mode a new file of this program
// would have (0666 less our umask), for such a file before it is put where the user asked for it:
// the ReplaceOptions::mode of its StagingFolder::Install, which sets it on the file's descriptor.
mode_t UsualMode();

// The office that the word-processing controls share for the whole run, made at its first use.
Office& SharedOffice();

// Stops the offices at once (see Office::Stop): an office takes a moment to end after it is asked
// to, so all are asked before any is waited for. Each is stopped on a thread of its own.
void StopTogether(const std::vector<Office*>& offices);

// For tests that play another user: runs on the loading thread whenever a document has been
// opened and checked and is about to be handed to the office, with the path it was found at.
// What that path names may change at this moment; the office still reads the file opened. An
// empty function removes it.
void SetBeforeHandingDocument(std::function<void(const std::string& path)> hook);

// For a process ending on a signal: kills every office process of ours (its whole process group)
// and removes the socket of its pipe, which a killed office leaves in the temporary folder. Safe
// from any thread while others use the offices; nothing is waited for. Call it right before _exit.
void EndEveryOfficeForExit();

}  // namespace platform::office
