#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/utilities.h"
#include "foundation/utilities_detail.h"
#include "platform/fileio/fileio.h"
#include "platform/lock/lock.h"

namespace foundation {

void AcquireGlobalMutex() { platform::lock::Acquire(); }

void ReleaseGlobalMutex() { platform::lock::Release(); }

namespace {

// One write per line, so a line is never split even where the lock could not be taken.
void AppendLine(const std::string& logFile, std::string_view text) {
    const std::string path = detail::ToSlashes(logFile);
    if (path.find('\0') != std::string::npos) return;
    const platform::fileio::UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!file.IsOpen()) return;
    std::string line(text);
    line += "\r\n";
    platform::fileio::WriteAll(file.Get(), line);
}

}  // namespace

void LogMessage(Host& host, std::string_view text, const std::string& logFile, bool bShowBox) {
    AcquireGlobalMutex();
    if (!logFile.empty()) AppendLine(logFile, text);
    ReleaseGlobalMutex();
    // Never while holding the lock: another process waiting for it would hang behind the box.
    if (bShowBox) host.ShowMessageBox(std::string(text), "", BoxButtons::Ok, BoxIcon::Information);
}

}  // namespace foundation
