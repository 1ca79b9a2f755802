// For tests only: runs a command line as lomf does, and plays a signal's ending in the middle of
// it, without the exit that follows it in lomf, so that a test sees what the run does once it is
// ending. The ending comes a moment after the output folder named first holds a finished JPEG:
// after the first file, while the next is worked on (the moments between two files are too short
// to meet).
//   lomf_ending_probe <output folder> <lomf arguments...>
// Ends with the run's exit code as lomf gives it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/interruption.h"
#include "app/start_up.h"

namespace {

bool HoldsAFinishedOutput(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.front() != '.' && name.ends_with(".jpg")) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::filesystem::path folder = argv[1];
    std::thread([folder] {
        while (!HoldsAFinishedOutput(folder)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        app::EndTheRunForExit();
    }).detach();
    // The first argument stands where lomf's own name would.
    app::SetProcessArguments(argc - 1, argv + 1);
    const app::StartUpResult start = app::Main();
    std::_Exit(start.exitCode);
}
