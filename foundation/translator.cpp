#include "foundation/translator.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "foundation/utilities.h"
#include "platform/fileio/fileio.h"
#include "platform/ini/ini.h"
#include "platform/shell/casefold.h"
#include "platform/text/encoding.h"
#include "platform/text/ascii_case.h"

namespace foundation {

std::string sLanguageName;
bool bCJKLanguage = false;
long lUserDefaultLCID = 0;
std::string sLanguageFilePath;
int lLanguageFileFormat = LanguageFileUnreadable;
std::string sLanguageFontName;

namespace {

constexpr std::string_view kEnglish = "English";
constexpr std::string_view kLanguageSection = "Language";
constexpr std::size_t kLanguageKeyBuffer = 128;
// A language file is a few hundred lines; anything far larger is not one.
constexpr std::uintmax_t kMaxLanguageFileBytes = 16u * 1024 * 1024;

struct TranslatorState {
    TranslatorEnvironment environment;
    TranslatorWindows* windows = nullptr;
    std::unordered_map<std::string, std::string> dicTranslation;
    // The file's bytes were not UTF-8, so appends are written in Windows-1252 too.
    bool bLegacyAnsiFile = false;
    // Set while InitializeTranslator runs for a caller that holds the cross-process lock.
    bool bReleaseLockWhileModal = false;
    // The first start stored "English" with nobody there to ask (a command line): no choice.
    bool bFirstStartAskedNobody = false;
};

TranslatorState& State() {
    static TranslatorState state;
    return state;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

bool NobodyToAnswer() {
    const TranslatorEnvironment& env = State().environment;
    return env.bCommandLineMode || env.bAutomationMode;
}

// A window or box must never be shown while this process holds the cross-process lock: every other
// process of the user would wait behind a box nobody may be looking at.
void RunModal(const std::function<void()>& show) {
    const bool release = State().bReleaseLockWhileModal;
    if (release) ReleaseGlobalMutex();
    show();
    if (release) AcquireGlobalMutex();
}

void ShowBox(const std::string& text, const std::string& title, BoxIcon icon) {
    TranslatorWindows* windows = State().windows;
    if (windows == nullptr || NobodyToAnswer()) {
        // One line per message: each line break becomes one blank.
        std::string line = text;
        for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;) {
            const bool blankBefore = at > 0 && line[at - 1] == ' ';
            line.replace(at, 2, blankBefore ? "" : " ");
        }
        std::fprintf(stderr, "%s\n", EscapeControlCharacters(line).c_str());
        std::fflush(stderr);
        return;
    }
    RunModal([&] { windows->ShowMessageBox(text, title, BoxButtons::Ok, icon); });
}

// Failures of the language file make the run English. Without a person the stored language stays:
// a command line run with a broken file must not change what the windowed program starts with.
void FallBackToEnglish() {
    sLanguageName = std::string(kEnglish);
    sLanguageFilePath.clear();
    State().dicTranslation.clear();
    if (!NobodyToAnswer()) WriteLanguageCode(sLanguageName);
}

// The dictionary's text, or the text itself, without learning it: used for the texts of the
// append-failure box, so a failing append cannot start a chain of further appends.
std::string LookUpWithoutLearning(const std::string& sText) {
    const auto& dic = State().dicTranslation;
    const auto found = dic.find(sText);
    return found == dic.end() ? sText : found->second;
}

std::string LanguagesFolder() {
    std::string folder = State().environment.sUserDataFolder;
    if (folder.empty()) return {};
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.back() != '/') folder += '/';
    return folder + "Languages/";
}

std::string LanguageFileSuffix() { return "-" + std::string(kProductName) + ".txt"; }

// ---- Encodings ----------------------------------------------------------------------------------

// Converts text between two encodings; nullopt when the input is not well-formed in its encoding.
// With unmappable set, each character the target lacks becomes that character instead.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input,
                                   std::optional<char> unmappable = std::nullopt) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[1024];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (errno == EILSEQ && unmappable) {
            // Our own UTF-8 text: step over the whole character the target cannot hold.
            std::size_t length = 1;
            while (length < inLeft && (static_cast<unsigned char>(in[length]) & 0xC0) == 0x80) ++length;
            out.push_back(*unmappable);
            in += length;
            inLeft -= length;
            continue;
        }
        ok = false;
        break;
    }
    ::iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// The whole file, or nullopt when it cannot be read or is too large to be a language file.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxLanguageFileBytes) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[8192];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    if (n < 0) return std::nullopt;
    return bytes;
}

