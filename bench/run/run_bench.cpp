// run_bench run <output folder> <file>:<type> ...
//   One job of one row per file, each to <output folder>/<name>.jpg at 150 dpi, run through
//   ConversionJobBegin as a command line runs it. Exit status 1 when any row fails.
// run_bench masks <output folder> <file>:<type> ...
//   The same files as a user hands a batch over: one mask row per input type ("<folder>/*.<ext>"
//   of that type to "<output folder>/*.jpg"), so a row's next documents are rendered ahead.
// run_bench stages <scratch folder> <file>:<type> ...
//   Where a document's time goes: load, field refresh, overrides, export as PDF and rasterising,
//   each summed over the files; printed as "<stage> seconds: <value>" lines.
// run_bench rows <count> <pdf>
//   A job of <count> rows over one small PDF, with the time of each tenth of the rows, to show
//   that a row costs the same wherever it lies in the job.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/document_formatting.h"
#include "engine/engine_session.h"
#include "engine/render_ahead.h"
#include "engine/run_loop.h"
#include "engine/workbench.h"
#include "jobs/file_type_codes.h"
#include "jobs/job_grid.h"
#include "platform/office/office.h"
#include "platform/pdfraster/pdfraster.h"

namespace fs = std::filesystem;

namespace {

// Every page, quality 75 (what pdftoppm writes by default), 150 dpi, one file per page.
constexpr const char* kImageOptions = "^0^0^75^150^0^0^0^";

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Input {
    std::string file;
    std::int32_t type;
};

std::vector<Input> Inputs(int argc, char** argv, int first) {
    std::vector<Input> inputs;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto colon = arg.rfind(':');
        inputs.push_back({arg.substr(0, colon), std::stoi(arg.substr(colon + 1))});
    }
    return inputs;
}

// The run's host: headless, and it notes the time at every tenth of a long job's rows through the
// job-number panel (count 0: no notes).
struct TenthsHost : engine::HeadlessEngineHost {
    void SetStatusPanelText(engine::StatusPanelIndex panel, const std::string& text) override {
        if (count == 0 || panel != engine::StatusPanelJobNumber || text == "-") return;
        const long row = std::stol(text);
        if (row == 1 || (row - 1) % (count / 10) == 0) marks.push_back(Now());
    }
    long count = 0;
    std::vector<double> marks;
};

struct Run {
    Run() {
        workbench.StartRasteriser();
        workbench.SetUpGrids();
        workbench.SetModes(true, false);
    }
    // As the program ends: every office at once.
    ~Run() { engine::StopOffices(workbench.session); }

    void AddRow(const std::string& input, std::int32_t type, const std::string& target,
                const char* options = kImageOptions) {
        jobs::clsConversionOptions item;
        item.sActionToDo = "C";
        item.sOriginalFile = input;
        item.lOriginalFileType = type;
        item.sTargetFile = target;
        item.lTargetFileType = jobs::ImageTypeJpeg;
        item.sExtraParams = options;
        jobs::AddItemToGrid(item, workbench.fgToDo);
    }
    // The log rows, one line each on stderr; their count.
    long ReportFailures() const {
        for (long row = 1; row + 1 < workbench.fgLog.Rows(); ++row) {
            std::fprintf(stderr, "failed: %s: %s\n", workbench.fgLog.TextMatrix(row, jobs::TaskColumnInput).c_str(),
                         workbench.fgLog.TextMatrix(row, jobs::LogColumnMessage).c_str());
        }
        return workbench.fgLog.Rows() - 2;
    }

    TenthsHost host;
    engine::Workbench workbench{host};
};

int RunJob(const std::string& out, const std::vector<Input>& inputs) {
    Run run;
    for (const Input& input : inputs) {
        run.AddRow(input.file, input.type,
                   (fs::path(out) / (fs::path(input.file).filename().string() + ".jpg")).string());
    }
    run.workbench.loop.ConversionJobBegin();
    return run.ReportFailures() == 0 ? 0 : 1;
}

int RunMasks(const std::string& out, const std::vector<Input>& inputs) {
    Run run;
    std::vector<std::string> masks;
    for (const Input& input : inputs) {
        const fs::path file(input.file);
        const std::string mask = (file.parent_path() / ("*" + file.extension().string())).string();
        if (std::find(masks.begin(), masks.end(), mask) != masks.end()) continue;
        masks.push_back(mask);
        run.AddRow(mask, input.type, (fs::path(out) / "*.jpg").string());
    }
    run.workbench.loop.ConversionJobBegin();
    return run.ReportFailures() == 0 ? 0 : 1;
}

