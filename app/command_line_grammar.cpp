#include "app/command_line_grammar.h"
#include "platform/text/trim.h"
#include "platform/text/ascii_case.h"

#include <cctype>
#include <cstddef>
#include <optional>

namespace app {
namespace {

bool IsBlank(char c) { return platform::text::IsWhiteSpace(c); }

std::string Trim(std::string_view text) { return std::string(platform::text::TrimWhiteSpace(text)); }

// A "/" that starts a switch: at the start of the text or after white space.
bool StartsSwitch(std::string_view text, std::size_t i) { return text[i] == '/' && (i == 0 || IsBlank(text[i - 1])); }

}  // namespace

bool IsAutomationSwitch(std::string_view argument) {
    // The switch is ASCII; a header-only compare keeps the tokenizer free of any library to link.
    return platform::text::AsciiLower(argument) == platform::text::AsciiLower(kAutomationSwitch);
}

bool HoldsAutomationSwitch(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        if (end > i && IsAutomationSwitch(text.substr(i, end - i))) return true;
        i = end;
    }
    return false;
}

std::int32_t CountCommandLineTokens(std::string_view text) {
    std::int32_t count = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (StartsSwitch(text, i)) ++count;
    }
    return count;
}

namespace {

// Token n as it stands in text, after its "/" (token 1: from the start); none beyond the last.
std::optional<std::string_view> RawToken(std::int32_t n, std::string_view text) {
    std::int32_t current = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size() || StartsSwitch(text, i);
        if (!end) continue;
        if (current == n) return text.substr(start, i - start);
        ++current;
        start = i + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string GetCommandLineToken(std::int32_t n, std::string_view text, std::string& letter) {
    letter.clear();
    const std::optional<std::string_view> token = RawToken(n, text);
    if (!token) return {};
    if (n == 1) return Trim(*token);
    const std::string trimmed = Trim(*token);
    // A blank right after the "/" gives no letter.
    if (token->empty() || IsBlank(token->front())) return {};
    letter = std::string(1, trimmed.front());
    return Trim(std::string_view(trimmed).substr(1));
}

std::string GetCommandLineTokenText(std::int32_t n, std::string_view text) {
    const std::optional<std::string_view> token = RawToken(n, text);
    if (!token || n < 2) return {};
    return "/" + Trim(*token);
}

}  // namespace app
