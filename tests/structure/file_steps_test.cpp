// Every step that creates, writes, changes the mode or times of, renames, removes or makes a folder
// by path is the file layer's (platform/fileio): there a folder is checked once and held, and every
// later step goes through its descriptor. A step by path anywhere else lands wherever the name
// leads by then, and whoever may rename entries on the way decides where that is. This test reads
// the product's sources and fails on any such step outside platform/fileio, unless it stands on the
// short list below with the reason its file or folder is ours alone.
//
// The reading is a plain one: comments and the contents of literals are blanked first, then each
// call's name, what qualifies it (std::filesystem::, an alias of it, QFile::, an object) and its
// arguments decide. A member call on some other object (a container's remove) is not a file step;
// a function or lambda of our own that happens to share a name is not either.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- The reading ----------------------------------------------------------------------------------

// The text with comments and the contents of string and character literals turned into blanks (line
// breaks kept), so that offsets and line numbers stay those of the file. Preprocessor lines are
// blanked too: an #include <QSettings> names a header, not a step.
std::string CodeOnly(const std::string& text) {
    std::string code = text;
    const std::size_t n = text.size();
    const auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && i < n; ++i)
            if (code[i] != '\n') code[i] = ' ';
    };
    bool lineStart = true;
    for (std::size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            std::size_t end = i;
            // A directive continued over lines ends at the first line break not escaped.
            while (end < n && !(text[end] == '\n' && text[end - 1] != '\\')) ++end;
            blank(i, end);
            i = end;
            continue;
        }
        if (c != ' ' && c != '\t') lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            const std::size_t end = std::min(text.find('\n', i), n);
            blank(i, end);
            i = end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const std::size_t close = text.find("*/", i + 2);
            const std::size_t end = close == std::string::npos ? n : close + 2;
            blank(i, end);
            i = end;
        } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
            // A raw literal: R"delimiter( ... )delimiter".
            const std::size_t open = text.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const std::size_t at = text.find(close, open);
            const std::size_t end = at == std::string::npos ? n : at + close.size();
            blank(open + 1, end - close.size());
            i = end;
        } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
            // A digit separator (1'000) is no character literal.
            std::size_t end = i + 1;
            while (end < n && text[end] != c && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
            blank(i + 1, std::min(end, n));
            i = end + 1;
        } else {
            ++i;
        }
    }
    return code;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(" \t\n") - first + 1));
}

// One call found: its name, what stands before it ("std::filesystem::", "::", "" ...), the object
// of a member call, and its arguments as written (literals kept).
struct Call {
    std::string name;
    std::string qualifier;
    bool member = false;
    std::string object;
    std::vector<std::string> arguments;
    std::size_t offset = 0;
};

// What one source file holds of the names that change what a call means: aliases of
// std::filesystem, names of it brought in by using, error-code variables, objects of Qt's file
// types, functions and lambdas of its own.
struct FileNames {
    std::set<std::string> filesystemAliases{"std::filesystem::", "std::experimental::filesystem::"};
    std::set<std::string> filesystemUsed;  // bare names that mean std::filesystem's here
    bool wholeFilesystemUsed = false;
    std::set<std::string> errorCodes;
    std::set<std::string> qtFileObjects;
    std::set<std::string> ownFunctions;
    bool drawsImages = false;
};

// The identifiers of code, each with its offset.
std::vector<std::pair<std::string, std::size_t>> Words(const std::string& code) {
    std::vector<std::pair<std::string, std::size_t>> words;
    for (std::size_t i = 0; i < code.size();) {
        if (IsWordChar(code[i]) && !std::isdigit(static_cast<unsigned char>(code[i]))) {
            std::size_t end = i;
            while (end < code.size() && IsWordChar(code[end])) ++end;
            words.emplace_back(code.substr(i, end - i), i);
            i = end;
        } else if (IsWordChar(code[i])) {
            while (i < code.size() && IsWordChar(code[i])) ++i;
        } else {
            ++i;
        }
    }
    return words;
}

