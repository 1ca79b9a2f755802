#include "pattern.h"

#include <pcre2posix.h>

#include <string>
#include <string_view>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/text/encoding.h"

namespace fenmoor {

static_assert(kFlagIgnoreCase == REG_ICASE && kFlagMultiLine == REG_NEWLINE);
static_assert(kFlagNotAtLineStart == REG_NOTBOL && kFlagNotAtLineEnd == REG_NOTEOL);
static_assert(kFlagUtf == REG_UTF && kFlagUnicodeClasses == REG_UCP);
static_assert(kNoMatch == REG_NOMATCH && kOutOfMemory == REG_ESPACE && kInternalError == REG_ASSERT);
static_assert(kBadArgument == REG_INVARG);

namespace {

// The machine code keeps its backtracking positions on a stack of its own. PCRE2's default is 32 KiB,
// which a repeated group such as (a|b)* outgrows after about a thousand characters; this one grows on
// demand up to 64 MiB (about two million repeats of a small group). It is reserved, not filled, at the
// start. A search that still outgrows it goes to the interpreter.
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 64 * 1024 * 1024;

// A JIT stack may serve only one search at a time, so every thread that searches has its own.
class ThreadJitStack {
public:
    ThreadJitStack() {
        stack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
        context_ = pcre2_match_context_create(nullptr);
        if (stack_ && context_) pcre2_jit_stack_assign(context_, nullptr, stack_);
    }
    ~ThreadJitStack() {
        pcre2_match_context_free(context_);
        pcre2_jit_stack_free(stack_);
    }
    ThreadJitStack(const ThreadJitStack&) = delete;
    ThreadJitStack& operator=(const ThreadJitStack&) = delete;

