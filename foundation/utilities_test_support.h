#pragma once
// Helpers for the foundation tests beyond the shared ones: a user-interface host that records
// what it was asked to show.
#include <string>
#include <vector>

#include "foundation/utilities_host.h"
#include "testsupport/test_support.h"

namespace foundation::testing {

// Records the boxes shown and the event pumps asked for, installed for its lifetime.
class RecordingHost : public UserInterfaceHost {
public:
    RecordingHost() { SetUserInterfaceHost(this); }
    ~RecordingHost() override { SetUserInterfaceHost(nullptr); }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    void ShowMessageBox(const std::string& text, MessageBoxIcon icon) override {
        shown.push_back(text);
        icons.push_back(icon);
    }
    void LetPendingEventsRun() override { ++pumped; }

    std::vector<std::string> shown;
    std::vector<MessageBoxIcon> icons;
    int pumped = 0;
};

}  // namespace foundation::testing