std::size_t SkipBlanksBack(const std::string& code, std::size_t at) {
    while (at > 0 && std::isspace(static_cast<unsigned char>(code[at - 1]))) --at;
    return at;
}

std::size_t SkipBlanks(const std::string& code, std::size_t at) {
    while (at < code.size() && std::isspace(static_cast<unsigned char>(code[at]))) ++at;
    return at;
}

// Words after which a name starts an expression: "return unlink(" calls, "int unlink(" declares.
bool StartsExpression(const std::string& word) {
    static const std::set<std::string> kWords = {"return",   "case", "else",   "do",  "throw", "co_return",
                                                 "co_await", "new",  "delete", "and", "or",    "not"};
    return kWords.count(word) != 0;
}

// The qualifier before offset: "a::b::" as written (blanks dropped), "::" alone, or "".
std::string QualifierBefore(const std::string& code, std::size_t at) {
    std::string qualifier;
    for (;;) {
        std::size_t p = SkipBlanksBack(code, at);
        if (p < 2 || code[p - 1] != ':' || code[p - 2] != ':') return qualifier;
        p -= 2;
        std::size_t start = p;
        while (start > 0 && IsWordChar(code[start - 1])) --start;
        // "return ::unlink(": the global name, after a word that qualifies nothing.
        const std::string word = code.substr(start, p - start);
        if (word.empty() || StartsExpression(word)) return "::" + qualifier;
        qualifier = word + "::" + qualifier;
        at = start;
    }
}

// The arguments of the call whose "(" is at open, split at the commas between them, read from
// text (literals kept); end set past the ")".
std::vector<std::string> Arguments(const std::string& code, const std::string& text, std::size_t open,
                                   std::size_t& end) {
    std::vector<std::string> arguments;
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if ((c == ',' && depth == 1) || depth == 0) {
            const std::string argument = Trim(std::string_view(text).substr(start, i - start));
            if (!argument.empty() || c == ',') arguments.push_back(argument);
            start = i + 1;
        }
        if (depth == 0) {
            end = i + 1;
            return arguments;
        }
    }
    end = code.size();
    return arguments;
}

FileNames NamesOf(const std::string& code) {
    FileNames names;
    const auto words = Words(code);
    for (std::size_t w = 0; w < words.size(); ++w) {
        const auto& [word, at] = words[w];
        const std::string next = w + 1 < words.size() ? words[w + 1].first : "";
        const std::size_t after = SkipBlanks(code, at + word.size());
        if (word == "namespace" && w + 1 < words.size()) {
            // namespace fs = std::filesystem;
            const std::size_t equals = SkipBlanks(code, words[w + 1].second + next.size());
            if (equals < code.size() && code[equals] == '=') {
                const std::size_t semicolon = code.find(';', equals);
                std::string target;
                for (char c : code.substr(equals + 1, semicolon - equals - 1))
                    if (!std::isspace(static_cast<unsigned char>(c))) target += c;
                if (target.starts_with("::")) target.erase(0, 2);
                if (names.filesystemAliases.count(target + "::")) names.filesystemAliases.insert(next + "::");
            }
        }
        if (word == "using") {
            const std::size_t semicolon = code.find(';', at);
            std::string used;
            for (char c : code.substr(at + 5, semicolon - at - 5))
                if (!std::isspace(static_cast<unsigned char>(c))) used += c;
            if (used.starts_with("::")) used.erase(0, 2);
            for (const std::string& alias : names.filesystemAliases) {
                if (used == "namespace" + alias.substr(0, alias.size() - 2)) names.wholeFilesystemUsed = true;
                if (used.starts_with(alias)) names.filesystemUsed.insert(used.substr(alias.size()));
            }
        }
        if (word == "error_code" && !next.empty()) names.errorCodes.insert(next);
        if ((word == "QFile" || word == "QDir" || word == "QSaveFile" || word == "QTemporaryFile" ||
             word == "QFileDevice") &&
            !next.empty() && QualifierBefore(code, words[w + 1].second).empty())
            names.qtFileObjects.insert(next);
        // Our own lambda (name = [...) or function (a type, then name( ... ) {).
        if (after < code.size() && code[after] == '=' && SkipBlanks(code, after + 1) < code.size() &&
            code[SkipBlanks(code, after + 1)] == '[')
            names.ownFunctions.insert(word);
    }
    return names;
}

