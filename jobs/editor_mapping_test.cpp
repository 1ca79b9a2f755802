/*
 * Tests the panel text rules, the panel-to-item builders and the row round trips declared in
 * editor_mapping.h. The typing-rule tests call the free functions directly with literal inputs.
 * The builder tests check the values and text each builder gives, and that a panel lacking a
 * selection or a numeric wait yields only an sErr naming the control. The EditorRows fixture keeps
 * a real job grid on a headless host with one row already added. Its tests write a panel's cells
 * into that row with WriteRowCells, read the row back with GetConversionOptionsFromGridRow, and
 * load it into a panel again.
 */
#include "jobs/editor_mapping.h"

#include <gtest/gtest.h>

#include "foundation/host.h"

namespace jobs {
namespace {

// Each case gives an input, the output type's extension and the expected proposal, or none when
// the output should stay as it is.
TEST(EditorTypingRules, OutputProposalFollowsTheInput) {
    struct Case {
        const char* input;
        const char* extension;
        std::optional<std::string> proposal;
    };
    // For a single file, the path up to its last "." is kept ("/docs/Report.DOCX" becomes
    // "/docs/Report.jpg"). A mask keeps its folder and gets "*.jpg", and "\" separates folders
    // just as "/" does. An input with no "." gets no proposal, and neither does a mask with no
    // folder.
    const Case cases[] = {
        {"/docs/Report.DOCX", "jpg", "/docs/Report.jpg"},
        {"/docs/*.htm", "jpg", "/docs/*.jpg"},
        {"C:\\In\\*.doc", "jpg", "C:\\In\\*.jpg"},
        {"/docs/Bills.rtf", "tif", "/docs/Bills.tif"},
        {"/docs/readme", "jpg", std::nullopt},
        {"*.doc", "jpg", std::nullopt},
        {"/docs.v2/readme", "png", "/docs.png"},
    };
    for (const Case& c : cases) {
        // Names the failing input in the report, since every case shares the one EXPECT below.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ProposeTargetFile(c.input, c.extension), c.proposal);
    }
}

TEST(EditorTypingRules, ExtensionsCodesQuotesAndCharacterGroups) {
    // The trailing blank is trimmed and the extension is lowered, so "DOCX " gives "docx".
    EXPECT_EQ(ExtensionOfText("/a/Report.DOCX "), "docx");
    EXPECT_EQ(ExtensionOfText("/a/readme"), "");
    EXPECT_EQ(TypeCodeOfEntry("[13] MS Word (DOCX)"), 13);
    // An entry without a leading "[" has no code, so the panel's type list has nothing to select.
    EXPECT_EQ(TypeCodeOfEntry("I NEED SOMETHING NOT LISTED!!!!!!!"), std::nullopt);
    EXPECT_EQ(WithoutDoubleQuotes("\"/a b/c.doc\""), "/a b/c.doc");
    EXPECT_EQ(CharacterCodeGroup(9), "\u00A99\u00A9");
    // With no type selected, the input picker opens at filter 1.
    EXPECT_EQ(SourceFilterIndexForType(13), 2);
    EXPECT_EQ(SourceFilterIndexForType(6), 6);
    EXPECT_EQ(SourceFilterIndexForType(std::nullopt), 1);
    EXPECT_EQ(SpecializedFilterIndexForType(7), 5);
    EXPECT_EQ(SpecializedFilterIndexForType(4), 6);
}

TEST(EditorPanelToItem, SaveToInputFolderPutsTheMaskBesideTheInput) {
    foundation::MainSettings settings;
    ConvertPanelValues panel{"/docs/*.docx", 13, "/elsewhere/*.jpg", 8, true, true};
    clsConversionOptions item;
    ASSERT_TRUE(GetConversionItemOptionsFromGUI(panel, settings, item));
    EXPECT_EQ(panel.cbTargetFile, "/docs/*.png");
    EXPECT_EQ(item.sTargetFile, "/docs/*.png");
    // A conversion item takes the window's image options as its extra parameters.
    EXPECT_EQ(item.sExtraParams, settings.sImageConversionOptions);

    // An input without a folder never sends its outputs to the root.
    panel.cbOriginalFile = "*.docx";
    ASSERT_TRUE(GetConversionItemOptionsFromGUI(panel, settings, item));
    EXPECT_EQ(panel.cbTargetFile, "*.png");

    SpecialPanelValues special;
    special.cbSpecialProcesses = SpecialProcessRemoveEmptyLines;
    special.cbFileTypeOriginalSpecialized = 1;
    special.cbOriginalFileSpecialized = " /logs/*.txt ";
    special.cbSaveToOriginalFolderSpecialized = true;
    clsConversionOptions specialItem;
    ASSERT_TRUE(GetSpecializedOptionsFromGUI(special, settings, specialItem));
    EXPECT_EQ(specialItem.sActionToDo, "S55");
    EXPECT_EQ(specialItem.sOriginalFile, "/logs/*.txt");
    EXPECT_EQ(specialItem.sTargetFile, "/logs/*.TXT");
    EXPECT_EQ(specialItem.lTargetFileType, 1);
}

// With the input type list unselected, the builder fails and sErr names the list. The item stays
// empty, and the target is not rewritten even though save-to-input-folder is ticked.
TEST(EditorPanelToItem, APanelWithoutASelectionOrAWaitNumberMakesNoItem) {
    foundation::MainSettings settings;
    ConvertPanelValues panel{"/docs/a.doc", std::nullopt, "/docs/a.jpg", 1, false, true};
    clsConversionOptions item;
    EXPECT_FALSE(GetConversionItemOptionsFromGUI(panel, settings, item));
    EXPECT_EQ(item.sErr, "cbFileTypeOriginal: no entry is selected");
    EXPECT_EQ(panel.cbTargetFile, "/docs/a.jpg") << "a panel that makes no item is left as typed";
    EXPECT_EQ(item.sOriginalFile, "");
    // The row builder reports the same gap in the same words, so update and add show one message.
    EXPECT_EQ(ConversionRowCells(panel, settings).sErr, "cbFileTypeOriginal: no entry is selected");
    panel.cbFileTypeOriginal = 13;
    panel.cbFileTypeTarget = std::nullopt;
    EXPECT_EQ(ConversionRowCells(panel, settings).sErr, "cbFileTypeTarget: no entry is selected");

    // A launch panel whose priority and window state are selected, so only the wait can fail.
    SpecialPanelValues launch;
    launch.cbSpecialProcesses = SpecialProcessLaunchProgram;
    launch.cbCommandLineThreadPriority = 32;
    launch.cbCommandLineWindowState = 1;
    // An empty wait and a non-numeric wait are both rejected, with the message quoting the text as
    // typed.
    for (const char* wait : {"", "abc"}) {
        launch.txtCommandLineWaitTimeInSeconds = wait;
        // Named as the user reads it beside the box, not by the box's internal name.
        const std::string expected =
            std::string("Time to wait for completion before doing next task: \"") + wait + "\" is not a number";
        clsConversionOptions launchItem;
        EXPECT_FALSE(GetSpecializedOptionsFromGUI(launch, settings, launchItem)) << wait;
        EXPECT_EQ(launchItem.sErr, expected);
        const PanelRow row = SpecializedRowCells(launch, settings);
        EXPECT_EQ(row.sErr, expected);
        EXPECT_EQ(row.cells[TaskColumnAction], "") << "no row is made";
    }
    // With the wait valid, the unselected window state is reported next.
    launch.txtCommandLineWaitTimeInSeconds = "5";
    launch.cbCommandLineWindowState = std::nullopt;
    EXPECT_EQ(SpecializedRowCells(launch, settings).sErr, "cbCommandLineWindowState: no entry is selected");
    // Under a file process, the launch frame no longer counts and the missing input type is
    // reported instead. With no process selected, the process list itself is named.
    launch.cbSpecialProcesses = SpecialProcessRemoveEmptyLines;
    EXPECT_EQ(SpecializedRowCells(launch, settings).sErr, "cbFileTypeOriginalSpecialized: no entry is selected");
    launch.cbSpecialProcesses = std::nullopt;
    clsConversionOptions none;
    EXPECT_FALSE(GetSpecializedOptionsFromGUI(launch, settings, none));
    EXPECT_EQ(none.sErr, "cbSpecialProcesses: no entry is selected");
}

// The fixture adds a placeholder item as row 1, so that WriteRowCells overwrites an existing row
// whose task number cell is already set. host and bIgnoreControlEvents are declared before grid,
// so both are constructed before grid receives them.
class EditorRows : public ::testing::Test {
protected:
    foundation::HeadlessHost host;
    bool bIgnoreControlEvents = false;
    Grid grid{GridKind::JobGrid, bIgnoreControlEvents, host};
    foundation::MainSettings settings;

