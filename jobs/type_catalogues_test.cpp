/*
 * Tests the file-type catalogues: extension lookups by type code and table, the lower-case lookups
 * that return an optional, extra Word formats read from a settings INI, and the routines that fill
 * a list control. RecordingList stands in for the control and records each Clear, AddItem,
 * SetItemData and SetListIndex call. It also samples the caller's event flag on every add.
 * BracketingHost wraps each translated text in "<...>", so the expected strings show which part of
 * an entry was translated. ExtensionPositions is checked for the list position that each extension
 * key leads to after a fill.
 */
#include "jobs/type_catalogues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/host.h"
#include "testsupport/recording_host.h"
#include "testsupport/test_support.h"

namespace {

using namespace jobs;

// Each case is one lookup. An unknown type gives "" without wildcard, and "*." with wildcard in
// tables 2 and 3. Table 1 gives "" for unknown types even with wildcard. Table 3 answers in lower
// case, while tables 1, 2 and 4 answer in upper case. Tables 5, 0 and -1 give "" for every case
// tried.
TEST(TypeCataloguesTest, ExtensionLookupsByTable) {
    struct Case {
        std::int32_t type;
        bool wildcard;
        std::int32_t table;
        const char* expected;
    };
    const Case cases[] = {
        {-1, true, 3, "*.*"},   {-1, false, 3, "*"},   {1, false, 3, "jpg"},   {3, false, 3, "tif"},
        {12, false, 3, "pdf"},  {14, false, 3, "pdf"}, {13, false, 3, ""},     {13, true, 3, "*."},
        {3, true, 2, "*."},     {7, false, 2, "TXT"},  {13, false, 2, "DOCX"}, {4, true, 2, "*.HTM"},
        {999, false, 2, ""},    {999, true, 2, "*."},  {7, false, 4, ""},      {6, true, 4, "*.TXT"},
        {1, true, 1, ""},       {1, false, 1, ""},     {0, true, 1, "*.DOC"},  {16, true, 1, "*.*"},
        {101, false, 1, "ASC"}, {14, true, 1, ""},     {12, false, 1, "DOCX"}, {-12345678, true, 1, ""},
        {1, true, 5, ""},       {1, false, 0, ""},     {-1, true, -1, ""},
    };
    for (const Case& c : cases) {
        // The streamed text names the failing case, because the loop alone would not say which row
        // broke.
        EXPECT_EQ(GetExtensionForFileType(c.type, c.wildcard, c.table), c.expected)
            << "type " << c.type << " wildcard " << c.wildcard << " table " << c.table;
    }
}

// A type can have only one kind of extension. For example, 3 has the target "tif" but no document
// extension, and 13 has only the document "docx". Types without one give std::nullopt, not "".
TEST(TypeCataloguesTest, FindTheExtensionsGiveLowerCaseOrNoValue) {
    struct Case {
        std::int32_t type;
        std::optional<std::string> target;
        std::optional<std::string> document;
    };
    const Case cases[] = {
        {-1, std::nullopt, std::nullopt}, {1, "jpg", "txt"},  {2, "bmp", "txt"},
        {3, "tif", std::nullopt},         {4, "gif", "htm"},  {6, "j2k", "txt"},
        {7, "pcx", std::nullopt},         {11, "wmf", "css"}, {12, "pdf", "pdf"},
        {13, std::nullopt, "docx"},       {14, "pdf", "pdf"}, {15, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindTheTargetExtension(c.type), c.target) << c.type;
        EXPECT_EQ(FindTheExtension(c.type), c.document) << c.type;
    }
}

// Extra Word save formats come from the settings INI; the built-in table keeps its own codes.
TEST(TypeCataloguesTest, ExtraWordFormatsAreReadFromTheSettingsAndLookedUpByCode) {
    // The INI lives in a temporary folder, so the test never touches real settings.
    testsupport::TempFolder folder;
    const std::string ini = folder / "Lomf_SearchHistory.INI";
    // Only [wordconverttypeextensions] counts, so frmMain's 23=NOT is ignored. "030 = \" sev \""
    // is read as code 30, with the quotes stripped and the inner spaces kept, and the later
    // 30=SECOND does not replace it. Other lines are rejected: the non-numeric keys, the empty
    // value, values with "/" or "\\", and a code the built-in table already has (12).
    testsupport::WriteFile(ini,
                           "[frmMain]\r\n23=NOT\r\n"
                           "[wordconverttypeextensions]\r\n"
                           "23=ODT\r\n"
                           "030 = \" sev \"\r\n"
                           "30=SECOND\r\n"
                           "1=FOO\r\n"
                           "12=XYZ\r\n"
                           "-5=NEG\r\n"
                           "x=BAD\r\n"
                           "24x=BAD\r\n"
                           "25=\r\n"
                           "26=../up\r\n"
                           "27=a\\b\r\n");
    LoadAdditionalFilesConversionTypes(ini);
    const struct {
        std::int32_t code;
        bool wildcard;
        const char* expected;
    } cases[] = {
        {23, false, "ODT"},  {23, true, "*.ODT"}, {30, false, " sev "}, {1, true, "*.FOO"}, {-5, false, "NEG"},
        {12, false, "DOCX"},  // the table's own code
        {24, true, ""},      {25, true, ""},      {26, false, ""},      {27, false, ""},    {99, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetExtensionForWordFormat(c.code, c.wildcard), c.expected);
        // The Word-specific getter and the generic getter with ExtensionTableWord must agree on
        // every code, learned or not.
        EXPECT_EQ(GetExtensionForFileType(c.code, c.wildcard, ExtensionTableWord), c.expected);
    }
    // Only the Word table learns them.
    EXPECT_EQ(GetExtensionForTXFormat(23, false), "");

    // Loading again starts afresh: a file without the section leaves no extra format behind.
    testsupport::WriteFile(ini, "[frmMain]\r\n");
    // Reloading must empty the global clnWordConvertTypeExtensions before reading, so codes
    // learned earlier do not survive.
    LoadAdditionalFilesConversionTypes(ini);
    EXPECT_EQ(GetExtensionForWordFormat(23, false), "");
    EXPECT_TRUE(clnWordConvertTypeExtensions.empty());
}

// Records what a fill routine does to its list, and the event flag while it does it.
class RecordingList : public CatalogueListTarget {
public:
    // Keeps a reference to the caller's flag rather than a copy, so each AddItem sees its value at
    // that moment. The list must not outlive the flag.
    explicit RecordingList(const bool& flag) : flag_(flag) {}
    void Clear() override {
        texts.clear();
        data.clear();
        ++clears;
    }
    void AddItem(const std::string& text) override {
        texts.push_back(text);
        data.push_back(std::nullopt);
        // Starts true and stays true only if the flag was set at every single AddItem.
        flagSeenWhileAdding = flagSeenWhileAdding && flag_;
    }
    // at() throws for a position that no AddItem created, so setting data on a missing row fails
    // the test.
    void SetItemData(int position, std::int32_t value) override { data.at(static_cast<std::size_t>(position)) = value; }
    void SetListIndex(int position) override { selected = position; }

