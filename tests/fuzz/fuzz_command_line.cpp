// The command-line tokenizer: command texts come from the shell and from the automation service's
// DoCommandLine, so any bytes at all. Built from the grammar's own source, without the runner (which
// loads windows and writes logs).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line_grammar.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string WithoutBlanks(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (!IsBlank(c)) kept += c;
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each token is found by a walk over the text, so reading all of them is quadratic; a few
    // kilobytes hold every shape of text the walk can meet.
    const std::string_view text(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096);

    // Where the switches start, found independently of the code under test.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && (i == 0 || IsBlank(text[i - 1]))) starts.push_back(i);
    }
    const std::int32_t count = app::CountCommandLineTokens(text);
    FUZZ_CHECK(count == static_cast<std::int32_t>(starts.size()) + 1);

    std::string letter = "x";
    std::string rejoined = app::GetCommandLineToken(1, text, letter);
    FUZZ_CHECK(letter.empty());
    for (std::int32_t n = 2; n <= count; ++n) {
        const std::string value = app::GetCommandLineToken(n, text, letter);
        const std::size_t at = starts[static_cast<std::size_t>(n - 2)];
        const std::size_t end =
            static_cast<std::size_t>(n - 1) < starts.size() ? starts[static_cast<std::size_t>(n - 1)] : text.size();
        const std::string_view segment = text.substr(at, end - at);
        if (letter.empty()) {
            // Refused: nothing (or a blank) right after the "/", and no value read from it.
            FUZZ_CHECK(segment.size() == 1 || IsBlank(segment[1]));
            FUZZ_CHECK(value.empty());
            rejoined += segment;
            continue;
        }
        // The letter is the character right after the "/"; the value is the rest, trimmed.
        FUZZ_CHECK(letter.size() == 1 && segment.size() >= 2 && letter[0] == segment[1] && !IsBlank(letter[0]));
        FUZZ_CHECK(value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
        // A value never holds the start of another switch.
        for (std::size_t i = 1; i < value.size(); ++i) FUZZ_CHECK(!(value[i] == '/' && IsBlank(value[i - 1])));
        rejoined += "/" + letter + value;
    }
    // Only blanks are lost between the text and its tokens.
    FUZZ_CHECK(WithoutBlanks(rejoined) == WithoutBlanks(text));

    // Numbers outside the tokens give nothing.
    for (const std::int32_t n : {count + 1, 0, -1, INT32_MIN, INT32_MAX}) {
        letter = "x";
        FUZZ_CHECK(app::GetCommandLineToken(n, text, letter).empty() && letter.empty());
    }
    return 0;
}