// The file as UTF-8 text in the given format; nullopt when it is not text (a NUL, bad UTF-16).
std::optional<std::string> DecodeLanguageFile(const std::string& bytes, int format, bool& bLegacyAnsi) {
    bLegacyAnsi = false;
    if (format == LanguageFileUtf16) {
        std::string_view units(bytes);
        if (units.substr(0, 2) == kUtf16Mark) units.remove_prefix(2);
        // A NUL is no text; an odd byte count or a lone surrogate fails the conversion.
        if (units.size() % 2 != 0) return std::nullopt;
        std::optional<std::string> text = Convert("UTF-8", "UTF-16LE", units);
        if (text && text->find('\0') != std::string::npos) return std::nullopt;
        return text;
    }
    if (bytes.find('\0') != std::string::npos) return std::nullopt;
    bLegacyAnsi = !platform::text::IsValidUtf8(bytes);
    return platform::text::DecodeLegacyText(bytes);
}

// Fills the dictionary from the decoded text. Always True: every line of text reads as something.
bool ParseLanguageText(std::string_view text, std::unordered_map<std::string, std::string>& dic) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (line.substr(0, 5) == "\"****") break;
        if (line.substr(0, 2) == "\"!") continue;
        // Lines are read by position: the first and last characters stand for the quotes, so a
        // line that lost a quote to a hand edit still reads, and one slip never costs the whole
        // language.
        std::string english;
        std::string translation;
        const std::size_t comma = line.find("\",\"");
        if (comma != std::string_view::npos) {
            english = comma == 0 ? std::string() : std::string(line.substr(1, comma - 1));
            std::string_view second = line.substr(comma + 3);
            const std::size_t next = second.find("\",\"");
            if (next != std::string_view::npos) second = second.substr(0, next);
            // The second field loses its last character, the closing quote of a two-field line.
            translation = std::string(second.substr(0, second.empty() ? 0 : second.size() - 1));
        } else {
            english = line.size() < 2 ? std::string() : std::string(line.substr(1, line.size() - 2));
            translation = english;
        }
        // A line too short to hold a text (a lone quote) has nothing to add.
        if (english.empty()) continue;
        dic.emplace(std::move(english), std::move(translation));
    }
    return true;
}

// Appends bytes to the file; a file whose last line lacks its line end gets one first, so the new
// line never runs into the last one.
bool AppendBytes(const std::string& path, const std::string& bytes, int format) {
    // Appended through the file layer (a link followed only by its rule, no FIFO waited on), to the
    // language file read, never to one made here.
    platform::fileio::UniqueFd read;
    struct stat st {};
    if (platform::fileio::OpenRegularFile(path, read, &st) != 0) return false;
    platform::fileio::UniqueFd appended;
    struct stat same {};
    if (platform::fileio::OpenForAppend(path, appended) != 0 || ::fstat(appended.Get(), &same) != 0 ||
        same.st_dev != st.st_dev || same.st_ino != st.st_ino)
        return false;
    std::string out;
    const off_t unit = format == LanguageFileUtf16 ? 2 : 1;
    char tail[2] = {0, 0};
    if (st.st_size >= unit && ::pread(read.Get(), tail, static_cast<std::size_t>(unit), st.st_size - unit) == unit) {
        // The whole last unit counts: in UTF-16 a character such as U+010A ends in the byte of LF.
        const auto lastIs = [&](char c) { return tail[0] == c && tail[1] == 0; };
        if (!lastIs('\n')) {
            out = format == LanguageFileUtf16 ? std::string("\r\0\n\0", 4) : std::string("\r\n");
            // A last line ended by a lone CR only needs its LF: a second CR would stay in that
            // line and break its quoting.
            if (lastIs('\r')) out.erase(0, out.size() / 2);
        }
    }
    out += bytes;
    return platform::fileio::WriteAll(appended.Get(), out) == 0 && appended.Close() == 0;
}