// Every call in code: a name followed by "(".
std::vector<Call> Calls(const std::string& code, const std::string& text) {
    std::vector<Call> calls;
    for (const auto& [word, at] : Words(code)) {
        const std::size_t open = SkipBlanks(code, at + word.size());
        if (open >= code.size() || code[open] != '(') continue;
        Call call;
        call.name = word;
        call.offset = at;
        call.qualifier = QualifierBefore(code, at);
        const std::size_t before = SkipBlanksBack(code, at);
        if (call.qualifier.empty() && before > 0) {
            const char c = code[before - 1];
            if (c == '.' || (c == '>' && before > 1 && code[before - 2] == '-')) {
                call.member = true;
                std::size_t end = SkipBlanksBack(code, before - (c == '.' ? 1 : 2));
                std::size_t start = end;
                while (start > 0 && IsWordChar(code[start - 1])) --start;
                call.object = code.substr(start, end - start);
            } else if (IsWordChar(c) || c == '*' || c == '&') {
                // "int remove(" declares; "return remove(" calls.
                std::size_t start = before;
                while (start > 0 && IsWordChar(code[start - 1])) --start;
                if (!StartsExpression(code.substr(start, before - start))) continue;
            }
        }
        std::size_t end = 0;
        call.arguments = Arguments(code, text, open, end);
        calls.push_back(std::move(call));
    }
    return calls;
}

bool AnyArgumentHas(const Call& call, std::initializer_list<std::string_view> words) {
    for (const std::string& argument : call.arguments)
        for (std::string_view word : words)
            if (argument.find(word) != std::string::npos) return true;
    return false;
}

// last_write_time(p, t) sets; last_write_time(p) and last_write_time(p, ec) read.
bool SetsTime(const Call& call, const FileNames& names) {
    return call.arguments.size() == 3 || (call.arguments.size() == 2 && !names.errorCodes.count(call.arguments[1]));
}

bool IsFilesystemStep(const Call& call, const FileNames& names) {
    static const std::set<std::string> kSteps = {"remove",
                                                 "remove_all",
                                                 "rename",
                                                 "copy",
                                                 "copy_file",
                                                 "copy_symlink",
                                                 "create_directory",
                                                 "create_directories",
                                                 "create_hard_link",
                                                 "create_symlink",
                                                 "create_directory_symlink",
                                                 "permissions",
                                                 "resize_file"};
    if (call.name == "last_write_time") return SetsTime(call, names);
    if (call.name == "permissions") return call.arguments.size() >= 2;
    return kSteps.count(call.name) != 0;
}

