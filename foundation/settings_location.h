#pragma once
// Where each product keeps its per-user settings INI, and the special-folder lookups.
//
// The INI of a product lies in "<application data>/Brimwell, Inc/<product folder>/<base name>.INI"
// (application data = $XDG_CONFIG_HOME or ~/.config). A location is accepted only after writing
// and reading back [Main] Partial ("level2", then "Level3", which stays in the file). An accepted
// location is kept for the life of the process, one per product, so that one product never writes
// into another's INI. The kept locations are guarded by a lock, so any thread may ask; sDataFolder
// is written by the main program's first lookup during start-up and only read after that. No
// routine here throws.
#include <string>

namespace foundation {

// Product codes of the deliverables.
inline constexpr int SettingsProductMainProgram = 23;
inline constexpr int SettingsProductPdfTextControl = 50000;
inline constexpr int SettingsProductWordControl = 50003;

// The main program's data folder: the folder of its settings INI, without a trailing "/"; "" until a
// location search for the main program has run. Lookups for the controls' codes leave it alone.
extern std::string sDataFolder;

// Full path of the product's settings INI, or "" when no location passed the write test (a later
// call then tests again).
std::string GetSettingsIniPath(int productCode);

// Base name and product folder of a code: 23 "Lomf_SearchHistory"/"Loomfold", 50000 "Pagyx"/"Pagyx",
// 50003 "Quillset"/"Quilt2", any other code "ABC"/"123".
std::string GetSettingsFileBaseName(int productCode);
std::string GetSettingsFolderName(int productCode);

// The first candidate that passes the write test, or "". With csidl not 0 the one candidate is that
// special folder + "/" + makerFolder + "/" + productFolder + "/" + fileName, and sDataFolder becomes
// its folder whatever the test gives. With csidl 0 the candidates are the program folder, then the
// special folders 46, 28, 26, 5 and 35. A remembered location for the same maker, product and file
// is returned at once.
std::string FindSettingsFileLocation(const std::string& fileName, const std::string& makerFolder,
                                     const std::string& productFolder, int csidl);

// Writes [Main] Partial = "level2", reads it back, writes "Level3", reads it back (case-sensitive),
// creating missing folders first, each private to the user. False when any step fails, the path
// holds the text of a failed special-folder lookup, or the folder is not ours alone (another
// user's, open to others, or below one another user could have made first): its file is not read.
bool IsIniLocationWritable(const std::string& path);

// Why the last folder IsIniLocationWritable refused as not ours alone was refused, for a person
// ("cannot use <folder> for the settings: <reason>"); "" when none was.
std::string SettingsFolderRefusal();

// The special folder's path, or "Special Folder Does Not Exist" / "Folder Not Valid On this OS".
std::string GetSpecialFolderByCsidl(int csidl);

// The special folder's path, or "(error)".
std::string GetSpecialFolderPath(int csidl);

// Always True here: the per-user application-data location is the one in use.
bool IsVistaOrLater();

// Forgets every remembered location and clears sDataFolder; for tests only.
void ResetSettingsLocationForTesting();

}  // namespace foundation
