#include "foundation/utilities.h"
#include "foundation/utilities_detail.h"
#include "platform/fileio/fileio.h"
#include "platform/lock/lock.h"

#include <atomic>
#include <mutex>
#include <string>

namespace foundation {

void AcquireGlobalMutex() { platform::lock::Acquire(); }

void ReleaseGlobalMutex() { platform::lock::Release(); }

namespace {

// errno of the open; 0 with no log file named.
int OpenLogFile(const std::string& logFile, platform::fileio::UniqueFd& file) {
    return logFile.empty() ? 0 : platform::fileio::OpenForAppend(detail::ToSlashes(logFile), file);
}

// The program's own lines, apart from the lock other processes share: a line is written whole
// before the ending's last line, and none after it.
struct EndingLog {
    std::mutex lock;
    std::atomic<bool> ending{false};
    std::string logFile;
    std::string line;
};

EndingLog& Ending() {
    static EndingLog ending;
    return ending;
}

}  // namespace

void SetInterruptedRunLog(const std::string& logFile, const std::string& line) {
    EndingLog& ending = Ending();
    const std::lock_guard guard(ending.lock);
    ending.logFile = logFile;
    ending.line = line;
}

void EndLogsForExit() {
    EndingLog& ending = Ending();
    const std::lock_guard guard(ending.lock);
    if (ending.ending.exchange(true) || ending.logFile.empty()) return;
    platform::fileio::UniqueFd file;
    if (OpenLogFile(ending.logFile, file) == 0 && file.IsOpen())
        (void)platform::fileio::WriteAll(file.Get(), EscapeControlCharacters(ending.line) + "\r\n");
}

bool IsProgramEnding() { return Ending().ending.load(); }

void ForgetProgramEndingForTests() {
    EndingLog& ending = Ending();
    const std::lock_guard guard(ending.lock);
    ending.ending = false;
    ending.logFile.clear();
    ending.line.clear();
}

bool IsLogFileWritable(const std::string& logFile) {
    platform::fileio::UniqueFd file;
    return OpenLogFile(logFile, file) == 0 && file.IsOpen();
}

int LogMessage(Host& host, std::string_view text, const std::string& logFile, bool bShowBox) {
    // Opened before the lock is taken: the lock is shared by every run of the user, and none of
    // them may wait behind an open of a path someone named (a FIFO, a slow share).
    platform::fileio::UniqueFd file;
    int failure = OpenLogFile(logFile, file);
    // One text, one line: its control characters are escaped here, where the line is written, so no
    // name inside it (and no message that forgot to escape one) starts a line of its own.
    const std::string line = EscapeControlCharacters(text) + "\r\n";
    {
        EndingLog& ending = Ending();
        const std::lock_guard guard(ending.lock);
        if (ending.ending) return 0;
        AcquireGlobalMutex();
        // One write per line, so a line is never split even where the lock could not be taken.
        if (file.IsOpen()) failure = platform::fileio::WriteAll(file.Get(), line);
        ReleaseGlobalMutex();
    }
    // Some file systems report a lost write only at the close.
    if (file.IsOpen()) {
        const int closed = file.Close();
        if (failure == 0) failure = closed;
    }
    // Never while holding the lock: another process waiting for it would hang behind the box.
    if (bShowBox) host.ShowMessageBox(std::string(text), "", BoxButtons::Ok, BoxIcon::Information);
    return failure;
}

}  // namespace foundation
