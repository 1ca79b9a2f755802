// emptylines_bench <folder> <lines>...
// For each count, makes a DOCX of that many lines of text, each followed by an empty line, and
// removes its empty lines through the special process as a job row runs it (the document's own
// format in and out). Prints "<lines> <seconds>" a line for the process alone; exit status 1 when
// a run fails or its output is not the lines without the empty ones.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/engine_host.h"
#include "engine/special_processes.h"
#include "engine/workbench.h"
#include "jobs/file_type_codes.h"
#include "platform/office/office.h"
#include "platform/textcontrol/txtextcontrol.h"

namespace {

std::string Lines(long count, bool withEmpty) {
    std::string text;
    for (long k = 1; k <= count; ++k) {
        if (k > 1) text += withEmpty ? "\n\n" : "\n";
        text += "Line " + std::to_string(k) + " of the report, with words enough to fill a good part of it.";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: emptylines_bench <folder> <lines>...\n");
        return 2;
    }
    const std::string folder = argv[1];
    engine::HeadlessEngineHost host;
    engine::Workbench workbench{host};
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const long count = std::stol(argv[i]);
        const std::string input = folder + "/in-" + argv[i] + ".docx";
        const std::string target = folder + "/out-" + argv[i] + ".docx";
        platform::textcontrol::TXTextControl& control = workbench.textControls.TXTextControl1();
        // A line feed put in ends a paragraph.
        if (control.ResetContents() || control.SetSelText(Lines(count, true)) ||
            control.Save(input, 0, jobs::FileTypeDocx)) {
            std::fprintf(stderr, "cannot make %s\n", input.c_str());
            return 1;
        }
        jobs::clsConversionOptions item;
        item.lSpecialProcess = jobs::SpecialProcessRemoveEmptyLines;
        item.sOriginalFile = input;
        item.lOriginalFileType = jobs::FileTypeDocx;
        item.sTargetFile = target;
        item.lTargetFileType = jobs::FileTypeDocx;
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t result = engine::PerformSpecializedItem(workbench.session, item);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        if (result != 0 || control.Load(target, 0, jobs::FileTypeDocx) || control.Text() != Lines(count, false)) {
            std::fprintf(stderr, "failed on %ld lines: %s\n", count, item.sErr.c_str());
            ++failures;
            continue;
        }
        std::printf("%ld %.6f\n", count, seconds.count());
    }
    platform::office::SharedOffice().Stop();
    return failures == 0 ? 0 : 1;
}
