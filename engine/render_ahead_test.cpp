// The number of office processes that render a mask row's documents, from the environment; and
// the workers' own faults and scheduling, seen without an office: each document's rendering is
// made to throw before it reaches one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/render_ahead.h"
#include "engine/text_control_wrapper.h"
#include "jobs/file_type_codes.h"
#include "testsupport/refused_threads.h"
#include "testsupport/run_fixture.h"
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

namespace {

// A mask row's documents as the row step hands them to RenderAhead, rendered ahead by workers whose
// every rendering throws (so no office is started) after the hook has seen it.
class RenderAheadWorkers : public ::testing::Test {
protected:
    RenderAheadWorkers() {
        // As a run's row finds it: a cleared flag is a pause, for which the row waits for no
        // document.
        run.host.SetRunning(true);
        block.lOriginalFileType = 13;
        block.lTargetFileType = 1;
        for (int n = 1; n <= 6; ++n) files.push_back(dir / ("f" + std::to_string(n) + ".docx"));
        run.workbench.session.beforeRendering = [this](const std::string& input, platform::office::Office& office) {
            std::unique_lock lock(guard);
            started.push_back(input);
            if (&office == &run.workbench.session.textControls.Office()) onMainOffice.push_back(input);
            changed.notify_all();
            changed.wait(lock, [&] { return started.size() > held || released; });
            throw std::runtime_error("no memory left for " + input);
        };
    }

    // What the row's loop hands Take for a file.
    jobs::clsConversionOptions Item(const std::string& file) const {
        jobs::clsConversionOptions item;
        item.sOriginalFile = file;
        item.sTargetFile = dir / "tmppp123.pdf";
        return item;
    }

    // The row's loop comes to the file at position and takes it: its rendering threw.
    void TakeThrown(engine::RenderAhead& ahead, std::size_t position) {
        SCOPED_TRACE(position);
        ahead.Reach(position);
        jobs::clsConversionOptions item = Item(files[position - 1]);
        ASSERT_TRUE(ahead.Take(item));
        EXPECT_EQ(item.lErr, engine::kConvertInputNotLoaded);
        EXPECT_EQ(item.sErr,
                  "Could not open the file: The office failed while rendering the document: no memory left for " +
                      files[position - 1]);
    }

    // Until every held rendering has started.
    void WaitForHeld() {
        std::unique_lock lock(guard);
        changed.wait(lock, [&] { return started.size() == held; });
    }

    void Release() {
        const std::lock_guard lock(guard);
        released = true;
        changed.notify_all();
    }

    std::set<std::string> Started() {
        const std::lock_guard lock(guard);
        return {started.begin(), started.end()};
    }

    testsupport::TempFolder dir;
    testsupport::RunFixture run;
    jobs::clsConversionOptions block;
    std::vector<std::string> files;
    // The renderings the hook holds until Release: the first held ones.
    std::size_t held = 0;
    std::mutex guard;
    std::condition_variable changed;
    std::vector<std::string> started;
    // Those the main office rendered.
    std::vector<std::string> onMainOffice;
    bool released = false;
};

TEST_F(RenderAheadWorkers, AThrowingRenderingFailsItsDocumentAsACrashedOfficesLoadDoes) {
    const testsupport::ScopedEnv pool("LOOMFOLD_OFFICE_PROCESSES", "2");
    {
        engine::RenderAhead ahead(run.workbench.session, block, files, 1, dir.path());
        ASSERT_TRUE(ahead.Active());
        for (std::size_t position = 1; position <= 2; ++position) TakeThrown(ahead, position);
    }
    // The row's hidden folder went with the row.
    EXPECT_EQ(testsupport::FolderNames(dir.path()), std::vector<std::string>{});
}

TEST_F(RenderAheadWorkers, NoWorkerStartsAFileTheLoopHasPassed) {
    // Two workers beside the main office, which takes the third file once both are busy.
    const testsupport::ScopedEnv pool("LOOMFOLD_OFFICE_PROCESSES", "3");
    held = 3;
    engine::RenderAhead ahead(run.workbench.session, block, files, 1, dir.path());
    ASSERT_TRUE(ahead.Active());
    WaitForHeld();
    // The loop goes past the fourth and fifth files (skipped, say) while all three offices are busy.
    ahead.Reach(6);
    Release();
    TakeThrown(ahead, 6);
    EXPECT_EQ(Started(), (std::set<std::string>{files[0], files[1], files[2], files[5]}));
}

// The main office renders ahead on a thread of its own while the main thread goes on; before the
// main thread renders a file with that office itself, the file the office renders is finished and
// no further one starts there.
TEST_F(RenderAheadWorkers, TheMainOfficeFinishesItsFileAndStopsBeforeTheMainThreadRendersWithIt) {
    const testsupport::ScopedEnv pool("LOOMFOLD_OFFICE_PROCESSES", "2");
    held = 2;
    engine::RenderAhead ahead(run.workbench.session, block, files, 1, dir.path());
    ASSERT_TRUE(ahead.Active());
    WaitForHeld();
    {
        // The worker took the first file; the main office, with the main thread nowhere near a
        // Take, the second.
        const std::lock_guard lock(guard);
        EXPECT_EQ(onMainOffice, std::vector<std::string>{files[1]});
    }
    // A file not rendered ahead: the caller will render it with the main office, which is busy.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Release();
    });
    jobs::clsConversionOptions other = Item(dir / "elsewhere.docx");
    EXPECT_FALSE(ahead.Take(other));
    {
        // Returned only once the main office's file was let go.
        const std::lock_guard lock(guard);
        EXPECT_TRUE(released);
    }
    releaser.join();
    for (std::size_t position = 1; position <= files.size(); ++position) TakeThrown(ahead, position);
    const std::lock_guard lock(guard);
    EXPECT_EQ(onMainOffice, std::vector<std::string>{files[1]});
    EXPECT_EQ(started.size(), files.size());
}

