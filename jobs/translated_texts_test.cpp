// Every text the program hands to the translator is in every language file it ships, so a user of
// that language never meets an English text (and never finds it appended to their own file). The
// texts are gathered from the sources, not listed by hand: each literal or named constant passed
// to Translate, to the validation's translator T, or to a function or lambda that hands its
// parameter straight to one of them (found by the scan itself), with the branches of a "?:", the
// literals of a loop's list or of a table the argument is taken from, and the texts a function
// named in the argument returns; and the translated parts of the type catalogues' entries. Each is then looked up
// through the real translator in a copy of each shipped file: a text the file lacks is appended by the translator, one
// listed without a translation shows English. A text the engine or the command line writes to a log or a row's error
// without the translator is a fault of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/translator.h"
#include "jobs/type_catalogues.h"
#include "platform/ini/ini.h"
#include "testsupport/test_support.h"

namespace jobs {
namespace {

using namespace foundation;

namespace fs = std::filesystem;

const fs::path kSourceTree = fs::path(LOOMFOLD_DATA_DIR).parent_path();
// The folders whose code shows or logs texts, or names them (platform); tests, benches and the
// libraries translate nothing.
const char* const kScannedFolders[] = {"app",     "engine",  "foundation", "jobs",    "ui",
                                       "widgets", "wordctl", "pdftextctl", "platform"};

enum class Kind { Name, Literal, Number, Punct };

struct Token {
    Kind kind;
    std::string text;  // a literal's value, unescaped
    int line;
    int block;  // index of the innermost "{" around the token, -1 at file level
};

struct SourceFile {
    std::string path;  // relative to the tree
    std::vector<Token> tokens;
};

// C++ literal escapes as the compiler reads them (the sources hold no wide or raw literals in
// translator calls).
std::string Unescape(const std::string& body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char c = body[++i];
        switch (c) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case 'x': {
                std::size_t end = i + 1;
                while (end < body.size() && std::isxdigit(static_cast<unsigned char>(body[end]))) ++end;
                out += static_cast<char>(std::stoi(body.substr(i + 1, end - i - 1), nullptr, 16));
                i = end - 1;
                break;
            }
            default: out += c; break;
        }
    }
    return out;
}

SourceFile Tokenize(const fs::path& file) {
    SourceFile source{fs::relative(file, kSourceTree).string(), {}};
    const std::string text = testsupport::ReadFile(file.string());
    std::vector<int> open;  // token indexes of the "{" still open
    int line = 1;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto push = [&](Kind kind, std::string value) {
            source.tokens.push_back({kind, std::move(value), line, open.empty() ? -1 : open.back()});
        };
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (text.compare(i, 2, "//") == 0 || (c == '#' && (i == 0 || text[i - 1] == '\n'))) {
            // Comments and preprocessor lines (an #include's path is no text).
            while (i < text.size() && text[i] != '\n') i += text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            line += static_cast<int>(
                std::count(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(stop), '\n'));
            i = stop;
        } else if (c == '"' || c == '\'') {
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != c) end += text[end] == '\\' ? 2 : 1;
            if (c == '"')
                push(Kind::Literal, Unescape(text.substr(i + 1, end - i - 1)));
            else
                push(Kind::Number, text.substr(i, end - i + 1));
            i = end + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = i;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            // u8"..." and the like are literals all the same.
            if (end < text.size() && text[end] == '"' && (text.substr(i, end - i) == "u8")) {
                i = end;
                continue;
            }
            push(Kind::Name, text.substr(i, end - i));
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t end = i;
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == '\''))
                ++end;
            push(Kind::Number, text.substr(i, end - i));
            i = end;
        } else {
            const bool scope = text.compare(i, 2, "::") == 0;
            push(Kind::Punct, scope ? "::" : std::string(1, c));
            if (c == '{') open.push_back(static_cast<int>(source.tokens.size()) - 1);
            if (c == '}' && !open.empty()) {
                open.pop_back();
                source.tokens.back().block = open.empty() ? -1 : open.back();
            }
            i += scope ? 2 : 1;
        }
    }
    return source;
}

bool Is(const Token& t, const char* punct) { return t.kind == Kind::Punct && t.text == punct; }

