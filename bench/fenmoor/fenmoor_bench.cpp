// Driver for the Fenmoor benchmark (run.sh does the timing and the comparison with sed):
//
//   fenmoor_bench generate <file> <megabytes>
//       writes a deterministic English-like text of that size, short lines, many words holding "cat"
//       and many "<word> fox" pairs, so both the literal and the grouped replace have over a million
//       matches in 100 MB.
//   fenmoor_bench replace <literal|regex> <file> <find> <replace>
//       one synchronous run of SearchAndReplaceRegEx over the file with the default options
//       (case sensitive, no whole-word filter); prints the number of replacements.
//
// Exit status 0 on success, 1 on a failed run, 2 on a bad command line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fenmoor.h"

namespace {

// Words of the generated text. "fox" comes twice so that a "<word> fox" pair is common, and "cat"
// also sits inside other words so the literal replace hits word parts as sed does.
constexpr std::string_view kWords[] = {
    "the",   "quick", "brown",  "fox",     "jumps",   "over",    "lazy",    "dog",         "cat",
    "fox",   "a",     "concat", "catalog", "bobcat",  "river",   "stone",   "house",       "window",
    "paper", "light", "of",     "green",   "table",   "7",       "42",      "under_score", "well-known",
    "north", "south", "garden", "and",     "morning", "evening", "Scatter", "in",          "to"};
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// A fixed generator so every run measures the same text.
class XorShift {
public:
    uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

private:
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

int Generate(const char* path, long megabytes) {
    if (megabytes <= 0) {
        std::fprintf(stderr, "fenmoor_bench: size must be a positive number of megabytes\n");
        return 2;
    }
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    const std::size_t target = static_cast<std::size_t>(megabytes) * 1024 * 1024;
    XorShift random;
    std::string chunk;
    chunk.reserve(1 << 20);
    std::size_t written = 0;
    bool failed = false;
    while (written < target && !failed) {
        chunk.clear();
        while (chunk.size() < (1u << 20) - 200) {
            // Lines of 4 to 15 words.
            const uint64_t words = 4 + random.Next() % 12;
            for (uint64_t w = 0; w < words; ++w) {
                if (w > 0) chunk += ' ';
                chunk += kWords[random.Next() % kWordCount];
            }
            chunk += '\n';
        }
        const std::size_t n = std::min(chunk.size(), target - written);
        failed = std::fwrite(chunk.data(), 1, n, out) != n;
        written += n;
    }
    // A cut at the target size may leave the last line without its LF; end the file cleanly.
    if (!failed) failed = std::fputc('\n', out) == EOF;
    if (std::fclose(out) != 0) failed = true;
    if (failed) {
        std::perror(path);
        return 1;
    }
    return 0;
}

int Replace(std::string_view mode, const char* path, const char* find, const char* replace) {
    if (mode != "literal" && mode != "regex") {
        std::fprintf(stderr, "fenmoor_bench: mode must be literal or regex\n");
        return 2;
    }
    RunOnSeparateThread(0);
    UseRegularExpressions(mode == "regex" ? 1 : 0);
    const int32_t result = SearchAndReplaceRegEx(path, find, replace);
    const int32_t replacements = GetSearchCount(0);
    KillThread(0);
    CleanUpFenmoor();
    if (result != FENMOOR_SUCCESS) {
        std::fprintf(stderr, "fenmoor_bench: SearchAndReplaceRegEx failed with %d\n", static_cast<int>(result));
        return 1;
    }
    std::printf("%d\n", static_cast<int>(replacements));
    return 0;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: fenmoor_bench generate <file> <megabytes>\n"
                 "       fenmoor_bench replace <literal|regex> <file> <find> <replace>\n");
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "generate") {
        char* end = nullptr;
        const long megabytes = std::strtol(argv[3], &end, 10);
        if (end == argv[3] || *end != '\0') {
            Usage();
            return 2;
        }
        return Generate(argv[2], megabytes);
    }
    if (args.size() == 5 && args[0] == "replace") return Replace(args[1], argv[3], argv[4], argv[5]);
    Usage();
    return 2;
}
