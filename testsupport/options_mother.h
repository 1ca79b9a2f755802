#pragma once
// The main window as the option dialogs see it, for tests: fresh settings, a recording host that
// translates nothing, a formatting state and the editor's dirty flag. For tests only.
#include <string>

#include "foundation/main_settings.h"
#include "testsupport/recording_host.h"
#include "ui/formatting_state.h"
#include "ui/options_mother.h"

namespace testsupport {

struct OptionsMotherFixture {
    foundation::MainSettings settings;
    RecordingHost host;
    ui::FormattingState formatting;
    bool bCurrentActionItemDirty = false;
    ui::OptionsMother mother{settings, host, formatting, bCurrentActionItemDirty};

    OptionsMotherFixture() {
        host.translate = [](const std::string& text) { return text; };
    }
};

}  // namespace testsupport
