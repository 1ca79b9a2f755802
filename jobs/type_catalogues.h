#pragma once
// The program's vocabulary of file types: which type codes exist for inputs, outputs and special
// processes, the extension of each code, how each list entry reads, and which extension selects which
// entry. The lookups are pure; the fill routines load a list control through CatalogueListTarget, which
// the window implements. Nothing here throws (std::bad_alloc aside).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/host.h"

namespace jobs {

// Table selectors of GetExtensionForFileType; 1, 2 and 4 are the ConversionMethodCodes numbers.
enum ExtensionTableCodes : std::int32_t {
    ExtensionTableWord = 1,            // Microsoft Word save formats
    ExtensionTableTextControl = 2,     // document formats of the word-processing control
    ExtensionTableImage = 3,           // image output types
    ExtensionTableSpecialProcess = 4,  // file types of the special processes
};

// The extension of code in the table chosen by selector; any other selector gives "".
std::string GetExtensionForFileType(std::int32_t lType, bool bWildcard, std::int32_t lTable);

// Extensions of the image, document and special-process tables. With bWildcard the result is "*."
// followed by the extension, so a code without one gives "*." (and image code -1 gives "*.*").
std::string GetExtensionForImageType(std::int32_t lType, bool bWildcard);
std::string GetExtensionForTXFormat(std::int32_t lType, bool bWildcard);
std::string GetExtensionForSpecialProcessType(std::int32_t lType, bool bWildcard);

// Extension of a Microsoft Word save format; with bWildcard "*." followed by it. A code the built-in
// table has no extension for is looked up in clnWordConvertTypeExtensions; a code found in neither
// gives "" with or without bWildcard.
std::string GetExtensionForWordFormat(std::int32_t lType, bool bWildcard);

// The section of the settings INI that names extra Word save formats, one key per format: the
// format code in decimal, its extension as the value (for example "23=ODT").
inline constexpr const char* kWordConvertTypeExtensionsSection = "WordConvertTypeExtensions";

// Extensions of the extra Word save formats, keyed by the format code as decimal text. Empty until
// LoadAdditionalFilesConversionTypes fills it. Program-wide; the program's main thread only.
extern std::map<std::string, std::string> clnWordConvertTypeExtensions;

// Makes clnWordConvertTypeExtensions anew from section kWordConvertTypeExtensionsSection of the
// settings INI sIniFile. A key that is not a whole decimal number, an empty value and a value
// holding "/" or a backslash (no extension; it would move the target to another folder) are left out. A
// missing file or section leaves the collection empty.
void LoadAdditionalFilesConversionTypes(const std::string& sIniFile);

// Lower-case image extension of output codes 1 to 12 and 14; no value for any other code.
std::optional<std::string> FindTheTargetExtension(std::int32_t lTypeNum);

// Lower-case special-process extension ("txt", "htm", ..., "docx"); no value for codes without one.
std::optional<std::string> FindTheExtension(std::int32_t lTypeNum);

// ---- Lists -------------------------------------------------------------------------------------

// One entry of a list. Its text is sLead + Translate(sTranslated) + sTail; an entry translated whole
// has only sTranslated, an untranslated one only sLead.
struct CatalogueEntry {
    std::string sLead;
    std::string sTranslated;
    std::string sTail;
    std::optional<std::int32_t> lItemData;  // the code; none for the character pickers
    std::vector<std::string> keys;          // lower-case extensions that select this entry
};

enum class CatalogueList {
    InputFileType,              // cbFileTypeOriginal
    FileOutputType,             // cbFileTypeTarget
    FileTypeSpecialized,        // cbFileTypeOriginalSpecialized
    SpecialProcesses,           // cbSpecialProcesses
    CommandLineWindowState,     // cbCommandLineWindowState
    CommandLineThreadPriority,  // cbCommandLineThreadPriority
    CharacterSelection,         // cbCharacter1 and cbCharacter2
};

// The entries of a list, in list order.
const std::vector<CatalogueEntry>& CatalogueEntries(CatalogueList list);

// The text an entry shows. Only a non-empty sTranslated is handed to host's translator.
std::string CatalogueEntryText(const CatalogueEntry& entry, foundation::Host& host);

// Collection from lower-case extension to a list's 0-based entry position; keys compare without
// regard to case.
class ExtensionPositions {
public:
    void Clear() { positions_.clear(); }
    // Adds key; a key already present keeps its first position.
    void Add(std::string_view key, std::int16_t position);
    std::optional<std::int16_t> Find(std::string_view extension) const;
    std::size_t Count() const { return positions_.size(); }

private:
    std::map<std::string, std::int16_t> positions_;
};

// The list control a fill routine loads: a combo box or list box of the window.
class CatalogueListTarget {
public:
    virtual ~CatalogueListTarget() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const std::string& text) = 0;  // appends an entry
    virtual void SetItemData(int position, std::int32_t data) = 0;
    virtual void SetListIndex(int position) = 0;  // selects an entry
};

// The fill routines: hold bIgnoreControlEvents True while filling (it is set back to False only when it
// was False before), clear the list, add the entries with their item data, rebuild the extension
// collection of the three type lists, and select the first entry. Entry texts are in host's words.
void FillInInputFileTypeComboBox(CatalogueListTarget& cb, ExtensionPositions& clnVq_FileFormatInput,
                                 foundation::Host& host, bool& bIgnoreControlEvents);
void FillInFileOutputTypeComboBox(CatalogueListTarget& cb, ExtensionPositions& clnVq_FileFormatOutput,
                                  foundation::Host& host, bool& bIgnoreControlEvents);
void FillInFileTypeComboBoxSpecialized(CatalogueListTarget& cb, ExtensionPositions& clnSP_FileFormatOriginal,
                                       foundation::Host& host, bool& bIgnoreControlEvents);
void FillInSpecialProcessesComboBox(CatalogueListTarget& cb, foundation::Host& host, bool& bIgnoreControlEvents);
void FillInCommandLineWindowStateComboBox(CatalogueListTarget& cb, foundation::Host& host, bool& bIgnoreControlEvents);
void FillInCommandLineThreadPriorityComboBox(CatalogueListTarget& cb, foundation::Host& host,
                                             bool& bIgnoreControlEvents);
void FillInCharacterSelectionListBox(CatalogueListTarget& cb, bool& bIgnoreControlEvents);

}  // namespace jobs