int Stages(const std::string& scratch, const std::vector<Input>& inputs) {
    Run run;
    // The rasterising step stops at once when no run is going on.
    run.host.SetRunning(true);
    double load = 0;
    double fields = 0;
    double overrides = 0;
    double save = 0;
    double raster = 0;
    int failures = 0;
    auto& control = run.workbench.textControls.TXTextControl1();
    for (const Input& input : inputs) {
        const std::string pdf = (fs::path(scratch) / (fs::path(input.file).filename().string() + ".pdf")).string();
        std::string text;
        std::int32_t format = input.type;
        double start = Now();
        if (run.workbench.textControls.LoadDocumentIntoTextControl(input.file, format, control, text) != 0) {
            std::fprintf(stderr, "load failed: %s: %s\n", input.file.c_str(), text.c_str());
            ++failures;
            continue;
        }
        load += Now() - start;
        start = Now();
        engine::UpdateDocumentFields(control);
        fields += Now() - start;
        // The two halves of ApplyDocumentFormattingOverrides, so each document pays one refresh
        // as a run does.
        start = Now();
        engine::ApplyOverridesAfterFieldRefresh(control, run.workbench.settings);
        overrides += Now() - start;
        start = Now();
        if (run.workbench.textControls.SaveDocumentFromTextControl(pdf, jobs::FileTypePdf, control, text) != 0) {
            std::fprintf(stderr, "save failed: %s: %s\n", input.file.c_str(), text.c_str());
            ++failures;
            continue;
        }
        save += Now() - start;
        jobs::clsConversionOptions item;
        item.sOriginalFile = pdf;
        item.sTargetFile = (fs::path(scratch) / (fs::path(input.file).filename().string() + ".jpg")).string();
        item.lTargetFileType = jobs::ImageTypeJpeg;
        item.sExtraParams = kImageOptions;
        start = Now();
        if (run.workbench.pdfToImage.PerformConversionItemPDFtoImageDLL(item) != 0) {
            std::fprintf(stderr, "rasterising failed: %s: %s\n", input.file.c_str(), item.sErr.c_str());
            ++failures;
        }
        raster += Now() - start;
    }
    std::printf("load seconds: %.3f\n", load);
    std::printf("field refresh seconds: %.3f\n", fields);
    std::printf("overrides seconds: %.3f\n", overrides);
    std::printf("export as PDF seconds: %.3f\n", save);
    std::printf("rasterising seconds: %.3f\n", raster);
    return failures == 0 ? 0 : 1;
}

int Rows(long count, const std::string& pdf) {
    Run run;
    const std::string out = (fs::path(pdf).parent_path() / "rows").string();
    fs::create_directories(out);
    // First page only, at 10 dpi: what is left is the cost of a row itself.
    for (long row = 1; row <= count; ++row) {
        run.AddRow(pdf, jobs::FileTypePdf, out + "/r" + std::to_string(row) + ".jpg", "1^0^0^75^10^0^0^0^");
    }
    TenthsHost& host = run.host;
    host.count = count < 10 ? 10 : count;
    const double start = Now();
    run.workbench.loop.ConversionJobBegin();
    host.marks.push_back(Now());
    std::printf("rows: %ld, seconds: %.3f\n", count, Now() - start);
    for (std::size_t i = 1; i < host.marks.size(); ++i) {
        std::printf("tenth %zu seconds: %.3f\n", i, host.marks[i] - host.marks[i - 1]);
    }
    return run.ReportFailures() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    int status = 2;
    if (mode == "run" && argc >= 4) {
        status = RunJob(argv[2], Inputs(argc, argv, 3));
    } else if (mode == "masks" && argc >= 4) {
        status = RunMasks(argv[2], Inputs(argc, argv, 3));
    } else if (mode == "stages" && argc >= 4) {
        status = Stages(argv[2], Inputs(argc, argv, 3));
    } else if (mode == "rows" && argc == 4) {
        status = Rows(std::stol(argv[2]), argv[3]);
    } else {
        std::fprintf(stderr,
                     "usage: run_bench run|masks <out> <file>:<type> ... | stages <scratch> <file>:<type> ... | "
                     "rows <count> <pdf>\n");
    }
    platform::office::SharedOffice().Stop();
    return status;
}