std::string ReadLanguageKey(std::string_view key) {
    const std::string& ini = State().environment.sIniFile;
    if (ini.empty()) return {};
    return platform::ini::GetProfileString(ini, kLanguageSection, key, "", kLanguageKeyBuffer);
}

bool WriteLanguageKey(std::string_view key, const std::string& value) {
    const std::string& ini = State().environment.sIniFile;
    return !ini.empty() && platform::ini::WriteProfileString(ini, kLanguageSection, key, value);
}

struct LocaleEntry {
    std::string_view name;  // language, or language_TERRITORY
    long lcid;
};

// The locales the program tells apart; a language without its territory takes its main country.
constexpr LocaleEntry kLocales[] = {
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_NZ", 5129}, {"en_IE", 6153},
    {"en", 1033},    {"de_DE", 1031}, {"de_CH", 2055}, {"de_AT", 3079}, {"de", 1031},    {"fr_FR", 1036},
    {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr", 1036},    {"es_ES", 3082}, {"es_MX", 2058},
    {"es", 3082},    {"it_IT", 1040}, {"it", 1040},    {"nl_NL", 1043}, {"nl_BE", 2067}, {"nl", 1043},
    {"pt_BR", 1046}, {"pt_PT", 2070}, {"pt", 2070},    {"sv", 1053},    {"da", 1030},    {"nb", 1044},
    {"fi", 1035},    {"pl", 1045},    {"cs", 1029},    {"hu", 1038},    {"ru", 1049},    {"tr", 1055},
    {"el", 1032},    {"he", 1037},    {"ar", 1025},    {"ja", 1041},    {"ko", 1042},    {"zh_TW", 1028},
    {"zh_CN", 2052}, {"zh_HK", 3076}, {"zh_SG", 4100}, {"zh_MO", 5124}, {"zh", 2052},
};

}  // namespace

// ---- Environment and windows ------------------------------------------------------------------

void SetTranslatorEnvironment(const TranslatorEnvironment& environment) { State().environment = environment; }

void SetTranslatorWindows(TranslatorWindows* windows) { State().windows = windows; }

// ---- Settings ---------------------------------------------------------------------------------

std::string ReadLanguageCode() { return ReadLanguageKey("Language_Code"); }

bool WriteLanguageCode(const std::string& sLanguage) { return WriteLanguageKey("Language_Code", sLanguage); }

std::string ReadLanguageFont() { return ReadLanguageKey("Language_Font"); }

bool WriteLanguageFont(const std::string& sFontName) { return WriteLanguageKey("Language_Font", sFontName); }

long GetUserDefaultLCID() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            locale = value;
            break;
        }
    }
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return 1033;
    const std::string language = locale.substr(0, locale.find('_'));
    for (const std::string& key : {locale, language}) {
        for (const LocaleEntry& entry : kLocales)
            if (entry.name == key) return entry.lcid;
    }
    // A language the table lacks: a locale that is neither US nor British English.
    return 0;
}

// ---- Files ------------------------------------------------------------------------------------

bool IsPlainLanguageName(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::string GetLanguageFilePath(const std::string& sLanguage) {
    const std::string folder = LanguagesFolder();
    if (folder.empty() || !IsPlainLanguageName(sLanguage)) return {};
    const std::string name = sLanguage + LanguageFileSuffix();
    // Files copied from Windows may spell the name in any case; the exact spelling wins, else the
    // first match in name order, so the same file is chosen at every start.
    std::error_code ec;
    if (std::filesystem::exists(folder + name, ec)) return folder + name;
    std::vector<std::string> matches;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (platform::shell::EqualsNoCase(candidate, name)) matches.push_back(candidate);
    }
    if (matches.empty()) return folder + name;
    return folder + *std::min_element(matches.begin(), matches.end());
}

