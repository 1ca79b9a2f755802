#pragma once
// The engine's host for tests: testsupport::RecordingHost (boxes, panels, pending-events runs,
// scripted answers) with the caption and the beeps recorded too. Starts with the run flag set, as the engine's
// steps run inside a run. For tests only.
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "testsupport/recording_host.h"

namespace testsupport {

class RecordingEngineHost : public engine::HeadlessEngineHost, public RecordingHost {
public:
    RecordingEngineHost() { SetRunning(true); }
    void SetCaption(const std::string& text) override { captions.push_back(text); }
    void Beep() override { ++beeps; }
    std::vector<std::string> captions;
    int beeps = 0;
};

}  // namespace testsupport
