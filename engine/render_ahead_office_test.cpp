// Mask rows whose documents are rendered ahead by further offices give what one office gives, in
// file order: log rows, pass marks, status texts, outputs and inputs, with a document that is no
// document, one whose office hangs, a pause and the Begin after it, skip-existing and deleted
// inputs; and nothing of the rendering is left behind.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/render_ahead.h"
#include "jobs/job_grid.h"
#include "platform/office/office.h"
#include "testsupport/run_fixture.h"
#include "testsupport/template_documents.h"
#include "testsupport/test_support.h"
#include "tests/hostile/office_faults.h"

namespace fs = std::filesystem;

namespace {

// What a run leaves that a user sees, with the run's folder written "<dir>".
struct Outcome {
    std::vector<std::string> begins;  // per Begin: its result, the pass marks and the resume position
    std::vector<std::string> log;     // per log row: its cells
    std::vector<std::string> files;   // per Begin, below the run's folder: path and size
    std::vector<std::string> currentFiles;
    std::vector<std::string> progress;
    std::string firstOutputs;  // the names in the target folder after the first Begin
    std::string hang;          // "stopped" once the office of the document meant to hang was stopped
};

struct Document {
    const char* name;
    bool isDocument;
};

struct Case {
    const char* name;
    std::vector<Document> documents;
    const char* hangs;     // the document whose office stops answering, "" none
    const char* pausesAt;  // the document during which Pause is pressed (then Begin again), "" none
    bool skipExisting;
    bool deleteInputs;
    const char* existingTarget;  // a target there before the run, "" none
    const char* firstOutputs;    // the targets after the first Begin
    const char* reformatsAt;     // the document during which the options set a narrower page, "" none
    // The main office renders a document of the row while it waits (with a document that is none
    // early in a short row, a worker it frees may take the rest first).
    bool mainRenders;
};

// With the run's folder written "<dir>" and the random part of a temporary name "XXXXXX".
std::string Normalised(std::string text, const std::string& dir) {
    for (std::size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at))
        text.replace(at, dir.size(), "<dir>");
    static const std::regex random(R"(\.[A-Za-z0-9]{6}/)");
    return std::regex_replace(text, random, ".XXXXXX/");
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Stops the office (started first) so that it answers nothing until timeout kills it: "stopped",
// or why not.
std::string StopOffice(platform::office::Office& office, std::chrono::milliseconds timeout) {
    std::string error;
    if (!office.Start(error)) return "its office did not start: " + error;
    office.SetCallTimeout(timeout);
    // The office runs below its sandbox's processes: the office itself must stop.
    const std::vector<pid_t> stopped = hostile::OfficeProcesses("", office.ProcessId());
    if (stopped.empty()) return "no office process found below " + std::to_string(office.ProcessId());
    for (const pid_t pid : stopped) ::kill(pid, SIGSTOP);
    return "stopped";
}

class RenderAheadOfficeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        made_ = new testsupport::TempFolder;
        testsupport::RunFixture maker;
        const auto& templates = testsupport::TemplateDocuments();
        for (const auto& document : templates) {
            sources_.push_back(testsupport::MakeFromTemplate(maker.workbench.textControls.TXTextControlOutput(),
                                                             made_->path(), document,
                                                             testsupport::kTemplateFormats[0]));
        }
    }
    static void TearDownTestSuite() {
        delete made_;
        made_ = nullptr;
    }

    // Runs the case's job with processes offices and tells what it left; offices gets every office
    // a document was given to.
    Outcome Run(const Case& c, int processes, std::set<platform::office::Office*>& offices) {
        const testsupport::ScopedEnv pool("LOOMFOLD_OFFICE_PROCESSES", std::to_string(processes));
        testsupport::TempFolder dir;
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        std::size_t next = 0;
        for (const Document& document : c.documents) {
            if (document.isDocument) {
                fs::copy_file(sources_[next++ % sources_.size()], dir / ("in/" + std::string(document.name)));
            } else {
                testsupport::WriteFile(dir / ("in/" + std::string(document.name)), "this is not a document");
            }
        }
        if (*c.existingTarget) testsupport::WriteFile(dir / ("out/" + std::string(c.existingTarget)), "old");

        auto run = std::make_unique<testsupport::RunFixture>();
        run->workbench.settings.bSkipProcessedFiles = c.skipExisting;
        run->workbench.settings.bDeleteOriginalFileAfterProcessing = c.deleteInputs;
        run->AddRow(testsupport::ConversionItem(dir / "in/*.docx", 13, dir / "out/*.jpg", 1));
        std::mutex officesGuard;
        std::string hang = "never reached";
        // On the thread that renders: a worker's, or the main thread's. Offices start and render
        // under their usual time-outs, which a busy machine does not run into; only the call meant
        // to hang has a short one, which a stopped office always runs into.
        run->workbench.session.beforeRendering = [&](const std::string& input, platform::office::Office& office) {
            office.SetCallTimeout(timeout_);
            const std::lock_guard lock(officesGuard);
            offices.insert(&office);
            if (!EndsWith(input, "/" + std::string(c.hangs)) || hang != "never reached") return;
            hang = StopOffice(office, kHangTimeout);
        };
        bool paused = !*c.pausesAt;
        bool reformatted = !*c.reformatsAt;
        run->host.onPendingEvents = [&] {
            if (!reformatted && EndsWith(run->workbench.session.sCurrentFile, "/" + std::string(c.reformatsAt))) {
                reformatted = true;
                run->workbench.settings.bOverridePageSettings = true;
                run->workbench.settings.lQDLPageWidth = 7200;
            }
            if (!paused && EndsWith(run->workbench.session.sCurrentFile, "/" + std::string(c.pausesAt))) {
                paused = true;
                run->workbench.loop.ConversionJobPause();
            }
        };

        Outcome outcome;
        for (int begin = 0; begin < (*c.pausesAt ? 2 : 1); ++begin) {
            const bool begun = run->workbench.loop.ConversionJobBegin();
            outcome.begins.push_back((begun ? "begun " : "refused ") + run->Marks() + " resume " +
                                     std::to_string(run->workbench.session.lResumeFileIndex));
            for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
                const std::string size = entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : "";
                outcome.files.push_back(std::to_string(begin) + " " + Normalised(entry.path().string(), dir.path()) +
                                        size);
            }
            if (begin == 0) {
                for (const std::string& name : testsupport::FolderNames(dir / "out"))
                    outcome.firstOutputs += name + " ";
            }
        }
        for (long row = 1; row <= run->LogRows(); ++row) {
            std::string cells;
            for (int col = 0; col < jobs::kLogGridColumns; ++col) cells += run->LogCell(row, col) + "|";
            outcome.log.push_back(Normalised(cells, dir.path()));
        }
        std::sort(outcome.files.begin(), outcome.files.end());
        for (const std::string& text : run->host.Panel(engine::StatusPanelCurrentFile))
            outcome.currentFiles.push_back(Normalised(text, dir.path()));
        outcome.progress = run->host.Panel(engine::StatusPanelProgress);
        if (*c.hangs) outcome.hang = hang;
        return outcome;
    }

    // A stopped office answers nothing until its call time-out kills it.
    static constexpr std::chrono::seconds kHangTimeout{6};
    const std::chrono::milliseconds timeout_ = platform::office::SharedOffice().CallTimeout();

    static inline testsupport::TempFolder* made_ = nullptr;
    static inline std::vector<std::string> sources_;
};

