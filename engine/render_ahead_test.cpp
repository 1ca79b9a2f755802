// The number of office processes that render a mask row's documents, from the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "engine/render_ahead.h"
#include "testsupport/test_support.h"

namespace {

TEST(OfficeProcesses, TheEnvironmentSetsTheCountWithinTheMachinesCores) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int fallback = std::min(engine::kDefaultOfficeProcesses, cores);
    const std::string all = std::to_string(cores);
    const struct {
        std::string text;
        int processes;
    } cases[] = {{"1", 1},
                 {" 2\t", std::min(2, cores)},
                 {all, cores},
                 {std::to_string(cores + 1), fallback},
                 {"0", fallback},
                 {"-2", fallback},
                 {"three", fallback},
                 {"", fallback},
                 {"2x", fallback},
                 {"99999999999999999999", fallback}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const testsupport::ScopedEnv env("LOOMFOLD_OFFICE_PROCESSES", c.text);
        EXPECT_EQ(engine::OfficeProcesses(), c.processes);
    }
    const testsupport::ScopedEnv unset("LOOMFOLD_OFFICE_PROCESSES", std::nullopt);
    EXPECT_EQ(engine::OfficeProcesses(), fallback);
}

}  // namespace