std::vector<std::string> ListLanguageFiles() {
    std::vector<std::string> languages;
    const std::string folder = LanguagesFolder();
    if (folder.empty()) return languages;
    // The product part of the name is ASCII, so folding ASCII letters finds it in any spelling.
    const auto lower = [](std::string_view text) { return platform::text::AsciiLower(text); };
    const std::string suffix = lower(LanguageFileSuffix());
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) continue;
        const std::string name = it->path().filename().string();
        const std::size_t at = lower(name).find(suffix);
        if (at == std::string::npos) continue;
        std::string language = name.substr(0, at);
        if (IsPlainLanguageName(language)) languages.push_back(std::move(language));
    }
    return languages;
}

int DetectLanguageFileEncoding(const std::string& sPath) {
    const std::optional<std::string> bytes = ReadWholeFile(sPath);
    if (!bytes || bytes->empty()) return LanguageFileUnreadable;
    if (bytes->front() == '"') return LanguageFileAnsi;
    std::string_view units(*bytes);
    if (units.substr(0, 2) == kUtf16Mark) units.remove_prefix(2);
    if (units.size() >= 2 && units[0] == '"' && units[1] == '\0') return LanguageFileUtf16;
    return LanguageFileUnreadable;
}

bool LoadLanguageFile() {
    TranslatorState& state = State();
    state.dicTranslation.clear();
    const std::optional<std::string> bytes = ReadWholeFile(sLanguageFilePath);
    std::optional<std::string> text;
    if (bytes) text = DecodeLanguageFile(*bytes, lLanguageFileFormat, state.bLegacyAnsiFile);
    if (!text || !ParseLanguageText(*text, state.dicTranslation)) {
        FallBackToEnglish();
        return false;
    }
    return true;
}

void AppendToLanguageFile(const std::string& sText) {
    if (IsBlank(sText) || sLanguageFilePath.empty()) return;
    // A line break would split the text over lines that can never be read back, and the broken
    // quoting would cost the whole language at the next start.
    if (sText.find_first_of("\r\n") != std::string::npos) return;
    // A text that is not UTF-8 must not turn a UTF-8 file into one read as Windows-1252.
    const std::string line = "\"" + platform::text::DecodeLegacyText(sText) + "\"\r\n";
    std::optional<std::string> bytes = line;
    // Characters a Windows-1252 file cannot hold become "?", as a Windows ANSI write makes them.
    if (lLanguageFileFormat == LanguageFileUtf16) {
        bytes = Convert("UTF-16LE", "UTF-8", line, '?');
    } else if (State().bLegacyAnsiFile) {
        bytes = Convert("WINDOWS-1252", "UTF-8", line, '?');
    }
    if (!bytes || !AppendBytes(sLanguageFilePath, *bytes, lLanguageFileFormat)) {
        ShowBox(LookUpWithoutLearning("Unable to add to Language file"), LookUpWithoutLearning("Error"),
                BoxIcon::Exclamation);
    }
}

// ---- The translator ---------------------------------------------------------------------------

std::string Translate(const std::string& sText) {
    if (IsBlank(sText) || IsBlank(sLanguageName)) return sText;
    auto& dic = State().dicTranslation;
    const auto found = dic.find(sText);
    if (found != dic.end()) return found->second;
    // Remembered before the append, so a text whose append fails is not tried again in this run.
    dic.emplace(sText, sText);
    if (sLanguageName != kEnglish) AppendToLanguageFile(sText);
    return sText;
}

