#include "foundation/settings_location.h"

#include <array>
#include <map>
#include <vector>
#include <mutex>

#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "foundation/utilities_detail.h"
#include "platform/fileio/fileio.h"
#include "platform/fileio/trust.h"
#include "platform/ini/ini.h"
#include "platform/shell/shell.h"

namespace foundation {

std::string sDataFolder;

namespace {

constexpr std::string_view folderNotValid = "Folder Not Valid On this OS";
constexpr std::string_view folderMissing = "Special Folder Does Not Exist";
constexpr std::string_view makerFolderName = "Brimwell, Inc";

struct ProductNames {
    int code;
    std::string_view baseName;
    std::string_view folder;
};

constexpr std::array<ProductNames, 3> products{{
    {SettingsProductMainProgram, "Lomf_SearchHistory", "Loomfold"},
    {SettingsProductPdfTextControl, "Pagyx", "Pagyx"},
    {SettingsProductWordControl, "Quillset", "Quilt2"},
}};

const ProductNames* FindProduct(int code) {
    for (const ProductNames& product : products) {
        if (product.code == code) return &product;
    }
    return nullptr;
}

// Accepted locations by maker, product folder and file name: one per product, so a control that
// looks up its own INI in the program's process never receives the program's.
std::mutex rememberedMutex;
std::map<std::string, std::string>& Remembered() {
    static std::map<std::string, std::string> remembered;
    return remembered;
}

// Why the last settings folder was refused as not ours alone.
std::mutex refusalMutex;
std::string refusal;

bool IsFailedLookup(std::string_view folder) { return folder == folderNotValid || folder == folderMissing; }

bool ReadsBack(const std::string& path, std::string_view value) {
    if (!platform::ini::WriteProfileString(path, "Main", "Partial", value)) return false;
    return StripNulls(platform::ini::GetProfileString(path, "Main", "Partial", "0", 500)) == value;
}

}  // namespace

std::string GetSettingsFileBaseName(int productCode) {
    const ProductNames* product = FindProduct(productCode);
    return std::string(product ? product->baseName : "ABC");
}

std::string GetSettingsFolderName(int productCode) {
    const ProductNames* product = FindProduct(productCode);
    return std::string(product ? product->folder : "123");
}

std::string GetSettingsIniPath(int productCode) {
    const std::string fileName = GetSettingsFileBaseName(productCode) + ".INI";
    const int csidl = IsVistaOrLater() ? platform::shell::CSIDL_APPDATA : 0;
    if (productCode == SettingsProductMainProgram) {
        return FindSettingsFileLocation(fileName, std::string(makerFolderName), GetSettingsFolderName(productCode),
                                        csidl);
    }
    // sDataFolder belongs to the main program; a control's lookup must not move it.
    const std::string keep = sDataFolder;
    std::string path =
        FindSettingsFileLocation(fileName, std::string(makerFolderName), GetSettingsFolderName(productCode), csidl);
    sDataFolder = keep;
    return path;
}

std::string FindSettingsFileLocation(const std::string& fileName, const std::string& makerFolder,
                                     const std::string& productFolder, int csidl) {
    const std::string sub = "/" + detail::ToSlashes(makerFolder) + "/" + detail::ToSlashes(productFolder);
    const std::string key = sub + "/" + detail::ToSlashes(fileName);
    std::lock_guard<std::mutex> hold(rememberedMutex);
    if (const auto found = Remembered().find(key); found != Remembered().end()) return found->second;

    if (csidl != 0) {
        const std::string special = GetSpecialFolderByCsidl(csidl);
        const std::string candidate = special + key;
        // A failed lookup is no folder: sDataFolder keeps what it had rather than an error text.
        if (!IsFailedLookup(special)) sDataFolder = special + sub;
        if (!IsIniLocationWritable(candidate)) return {};
        Remembered()[key] = candidate;
        return candidate;
    }

    struct Candidate {
        std::string path;
        std::string dataFolder;
    };
    std::vector<Candidate> candidates;
    const std::string programFolder = platform::shell::ProgramFolder();
    if (!programFolder.empty())
        candidates.push_back({programFolder + "/" + detail::ToSlashes(fileName), programFolder});
    for (int folder :
         {platform::shell::CSIDL_COMMON_DOCUMENTS, platform::shell::CSIDL_LOCAL_APPDATA, platform::shell::CSIDL_APPDATA,
          platform::shell::CSIDL_PERSONAL, platform::shell::CSIDL_COMMON_APPDATA}) {
        const std::string special = GetSpecialFolderByCsidl(folder);
        candidates.push_back({special + key, special + sub});
    }
    for (const Candidate& candidate : candidates) {
        if (IsIniLocationWritable(candidate.path)) {
            Remembered()[key] = candidate.path;
            sDataFolder = candidate.dataFolder;
            return candidate.path;
        }
    }
    return {};
}

bool IsIniLocationWritable(const std::string& path) {
    const std::string p = detail::ToSlashes(path);
    if (p.empty() || p.find('\0') != std::string::npos) return false;
    if (detail::FindNoCase(p, folderNotValid) != std::string::npos ||
        detail::FindNoCase(p, folderMissing) != std::string::npos) {
        return false;
    }
    const std::string parent = GetParentFolderPath(p);
    // The settings folder is the user's alone, whatever the umask: what it holds decides where
    // documents are moved and which program a job launches. One another user could write (made
    // first below /tmp when HOME is /tmp) may hold their settings: refused, never read.
    if (const int error = platform::fileio::CreatePrivateFolders(parent)) {
        if (error == platform::fileio::kNotPrivate) {
            std::lock_guard<std::mutex> hold(refusalMutex);
            refusal = "cannot use " + parent + " for the settings: " + platform::fileio::ErrorText(error);
        }
        return false;
    }
    // Case-sensitive on purpose: a read-only file still holding "Level3" from an earlier run must
    // fail the first read-back.
    return ReadsBack(p, "level2") && ReadsBack(p, "Level3");
}

std::string SettingsFolderRefusal() {
    std::lock_guard<std::mutex> hold(refusalMutex);
    return refusal;
}

std::string GetSpecialFolderByCsidl(int csidl) {
    std::string folder;
    const int result = platform::shell::GetFolderPath(csidl, folder);
    if (result == 0) return StripNulls(folder);
    return std::string(result == 1 ? folderMissing : folderNotValid);
}

std::string GetSpecialFolderPath(int csidl) {
    std::string folder;
    if (platform::shell::GetFolderPath(csidl, folder) == 0) return StripNulls(folder);
    return "(error)";
}

bool IsVistaOrLater() { return true; }

void ResetSettingsLocationForTesting() {
    std::lock_guard<std::mutex> hold(rememberedMutex);
    Remembered().clear();
    sDataFolder.clear();
    std::lock_guard<std::mutex> holdRefusal(refusalMutex);
    refusal.clear();
}

}  // namespace foundation