    void SetUp() override {
        SetUpToDoGrid(grid);
        clsConversionOptions placeholderItem;
        placeholderItem.sOriginalFile = "/in/a.doc";
        placeholderItem.lOriginalFileType = 9;
        placeholderItem.sTargetFile = "/out/a.jpg";
        placeholderItem.lTargetFileType = 1;
        ASSERT_EQ(AddItemToGrid(placeholderItem, grid), AddItemResult::Added);
    }

    // Reads row 1 into a fresh item, the way the window does before it loads a row into a panel.
    clsConversionOptions Reread() {
        clsConversionOptions item;
        EXPECT_TRUE(GetConversionOptionsFromGridRow(item, 1, grid));
        return item;
    }
};

// Under Word the letters are "RG M" and the input is trimmed. The input type text stays empty
// because it belongs to the word-processing control only. Output type code 1 gives the text "jpg".
TEST_F(EditorRows, ConversionRowUnderWordCarriesRGAndM) {
    settings.lConversionMethod = ConversionMethodWord;
    settings.sImageConversionOptions = "1-3^0^FALSE^75^100^0^0^0^^";
    const ConvertPanelValues panel{" /in/*.docx ", 13, "/in/*.jpg", 1, true, true};
    WriteRowCells(grid, 1, ConversionRowCells(panel, settings).cells);
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnLetters), "RG M");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInput), "/in/*.docx");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInputTypeText), "");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnOutputTypeText), "jpg");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnNumber), "1") << "the task number stays";

    // Loading the row back restores the Word method, the image options and the panel's type code
    // and check boxes.
    const LoadedConversionRow loaded = ConversionRowToPanel(Reread());
    EXPECT_TRUE(loaded.bUserMSWordToConvert);
    EXPECT_EQ(loaded.sImageConversionOptions, settings.sImageConversionOptions);
    EXPECT_EQ(loaded.panel.cbOriginalFile, "/in/*.docx");
    EXPECT_EQ(loaded.panel.cbFileTypeOriginal, 13);
    EXPECT_TRUE(loaded.panel.cbDoSubfolders && loaded.panel.cbSaveToOriginalFolder);

    // A row without M goes back to the word-processing control, and gets its input type text.
    settings.lConversionMethod = ConversionMethodTextControl;
    // Rewriting the same row under the text control drops " M" and fills in the control's
    // extension for code 13.
    WriteRowCells(grid, 1, ConversionRowCells(panel, settings).cells);
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnLetters), "RG");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInputTypeText), GetExtensionForTXFormat(13, false));
    EXPECT_FALSE(ConversionRowToPanel(Reread()).bUserMSWordToConvert);
}