    // The match context that carries the stack; nullptr (PCRE2's small default stack, and then the
    // interpreter) if it could not be made.
    pcre2_match_context* Context() const { return stack_ ? context_ : nullptr; }

private:
    pcre2_jit_stack* stack_ = nullptr;
    pcre2_match_context* context_ = nullptr;
};

pcre2_match_context* JitMatchContext() {
    thread_local ThreadJitStack stack;
    return stack.Context();
}

// The letters \w stands for: PCRE2's own Unicode \w (letters, numbers, the underscore) and the
// combining marks it leaves out, which belong to the letter before them (the vowel signs of Hindi, an
// accent written apart from its e). The whole-word filter counts marks the same way, so a word it
// finds is one \b bounds too. The hyphen stays out of \w, as in every expression engine.
constexpr std::string_view kWordLetters = R"(\p{L}\p{M}\p{N}_)";

// The expression with \w, \W, \b and \B (and [:word:] in a class) spelled out by kWordLetters.
// Escaped backslashes, \Q...\E quotes and (?#...) comments are copied as they are; \b in a class is
// a backspace there and stays. An expression the engine would refuse is refused all the same.
std::string WithMarksInWordLetters(const std::string& expression) {
    const std::string word = "[" + std::string(kWordLetters) + "]";
    const std::string nonWord = "[^" + std::string(kWordLetters) + "]";
    const std::string boundary = "(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))";
    const std::string nonBoundary = "(?:(?<=" + word + ")(?=" + word + ")|(?<!" + word + ")(?!" + word + "))";
    const std::size_t n = expression.size();
    // The length of the escape at i: \Q to its \E (or the end), \cX three characters, others two.
    const auto escapeLength = [&](std::size_t i) -> std::size_t {
        if (i + 1 >= n) return 1;
        if (expression[i + 1] == 'Q') {
            const std::size_t end = expression.find("\\E", i + 2);
            return end == std::string::npos ? n - i : end + 2 - i;
        }
        if (expression[i + 1] == 'c' && i + 2 < n) return 3;
        return 2;
    };
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const char c = expression[i];
        if (c == '\\') {
            const char d = i + 1 < n ? expression[i + 1] : '\0';
            if (d == 'w' || d == 'W' || d == 'b' || d == 'B') {
                out += d == 'w' ? word : d == 'W' ? nonWord : d == 'b' ? boundary : nonBoundary;
                i += 2;
                continue;
            }
            const std::size_t length = escapeLength(i);
            out.append(expression, i, length);
            i += length;
            continue;
        }
        if (expression.compare(i, 3, "(?#") == 0) {
            const std::size_t end = expression.find(')', i);
            const std::size_t length = end == std::string::npos ? n - i : end + 1 - i;
            out.append(expression, i, length);
            i += length;
            continue;
        }
        if (c != '[') {
            out += c;
            ++i;
            continue;
        }
        // A class: its members, with \w spelled out; \W (or [:^word:]) joins as an alternative, as a
        // class cannot hold the complement of a set.
        std::size_t j = i + 1;
        const bool negated = j < n && expression[j] == '^';
        if (negated) ++j;
        std::string members;
        bool withNonWord = false;
        if (j < n && expression[j] == ']') members += expression[j++];  // a ] first is a member
        bool closed = false;
        while (j < n) {
            const char m = expression[j];
            if (m == ']') {
                closed = true;
                ++j;
                break;
            }
            if (m == '\\') {
                const char d = j + 1 < n ? expression[j + 1] : '\0';
                if (d == 'w' || d == 'W') {
                    if (d == 'w') members += kWordLetters;
                    withNonWord = withNonWord || d == 'W';
                    j += 2;
                    continue;
                }
                const std::size_t length = escapeLength(j);
                members.append(expression, j, length);
                j += length;
                continue;
            }
            if (m == '[' && j + 1 < n &&
                (expression[j + 1] == ':' || expression[j + 1] == '=' || expression[j + 1] == '.')) {
                const char kind = expression[j + 1];
                const std::size_t end = expression.find(std::string{kind, ']'}, j + 2);
                if (end != std::string::npos) {
                    const std::string name = expression.substr(j + 2, end - j - 2);
                    if (kind == ':' && name == "word") {
                        members += kWordLetters;
                    } else if (kind == ':' && name == "^word") {
                        withNonWord = true;
                    } else {
                        members.append(expression, j, end + 2 - j);
                    }
                    j = end + 2;
                    continue;
                }
            }
            members += m;
            ++j;
        }
        if (!closed) {
            // Unterminated: the engine refuses it as written.
            out.append(expression, i, n - i);
            break;
        }
        if (!withNonWord) {
            out += (negated ? "[^" : "[") + members + "]";
        } else if (!negated) {
            out += members.empty() ? nonWord : "(?:[" + members + "]|" + nonWord + ")";
        } else {
            out += members.empty() ? word : "(?:(?![" + members + "])" + word + ")";
        }
        i = j;
    }
    return out;
}

// Unicode's character properties, as the expression engine knows them, decide what a letter is.
class WordCharacterClass {
public:
    WordCharacterClass() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(R"([\p{L}\p{M}\p{Nd}_-])"), PCRE2_ZERO_TERMINATED,
                              PCRE2_UTF | PCRE2_ANCHORED, &error, &offset, nullptr);
    }
    ~WordCharacterClass() { pcre2_code_free(code_); }
    WordCharacterClass(const WordCharacterClass&) = delete;
    WordCharacterClass& operator=(const WordCharacterClass&) = delete;

    bool Holds(char32_t c) const {
        if (code_ == nullptr) return false;
        // Match data serves one search at a time: one per thread.
        thread_local struct MatchData {
            pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
            ~MatchData() { pcre2_match_data_free(data); }
        } match;
        if (match.data == nullptr) return false;
        std::string utf8;
        platform::text::AppendUtf8(utf8, c);
        return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), 0, 0, match.data, nullptr) >
               0;
    }

private:
    pcre2_code* code_ = nullptr;
};

}  // namespace

bool IsWordCharacter(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }
    static const WordCharacterClass kClass;
    return kClass.Holds(c);
}

struct Pattern::Impl {
    regex_t regex{};
    bool compiled = false;
    bool utf = false;
    // A machine-code copy of the wrapper's expression, or nullptr where the JIT is unavailable. The
    // wrapper's own expression stays interpreted: it answers every search the machine code cannot
    // finish, exactly as the wrapper alone would.
    pcre2_code* jit = nullptr;
    pcre2_match_data* jitMatch = nullptr;
};