// The index of the bracket closing the one at open; tokens.size() when none does.
std::size_t Closing(const std::vector<Token>& tokens, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (Is(tokens[i], "(") || Is(tokens[i], "[") || Is(tokens[i], "{")) ++depth;
        if (Is(tokens[i], ")") || Is(tokens[i], "]") || Is(tokens[i], "}")) {
            if (--depth == 0) return i;
        }
    }
    return tokens.size();
}

// The texts of the literals in [begin, end), adjacent literals joined as the compiler joins them.
std::vector<std::string> LiteralsIn(const std::vector<Token>& tokens, std::size_t begin, std::size_t end) {
    std::vector<std::string> texts;
    for (std::size_t i = begin; i < end; ++i) {
        if (tokens[i].kind != Kind::Literal) continue;
        std::string text;
        for (; i < end && tokens[i].kind == Kind::Literal; ++i) text += tokens[i].text;
        texts.push_back(text);
    }
    return texts;
}

struct Found {
    std::string text;
    std::string where;  // file:line of the call
};

class Scan {
public:
    Scan() {
        for (const char* folder : kScannedFolders) {
            for (const auto& entry : fs::recursive_directory_iterator(kSourceTree / folder)) {
                const std::string name = entry.path().filename().string();
                const std::string ext = entry.path().extension().string();
                if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
                if (name.find("_test.") != std::string::npos || name.find("test_") == 0) continue;
                files_.push_back(Tokenize(entry.path()));
            }
        }
        std::sort(files_.begin(), files_.end(),
                  [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
        for (const SourceFile& file : files_) CollectConstants(file);
        // Translate and the validation's translator object; wrappers are found below until no new
        // one turns up (a wrapper of a wrapper).
        for (const char* name : {"Translate", "T"}) translators_.insert({name, 0, ""});
        for (std::size_t known = 0; known != translators_.size();) {
            known = translators_.size();
            for (const SourceFile& file : files_) FindWrappers(file);
        }
        for (const SourceFile& file : files_) Collect(file);
        for (int list = 0; list <= static_cast<int>(CatalogueList::CharacterSelection); ++list) {
            for (const CatalogueEntry& entry : CatalogueEntries(static_cast<CatalogueList>(list)))
                found_.push_back({entry.sTranslated, "jobs/type_catalogues.cpp (list " + std::to_string(list) + ")"});
        }
    }

    const std::vector<Found>& Texts() const { return found_; }

    // A text handed to a row's error or to the run's log as a bare literal, past the translator.
    std::vector<std::string> UntranslatedLogTexts() const {
        std::vector<std::string> faults;
        for (const SourceFile& file : files_) {
            const std::vector<Token>& t = file.tokens;
            for (std::size_t i = 0; i + 2 < t.size(); ++i) {
                const bool assigned = t[i].kind == Kind::Name && t[i].text == "sErr" &&
                                      (Is(t[i + 1], "=") || (Is(t[i + 1], "+") && Is(t[i + 2], "=")));
                if (assigned) {
                    const std::size_t value = Is(t[i + 1], "=") ? i + 2 : i + 3;
                    if (value < t.size() && t[value].kind == Kind::Literal && !t[value].text.empty())
                        faults.push_back(file.path + ":" + std::to_string(t[i].line) + " \"" + t[value].text + "\"");
                }
                const bool logged = t[i].kind == Kind::Name && (t[i].text == "LogLine" || t[i].text == "LogMessage") &&
                                    Is(t[i + 1], "(");
                if (logged) {
                    const std::size_t close = Closing(t, i + 1);
                    for (const auto& [begin, end] : Arguments(t, i + 1, close)) {
                        if (begin < end && t[begin].kind == Kind::Literal)
                            faults.push_back(file.path + ":" + std::to_string(t[i].line) + " \"" + t[begin].text +
                                             "\"");
                    }
                }
            }
        }
        return faults;
    }

private:
    struct Translator {
        std::string name;
        std::size_t argument;
        std::string file;  // "" for any file; a wrapper counts in its own file only
        bool operator<(const Translator& o) const {
            return std::tie(name, argument, file) < std::tie(o.name, o.argument, o.file);
        }
    };

    // The argument ranges of the call whose "(" is at open and ")" at close.
    static std::vector<std::pair<std::size_t, std::size_t>> Arguments(const std::vector<Token>& t, std::size_t open,
                                                                      std::size_t close) {
        std::vector<std::pair<std::size_t, std::size_t>> arguments;
        std::size_t begin = open + 1;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (Is(t[i], "(") || Is(t[i], "[") || Is(t[i], "{")) {
                i = Closing(t, i);
            } else if (Is(t[i], ",")) {
                arguments.emplace_back(begin, i);
                begin = i + 1;
            }
        }
        if (begin < close) arguments.emplace_back(begin, close);
        return arguments;
    }

    // Named texts at file level, found by their names from any file: k... = "...";, k...[] = "...";
    // and tables k...{...} or k...[] = {...}.
    void CollectConstants(const SourceFile& file) {
        const std::vector<Token>& t = file.tokens;
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != Kind::Name || t[i].text.size() < 2 || t[i].text[0] != 'k' ||
                !std::isupper(static_cast<unsigned char>(t[i].text[1])))
                continue;
            if (const std::optional<std::vector<std::string>> texts = Definition(file, i); texts && !texts->empty())
                constants_.emplace(t[i].text, *texts);
        }
    }

    // The texts a definition of the name at i gives (name = ...; name[...] = ...; name{...};
    // for (... name : ...)); nullopt when the name is not defined there. Without resolving, only
    // literals count (the named constants are gathered before anything can be resolved).
    std::optional<std::vector<std::string>> Definition(const SourceFile& file, std::size_t i, bool resolving = false,
                                                       int depth = 0) {
        const std::vector<Token>& t = file.tokens;
        std::size_t next = i + 1;
        if (next < t.size() && Is(t[next], "[")) next = Closing(t, next) + 1;
        if (next >= t.size()) return std::nullopt;
        // A braced initialiser follows a declaration's type: std::array<...> kName{...}.
        const bool declared = i > 0 && (t[i - 1].kind == Kind::Name || Is(t[i - 1], ">") || Is(t[i - 1], "*"));
        if (Is(t[next], "{") && declared) return Braced(file, next, resolving, depth);
        const bool assigned = Is(t[next], "=") && !(next + 1 < t.size() && Is(t[next + 1], "="));
        // A loop's variable, not a "?:" branch: "for (" comes first.
        std::size_t head = i;
        while (head > 0 && !Is(t[head], "(") && !Is(t[head], ";") && !Is(t[head], "{") && !Is(t[head], "?")) --head;
        const bool looped = Is(t[next], ":") && Is(t[head], "(") && head > 0 && t[head - 1].text == "for";
        if (!assigned && !looped) return std::nullopt;
        std::size_t end = next + 1;
        while (end < t.size() && !Is(t[end], ";") && !(looped && Is(t[end], ")"))) {
            if (Is(t[end], "(") || Is(t[end], "[") || Is(t[end], "{")) end = Closing(t, end);
            if (end < t.size()) ++end;
        }
        if (next + 1 < t.size() && Is(t[next + 1], "{")) return Braced(file, next + 1, resolving, depth);
        if (!resolving) {
            if (end == next + 1 || t[next + 1].kind != Kind::Literal) return std::nullopt;
            return LiteralsIn(t, next + 1, end);
        }
        return Resolve(file, next + 1, end, depth + 1);
    }

    // The texts of a braced list at open, each element resolved (rows of a table in turn).
    std::vector<std::string> Braced(const SourceFile& file, std::size_t open, bool resolving, int depth) {
        const std::vector<Token>& t = file.tokens;
        const std::size_t close = Closing(t, open);
        if (!resolving || depth > 6) return LiteralsIn(t, open, close);
        std::vector<std::string> texts;
        for (const auto& [begin, end] : Arguments(t, open, close)) {
            const std::vector<std::string> element =
                Is(t[begin], "{") ? Braced(file, begin, resolving, depth + 1) : Resolve(file, begin, end, depth + 1);
            texts.insert(texts.end(), element.begin(), element.end());
        }
        return texts;
    }

    // Whether the token at at lies in the block open (or one within it).
    static bool Within(const std::vector<Token>& t, std::size_t at, int open) {
        if (open < 0) return true;
        for (int block = t[at].block; block >= 0; block = t[static_cast<std::size_t>(block)].block) {
            if (block == open) return true;
        }
        return false;
    }

    // The texts an argument [begin, end) can be; empty when it is not known from the sources.
    std::vector<std::string> Resolve(const SourceFile& file, std::size_t begin, std::size_t end, int depth = 0) {
        const std::vector<Token>& t = file.tokens;
        if (begin >= end || depth > 6) return {};
        const bool allLiterals = std::all_of(t.begin() + static_cast<long>(begin), t.begin() + static_cast<long>(end),
                                             [](const Token& k) { return k.kind == Kind::Literal; });
        if (allLiterals) return LiteralsIn(t, begin, end);
        // cond ? a : b gives either branch.
        for (std::size_t i = begin; i < end; ++i) {
            if (Is(t[i], "(") || Is(t[i], "[") || Is(t[i], "{")) {
                i = Closing(t, i);
                continue;
            }
            if (!Is(t[i], "?")) continue;
            for (std::size_t j = i + 1; j < end; ++j) {
                if (Is(t[j], "(") || Is(t[j], "[") || Is(t[j], "{")) {
                    j = Closing(t, j);
                } else if (Is(t[j], ":")) {
                    std::vector<std::string> texts = Resolve(file, i + 1, j, depth + 1);
                    const std::vector<std::string> other = Resolve(file, j + 1, end, depth + 1);
                    texts.insert(texts.end(), other.begin(), other.end());
                    return texts;
                }
            }
        }
        // Parts joined by "+": every way the parts' texts join (a part not known makes the whole unknown).
        std::vector<std::size_t> plus;
        for (std::size_t i = begin; i < end; ++i) {
            if (Is(t[i], "(") || Is(t[i], "[") || Is(t[i], "{"))
                i = Closing(t, i);
            else if (Is(t[i], "+"))
                plus.push_back(i);
        }
        if (!plus.empty()) {
            plus.push_back(end);
            std::vector<std::string> joined{""};
            std::size_t from = begin;
            for (const std::size_t to : plus) {
                const std::vector<std::string> part = Resolve(file, from, to, depth + 1);
                if (part.empty()) return {};
                std::vector<std::string> longer;
                for (const std::string& head : joined)
                    for (const std::string& tail : part) longer.push_back(head + tail);
                joined = std::move(longer);
                from = to + 1;
            }
            return joined;
        }
        // A qualified name is found by its last part.
        std::size_t name = begin;
        while (name + 2 < end && t[name].kind == Kind::Name && Is(t[name + 1], "::")) name += 2;
        if (t[name].kind != Kind::Name) return {};
        const std::size_t after = name + 1;
        if (after < end && Is(t[after], "(") && Closing(t, after) + 1 == end) {
            // std::string("...") and the like; else the texts the function returns.
            if (t[name].text == "string" || t[name].text == "string_view")
                return Resolve(file, after + 1, end - 1, depth + 1);
            // The function of this file, else of any file.
            std::vector<std::string> texts = Returned(file, t[name].text, depth);
            for (const SourceFile& other : files_) {
                if (!texts.empty()) break;
                if (&other != &file) texts = Returned(other, t[name].text, depth);
            }
            return texts;
        }
        // name, name[...], name.member: a member of a table's row counts as the table's texts.
        const bool plainName =
            after == end || (Is(t[after], "[") && Closing(t, after) + 1 == end) ||
            (Is(t[after], ".") && after + 2 == end) ||
            (Is(t[after], ".") && after + 4 == end && Is(t[after + 2], "(") && Is(t[after + 3], ")"));
        if (!plainName) return {};
        // Every definition visible from here (each case of a switch may set it), else the named
        // constants of the tree.
        std::vector<std::string> texts;
        for (std::size_t i = begin; i-- > 0;) {
            if (t[i].kind != Kind::Name || t[i].text != t[name].text || (i > 0 && Is(t[i - 1], "."))) continue;
            // A declaration counts where its block reaches; an assignment anywhere in the function.
            const bool assignment = i > 0 && t[i - 1].kind == Kind::Punct && !Is(t[i - 1], ">") && !Is(t[i - 1], "*") &&
                                    !Is(t[i - 1], "&") && !Is(t[i - 1], ",") && !Is(t[i - 1], "(");
            if (!Within(t, begin, t[i].block) && !(assignment && Within(t, i, FunctionBody(t, begin)))) continue;
            if (std::optional<std::vector<std::string>> found = Definition(file, i, true, depth))
                texts.insert(texts.end(), found->begin(), found->end());
        }
        if (!texts.empty()) return texts;
        // A variable a function fills: "Check(path, message)" sets message in Check's body.
        for (std::size_t i = begin; i-- > 1;) {
            if (t[i].kind != Kind::Name || t[i].text != t[name].text || !Within(t, begin, t[i].block)) continue;
            if (!(Is(t[i - 1], ",") || Is(t[i - 1], "(")) || !(Is(t[i + 1], ",") || Is(t[i + 1], ")"))) continue;
            std::size_t open = i;
            for (int nesting = 0; open > 0; --open) {
                if (Is(t[open], ")")) ++nesting;
                if (Is(t[open], "(") && nesting-- == 0) break;
            }
            if (open == 0 || t[open - 1].kind != Kind::Name) continue;
            const auto arguments = Arguments(t, open, Closing(t, open));
            for (std::size_t a = 0; a < arguments.size(); ++a) {
                if (arguments[a].first != i) continue;
                for (const SourceFile& other : files_) {
                    const std::vector<std::string> set = OutParameter(other, t[open - 1].text, a, depth);
                    texts.insert(texts.end(), set.begin(), set.end());
                }
            }
        }
        if (!texts.empty()) return texts;
        const auto constant = constants_.find(t[name].text);
        return constant == constants_.end() ? std::vector<std::string>{} : constant->second;
    }

    // The body of the function (or lambda) the token at at is in; -1 when none.
    static int FunctionBody(const std::vector<Token>& t, std::size_t at) {
        for (int block = t[at].block; block >= 0; block = t[static_cast<std::size_t>(block)].block) {
            auto paren = static_cast<std::size_t>(block);
            while (paren > 0 && t[paren - 1].kind == Kind::Name) --paren;  // const, override, noexcept
            if (paren == 0 || !Is(t[paren - 1], ")")) continue;
            std::size_t open = paren - 1;
            for (int nesting = 0; open > 0; --open) {
                if (Is(t[open], ")")) ++nesting;
                if (Is(t[open], "(") && --nesting == 0) break;
            }
            if (open == 0) continue;
            const std::string& before = t[open - 1].text;
            if (before == "if" || before == "for" || before == "while" || before == "switch" || before == "catch")
                continue;
            return block;
        }
        return -1;
    }

    // The texts a function of the file assigns to its parameter number argument.
    std::vector<std::string> OutParameter(const SourceFile& file, const std::string& function, std::size_t argument,
                                          int depth) {
        const std::vector<Token>& t = file.tokens;
        std::vector<std::string> texts;
        for (std::size_t i = 1; i + 1 < t.size(); ++i) {
            if (t[i].kind != Kind::Name || t[i].text != function || !Is(t[i + 1], "(")) continue;
            const std::size_t close = Closing(t, i + 1);
            std::size_t body = close + 1;
            while (body < t.size() && t[body].kind == Kind::Name) ++body;
            if (body >= t.size() || !Is(t[body], "{")) continue;
            const auto parameters = Arguments(t, i + 1, close);
            if (argument >= parameters.size()) continue;
            const std::string& parameter = t[parameters[argument].second - 1].text;
            for (std::size_t k = body; k < Closing(t, body); ++k) {
                if (t[k].kind != Kind::Name || t[k].text != parameter || Is(t[k - 1], ".")) continue;
                if (std::optional<std::vector<std::string>> found = Definition(file, k, true, depth + 1))
                    texts.insert(texts.end(), found->begin(), found->end());
            }
        }
        return texts;
    }

    // The literals a function of the file returns ("return ...;" in its body).
    std::vector<std::string> Returned(const SourceFile& file, const std::string& function, int depth) {
        const std::vector<Token>& t = file.tokens;
        std::vector<std::string> texts;
        for (std::size_t i = 1; i + 1 < t.size(); ++i) {
            if (t[i].text != function || t[i].kind != Kind::Name || !Is(t[i + 1], "(") || t[i - 1].kind != Kind::Name)
                continue;
            std::size_t body = Closing(t, i + 1) + 1;
            while (body < t.size() && t[body].kind == Kind::Name) ++body;  // const, noexcept
            if (body >= t.size() || !Is(t[body], "{")) continue;
            const std::size_t close = Closing(t, body);
            for (std::size_t r = body; r < close; ++r) {
                if (t[r].kind != Kind::Name || t[r].text != "return") continue;
                std::size_t semicolon = r + 1;
                while (semicolon < close && !Is(t[semicolon], ";")) ++semicolon;
                for (const std::string& text : Resolve(file, r + 1, semicolon, depth + 1)) texts.push_back(text);
            }
        }
        return texts;
    }

    // The arguments a call at i (a name followed by "(") translates; none when it is no translator.
    std::set<std::size_t> TranslatedArguments(const SourceFile& file, std::size_t i) const {
        const std::vector<Token>& t = file.tokens;
        std::set<std::size_t> arguments;
        if (t[i].kind != Kind::Name || i + 1 >= t.size() || !Is(t[i + 1], "(")) return arguments;
        for (const Translator& translator : translators_) {
            if (translator.name == t[i].text && (translator.file.empty() || translator.file == file.path))
                arguments.insert(translator.argument);
        }
        return arguments;
    }

    // A function or lambda that hands one of its parameters straight to a translator becomes one.
    void FindWrappers(const SourceFile& file) {
        const std::vector<Token>& t = file.tokens;
        for (std::size_t i = 0; i < t.size(); ++i) {
            for (const std::size_t argument : TranslatedArguments(file, i)) FindWrapper(file, i, argument);
        }
    }

    // The call at i translates its argument-th argument: when that is a parameter of the function
    // or lambda the call is in, that one translates it too.
    void FindWrapper(const SourceFile& file, std::size_t i, std::size_t argument) {
        const std::vector<Token>& t = file.tokens;
        const std::size_t close = Closing(t, i + 1);
        const auto arguments = Arguments(t, i + 1, close);
        if (argument >= arguments.size()) return;
        const auto [begin, end] = arguments[argument];
        if (end != begin + 1 || t[begin].kind != Kind::Name || t[i].block < 0) return;
        // The parameter list before the body this call is in.
        const auto body = static_cast<std::size_t>(t[i].block);
        std::size_t paren = body;
        while (paren > 0 && !Is(t[paren - 1], ")") && t[paren - 1].kind == Kind::Name) --paren;
        if (paren == 0 || !Is(t[paren - 1], ")")) return;
        std::size_t open = paren - 1;
        for (int depth = 0;; --open) {
            if (Is(t[open], ")")) ++depth;
            if (Is(t[open], "(") && --depth == 0) break;
            if (open == 0) break;
        }
        if (open == 0) return;
        const auto parameters = Arguments(t, open, paren - 1);
        for (std::size_t p = 0; p < parameters.size(); ++p) {
            const std::size_t last = parameters[p].second - 1;
            if (t[last].text != t[begin].text) continue;
            std::string name;
            if (t[open - 1].kind == Kind::Name) {
                name = t[open - 1].text;  // a function
            } else if (Is(t[open - 1], "]")) {
                // A lambda: the name it is kept under, "auto name = [...](...)".
                std::size_t capture = open - 1;
                while (capture > 0 && !Is(t[capture], "[")) --capture;
                if (capture >= 2 && Is(t[capture - 1], "=") && t[capture - 2].kind == Kind::Name)
                    name = t[capture - 2].text;
            }
            if (!name.empty() && name != "operator") translators_.insert({name, p, file.path});
        }
    }

    void Collect(const SourceFile& file) {
        const std::vector<Token>& t = file.tokens;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const std::set<std::size_t> translated = TranslatedArguments(file, i);
            if (translated.empty()) continue;
            const auto arguments = Arguments(t, i + 1, Closing(t, i + 1));
            for (const std::size_t argument : translated) {
                if (argument >= arguments.size()) continue;
                for (std::string& text : Resolve(file, arguments[argument].first, arguments[argument].second))
                    found_.push_back({std::move(text), file.path + ":" + std::to_string(t[i].line)});
            }
        }
    }

    std::vector<SourceFile> files_;
    std::map<std::string, std::vector<std::string>> constants_;
    std::set<Translator> translators_;
    std::vector<Found> found_;
};