// With every search switch on, each appears as a letter. After a run of blanks comes the
// Find/Replace tag, which holds the find text, character code group included, and an empty
// replacement.
TEST_F(EditorRows, SearchAndReplaceRowWithEverySwitchReadsBackWhole) {
    settings.bCaseSensitive = settings.bUseRegularExpression = settings.bFenmWholeWordOnly = true;
    settings.bFenmBeginningOfLine = settings.bFenmEndOfLine = settings.bFenmMultiLine = true;
    settings.bFenmGenerateReportWhenDone = true;
    SpecialPanelValues panel;
    panel.cbSpecialProcesses = SpecialProcessSearchAndReplace;
    panel.cbFileTypeOriginalSpecialized = 1;
    panel.cbOriginalFileSpecialized = "/logs/*.txt";
    panel.cbTargetFileSpecialized = "/logs/out/*.txt";
    panel.cbDoSubfoldersSpecialized = panel.cbSaveToOriginalFolderSpecialized = true;
    panel.cbFindString = "a\u00A99\u00A9b";
    panel.cbReplacementString = "";
    WriteRowCells(grid, 1, SpecializedRowCells(panel, settings).cells);
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnLetters), "RGDXWBLZJ          Find{{a\u00A99\u00A9b}}Replace{{}}");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnAction), "S56");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInputTypeText), "TXT");
    // A special row leaves the options cell empty.
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnOptions), "");

    // The loader is given the letters cell because the tag lies beyond the letters. Every switch
    // reads back on, and the find text comes back whole.
    const LoadedSpecialRow loaded = SpecializedRowToPanel(Reread(), grid.TextMatrix(1, TaskColumnLetters));
    ASSERT_TRUE(loaded.switches);
    EXPECT_TRUE(loaded.switches->bCaseSensitive && loaded.switches->bUseRegularExpression &&
                loaded.switches->bFenmWholeWordOnly && loaded.switches->bFenmBeginningOfLine &&
                loaded.switches->bFenmEndOfLine && loaded.switches->bFenmMultiLine &&
                loaded.switches->bFenmGenerateReportWhenDone);
    EXPECT_TRUE(loaded.bHasFindReplaceTag);
    EXPECT_EQ(loaded.panel.cbFindString, panel.cbFindString);
    EXPECT_EQ(loaded.panel.cbSpecialProcesses, SpecialProcessSearchAndReplace);
    EXPECT_TRUE(loaded.panel.cbDoSubfoldersSpecialized && loaded.panel.cbSaveToOriginalFolderSpecialized);
}

