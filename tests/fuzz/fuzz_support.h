#pragma once
// What every fuzz target shares: a private scratch folder for the readers that take a path, and a
// check that stops the run with a report when an invariant of the code under test breaks (libFuzzer
// keeps the input that did it).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// A folder of its own for this process, made on first use and left for the system's temp cleaner:
// a fuzz run ends by signal or exit, never through destructors.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/loomfold-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("loomfold fuzz: mkdtemp");
            std::abort();
        }
        return pattern;
    }();
    return folder;
}

// Replaces the file name in the scratch folder by bytes; the path.
inline std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
    const std::string path = ScratchFolder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::perror("loomfold fuzz: writing the input file");
        std::abort();
    }
    return path;
}

inline std::string ReadScratchFile(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::Fail(#cond, __FILE__, __LINE__))