// What makes call a file step by path, or "" when it is none.
std::string StepOf(const Call& call, const FileNames& names) {
    // By path through the C library and the system.
    static const std::set<std::string> kPathSteps = {
        "chmod",     "lchmod",  "fchmodat", "chown",     "lchown",    "fchownat", "utimes", "lutimes",  "utime",
        "futimesat", "rename",  "renameat", "renameat2", "unlink",    "unlinkat", "rmdir",  "truncate", "truncate64",
        "link",      "linkat",  "symlink",  "symlinkat", "mkdir",     "mkdirat",  "mkfifo", "mkfifoat", "mknod",
        "mknodat",   "mkstemp", "mkstemps", "mkostemp",  "mkostemps", "mkdtemp",  "creat",  "creat64"};
    // Qt's file-changing calls on a file or folder object, or as QFile's statics.
    static const std::set<std::string> kQtObjectSteps = {"remove", "rename", "copy", "link", "resize"};
    static const std::set<std::string> kQtOnlySteps = {
        "mkpath", "rmpath", "removeRecursively", "setPermissions", "setFileTime", "moveToTrash", "mkdir", "rmdir"};
    if (names.ownFunctions.count(call.name) && call.qualifier.empty() && !call.member) return "";
    if (call.member) {
        if (kQtOnlySteps.count(call.name)) return "Qt " + call.name;
        if (names.qtFileObjects.count(call.object) && kQtObjectSteps.count(call.name)) return "Qt " + call.name;
        if (names.qtFileObjects.count(call.object) && call.name == "open" &&
            AnyArgumentHas(call, {"WriteOnly", "ReadWrite", "Append", "Truncate", "NewOnly"}))
            return "Qt open for writing";
        if (names.drawsImages && call.name == "save") return "Qt image save";
        return "";
    }
    const std::string& q = call.qualifier;
    if (q == "QFile::" || q == "QFileDevice::" || q == "QDir::") {
        if (kQtObjectSteps.count(call.name) || kQtOnlySteps.count(call.name)) return "Qt " + call.name;
        return "";
    }
    const bool filesystem = names.filesystemAliases.count(q) != 0;
    const bool bare = q.empty() || q == "::";
    const bool cLibrary = bare || q == "std::";
    if (filesystem || (bare && (names.wholeFilesystemUsed || names.filesystemUsed.count(call.name)))) {
        if (IsFilesystemStep(call, names)) return "std::filesystem::" + call.name;
    }
    // Names only std::filesystem has, found through the argument's namespace with no qualifier.
    if (bare && call.name != "remove" && call.name != "rename" && call.name != "copy" && IsFilesystemStep(call, names))
        return "std::filesystem::" + call.name;
    if (!cLibrary) return "";
    if (kPathSteps.count(call.name)) return call.name;
    // remove(path) of the C library; std::remove(first, last, value) is the algorithm.
    if (call.name == "remove" && call.arguments.size() == 1) return "remove";
    // utimensat(fd, nullptr, ...) sets the times of fd itself.
    if (call.name == "utimensat" && call.arguments.size() >= 2 && call.arguments[1] != "nullptr" &&
        call.arguments[1] != "NULL")
        return "utimensat";
    if ((call.name == "open" || call.name == "open64" || call.name == "openat" || call.name == "openat64") && bare &&
        AnyArgumentHas(call, {"O_CREAT", "O_WRONLY", "O_RDWR", "O_TRUNC", "O_APPEND", "O_TMPFILE"}))
        return call.name + " for writing";
    if ((call.name == "fopen" || call.name == "fopen64" || call.name == "freopen") && call.arguments.size() >= 2) {
        const std::string& mode = call.arguments[1];
        if (!mode.starts_with("\"") || mode.find_first_of("wa+") != std::string::npos)
            return call.name + " for writing";
    }
    return "";
}

// Types whose mere use writes a file by a path they are given.
std::string WritingTypeAt(const std::string& code, const std::string& word, std::size_t at) {
    static const std::set<std::string> kTypes = {"ofstream",           "wofstream", "fstream",        "wfstream",
                                                 "basic_ofstream",     "QSaveFile", "QTemporaryFile", "QTemporaryDir",
                                                 "QSettings",          "QLockFile", "QImageWriter",   "QPdfWriter",
                                                 "QTextDocumentWriter"};
    if (!kTypes.count(word)) return "";
    const std::string qualifier = QualifierBefore(code, at);
    if (!qualifier.empty() && qualifier != "std::" && qualifier != "::") return "";
    return word;
}

struct Found {
    std::string file;  // relative to the source folder
    int line = 0;
    std::string step;
    std::string text;  // the line as written
};