Pattern::Pattern() : impl_(std::make_unique<Impl>()) {}

Pattern::~Pattern() { Release(); }

void Pattern::Release() {
    pcre2_match_data_free(impl_->jitMatch);
    impl_->jitMatch = nullptr;
    pcre2_code_free(impl_->jit);
    impl_->jit = nullptr;
    if (impl_->compiled) {
        regfree(&impl_->regex);
        impl_->compiled = false;
    }
}

int Pattern::Compile(const std::string& expression, int flags) {
    Release();
    // The wrapper keeps PCRE2's default match, depth and heap limits: an expression that backtracks
    // without end fails with REG_ESPACE instead of holding the run forever.
    const std::string spelled = (flags & REG_UCP) != 0 ? WithMarksInWordLetters(expression) : expression;
    const int result = regcomp(&impl_->regex, spelled.c_str(), flags);
    impl_->compiled = result == 0;
    impl_->utf = (flags & REG_UTF) != 0;
    // Machine code is several times faster on long files. Without it (no JIT on this machine, or no
    // memory for the copy) the wrapper's interpreter simply does every search.
    if (impl_->compiled) {
        pcre2_code* copy = pcre2_code_copy(static_cast<const pcre2_code*>(impl_->regex.re_pcre2_code));
        pcre2_match_data* match = copy ? pcre2_match_data_create_from_pattern(copy, nullptr) : nullptr;
        if (match && pcre2_jit_compile(copy, PCRE2_JIT_COMPLETE) == 0) {
            impl_->jit = copy;
            impl_->jitMatch = match;
        } else {
            pcre2_match_data_free(match);
            pcre2_code_free(copy);
        }
    }
    return result;
}

int Pattern::Execute(const char* text, int from, int to, int flags, MatchPairs& matches) const {
    if (!impl_->compiled || from < 0 || to < from) return REG_INVARG;
    // The machine code searches first, with the subject and offsets the wrapper would use (the text
    // from `from` on, so a look-behind sees no further back than the wrapper's does). Its matches and
    // its "no match" are the wrapper's; anything else (its stack or match limit reached) hands the
    // search to the wrapper, whose answer, match or error number, then stands. The two count their
    // match limits differently, so the machine code's limit never decides a result.
    if (impl_->jit && text != nullptr) {
        uint32_t options = 0;
        if (flags & REG_NOTBOL) options |= PCRE2_NOTBOL;
        if (flags & REG_NOTEOL) options |= PCRE2_NOTEOL;
        // The caller hands over well-formed text; checking it again on every search would make a
        // file with many matches quadratic in its length.
        if (impl_->utf) options |= PCRE2_NO_UTF_CHECK;
        const int found =
            pcre2_match(impl_->jit, reinterpret_cast<PCRE2_SPTR>(text) + from, static_cast<PCRE2_SIZE>(to - from), 0,
                        options, impl_->jitMatch, JitMatchContext());
        if (found == PCRE2_ERROR_NOMATCH) return REG_NOMATCH;
        if (found > 0) {
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(impl_->jitMatch);
            const int pairs = found < 10 ? found : 10;
            for (int i = 0; i < 10; ++i) {
                const bool set = i < pairs && ovector[2 * i] != PCRE2_UNSET;
                matches.start[i] = set ? static_cast<int>(ovector[2 * i]) + from : -1;
                matches.end[i] = set ? static_cast<int>(ovector[2 * i + 1]) + from : -1;
            }
            return 0;
        }
    }
    regmatch_t pairs[10];
    // REG_STARTEND hands the wrapper the end of the text, so it never measures the rest of a long text
    // again for each match.
    pairs[0].rm_so = from;
    pairs[0].rm_eo = to;
    const int result = regexec(&impl_->regex, text, 10, pairs, (flags & (REG_NOTBOL | REG_NOTEOL)) | REG_STARTEND);
    if (result == 0) {
        for (int i = 0; i < 10; ++i) {
            matches.start[i] = pairs[i].rm_so;
            matches.end[i] = pairs[i].rm_eo;
        }
    }
    return result;
}

}  // namespace fenmoor