    std::vector<std::string> texts;
    // One slot per added row; std::nullopt marks a row that never got SetItemData.
    std::vector<std::optional<std::int32_t>> data;
    // -1 until SetListIndex is called, so a fill that selects nothing shows up.
    int selected = -1;
    int clears = 0;
    bool flagSeenWhileAdding = true;

private:
    const bool& flag_;
};

// A host whose translator brackets every text it is handed.
struct BracketingHost : testsupport::RecordingHost {
    BracketingHost() {
        // The brackets show exactly which part of each entry went through translation.
        translate = [](const std::string& text) { return "<" + text + ">"; };
    }
};

// Entries 1 to 11 have only their name translated, with the "[n]" code and the extension left
// outside. The PDF entries are translated whole, code included. Type 13 is absent, so the data
// column skips from 12 to 14.
TEST(TypeCataloguesTest, OutputListTranslatesNamesOnlyAndMapsExtensionsToPositions) {
    BracketingHost bracketing;
    bool ignoreEvents = false;
    RecordingList list(ignoreEvents);
    ExtensionPositions positions;
    // The stale key checks that a fill clears the positions before adding its own.
    positions.Add("stale", 9);
    FillInFileOutputTypeComboBox(list, positions, bracketing, ignoreEvents);

    EXPECT_EQ(
        list.texts,
        (std::vector<std::string>{
            "[1] <JPEG> (*.JPG)", "[2] <Windows Bitmap> (*.bmp)", "[3] <Tagged Image File Format> (*.tif)",
            "[4] <GIF> (*.gif)", "[5] <EMF> (*.emf)", "[6] <J2K> (*.j2k)", "[7] <PCX bitmap format> (*.pcx)",
            "[8] <Portable Network Graphics> (*.png)", "[9] <Sun Rasterfile> (*.ras)", "[10] <Targa File> (*.tga)",
            "[11] <Windows Meta File> (*.wmf)", "<[12] Adobe (PDF)>", "<[14] Adobe (PDF/A)>"}));
    EXPECT_EQ(list.data, (std::vector<std::optional<std::int32_t>>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}));
    EXPECT_EQ(list.selected, 0);