std::vector<Found> StepsIn(const std::string& text, const std::string& file) {
    const std::string code = CodeOnly(text);
    FileNames names = NamesOf(code);
    // A picture Qt draws (a window grabbed) saves itself by path.
    names.drawsImages = text.find("QPixmap") != std::string::npos || text.find("QImage") != std::string::npos;
    std::vector<std::pair<std::size_t, std::string>> steps;
    for (const Call& call : Calls(code, text)) {
        const std::string step = StepOf(call, names);
        if (!step.empty()) steps.emplace_back(call.offset, step);
    }
    for (const auto& [word, at] : Words(code)) {
        const std::string step = WritingTypeAt(code, word, at);
        if (!step.empty()) steps.emplace_back(at, step);
    }
    std::sort(steps.begin(), steps.end());
    std::vector<Found> found;
    for (const auto& [offset, step] : steps) {
        const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n')) + 1;
        const std::size_t start = text.rfind('\n', offset) == std::string::npos ? 0 : text.rfind('\n', offset) + 1;
        const std::string lineText = Trim(text.substr(start, text.find('\n', offset) - start));
        // One line, one finding per step kind.
        if (!found.empty() && found.back().line == line && found.back().step == step) continue;
        found.push_back(Found{file, line, step, lineText});
    }
    return found;
}

// ---- What the scan reads --------------------------------------------------------------------------

bool IsProductSource(const fs::path& relative) {
    const std::string path = relative.generic_string();
    const std::string extension = relative.extension().string();
    if (extension != ".cpp" && extension != ".cc" && extension != ".c" && extension != ".h" && extension != ".hpp")
        return false;
    if (path.ends_with("_test.cpp")) return false;
    for (const auto& part : relative) {
        const std::string name = part.string();
        if (name == "tests" || name == "testsupport" || name == "bench" || name == "fuzz") return false;
    }
    return !path.starts_with("platform/fileio/");
}

std::vector<Found> ScanSources(const fs::path& root) {
    std::vector<Found> found;
    std::vector<fs::path> files;
    fs::recursive_directory_iterator it(root), end;
    for (; it != end; ++it) {
        const fs::path& path = it->path();
        if (it->is_directory()) {
            // Hidden folders (version control) and build trees inside the source folder hold no
            // sources of ours.
            if (path.filename().string().starts_with(".") || fs::exists(path / "CMakeCache.txt"))
                it.disable_recursion_pending();
            continue;
        }
        const fs::path relative = fs::relative(path, root);
        if (it->is_regular_file() && IsProductSource(relative)) files.push_back(relative);
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& relative : files) {
        std::ifstream in(root / relative, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto steps = StepsIn(text, relative.generic_string());
        found.insert(found.end(), steps.begin(), steps.end());
    }
    return found;
}

// ---- The list of steps by path that stay ----------------------------------------------------------

// Each entry: a file, a step in it ("*": every step of the file), and why the file or folder it
// reaches is ours alone (or no file of anyone's). Keep it short: a new entry needs a reason as
// good as these.
struct Allowed {
    const char* file;
    const char* step;
    const char* why;
};

const Allowed kAllowed[] = {
    {"app/screens/screens_main.cpp", "*",
     "the screenshot tool of our documentation, never installed: a developer runs it on a folder of their "
     "own, named on its command line, for its pictures and its work files"},
    {"platform/office/office_process.cpp", "open for writing",
     "/dev/null for the office's standard streams: the system's own device, which only root may replace"},
};

}  // namespace

// ---- The scan's own reading, on snippets ----------------------------------------------------------

