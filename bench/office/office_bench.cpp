// office_bench <output folder> <file>:<format> ...
// Loads each file with its format into one word-processing control and saves it as a PDF in the
// output folder, all on one warm office. Exit status 1 when any file fails.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/textcontrol/txtextcontrol.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: office_bench <output folder> <file>:<format> ...\n");
        return 2;
    }
    platform::textcontrol::TXTextControl control;
    int failures = 0;
    int lastEvent = 0;
    control.SetErrorHandler([&](int number, const std::string& text, bool& cancel) {
        lastEvent = number;
        cancel = true;
        std::fprintf(stderr, "error %d: %s\n", number, text.c_str());
    });
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto colon = arg.rfind(':');
        const std::string file = arg.substr(0, colon);
        const int format = std::stoi(arg.substr(colon + 1));
        const auto target = std::filesystem::path(argv[1]) / (std::filesystem::path(file).stem().string() + ".pdf");
        lastEvent = 0;
        if (control.Load(file, 0, format) || lastEvent != 0 || control.Save(target.string(), 0, 12) || lastEvent != 0) {
            std::fprintf(stderr, "failed: %s\n", file.c_str());
            ++failures;
        }
    }
    platform::office::SharedOffice().Stop();
    return failures == 0 ? 0 : 1;
}