    // Keys match regardless of case, and one entry can have several keys: "tif" and "tiff" both
    // lead to position 2. Count() therefore counts keys, not rows.
    EXPECT_EQ(positions.Find("tiff"), 2);
    EXPECT_EQ(positions.Find("TIFF"), 2);
    EXPECT_EQ(positions.Find("tif"), 2);
    EXPECT_EQ(positions.Find("jpeg"), 0);
    EXPECT_EQ(positions.Find("pdf"), 11);
    EXPECT_EQ(positions.Find("stale"), std::nullopt);
    EXPECT_EQ(positions.Count(), 14u);  // nothing selects PDF/A

    // The flag was held during every add and is back to its starting false afterwards.
    EXPECT_TRUE(list.flagSeenWhileAdding);
    EXPECT_FALSE(ignoreEvents);
}

TEST(TypeCataloguesTest, InputAndSpecialTypeListsAndTheirKeys) {
    BracketingHost bracketing;
    foundation::HeadlessHost untranslated;
    bool ignoreEvents = true;  // already held by the caller: it must stay held
    RecordingList input(ignoreEvents);
    ExtensionPositions inputPositions;
    FillInInputFileTypeComboBox(input, inputPositions, bracketing, ignoreEvents);
    // A flag that was already true on entry stays true after the fill, rather than being reset.
    EXPECT_TRUE(ignoreEvents);
    EXPECT_EQ(input.texts,
              (std::vector<std::string>{"<[13] MS Word (DOCX)>", "<[9] Microsoft Word 97-2003 (DOC)>",
                                        "<[12] Adobe (PDF)>", "<[4] HTML (HTM)>", "<[5] Rich Text Format (RTF)>",
                                        "<[6] Unicode/Encoded Text>", "<[1] Text>"}));
    EXPECT_EQ(input.data, (std::vector<std::optional<std::int32_t>>{13, 9, 12, 4, 5, 6, 1}));
    EXPECT_EQ(inputPositions.Find("htm"), 3);
    EXPECT_EQ(inputPositions.Find("HTML"), 3);
    EXPECT_EQ(inputPositions.Find("txt"), 6);
    EXPECT_EQ(inputPositions.Count(), 7u);  // Unicode text has no key

    RecordingList special(ignoreEvents);
    ExtensionPositions specialPositions;
    // HeadlessHost leaves texts untranslated, so they appear exactly as written.
    FillInFileTypeComboBoxSpecialized(special, specialPositions, untranslated, ignoreEvents);
    EXPECT_EQ(special.texts,
              (std::vector<std::string>{"[1] Text", "[13] Word (DOCX)", "[9] Word 97-2003 (DOC)", "[4] HTML (HTM)",
                                        "[5] Rich Text Format (RTF)", "[6] Unicode/Encoded Text"}));
    EXPECT_EQ(special.data, (std::vector<std::optional<std::int32_t>>{1, 13, 9, 4, 5, 6}));
    EXPECT_EQ(specialPositions.Find("Html"), 3);
    EXPECT_EQ(specialPositions.Find("pdf"), std::nullopt);

    // Filling again starts from an empty list and collection.
    FillInFileTypeComboBoxSpecialized(special, specialPositions, untranslated, ignoreEvents);
    // Each fill calls Clear once, so a second fill leaves 6 rows and 6 keys, not 12.
    EXPECT_EQ(special.clears, 2);
    EXPECT_EQ(special.texts.size(), 6u);
    EXPECT_EQ(specialPositions.Count(), 6u);
}

