/*
 * Keeps one process-wide host pointer in an atomic, read on each call. With a host installed, both
 * free functions forward to it; without one, a box's text goes to stderr and pending events are
 * skipped.
 */
#include "foundation/utilities_host.h"

#include <atomic>
#include <cstdio>

namespace foundation {
namespace {
std::atomic<UserInterfaceHost*> installedHost{nullptr};
}

void SetUserInterfaceHost(UserInterfaceHost* host) { installedHost.store(host); }

void ShowMessageBox(const std::string& text, MessageBoxIcon icon) {
    if (UserInterfaceHost* host = installedHost.load()) {
        host->ShowMessageBox(text, icon);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void LetPendingEventsRun() {
    if (UserInterfaceHost* host = installedHost.load()) host->LetPendingEventsRun();
}

}  // namespace foundation