bool ChooseLanguage(bool bShowRestartNotice) {
    TranslatorWindows* windows = State().windows;
    if (NobodyToAnswer()) {
        sLanguageName = std::string(kEnglish);
        return false;
    }
    if (windows == nullptr) return false;

    LanguageChoice choice;
    RunModal([&] { choice = windows->ShowLanguageWindow(); });
    if (choice.Language.empty()) return false;

    bool bWritten = false;
    if (choice.Language != sLanguageName) {
        bWritten = WriteLanguageCode(choice.Language) || bWritten;
    } else {
        bShowRestartNotice = false;
    }
    if (!choice.sFontName.empty() && choice.sFontName != sLanguageFontName) {
        bWritten = WriteLanguageFont(choice.sFontName) || bWritten;
    }
    if (bShowRestartNotice) {
        ShowBox(Translate("Your changes will take effect next time you run ") + std::string(kProductName),
                std::string(kProductName), BoxIcon::Information);
    } else {
        sLanguageName = choice.Language;
        sLanguageFontName = choice.sFontName;
    }
    return bWritten;
}

namespace {

// InitializeTranslator; bFirstStart treats the stored language as none.
void Initialize(bool bCallerHoldsGlobalMutex, bool bFirstStart) {
    TranslatorState& state = State();
    state.bReleaseLockWhileModal = bCallerHoldsGlobalMutex;

    lUserDefaultLCID = GetUserDefaultLCID();
    constexpr long kCjkLocales[] = {1028, 1041, 1042, 2052, 3076, 4100, 5124};
    bCJKLanguage = std::find(std::begin(kCjkLocales), std::end(kCjkLocales), lUserDefaultLCID) != std::end(kCjkLocales);

    sLanguageName = bFirstStart ? std::string() : ReadLanguageCode();
    if (sLanguageName.empty()) {
        sLanguageName = std::string(kEnglish);
        state.bFirstStartAskedNobody = NobodyToAnswer();
        if (lUserDefaultLCID != 1033 && lUserDefaultLCID != 2057) ChooseLanguage(false);
        WriteLanguageCode(sLanguageName);
    }

    std::string failure;
    if (sLanguageName != kEnglish) {
        sLanguageFilePath = GetLanguageFilePath(sLanguageName);
        // A stored name that is no plain file name must not lead the path out of the folder; it
        // is reported with its own text, as no file can be found for it.
        const std::string shownPath = sLanguageFilePath.empty() ? sLanguageName : sLanguageFilePath;
        if (sLanguageFilePath.empty() || !IsExistingFile(sLanguageFilePath)) {
            failure = "Unable to locate Language file: \r\n" + shownPath;
        } else if ((lLanguageFileFormat = DetectLanguageFileEncoding(sLanguageFilePath)) == LanguageFileUnreadable) {
            failure = "Unable to read Language file: \r\n" + shownPath;
        } else if (!LoadLanguageFile()) {
            failure = "Unable to process Language file: \r\n" + shownPath;
        } else {
            sLanguageFontName = ReadLanguageFont();
        }
    } else {
        sLanguageFilePath.clear();
        sLanguageFontName = ReadLanguageFont();
    }

    if (!failure.empty()) {
        FallBackToEnglish();
        ShowBox(failure + "\r\nDefaulting to English", "Error", BoxIcon::Exclamation);
    }
    state.bReleaseLockWhileModal = false;
}

}  // namespace

void InitializeTranslator(bool bCallerHoldsGlobalMutex) { Initialize(bCallerHoldsGlobalMutex, false); }

bool AskForLanguageIfNobodyWasAsked() {
    TranslatorState& state = State();
    if (!state.bFirstStartAskedNobody || NobodyToAnswer() || state.windows == nullptr) return false;
    state.bFirstStartAskedNobody = false;
    Initialize(false, true);
    return true;
}

bool IsTranslatedText(const std::string& sText) {
    const auto& dic = State().dicTranslation;
    return std::any_of(dic.begin(), dic.end(), [&](const auto& entry) { return entry.second == sText; });
}

void ResetTranslatorForTesting() {
    TranslatorState& state = State();
    state.dicTranslation.clear();
    state.bLegacyAnsiFile = false;
    state.bReleaseLockWhileModal = false;
    state.bFirstStartAskedNobody = false;
    sLanguageName.clear();
    bCJKLanguage = false;
    lUserDefaultLCID = 0;
    sLanguageFilePath.clear();
    lLanguageFileFormat = LanguageFileUnreadable;
    sLanguageFontName.clear();
}

}  // namespace foundation
