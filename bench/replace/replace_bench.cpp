// replace_bench <folder> <matches>...
// For each count, makes two RTF documents holding that many matches of a word: all of them in one
// paragraph, and one a paragraph. Replaces the word through the special process as a job row runs
// it (RTF in and out) and prints "<matches> one <seconds>" and "<matches> many <seconds>" for the
// process alone; exit status 1 when a run fails or its output is not the text with every match
// replaced.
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

std::string Text(long matches, const char* word, const char* between) {
    std::string text;
    for (long k = 1; k <= matches; ++k) {
        if (k > 1) text += between;
        text += "Clause " + std::to_string(k) + " binds the " + word + " to pay what is owed.";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: replace_bench <folder> <matches>...\n");
        return 2;
    }
    const std::string folder = argv[1];
    engine::HeadlessEngineHost host;
    engine::Workbench workbench{host};
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const long count = std::stol(argv[i]);
        for (const char* layout : {"one", "many"}) {
            // A line feed put in ends a paragraph.
            const char* between = std::string(layout) == "one" ? " " : "\n";
            const std::string input = folder + "/in-" + layout + "-" + argv[i] + ".rtf";
            const std::string target = folder + "/out-" + layout + "-" + argv[i] + ".rtf";
            platform::textcontrol::TXTextControl& control = workbench.textControls.TXTextControl1();
            if (control.ResetContents() || control.SetSelText(Text(count, "tenant", between)) ||
                control.Save(input, 0, jobs::FileTypeRtf)) {
                std::fprintf(stderr, "cannot make %s\n", input.c_str());
                return 1;
            }
            jobs::clsConversionOptions item;
            item.lSpecialProcess = jobs::SpecialProcessSearchAndReplace;
            item.sOriginalFile = input;
            item.lOriginalFileType = jobs::FileTypeRtf;
            item.sTargetFile = target;
            item.lTargetFileType = jobs::FileTypeRtf;
            item.sFindString = "tenant";
            item.sReplaceString = "lessee";
            item.bCaseSensitive = true;
            const auto start = std::chrono::steady_clock::now();
            const std::int32_t result = engine::PerformSpecializedItem(workbench.session, item);
            const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
            if (result != 0 || control.Load(target, 0, jobs::FileTypeRtf) ||
                control.Text() != Text(count, "lessee", std::string(layout) == "one" ? " " : "\n")) {
                std::fprintf(stderr, "failed on %ld matches in %s: %s\n", count, layout, item.sErr.c_str());
                ++failures;
                continue;
            }
            std::printf("%ld %s %.6f\n", count, layout, seconds.count());
            std::fflush(stdout);
        }
    }
    platform::office::SharedOffice().Stop();
    return failures == 0 ? 0 : 1;
}
