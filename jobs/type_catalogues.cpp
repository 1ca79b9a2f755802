/*
 * Holds the fixed tables of file-type codes and the list entries built from them, and answers
 * extension lookups and list fills. Each extension getter scans kExtensions for a code and reads
 * one column through a member pointer, then WithWildcard adds "*." on request. Word formats fall
 * back to clnWordConvertTypeExtensions, which LoadAdditionalFilesConversionTypes rebuilds from the
 * INI; those extra codes resolve only after it has run. The seven lists are built once, on first
 * use of CatalogueEntries, into a static array indexed by the enum's value. Every fill routine
 * goes through FillList, which mutes control events, loads the target and optionally rebuilds an
 * ExtensionPositions.
 */
#include "jobs/type_catalogues.h"

#include <array>
#include <charconv>

#include "jobs/file_type_codes.h"
#include "platform/ini/ini.h"
#include "platform/text/encoding.h"
#include "platform/text/ascii_case.h"

namespace jobs {
namespace {

struct ExtensionRow {
    std::int32_t code;
    const char* image;
    const char* document;
    const char* special;
    const char* word;
};

// nullptr: the code has no extension in that table.
constexpr std::array<ExtensionRow, 22> kExtensions{{
    {-1, "*", nullptr, nullptr, nullptr},   {0, nullptr, nullptr, nullptr, "DOC"},
    {1, "jpg", "TXT", "TXT", nullptr},      {2, "bmp", "TXT", "TXT", "TXT"},
    {3, "tif", nullptr, nullptr, "TXT"},    {4, "gif", "HTM", "HTM", "TXT"},
    {5, "emf", "RTF", "RTF", "TXT"},        {6, "j2k", "TXT", "TXT", "RTF"},
    {7, "pcx", "TXT", nullptr, "TXT"},      {8, "png", nullptr, nullptr, "HTM"},
    {9, "ras", "DOC", "DOC", "MHT"},        {10, "tga", "XML", "XML", "HTM"},
    {11, "wmf", "CSS", "CSS", "XML"},       {12, "pdf", "PDF", "PDF", "DOCX"},
    {13, nullptr, "DOCX", "DOCX", "DOCM"},  {14, "pdf", "PDF", "PDF", nullptr},
    {16, nullptr, nullptr, nullptr, "*"},   {17, nullptr, nullptr, nullptr, "PDF"},
    {18, nullptr, nullptr, nullptr, "XPS"}, {19, nullptr, nullptr, nullptr, "XML"},
    {20, nullptr, nullptr, nullptr, "XML"}, {101, nullptr, nullptr, nullptr, "ASC"},
}};

// Linear scan in which the first row with the code wins, so a duplicate code would hide later
// rows. A code with no row and a null column both give nullptr, and callers cannot tell them
// apart. Example: code 14 in the image column gives "pdf"; code 15 has no row and gives nullptr.
const char* Lookup(std::int32_t code, const char* ExtensionRow::*column) {
    for (const ExtensionRow& row : kExtensions) {
        if (row.code == code) return row.*column;
    }
    return nullptr;
}

// A null extension becomes the empty text before the prefix is added. Example: "jpg" with
// bWildcard gives "*.jpg"; without it gives "jpg".
std::string WithWildcard(const char* extension, bool bWildcard) {
    std::string text = extension ? extension : "";
    return bWildcard ? "*." + text : text;
}

// Keeps "no extension" distinct from an empty one by returning no value for null. Otherwise the
// result is ASCII-lowered, so "PDF" becomes "pdf".
std::optional<std::string> LowerCase(const char* extension) {
    if (!extension) return std::nullopt;
    return platform::text::AsciiLower(extension);
}

// The whole label, including any "[13]"-style prefix, sits in sTranslated, so the translator sees
// all of it.
CatalogueEntry Whole(std::string text, std::int32_t code, std::vector<std::string> keys = {}) {
    return {"", std::move(text), "", code, std::move(keys)};
}

// Only the name is translatable; the "[code] " lead and the tail stay as written. Example:
// Coded(1, "JPEG", " (*.JPG)") shows "[1] " + Translate("JPEG") + " (*.JPG)".
CatalogueEntry Coded(std::int32_t code, std::string name, std::string tail = "", std::vector<std::string> keys = {}) {
    return {"[" + std::to_string(code) + "] ", std::move(name), std::move(tail), code, std::move(keys)};
}

// The character picker has a heading entry followed by codes 1 to 255. No entry carries item data,
// and all text is in sLead, so nothing here is translated.
std::vector<CatalogueEntry> CharacterEntries() {
    static constexpr std::array<const char*, 32> kNames{
        " SOH", " STX", " ETX", " EOT", " ENQ", " ACK", " BEL", " BS",  " TAB", " LF",   " VT",
        " FF",  " CR",  " SO",  " SI",  " DLE", " DC1", " DC2", " DC3", " DC4", " NAK",  " SYN",
        " ETB", " CAN", " EM",  " SUB", " ESC", " FS",  " GS",  " RS",  " US",  " Space"};
    std::vector<CatalogueEntry> entries;
    // The heading sits at position 0, so every later entry's position equals its character code.
    entries.push_back({"ASCII Char", "", "", std::nullopt, {}});
    for (int code = 1; code <= 255; ++code) {
        // The pickers insert characters of the legacy code page; we show them as UTF-8.
        const std::string name = code <= 32
                                     ? kNames[static_cast<std::size_t>(code - 1)]
                                     : platform::text::Windows1252ToUtf8(std::string(1, static_cast<char>(code)));
        entries.push_back({"[" + std::to_string(code) + "]" + name, "", "", std::nullopt, {}});
    }
    return entries;
}

// Each vector's order is its display order, and FillList uses the index as the entry position and
// as the ExtensionPositions value.
std::vector<CatalogueEntry> BuildEntries(CatalogueList list) {
    switch (list) {
        case CatalogueList::InputFileType:
            return {Whole("[13] MS Word (DOCX)", 13, {"docx"}),
                    Whole("[9] Microsoft Word 97-2003 (DOC)", 9, {"doc"}),
                    Whole("[12] Adobe (PDF)", 12, {"pdf"}),
                    Whole("[4] HTML (HTM)", 4, {"htm", "html"}),
                    Whole("[5] Rich Text Format (RTF)", 5, {"rtf"}),
                    Whole("[6] Unicode/Encoded Text", 6),
                    Whole("[1] Text", 1, {"txt"})};
        case CatalogueList::FileOutputType:
            return {Coded(1, "JPEG", " (*.JPG)", {"jpg", "jpeg"}),
                    Coded(2, "Windows Bitmap", " (*.bmp)", {"bmp"}),
                    Coded(3, "Tagged Image File Format", " (*.tif)", {"tif", "tiff"}),
                    Coded(4, "GIF", " (*.gif)", {"gif"}),
                    Coded(5, "EMF", " (*.emf)", {"emf"}),
                    Coded(6, "J2K", " (*.j2k)", {"j2k"}),
                    Coded(7, "PCX bitmap format", " (*.pcx)", {"pcx"}),
                    Coded(8, "Portable Network Graphics", " (*.png)", {"png"}),
                    Coded(9, "Sun Rasterfile", " (*.ras)", {"ras"}),
                    Coded(10, "Targa File", " (*.tga)", {"tga"}),
                    Coded(11, "Windows Meta File", " (*.wmf)", {"wmf"}),
                    Whole("[12] Adobe (PDF)", 12, {"pdf"}),
                    Whole("[14] Adobe (PDF/A)", 14)};
        case CatalogueList::FileTypeSpecialized:
            return {Whole("[1] Text", 1, {"txt"}),
                    Whole("[13] Word (DOCX)", 13, {"docx"}),
                    Whole("[9] Word 97-2003 (DOC)", 9, {"doc"}),
                    Whole("[4] HTML (HTM)", 4, {"htm", "html"}),
                    Whole("[5] Rich Text Format (RTF)", 5, {"rtf"}),
                    Whole("[6] Unicode/Encoded Text", 6)};
        case CatalogueList::SpecialProcesses:
            return {
                Coded(50,
                      "Append (Concatenate) files. Input file(s) contents is placed at the end of the Output file."),
                Coded(55, "Remove Empty Lines"), Coded(56, "Search and Replace a String."),
                Coded(60, "Launch (Run) a program."), Whole("I NEED SOMETHING NOT LISTED!!!!!!!", -1)};
        case CatalogueList::CommandLineWindowState:
            // The list order differs from numeric order, so the item data, not the position,
            // carries the value.
            return {Whole("Hidden", 0), Whole("Normal", 1), Whole("Maximized", 3), Whole("Minimized", 6)};
        case CatalogueList::CommandLineThreadPriority:
            return {Whole("Idle", 64), Whole("Normal", 32), Whole("High Priority", 128),
                    Whole("Realtime Priority", 256)};
        case CatalogueList::CharacterSelection: return CharacterEntries();
    }
    // Reached only for a value outside the enum.
    return {};
}

// host is nullptr for a list with nothing to translate.
void FillList(CatalogueListTarget& cb, CatalogueList list, ExtensionPositions* collection, foundation::Host* host,
              bool& bIgnoreControlEvents) {
    // Saves the caller's flag so a fill nested inside another muted section does not unmute it
    // early.
    const bool bWasIgnoring = bIgnoreControlEvents;
    bIgnoreControlEvents = true;
    cb.Clear();
    // Cleared before re-adding because Add keeps a key's first position; stale keys from an
    // earlier fill would otherwise win.
    if (collection) collection->Clear();
    int position = 0;
    for (const CatalogueEntry& entry : CatalogueEntries(list)) {
        // Without a host the parts are joined untranslated; only the character list takes that
        // path.
        cb.AddItem(host ? CatalogueEntryText(entry, *host) : entry.sLead + entry.sTranslated + entry.sTail);
        // Entries without a code get no SetItemData call, so the control keeps its own default for
        // them.
        if (entry.lItemData) cb.SetItemData(position, *entry.lItemData);
        if (collection) {
            // The narrowing is safe because the largest list, the character picker, has 256
            // entries.
            for (const std::string& key : entry.keys) collection->Add(key, static_cast<std::int16_t>(position));
        }
        ++position;
    }
    // Every list is non-empty; for the character picker this selects the heading.
    cb.SetListIndex(0);
    if (!bWasIgnoring) bIgnoreControlEvents = false;
}

}  // namespace

// An unknown selector gives "" even when bWildcard is set. A known table with no extension for the
// code gives "*." instead.
std::string GetExtensionForFileType(std::int32_t lType, bool bWildcard, std::int32_t lTable) {
    switch (lTable) {
        case ExtensionTableWord: return GetExtensionForWordFormat(lType, bWildcard);
        case ExtensionTableTextControl: return GetExtensionForTXFormat(lType, bWildcard);
        case ExtensionTableImage: return GetExtensionForImageType(lType, bWildcard);
        case ExtensionTableSpecialProcess: return GetExtensionForSpecialProcessType(lType, bWildcard);
        default: return "";
    }
}

std::string GetExtensionForImageType(std::int32_t lType, bool bWildcard) {
    return WithWildcard(Lookup(lType, &ExtensionRow::image), bWildcard);
}

std::string GetExtensionForTXFormat(std::int32_t lType, bool bWildcard) {
    return WithWildcard(Lookup(lType, &ExtensionRow::document), bWildcard);
}

std::string GetExtensionForSpecialProcessType(std::int32_t lType, bool bWildcard) {
    return WithWildcard(Lookup(lType, &ExtensionRow::special), bWildcard);
}

std::map<std::string, std::string> clnWordConvertTypeExtensions;

// The built-in table is checked first, so the INI can only supply codes with a null or absent Word
// column. It can add 14 or 23, for example, but cannot override 12 ("DOCX"). With "23=ODT" and
// bWildcard, code 23 gives "*.ODT".
std::string GetExtensionForWordFormat(std::int32_t lType, bool bWildcard) {
    const char* extension = Lookup(lType, &ExtensionRow::word);
    if (extension) return WithWildcard(extension, bWildcard);
    // The map key is canonical decimal text, matching what the loader stores through
    // std::to_string.
    const auto extra = clnWordConvertTypeExtensions.find(std::to_string(lType));
    if (extra == clnWordConvertTypeExtensions.end()) return "";
    return WithWildcard(extra->second.c_str(), bWildcard);
}

void LoadAdditionalFilesConversionTypes(const std::string& sIniFile) {
    // Clearing first means a reload drops formats removed from the file; an empty path leaves the
    // collection empty.
    clnWordConvertTypeExtensions.clear();
    if (sIniFile.empty()) return;
    for (const std::string& key : platform::ini::GetProfileSectionKeys(sIniFile, kWordConvertTypeExtensionsSection)) {
        std::int32_t code = 0;
        const char* end = key.data() + key.size();
        // std::from_chars rejects leading spaces and "+", accepts "-", and reports overflow of
        // int32 as an error. Keys like " 23", "23x" or "99999999999" are therefore skipped.
        const auto parsed = std::from_chars(key.data(), end, code);
        if (key.empty() || parsed.ec != std::errc() || parsed.ptr != end) continue;
        const std::string extension =
            platform::ini::GetProfileString(sIniFile, kWordConvertTypeExtensionsSection, key, "");
        if (extension.empty() || extension.find_first_of("/\\") != std::string::npos) continue;
        // "07" and "7" name one format; the first key of it wins, as the first key of a name does.
        clnWordConvertTypeExtensions.emplace(std::to_string(code), extension);
    }
}

std::optional<std::string> FindTheTargetExtension(std::int32_t lTypeNum) {
    // The range check excludes -1's "*" row. Inside the range, 13 (null image column) and any code
    // without a row give no value through LowerCase.
    if (lTypeNum < ImageTypeJpeg || lTypeNum > ImageTypePdfA) return std::nullopt;
    return LowerCase(Lookup(lTypeNum, &ExtensionRow::image));
}

std::optional<std::string> FindTheExtension(std::int32_t lTypeNum) {
    // There is no range check: any row with a special-process column answers, so 12 gives "pdf"
    // and 13 gives "docx".
    return LowerCase(Lookup(lTypeNum, &ExtensionRow::special));
}

const std::vector<CatalogueEntry>& CatalogueEntries(CatalogueList list) {
    // This function-local static is built once, thread-safely, on the first call, and the returned
    // references stay valid for the program's life. The build order must match the enum's order
    // because the array is indexed by the enum value.
    static const std::array<std::vector<CatalogueEntry>, 7> kLists{
        BuildEntries(CatalogueList::InputFileType),          BuildEntries(CatalogueList::FileOutputType),
        BuildEntries(CatalogueList::FileTypeSpecialized),    BuildEntries(CatalogueList::SpecialProcesses),
        BuildEntries(CatalogueList::CommandLineWindowState), BuildEntries(CatalogueList::CommandLineThreadPriority),
        BuildEntries(CatalogueList::CharacterSelection)};
    return kLists[static_cast<std::size_t>(list)];
}

std::string CatalogueEntryText(const CatalogueEntry& entry, foundation::Host& host) {
    // An empty sTranslated skips the translator, so character entries, which use only sLead, never
    // reach it.
    const std::string middle = entry.sTranslated.empty() ? entry.sTranslated : host.Translate(entry.sTranslated);
    return entry.sLead + middle + entry.sTail;
}

void ExtensionPositions::Add(std::string_view key, std::int16_t position) {
    // Lowering on insert matches Find's lowered lookup, so "HTML" and "html" share one key.
    positions_.emplace(platform::text::AsciiLower(key), position);
}

std::optional<std::int16_t> ExtensionPositions::Find(std::string_view extension) const {
    // Example: after the input-type fill, Find("DOCX") gives 0 and Find("html") gives 3.
    const auto it = positions_.find(platform::text::AsciiLower(extension));
    if (it == positions_.end()) return std::nullopt;
    return it->second;
}

void FillInInputFileTypeComboBox(CatalogueListTarget& cb, ExtensionPositions& clnVq_FileFormatInput,
                                 foundation::Host& host, bool& bIgnoreControlEvents) {
    // The three type lists pass their collection so the extension-to-position map is rebuilt with
    // the list; the other fills pass nullptr.
    FillList(cb, CatalogueList::InputFileType, &clnVq_FileFormatInput, &host, bIgnoreControlEvents);
}

void FillInFileOutputTypeComboBox(CatalogueListTarget& cb, ExtensionPositions& clnVq_FileFormatOutput,
                                  foundation::Host& host, bool& bIgnoreControlEvents) {
    FillList(cb, CatalogueList::FileOutputType, &clnVq_FileFormatOutput, &host, bIgnoreControlEvents);
}

void FillInFileTypeComboBoxSpecialized(CatalogueListTarget& cb, ExtensionPositions& clnSP_FileFormatOriginal,
                                       foundation::Host& host, bool& bIgnoreControlEvents) {
    FillList(cb, CatalogueList::FileTypeSpecialized, &clnSP_FileFormatOriginal, &host, bIgnoreControlEvents);
}

void FillInSpecialProcessesComboBox(CatalogueListTarget& cb, foundation::Host& host, bool& bIgnoreControlEvents) {
    FillList(cb, CatalogueList::SpecialProcesses, nullptr, &host, bIgnoreControlEvents);
}

void FillInCommandLineWindowStateComboBox(CatalogueListTarget& cb, foundation::Host& host, bool& bIgnoreControlEvents) {
    FillList(cb, CatalogueList::CommandLineWindowState, nullptr, &host, bIgnoreControlEvents);
}

void FillInCommandLineThreadPriorityComboBox(CatalogueListTarget& cb, foundation::Host& host,
                                             bool& bIgnoreControlEvents) {
    FillList(cb, CatalogueList::CommandLineThreadPriority, nullptr, &host, bIgnoreControlEvents);
}

void FillInCharacterSelectionListBox(CatalogueListTarget& cb, bool& bIgnoreControlEvents) {
    // No host is given, so the character texts appear exactly as built.
    FillList(cb, CatalogueList::CharacterSelection, nullptr, nullptr, bIgnoreControlEvents);
}

}  // namespace jobs