TEST_F(RenderAheadOfficeTest, MoreOfficesGiveWhatOneGivesInFileOrder) {
    platform::office::Office& mainOffice = platform::office::SharedOffice();

    const Case cases[] = {
        {"a document that is none, a hung one and a pause",
         {{"a.docx", true},
          {"b.docx", false},
          {"c.docx", true},
          {"d.docx", true},
          {"e.docx", true},
          {"f.docx", true},
          {"g.docx", true}},
         "c.docx",
         "e.docx",
         false,
         false,
         "",
         "a.jpg d.jpg ",
         "",
         true},
        {"skip-existing and deleted inputs",
         {{"a.docx", true}, {"b.docx", true}, {"c.docx", false}, {"d.docx", true}},
         "",
         "",
         true,
         true,
         "b.jpg",
         "a.jpg b.jpg d.jpg ",
         "",
         false},
        {"the options change the page during the row",
         {{"a.docx", true}, {"b.docx", true}, {"c.docx", true}, {"d.docx", true}, {"e.docx", true}},
         "",
         "",
         false,
         false,
         "",
         "a.jpg b.jpg c.jpg d.jpg e.jpg ",
         "c.docx",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<platform::office::Office*> alone;
        const Outcome one = Run(c, 1, alone);
        std::set<platform::office::Office*> pooled;
        const Outcome three = Run(c, 3, pooled);
        // Without the hang the runs compare nothing the case is about.
        if (*c.hangs) {
            ASSERT_EQ(one.hang, "stopped") << "one office, " << c.hangs;
            ASSERT_EQ(three.hang, "stopped") << "three offices, " << c.hangs;
        }

        EXPECT_EQ(one.firstOutputs, c.firstOutputs);
        EXPECT_EQ(three.begins, one.begins);
        EXPECT_EQ(three.log, one.log);
        EXPECT_EQ(three.files, one.files);
        EXPECT_EQ(three.currentFiles, one.currentFiles);
        EXPECT_EQ(three.progress, one.progress);
        // One office renders alone; with three, each of the two further ones renders, and the
        // main one too while it waits for a file the others are both busy with.
        EXPECT_EQ(alone, std::set<platform::office::Office*>{&mainOffice});
        EXPECT_EQ(pooled.size(), 2 + pooled.count(&mainOffice));
        if (c.mainRenders) {
            EXPECT_EQ(pooled.count(&mainOffice), 1u);
        }
        // Nothing hidden is left: no temporary PDF, no folder the rendering worked in.
        for (const std::string& file : one.files) {
            EXPECT_EQ(file.find("/."), std::string::npos) << file;
            EXPECT_EQ(file.find("tmppp123"), std::string::npos) << file;
        }
    }
    mainOffice.SetCallTimeout(timeout_);
}

// A pause while the main office hangs on a document it renders ahead ends the row at once: the
// main office is killed as a worker's office is, not waited for until its call time-out (longer
// here than a test may run), and the Begin after the pause renders the rest.
TEST_F(RenderAheadOfficeTest, APauseWhileTheMainOfficeHangsAheadEndsTheRowAtOnce) {
    const testsupport::ScopedEnv pool("LOOMFOLD_OFFICE_PROCESSES", "2");
    platform::office::Office& mainOffice = platform::office::SharedOffice();
    testsupport::TempFolder dir;
    fs::create_directories(dir / "in");
    for (const char* name : {"a", "b", "c", "d"})
        fs::copy_file(sources_[0], dir / ("in/" + std::string(name) + ".docx"));
    testsupport::RunFixture run;
    run.AddRow(testsupport::ConversionItem(dir / "in/*.docx", 13, dir / "out/*.jpg", 1));

    std::mutex guard;
    std::condition_variable changed;
    std::string hang = "never reached";
    // The worker renders the first document only once the main office, which takes the second
    // while the worker is busy, has stopped: the pause then comes while the row waits for the first.
    run.workbench.session.beforeRendering = [&](const std::string& input, platform::office::Office& office) {
        office.SetCallTimeout(timeout_);
        std::unique_lock lock(guard);
        if (&office == &mainOffice && hang == "never reached") {
            hang = StopOffice(office, std::chrono::hours(1));
            changed.notify_all();
        } else if (EndsWith(input, "/a.docx")) {
            changed.wait_for(lock, std::chrono::minutes(5), [&] { return hang != "never reached"; });
        }
    };
    std::string pausedAt;
    run.host.onPendingEvents = [&] {
        const std::lock_guard lock(guard);
        if (pausedAt.empty() && hang == "stopped") {
            pausedAt = fs::path(run.workbench.session.sCurrentFile).filename();
            run.workbench.loop.ConversionJobPause();
        }
    };

    ASSERT_TRUE(run.workbench.loop.ConversionJobBegin());
    ASSERT_EQ(hang, "stopped");
    EXPECT_EQ(pausedAt, "a.docx");
    // Paused within the first document: it is rendered again at the next Begin.
    EXPECT_TRUE(testsupport::FolderNames(dir / "out").empty());
    // Ended, not waited for: the row is over and no office of the main thread runs.
    EXPECT_FALSE(mainOffice.Running());

    ASSERT_TRUE(run.workbench.loop.ConversionJobBegin());
    EXPECT_EQ(run.Marks(), "+");
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    mainOffice.SetCallTimeout(timeout_);
}

// A pause while the row waits for the hung main office to finish the document the row needs next
// (every worker done) ends the run within seconds, not after the office's call time-out: the main
// office is killed, the window says the run is stopping until it has returned, and the row, left
// before its last document, gets no pass mark it did not earn. The next Begin goes on with it there.
TEST_F(RenderAheadOfficeTest, APauseWhileTheRowWaitsForTheHungMainOfficeReturnsWithinSeconds) {
    const testsupport::ScopedEnv pool("LOOMFOLD_OFFICE_PROCESSES", "2");
    platform::office::Office& mainOffice = platform::office::SharedOffice();
    testsupport::TempFolder dir;
    fs::create_directories(dir / "in");
    for (const char* name : {"a", "b"}) fs::copy_file(sources_[0], dir / ("in/" + std::string(name) + ".docx"));
    testsupport::RunFixture run;
    run.AddRow(testsupport::ConversionItem(dir / "in/*.docx", 13, dir / "out/*.jpg", 1));

    std::mutex guard;
    std::condition_variable changed;
    std::string hang = "never reached";
    // The worker renders a only once the main office, which takes b meanwhile, has stopped; the
    // worker then has nothing left and ends, and the row waits for the main office alone.
    run.workbench.session.beforeRendering = [&](const std::string& input, platform::office::Office& office) {
        office.SetCallTimeout(timeout_);
        std::unique_lock lock(guard);
        if (&office == &mainOffice && hang == "never reached") {
            hang = StopOffice(office, std::chrono::hours(1));
            changed.notify_all();
        } else if (EndsWith(input, "/a.docx")) {
            changed.wait_for(lock, std::chrono::minutes(5), [&] { return hang != "never reached"; });
        }
    };
    std::optional<std::chrono::steady_clock::time_point> pausedAt;
    run.host.onPendingEvents = [&] {
        if (!pausedAt && EndsWith(run.workbench.session.sCurrentFile, "/b.docx")) {
            pausedAt = std::chrono::steady_clock::now();
            run.workbench.loop.ConversionJobPause();
        }
    };

    ASSERT_TRUE(run.workbench.loop.ConversionJobBegin());
    ASSERT_EQ(hang, "stopped");
    ASSERT_TRUE(pausedAt.has_value());
    // Far below the hour the main office's call may take, and far beyond what a busy machine needs.
    EXPECT_LT(std::chrono::steady_clock::now() - *pausedAt, std::chrono::minutes(2));
    EXPECT_FALSE(mainOffice.Running());
    const auto progress = run.host.Panel(engine::StatusPanelProgress);
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Stopping..."), progress.end());
    EXPECT_EQ(run.host.LastPanel(engine::StatusPanelProgress), "Pause");
    EXPECT_EQ(run.Marks(), ".");
    EXPECT_EQ(run.LogRows(), 0);
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"a.jpg"});

    run.host.onPendingEvents = nullptr;
    ASSERT_TRUE(run.workbench.loop.ConversionJobBegin());
    EXPECT_EQ(run.Marks(), "+");
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    mainOffice.SetCallTimeout(timeout_);
}

}  // namespace