TEST_F(RenderAheadWorkers, AColdPoolWhoseOfficeCannotStartItsThreadLeavesTheRowToTheMainThread) {
    const testsupport::ScopedEnv pool("LOOMFOLD_OFFICE_PROCESSES", "3");
    {
        // A new office starts a thread of its own as it is made: the system refuses it.
        std::optional<engine::RenderAhead> ahead;
        {
            const testsupport::RefusedThreads refused;
            ahead.emplace(run.workbench.session, block, files, 1, dir.path());
        }
        EXPECT_FALSE(ahead->Active());
    }
    EXPECT_EQ(testsupport::FolderNames(dir.path()), std::vector<std::string>{});
    // Threads to be had again: the next row renders ahead.
    Release();
    engine::RenderAhead ahead(run.workbench.session, block, files, 1, dir.path());
    EXPECT_TRUE(ahead.Active());
}

TEST_F(RenderAheadWorkers, AWorkerThreadTheSystemRefusesLeavesTheRowToTheMainThread) {
    const testsupport::ScopedEnv pool("LOOMFOLD_OFFICE_PROCESSES", "3");
    // The first row makes the worker offices (each with a thread of its own), as a run's first
    // row does.
    { engine::RenderAhead first(run.workbench.session, block, files, 1, dir.path()); }
    {
        std::optional<engine::RenderAhead> ahead;
        {
            const testsupport::RefusedThreads refused(1);
            ahead.emplace(run.workbench.session, block, files, 1, dir.path());
        }
        EXPECT_FALSE(ahead->Active());
        jobs::clsConversionOptions item = Item(files[0]);
        EXPECT_FALSE(ahead->Take(item));
    }
    EXPECT_EQ(testsupport::FolderNames(dir.path()), std::vector<std::string>{});
}

}  // namespace

namespace {

// A run of a mask row of documents on a system that refuses every thread: the offices that would
// render ahead cannot be made, so the main thread renders the row, and its rendering throws here
// (as a step that runs out of memory would). The run ends with that row failed and says why; the
// throw never reaches the face.
TEST(RunWithRefusedThreads, ARowWhoseStepThrowsFailsAndTheRunSaysWhy) {
    const testsupport::ScopedEnv pool("LOOMFOLD_OFFICE_PROCESSES", "2");
    testsupport::TempFolder dir;
    for (const char* name : {"a", "b", "c"}) testsupport::WriteFile(dir / (std::string(name) + ".docx"), "not one");
    testsupport::RunFixture run;
    std::vector<std::string> rendered;
    run.workbench.session.beforeRendering = [&rendered](const std::string& input, platform::office::Office&) {
        rendered.push_back(input);
        throw std::runtime_error("no memory left for " + input);
    };
    run.AddRow(testsupport::ConversionItem(dir / "*.docx", jobs::FileTypeDocx, dir / "out/*.jpg", 1));
    run.AddRow(testsupport::ConversionItem(dir / "a.docx", jobs::FileTypeDocx, dir / "a.jpg", 1));
    bool begun = false;
    {
        const testsupport::RefusedThreads refused;
        begun = run.workbench.loop.ConversionJobBegin();
    }
    EXPECT_TRUE(begun);
    EXPECT_EQ(rendered, std::vector<std::string>{dir / "a.docx"});
    EXPECT_EQ(run.Marks(), "-.");
    ASSERT_EQ(run.LogRows(), 1);
    EXPECT_EQ(run.LogCell(1, jobs::LogColumnMessage),
              "The run stopped on an unexpected failure: no memory left for " + (dir / "a.docx"));
    EXPECT_FALSE(run.host.bRunning());
}

}  // namespace
