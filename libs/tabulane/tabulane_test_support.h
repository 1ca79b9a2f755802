#pragma once
// Settings every Tabulane test needs beyond the shared helpers.
#include "testsupport/test_support.h"

namespace tabulane_test {

// The rename retries pause for a second each; tests set the pause to nothing before the library
// reads it.
inline const testsupport::ScopedEnv kNoRetryPause("TABULANE_RETRY_PAUSE_MS", "0");

}  // namespace tabulane_test
