// The control's two settings files: the root file that names the user settings file, and the user
// settings file with the conversion settings and the thresholds.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/settings_location.h"
#include "foundation/utilities.h"
#include "pdftextctl/siftx.h"
#include "pdftextctl/siftx_detail.h"
#include "pdftextctl/thresholds.h"
#include "platform/ini/ini.h"
#include "platform/protect/protect.h"
#include "platform/text/trim.h"

namespace pdftextctl {
namespace {

constexpr const char* kProperties = "Properties";
constexpr std::size_t kValueBuffer = 500;
// A sealed password is longer than the clear one; it gets room enough, and its clear text is cut
// as a clear value would be.
constexpr std::size_t kSealedValueBuffer = 8192;

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
}

// A number in the user's way of writing it (blanks around, a sign, decimals with the user's
// separator, an exponent); nothing else, and nothing infinite.
std::optional<double> ParseUserNumber(std::string_view text) {
    std::string plain(platform::text::TrimSpacesAndTabs(text));
    const std::string separator = foundation::UserDecimalSeparator();
    if (separator != ".") {
        // A "." can only be a thousands separator or garbage here: never the decimal point.
        if (plain.find('.') != std::string::npos) return std::nullopt;
        ReplaceAll(plain, separator, ".");
    }
    std::string_view digits = plain;
    const bool plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    // One sign only: from_chars would read the "-1" that "+-1" leaves.
    if (digits.empty() || (plus && (digits.front() == '-' || digits.front() == '+'))) return std::nullopt;
    for (char c : digits) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')) return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The other decimal separator replaced by the user's, then read the user's way.
std::optional<double> ParseEitherSeparator(std::string_view text) {
    const std::string separator = foundation::UserDecimalSeparator();
    std::string adjusted(text);
    if (separator.find(',') != std::string::npos && adjusted.find('.') != std::string::npos) {
        ReplaceAll(adjusted, ".", ",");
    } else if (separator.find('.') != std::string::npos && adjusted.find(',') != std::string::npos) {
        ReplaceAll(adjusted, ",", ".");
    }
    return ParseUserNumber(adjusted);
}

std::optional<long> ParseWholeNumber(std::string_view text) {
    text = platform::text::TrimSpacesAndTabs(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct TextKey {
    const char* key;
    std::string Siftx::*field;
};

}  // namespace

double Siftx::StringToDoubleForLocale(std::string_view text) { return ParseEitherSeparator(text).value_or(0.0); }

bool Siftx::ParseNumberForLocale(std::string_view text, double& value) {
    const std::optional<double> parsed = ParseEitherSeparator(text);
    if (parsed) value = *parsed;
    return parsed.has_value();
}

std::string Siftx::DoubleToStringForLocale(double value) {
    if (value == 0 || !std::isfinite(value)) return "0";
    // The fewest significant digits (at most 15) that read back as the value...
    char buffer[400];
    int digits = 15;
    for (int precision = 1; precision < 15; ++precision) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
        double back = 0;
        std::from_chars(buffer, result.ptr, back);
        if (back == value) {
            digits = precision;
            break;
        }
    }
    // ...in plain decimals ("10", "110", "0.0001"); only a value below 0.0001 or beyond 15 digits
    // before the point takes an exponent ("1e-07"), as a general number format writes it.
    const auto scientific =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
    std::string written(buffer, scientific.ptr);
    const auto e = written.find('e');
    int exponent = 0;
    std::from_chars(written.data() + e + 1 + (written[e + 1] == '+'), written.data() + written.size(), exponent);
    if (exponent >= -4 && exponent < 15) {
        const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                         std::max(0, digits - 1 - exponent));
        written.assign(buffer, fixed.ptr);
        // Fifteen digits that still do not read back exactly: "0.300000000000000" is "0.3".
        if (written.find('.') != std::string::npos) {
            written.erase(written.find_last_not_of('0') + 1);
            if (written.back() == '.') written.pop_back();
        }
    } else if (const auto point = written.find('.'); point != std::string::npos && point < e) {
        std::size_t end = e;
        while (written[end - 1] == '0') --end;
        if (written[end - 1] == '.') --end;
        written.erase(end, e - end);
    }
    ReplaceAll(written, ".", foundation::UserDecimalSeparator());
    return written;
}

bool Siftx::IsStorableThreshold(double value) {
    double back = 0;
    return std::isfinite(value) && ParseNumberForLocale(DoubleToStringForLocale(value), back) && std::isfinite(back);
}

bool Siftx::SetThreshold(Threshold which, double value) {
    // A value the file cannot hold would be saved as another one (NaN as 0) and change the layout
    // of every later run.
    if (!IsStorableThreshold(value)) return false;
    // A host's loop one step too far must not write into the fields beside the table.
    const auto index = static_cast<std::size_t>(which);
    if (index >= thresholds_.size()) return false;
    thresholds_[index] = value;
    return true;
}

namespace {

// The key lies beside the root settings file, which stays put while user settings files come and go.
std::string KeyFolder(const std::string& stateFileUser) {
    const std::string root = Siftx::RootSettingsIni();
    const std::string anchor = !root.empty() ? root : stateFileUser;
    const std::string folder = std::filesystem::path(anchor).parent_path().string();
    return folder.empty() ? "." : folder;
}

}  // namespace

bool Siftx::SaveStateFilePointer() {
    return platform::ini::WriteProfileString(RootSettingsIni(), kProperties, "msStateFileUser", stateFileUser_);
}

void Siftx::LoadStateFilePointer() {
    detail::RootSettingsIniSlot() = foundation::GetSettingsIniPath(foundation::SettingsProductPdfTextControl);
    stateFileUser_ =
        foundation::StripNulls(platform::ini::GetProfileString(RootSettingsIni(), kProperties, "msStateFileUser", " "));
    if (!foundation::IsExistingFile(stateFileUser_)) stateFileUser_ = RootSettingsIni();
}

bool Siftx::SaveSettingsUser() {
    if (!SaveStateFilePointer()) return false;
    return WriteSettingsToStateFile();
}

bool Siftx::LoadSettingsUser() { return ReadSettingsFromStateFile(); }

bool Siftx::WriteSettingsToStateFile() {
    const std::string& file = stateFileUser_;
    const std::string keyFolder = KeyFolder(stateFileUser_);
    // One rewrite for every key: the file is read and replaced once however large it is. A value
    // the file cannot hold (a page-break string with a line end) fails the save: reporting success
    // would let the next run quietly lose it.
    std::vector<std::pair<std::string, std::string>> entries;
    auto put = [&](std::string key, std::string value) { entries.emplace_back(std::move(key), std::move(value)); };
    // A password that cannot be sealed is not kept at all rather than kept in clear.
    auto sealed = [&](const std::string& clear) { return platform::protect::Seal(clear, keyFolder); };
    put("msInputFile", inputFile_);
    put("msOutputFile", outputFile_);
    put("msPasswordUser", sealed(passwordUser_));
    put("msPasswordOwner", sealed(passwordOwner_));
    put("msPageBreakString", pageBreakString_);
    put("mlFirstPage", std::to_string(firstPage_));
    put("mlLastPage", std::to_string(lastPage_));
    put("mlTargetFileType", std::to_string(targetFileType_));
    put("mbIgnoreProtect", ignoreProtect_ ? "TRUE" : "FALSE");
    for (Threshold which : ThresholdKeyOrder()) {
        put("md_" + std::string(InfoOf(which).name), DoubleToStringForLocale(GetThreshold(which)));
    }
    return platform::ini::WriteProfileStrings(file, kProperties, entries);
}

bool Siftx::ReadSettingsFromStateFile() {
    const std::string& file = stateFileUser_;
    const std::string keyFolder = KeyFolder(stateFileUser_);
    bool anyValue = false;
    auto get = [&](const char* key, const char* missing, std::size_t buffer = kValueBuffer) {
        std::string value =
            foundation::StripNulls(platform::ini::GetProfileString(file, kProperties, key, missing, buffer));
        if (!value.empty()) anyValue = true;
        return value;
    };
    auto password = [&](const char* key) {
        std::string stored = get(key, " ", kSealedValueBuffer);
        if (!platform::protect::IsSealed(stored)) return stored.substr(0, kValueBuffer - 1);
        // A value sealed under another key (another account, a lost key file) cannot be opened.
        return platform::protect::Unseal(stored, keyFolder).value_or(" ");
    };
    inputFile_ = get("msInputFile", " ");
    outputFile_ = get("msOutputFile", " ");
    passwordUser_ = password("msPasswordUser");
    passwordOwner_ = password("msPasswordOwner");
    pageBreakString_ = get("msPageBreakString", " ");
    firstPage_ = ParseWholeNumber(get("mlFirstPage", "0")).value_or(0);
    lastPage_ = ParseWholeNumber(get("mlLastPage", "0")).value_or(0);
    targetFileType_ = ParseWholeNumber(get("mlTargetFileType", "1")).value_or(1);
    ignoreProtect_ = get("mbIgnoreProtect", "TRUE") != "FALSE";
    for (Threshold which : ThresholdKeyOrder()) {
        const ThresholdInfo& info = InfoOf(which);
        const std::string value =
            get(("md_" + std::string(info.name)).c_str(), DoubleToStringForLocale(info.defaultValue).c_str());
        // A hand-edited value that is no number, or none the file could keep, keeps the threshold
        // usable instead of making it 0.
        if (!SetThreshold(which, ParseEitherSeparator(value).value_or(info.defaultValue)))
            SetThreshold(which, info.defaultValue);
    }
    if (!anyValue) {
        RestoreDefaultTextSettings();
        return false;
    }
    return true;
}

}  // namespace pdftextctl
