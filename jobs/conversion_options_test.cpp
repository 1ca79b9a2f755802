/*
 * Tests for the conversion item: a default item holds its creation values, including the flags and
 * texts of its search-switch base, and ItemFitsInJobRow refuses a TAB, CR or LF in each row text
 * while ignoring other fields and other control characters.
 */
#include "jobs/conversion_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using jobs::clsConversionOptions;

TEST(ConversionOptionsTest, NewItemIsAConversionWithCreationValues) {
    const clsConversionOptions item;
    EXPECT_EQ(item.sExtraParams, "1");
    EXPECT_EQ(item.sActionToDo, "C");
    EXPECT_EQ(item.lOriginalFileType, -12345678);
    EXPECT_EQ(item.lTargetFileType, -12345678);
    EXPECT_EQ(item.lConversionMethod, 2);
    EXPECT_EQ(item.lSpecialProcess, 0);
    EXPECT_EQ(item.lCommandLineThreadPriority, 32);
    EXPECT_EQ(item.lCommandLineWindowState, 1);
    EXPECT_EQ(item.lCommandLineWaitTime, -1);
    EXPECT_EQ(item.lCommandLineExitCode, 0);
    // The constructor sets bCaseSensitive to true over the base class's value, so this is the one
    // base switch expected true.
    EXPECT_TRUE(item.bCaseSensitive);
    EXPECT_EQ(item.lErr, 0);
    for (const bool flag :
         {item.bVerbose, item.bOpenButDoNotRun, item.bDoSubFolders, item.bSaveInOriginalFolder, item.bPostErrorLevel,
          item.bUseRegularExpression, item.bFenmWholeWordOnly, item.bFenmBeginningOfLine, item.bFenmEndOfLine,
          item.bFenmMultiLine, item.bFenmGenerateReportWhenDone}) {
        EXPECT_FALSE(flag);
    }
    for (const std::string* text :
         {&item.sCurrentBatchJobFile, &item.sOriginalFile, &item.sTargetFile, &item.sSubFolder, &item.sFindString,
          &item.sReplaceString, &item.sFenmReportFileName, &item.sIniFileOverride, &item.sLogFile,
          &item.sLogAsConversionJobFile, &item.sCLBatchJobFile, &item.sErr}) {
        EXPECT_EQ(*text, "");
    }
}

TEST(ConversionOptionsTest, CellBreakingCharactersInRowTextsAreRefused) {
    EXPECT_TRUE(jobs::ItemFitsInJobRow(clsConversionOptions{}));

    // Pointers to members let one loop try each of the six row texts in turn.
    std::string clsConversionOptions::*const rowTexts[] = {
        &clsConversionOptions::sExtraParams, &clsConversionOptions::sActionToDo, &clsConversionOptions::sOriginalFile,
        &clsConversionOptions::sTargetFile,  &clsConversionOptions::sFindString, &clsConversionOptions::sReplaceString};
    for (const auto field : rowTexts) {
        for (const char* breaker : {"\t", "\r", "\n"}) {
            // A fresh item for each field and each character, so exactly one text breaks the row
            // and the refusal is attributed to it.
            clsConversionOptions item;
            item.*field = std::string("a") + breaker + "b";
            EXPECT_FALSE(jobs::ItemFitsInJobRow(item)) << static_cast<int>(breaker[0]);
        }
    }

    // Texts a row does not carry may hold anything; other control characters do not break a row.
    clsConversionOptions item;
    item.sLogFile = "a\tb";
    item.sErr = "line1\r\nline2";
    // sFindString is a row text, but 0x01, 0x0b and 0x0c are none of TAB, CR or LF, so the item
    // still fits.
    item.sFindString = "\x01\x0b\x0c";
    EXPECT_TRUE(jobs::ItemFitsInJobRow(item));
}

}  // namespace