// A launch row's letters are built from priority 32, window state 1 and wait 30. The arguments go
// to the output cell untrimmed, the input type cell is "0" and no output type text is written.
TEST_F(EditorRows, LaunchRowKeepsTheWaitAsTypedAndLeavesTheSwitchesAlone) {
    SpecialPanelValues panel;
    panel.cbSpecialProcesses = SpecialProcessLaunchProgram;
    panel.cbCommandLine = "/usr/bin/true";
    panel.cbCommandLineArguments = " --flag \"two words\" ";
    panel.cbCommandLineThreadPriority = 32;
    panel.cbCommandLineWindowState = 1;
    panel.txtCommandLineWaitTimeInSeconds = "30";
    WriteRowCells(grid, 1, SpecializedRowCells(panel, settings).cells);
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnLetters), "T32 S1 W30");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnOutput), panel.cbCommandLineArguments) << "arguments are not trimmed";
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInputType), "0");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnOutputTypeText), "");

    LoadedSpecialRow loaded = SpecializedRowToPanel(Reread(), grid.TextMatrix(1, TaskColumnLetters));
    // A launch row carries no search switches, so loading it leaves the window's switches as they
    // are.
    EXPECT_FALSE(loaded.switches);
    EXPECT_EQ(loaded.panel.txtCommandLineWaitTimeInSeconds, "30");
    EXPECT_EQ(loaded.panel.cbCommandLineThreadPriority, 32);
    EXPECT_EQ(loaded.panel.cbCommandLineWindowState, 1);
    EXPECT_EQ(loaded.panel.cbCommandLineArguments, panel.cbCommandLineArguments);

    // Blanks typed around the wait do not shift it out of its field.
    panel.txtCommandLineWaitTimeInSeconds = " 45 ";
    // The blanks around " 45 " are trimmed, so the wait reads back as "45".
    WriteRowCells(grid, 1, SpecializedRowCells(panel, settings).cells);
    loaded = SpecializedRowToPanel(Reread(), grid.TextMatrix(1, TaskColumnLetters));
    EXPECT_EQ(loaded.panel.txtCommandLineWaitTimeInSeconds, "45");
}

}  // namespace
}  // namespace jobs
