#pragma once
// A compiled expression of the POSIX-style wrapper, owned by one run slot. Only pattern.cpp sees the
// wrapper's header, so no file of this library can pick up the C library's <regex.h> by accident
// (its error numbers differ from the ones the callers rely on).
#include <array>
#include <memory>
#include <string>

namespace fenmoor {

// Wrapper flag and result values the rest of the library needs, checked against the wrapper's own
// header in pattern.cpp.
inline constexpr int kFlagIgnoreCase = 0x0001;
inline constexpr int kFlagMultiLine = 0x0002;
inline constexpr int kFlagNotAtLineStart = 0x0004;
inline constexpr int kFlagNotAtLineEnd = 0x0008;
// Compile flag: the expression and every searched text are UTF-8, matched by whole characters, and
// case is ignored (kFlagIgnoreCase) for every letter that has another case, not only ASCII ones.
inline constexpr int kFlagUtf = 0x0040;
// Compile flag: \w, \b, \d, \s and the POSIX classes know the letters, digits and blanks of every
// script by their Unicode properties, as the whole-word filter does; without it they know ASCII only.
inline constexpr int kFlagUnicodeClasses = 0x0400;
inline constexpr int kNoMatch = 17;
inline constexpr int kOutOfMemory = 14;
inline constexpr int kInternalError = 1;
inline constexpr int kBadArgument = 16;

// Offsets into the searched text of the whole match (index 0) and of sub-expressions 1 to 9;
// both are -1 for a sub-expression that took no part.
struct MatchPairs {
    std::array<int, 10> start{};
    std::array<int, 10> end{};
};

// True for a letter or a decimal digit of any script (a combining mark counts with the letter it
// belongs to), the underscore and the hyphen: the characters a whole word is made of.
bool IsWordCharacter(char32_t c);

class Pattern {
public:
    Pattern();
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Compiles expression with the wrapper's compile flags; returns the wrapper's error number (0 = done).
    // A previous expression is released first.
    int Compile(const std::string& expression, int flags);
    void Release();

    // Searches text[from, to) with the wrapper's execution flags (only the line-start and line-end bits
    // are used). text must stay valid for the call. Offsets in matches count from text itself, so a
    // caller can search a long text step by step without re-measuring it. Returns 0, kNoMatch or
    // another wrapper error number (kOutOfMemory when a match limit stops a runaway expression). An
    // uncompiled pattern gives 16. With kFlagUtf, text must be well-formed UTF-8 and from the start of
    // a character; it is not checked again on each search.
    int Execute(const char* text, int from, int to, int flags, MatchPairs& matches) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fenmoor
