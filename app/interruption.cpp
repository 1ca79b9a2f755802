#include "app/interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "foundation/utilities.h"
#include "platform/fileio/fileio.h"
#include "platform/fileio/in_place_append.h"
#include "platform/office/office.h"

namespace app {
namespace {

int signalPipe[2] = {-1, -1};

// Who ends the process: a signal's ending (quick_exit with the signal's status) or the main thread
// returning from main (exit, with the statics destroyed). Never both: an exit tearing down the
// statics under an ending still at work (the offices' list, the staged names, the log's lock)
// crashed now and then when a signal came as a run finished.
enum class ProcessEnd { NotYet, OnSignal, ByTheProgram };

std::mutex& EndGuard() {
    // Never destroyed: the ending thread may look at it while the exit runs.
    static auto* guard = new std::mutex;
    return *guard;
}
ProcessEnd processEnd = ProcessEnd::NotYet;

[[noreturn]] void WaitForTheEnd() {
    for (;;) ::pause();
}

void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full pipe means an ending is on its way already.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

[[noreturn]] void EndAfterSignal() {
    unsigned char number = 0;
    ssize_t got = 0;
    do {
        got = ::read(signalPipe[0], &number, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) {
        // The pipe failed: nothing tells us of a signal any more, so leave it to the default action.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        for (;;) ::pause();
    }
    bool programEnding = false;
    {
        const std::lock_guard guard(EndGuard());
        programEnding = processEnd == ProcessEnd::ByTheProgram;
        if (!programEnding) processEnd = ProcessEnd::OnSignal;
    }
    // The program is on its way out with its own result already: that exit ends this thread too.
    if (programEnding) WaitForTheEnd();
    EndTheRunForExit();
    // quick_exit, not _exit: the text and search libraries keep their own record of what they
    // staged, and remove it in their at_quick_exit handlers. Nothing else runs on the way out.
    std::quick_exit(128 + number);
}

}  // namespace

void EndTheRunForExit() {
    // The run learns first that it is ending, so that what the ending refuses below starts no file
    // and reads as no failure; its log ends with the line that says so.
    foundation::EndLogsForExit();
    // The offices next: a killed office writes nothing more into the staging folders.
    platform::office::EndEveryOfficeForExit();
    // An append cut short goes back to the length it had, so the file is as it was.
    platform::fileio::UndoUnfinishedAppendsForExit();
    platform::fileio::RemoveStagedFilesForExit();
}

int ClaimProgramExit(int code) {
    {
        const std::lock_guard guard(EndGuard());
        if (processEnd == ProcessEnd::NotYet) {
            processEnd = ProcessEnd::ByTheProgram;
            return code;
        }
    }
    WaitForTheEnd();
}

bool EndOnInterruption() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    // Only the writing end must never block the handler; the thread waits on the reading end.
    const int flags = ::fcntl(signalPipe[0], F_GETFL);
    if (flags < 0 || ::fcntl(signalPipe[0], F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    try {
        std::thread(EndAfterSignal).detach();
    } catch (...) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
    return true;
}

}  // namespace app