// The process list keeps the "[n]" code outside translation, except for the last entry, which
// carries data -1. The window-state and thread-priority lists carry the codes shown in their data
// rather than their positions.
TEST(TypeCataloguesTest, ProcessAndLaunchListsCarryTheirCodes) {
    BracketingHost bracketing;
    bool ignoreEvents = false;
    RecordingList processes(ignoreEvents);
    FillInSpecialProcessesComboBox(processes, bracketing, ignoreEvents);
    EXPECT_EQ(processes.texts,
              (std::vector<std::string>{
                  "[50] <Append (Concatenate) files. Input file(s) contents is placed at the end of the Output file.>",
                  "[55] <Remove Empty Lines>", "[56] <Search and Replace a String.>", "[60] <Launch (Run) a program.>",
                  "<I NEED SOMETHING NOT LISTED!!!!!!!>"}));
    EXPECT_EQ(processes.data, (std::vector<std::optional<std::int32_t>>{50, 55, 56, 60, -1}));

    RecordingList states(ignoreEvents);
    FillInCommandLineWindowStateComboBox(states, bracketing, ignoreEvents);
    EXPECT_EQ(states.texts, (std::vector<std::string>{"<Hidden>", "<Normal>", "<Maximized>", "<Minimized>"}));
    EXPECT_EQ(states.data, (std::vector<std::optional<std::int32_t>>{0, 1, 3, 6}));

    RecordingList priorities(ignoreEvents);
    FillInCommandLineThreadPriorityComboBox(priorities, bracketing, ignoreEvents);
    EXPECT_EQ(priorities.texts,
              (std::vector<std::string>{"<Idle>", "<Normal>", "<High Priority>", "<Realtime Priority>"}));
    EXPECT_EQ(priorities.data, (std::vector<std::optional<std::int32_t>>{64, 32, 128, 256}));
    EXPECT_EQ(priorities.selected, 0);
    EXPECT_FALSE(ignoreEvents);
}

// Position 0 is a header row, not character 0. Codes 1 to 31 show a name after a space, and
// printable codes follow the bracket directly. No row carries item data.
TEST(TypeCataloguesTest, CharacterPickerHasOneEntryPerCharacterCode) {
    bool ignoreEvents = false;
    RecordingList picker(ignoreEvents);
    FillInCharacterSelectionListBox(picker, ignoreEvents);
    ASSERT_EQ(picker.texts.size(), 256u);
    const std::pair<std::size_t, const char*> samples[] = {{0, "ASCII Char"},
                                                           {1, "[1] SOH"},
                                                           {9, "[9] TAB"},
                                                           {10, "[10] LF"},
                                                           {31, "[31] US"},
                                                           {32, "[32] Space"},
                                                           {33, "[33]!"},
                                                           {65, "[65]A"},
                                                           {128, "[128]\u20ac"},  // the euro sign of the legacy
                                                                                  // code page
                                                           {233, "[233]\u00e9"},
                                                           {255, "[255]\u00ff"}};
    for (const auto& [position, text] : samples) EXPECT_EQ(picker.texts[position], text);
    for (const auto& data : picker.data) EXPECT_EQ(data, std::nullopt);
    EXPECT_EQ(picker.selected, 0);
}

}  // namespace