// What a language file can hold: one line, with a letter in it (blank texts come back unchanged).
bool Translatable(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos &&
           std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

std::string LanguageOf(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.substr(0, name.find('-'));
}

TEST(TranslatedTexts, TheScanFindsTheTextsOfEveryKindOfCall) {
    // One text of each form the scan must read, so a scan that stopped finding a form fails here
    // rather than letting the language check pass on fewer texts.
    const Scan scan;
    std::set<std::string> texts;
    for (const Found& found : scan.Texts()) texts.insert(found.text);
    for (const char* expected : {
             "Update Conversion Item",         // a literal
             "Unable to create output File.",  // a literal returned in a switch
             "Input Folder",                   // validation's T with a named constant
             "Add anyway?",                    // the same
             "The resolution must be a whole number of dpi, 0 or more (0 for the default).",  // a lambda wrapper
             "Low Resolution",                                                                // a loop over a list
             "Path Not Found.",                                                               // a table
             "Unable to save output file.",    // a function's returned text
             "Access Denied.",                 // a table's row returned from another file
             "Pages that could not be read:",  // a "?:" branch
             "No display: the window cannot be shown. Run lomf with switches for a command-line run (lomf /? "
             "names the help page).",  // literals joined
         }) {
        EXPECT_TRUE(texts.count(expected)) << expected;
    }
    EXPECT_GT(texts.size(), 200u);
}

TEST(TranslatedTexts, EveryTextHandedToTheTranslatorIsInEveryShippedLanguageFile) {
    const Scan scan;
    std::map<std::string, std::string> texts;  // text -> where it is first handed over
    for (const Found& found : scan.Texts()) {
        if (Translatable(found.text)) texts.emplace(found.text, found.where);
    }
    testsupport::TempFolder folder;
    for (const auto& shipped : fs::directory_iterator(fs::path(LOOMFOLD_DATA_DIR) / "Languages")) {
        const std::string language = LanguageOf(shipped.path());
        SCOPED_TRACE(shipped.path().filename().string());
        const std::string data = folder / language;
        const std::string ini = data + "/settings.INI";
        const std::string copy = data + "/Languages/" + shipped.path().filename().string();
        fs::create_directories(data + "/Languages");
        fs::copy_file(shipped.path(), copy);
        ASSERT_TRUE(platform::ini::WriteProfileString(ini, "Language", "Language_Code", language));
        ResetTranslatorForTesting();
        SetTranslatorEnvironment({ini, data, true, false});
        InitializeTranslator();
        ASSERT_EQ(sLanguageName, language);
        const std::string before = testsupport::ReadFile(copy);

        std::string missing;
        for (const auto& [text, where] : texts) {
            // A text the file lacks is appended; one it lists without a translation stays English.
            const std::string size = testsupport::ReadFile(copy);
            (void)Translate(text);
            const bool appended = testsupport::ReadFile(copy).size() != size.size();
            const bool untranslated = before.find("\n\"" + text + "\"\r\n") != std::string::npos;
            if (appended || untranslated) missing += "\"" + text + "\",\"\"    (" + where + ")\n";
        }
        EXPECT_TRUE(missing.empty()) << shipped.path().filename().string()
                                     << " lacks these texts; add each line with its translation:\n"
                                     << missing;
        ResetTranslatorForTesting();
        SetTranslatorEnvironment({});
    }
}

TEST(TranslatedTexts, NoTextReachesALogOrARowsErrorPastTheTranslator) {
    const Scan scan;
    const std::vector<std::string> faults = scan.UntranslatedLogTexts();
    std::string list;
    for (const std::string& fault : faults) list += fault + "\n";
    EXPECT_TRUE(faults.empty()) << "hand these texts to Translate first:\n" << list;
}

}  // namespace
}  // namespace jobs
