// Runs the rasterising step once on a PDF, as a command-line run would: no window, never paused.
//
//   pdfraster_bench <input.pdf> <target> <type> <quality> <resolution> [single]
//
// type is the job's image output code (1 JPEG, 8 PNG, ...); single 1 writes every page into one
// file (a multi-page TIFF). Prints the number of files written;
// exits 1 when the step fails.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/pdf_to_image.h"
#include "platform/pdfraster/pdfraster.h"

namespace {

class HeadlessHost : public engine::HeadlessEngineHost {
public:
    HeadlessHost() { SetRunning(true); }
    void LetPendingEventsRun() override {}
    void SetStatusPanelText(engine::StatusPanelIndex, const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s <input.pdf> <target> <type> <quality> <resolution> [single]\n", argv[0]);
        return 2;
    }
    platform::pdfraster::pdf_init();
    HeadlessHost host;
    jobs::clsConversionOptions item;
    item.sOriginalFile = argv[1];
    item.sTargetFile = argv[2];
    item.lTargetFileType = std::atoi(argv[3]);
    item.sExtraParams =
        std::string("*^0^FALSE^") + argv[4] + "^" + argv[5] + "^0^0^" + (argc == 7 ? argv[6] : "0") + "^";
    int result = 0;
    {
        engine::PdfToImageStep step(host);
        step.lTotalTimeStart = engine::TickCount();
        result = step.PerformConversionItemPDFtoImageDLL(item);
    }
    platform::pdfraster::pdf_done();
    if (result != 0) {
        std::fprintf(stderr, "step failed: %d %s\n", result, item.sErr.c_str());
        return 1;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(item.sTargetFile).parent_path()))
        files += entry.is_regular_file() ? 1 : 0;
    std::printf("%zu\n", files);
    return 0;
}