TEST(FileStepScan, TellsStepsByPathFromLookAlikes) {
    struct Case {
        const char* code;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"void f() { ::unlink(path.c_str()); }", {"unlink"}},
        {"void f() { chmod(p, 0600); }", {"chmod"}},
        {"int f() { return rename(a, b); }", {"rename"}},
        {"void f() { std::rename(a, b); }", {"rename"}},
        {"void f() { std::remove(p); }", {"remove"}},
        // The algorithm, a member call on a container, our own lambda: no file step.
        {"void f() { v.erase(std::remove(v.begin(), v.end(), 0), v.end()); }", {}},
        {"void f() { names.remove(x); list->remove(y); }", {}},
        {"void f() { const auto remove = [](int) { return true; }; remove(3); }", {}},
        // A declaration of a function of that name is no call.
        {"int link(const char* a);", {}},
        // Comments, strings and includes.
        {"// ::unlink(p);\n/* rename(a, b); */ const char* t = \"mkdir(x)\"; auto r = R\"(chmod(p))\";", {}},
        {"#include <QSettings>\n", {}},
        // std::filesystem, by its name, an alias, a using-declaration, a using-directive, and its
        // own names found with no qualifier.
        {"void f() { std::filesystem::remove_all(p); }", {"std::filesystem::remove_all"}},
        {"namespace fs = std::filesystem; void f() { fs::copy_file(a, b); fs::exists(a); }",
         {"std::filesystem::copy_file"}},
        {"using std::filesystem::rename; void f() { rename(a, b, ec); }", {"std::filesystem::rename"}},
        {"using namespace std::filesystem; void f() { copy(a, b); }", {"std::filesystem::copy"}},
        {"void f() { create_directories(p); }", {"std::filesystem::create_directories"}},
        {"void f() { std::copy(a, b, c); }", {}},
        // Times and modes are steps when they set, not when they read.
        {"void f() { std::error_code ec; auto t = std::filesystem::last_write_time(p, ec); }", {}},
        {"void f() { std::filesystem::last_write_time(p, t); }", {"std::filesystem::last_write_time"}},
        {"void f() { auto m = std::filesystem::status(p).permissions(); }", {}},
        {"void f() { std::filesystem::permissions(p, perms::owner_all); }", {"std::filesystem::permissions"}},
        // utimensat with a path, not on a descriptor of its own.
        {"void f() { utimensat(AT_FDCWD, p, t, 0); utimensat(fd, nullptr, t, 0); }", {"utimensat"}},
        // Opening for writing, not for reading.
        {"void f() { ::open(p, O_RDONLY); ::open(q, O_WRONLY | O_CREAT, 0600); }", {"open for writing"}},
        {"void f() { fopen(p, \"rb\"); fopen(q, \"ab\"); }", {"fopen for writing"}},
        {"void f() { std::ofstream out(p); std::ifstream in(q); }", {"ofstream"}},
        // Qt.
        {"void f() { QFile::remove(p); QDir().mkpath(p); QFile file(p); file.open(QIODevice::WriteOnly); }",
         {"Qt remove", "Qt mkpath", "Qt open for writing"}},
        {"void f() { QFile file(p); file.open(QIODevice::ReadOnly); QSettings s(p, QSettings::IniFormat); }",
         {"QSettings"}},
        {"void f() { QPixmap picture; picture.save(p); }", {"Qt image save"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<std::string> steps;
        for (const Found& found : StepsIn(c.code, "snippet.cpp")) steps.push_back(found.step);
        EXPECT_EQ(steps, c.steps);
    }
}

// ---- The product ----------------------------------------------------------------------------------

TEST(FileSteps, ByPathOnlyInTheFileLayer) {
    const std::vector<Found> found = ScanSources(LOOMFOLD_SOURCE_DIR);
    std::set<std::pair<std::string, std::string>> used;
    std::ostringstream outside;
    for (const Found& step : found) {
        const auto allowed = std::find_if(std::begin(kAllowed), std::end(kAllowed), [&](const Allowed& entry) {
            return step.file == entry.file && (step.step == entry.step || std::string_view(entry.step) == "*");
        });
        const std::string where = step.file + ":" + std::to_string(step.line) + ": " + step.step;
        if (allowed == std::end(kAllowed)) {
            outside << "  " << where << "    " << step.text << "\n";
            continue;
        }
        used.emplace(allowed->file, allowed->step);
        std::cout << "allowed " << where << " (" << allowed->why << ")\n";
    }
    EXPECT_TRUE(outside.str().empty())
        << "File steps by path outside platform/fileio; each belongs in the file layer (a held folder, "
           "a staging folder, a private folder of ours), or on this test's list with the reason its "
           "folder is ours alone:\n"
        << outside.str();
    // An entry nothing needs any more goes, so the list says what still stands.
    for (const Allowed& entry : kAllowed) {
        EXPECT_TRUE(used.count({entry.file, entry.step})) << "no longer needed: " << entry.file << " " << entry.step;
    }
}
