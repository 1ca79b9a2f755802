/*
 * Tests the window-free dialog rules and the formatting and control helpers they sit beside, each
 * a table of inputs traced to the expected index, flag, sum or value. Paper and page cases feed
 * MatchPaperSize and IsPageSetupValid directly. The permission cases check both directions: bits
 * to list entries, and list entries to a stored sum. The number cases show what a refused text
 * leaves in the output. The last two tests move every formatting value through FormattingState and
 * back, and check the input control's state after setup.
 */
#include "ui/dialog_rules.h"

#include <QtTest>

#include "ui/formatting_state.h"

class DialogRulesTest : public QObject {
    Q_OBJECT

private slots:
    void paperSizesMatchInEitherOrientationWithinTheTolerance() {
        // One row per size: the width and height in twips, and the kPaperSizes index expected
        // back.
        struct Case {
            std::int32_t width, height;
            int expected;
        };
        // 11915 is 9 twips over the A4 width 11906, so it still matches; 11916 is 10 over and
        // falls to User Defined (5). {14174, 9978} is B5 turned sideways. 12384 is 144 over the
        // Legal width. A square page and zero or negative sizes match nothing.
        const Case cases[] = {
            {11906, 16837, 0}, {16837, 11906, 0}, {11909, 16834, 0},   {11907, 16834, 0},  // A4 and its drift
            {11915, 16837, 0}, {11916, 16837, 5},                                          // 9 twips off, then 10
            {8418, 11906, 1},  {14174, 9978, 2},  {12240, 15840, 3},   {12240, 20160, 4},
            {12384, 20160, 5}, {0, 0, 5},         {-12240, -15840, 5}, {15840, 15840, 5},
        };
        for (const Case& c : cases)
            QVERIFY2(ui::MatchPaperSize(c.width, c.height) == c.expected,
                     qPrintable(QStringLiteral("%1 x %2").arg(c.width).arg(c.height)));
    }

    void aPageIsValidOnlyWhenItLeavesRoomForText() {
        struct Case {
            ui::PageSetupTexts texts;
            std::int16_t unit;
            bool valid;
        };
        // Rows by position: a unit of 3 is neither inch nor cm. "8.5x" and an empty margin do not
        // read as numbers. Left plus right of 4.25 each is exactly the 8.50 width, so no room is
        // left across. Top plus bottom of 5.50 each uses the full 11.00 height. "1e3" is refused
        // although 1000 inches would leave room, so the exponent form does not read as a number.
        const Case cases[] = {
            {{"8.50", "11.00", "1.00", "1.00", "1.00", "1.00"}, 1, true},
            {{"21.00", "29.69", "0", "0", "0", "0"}, 2, true},
            {{"8.50", "11.00", "1.00", "1.00", "1.00", "1.00"}, 3, false},
            {{"8.5x", "11.00", "1.00", "1.00", "1.00", "1.00"}, 1, false},
            {{"8.50", "11.00", "", "1.00", "1.00", "1.00"}, 1, false},
            {{"0", "11.00", "0", "0", "0", "0"}, 1, false},
            {{"8.50", "11.00", "4.25", "1.00", "4.25", "1.00"}, 1, false},
            {{"8.50", "11.00", "1.00", "5.50", "1.00", "5.50"}, 1, false},
            {{"8.50", "11.00", "1.00", "-1", "1.00", "1.00"}, 1, false},
            {{"1e3", "11.00", "1.00", "1.00", "1.00", "1.00"}, 1, false},
        };
        // The row number goes into the failure message, because the case itself has no printable
        // form.
        int row = 0;
        for (const Case& c : cases) {
            QVERIFY2(ui::IsPageSetupValid(c.texts, c.unit) == c.valid, qPrintable(QString::number(row)));
            ++row;
        }
    }

    void permissionBitsMapOntoTheLists() {
        QCOMPARE(ui::PrintingIndexFromPermissions(0), 0);
        QCOMPARE(ui::PrintingIndexFromPermissions(128), 1);
        // With both bits set, the entry whose list value is 64 is chosen.
        QCOMPARE(ui::PrintingIndexFromPermissions(64 + 128), 2);
        QCOMPARE(ui::ChangesIndexFromPermissions(41), 4);
        QCOMPARE(ui::ChangesIndexFromPermissions(1 + 2 + 8), 3);
        QCOMPARE(ui::ChangesIndexFromPermissions(2 + 8), 2);
        // 8 + 32 holds the bit of entry 1 but not all of 41, and 32 belongs to no entry, so entry
        // 1 is chosen.
        QCOMPARE(ui::ChangesIndexFromPermissions(8 + 32), 1);
        // 64 from printing entry 2 plus 41 from changes entry 4 gives 105; in the next row 1 plus
        // kPermissionExtractContents 16 gives 17.
        QCOMPARE(ui::PermissionsFromControls(2, 4, false, false), 105);
        QCOMPARE(ui::PermissionsFromControls(0, 3, true, false), 17);
        // Index -1 and index 9 fall outside their lists and add nothing, which leaves only the
        // accessibility bit, 4.
        QCOMPARE(ui::PermissionsFromControls(-1, 9, false, true), 4);
    }

    void wholeNumbers() {
        std::int32_t value = 7;
        QVERIFY(!ui::ReadWholeNumber("abc", value));
        QVERIFY(!ui::ReadWholeNumber("", value));
        // 3000000000 is above the 32-bit maximum of 2147483647. None of the three refusals touches
        // value.
        QVERIFY(!ui::ReadWholeNumber("3000000000", value));
        QCOMPARE(value, 7);
        // A fraction is refused, as the command line refuses it, never rounded.
        QVERIFY(!ui::ReadWholeNumber(" -12.5 ", value));
        QVERIFY(!ui::ReadWholeNumber("0.4", value));
        QCOMPARE(value, 7);
        QVERIFY(ui::ReadWholeNumber(" -12 ", value));
        QCOMPARE(value, -12);
        // A fraction part of zero still counts as whole, so "150.0" gives 150.
        QVERIFY(ui::ReadWholeNumber("150.0", value));
        QCOMPARE(value, 150);
        QVERIFY(ui::ReadRoundedNumber(" -12.5 ", value));
        QCOMPARE(value, -12);  // halves to even
        QVERIFY(!ui::ReadRoundedNumber("3000000000", value));
    }

    void theFormattingStateMovesEveryValueByName() {
        foundation::MainSettings stored;
        std::int32_t next = 10;
        // Each member gets its own number from 10 up, paragraph members first and then font
        // members. A value read back therefore shows its place in that combined order: 20 is the
        // eleventh member.
        for (const ui::FormattingMember& m : ui::kParagraphMembers) stored.*m.stored = next++;
        for (const ui::FormattingMember& m : ui::kFontMembers) stored.*m.stored = next++;
        stored.sQDLFontName = "Carlito";
        ui::FormattingState state;
        ui::PutParagraphValues(stored, state);
        ui::PutFontValues(stored, state);
        QCOMPARE(state.Get("Alignment"), 10);
        QCOMPARE(state.Get("LineSpacingT"), 20);
        QCOMPARE(state.Get("TextBkColor"), 29);
        QCOMPARE(state.FontName, std::string("Carlito"));
        // A name outside both groups is refused by Set, and Get then returns 0.
        QVERIFY(!state.Set("PageWidth", 1));
        QCOMPARE(state.Get("PageWidth"), 0);
        foundation::MainSettings back;
        ui::ReadParagraphValues(state, back);
        QCOMPARE(back.lQDLIndentT, stored.lQDLIndentT);
        // A fresh MainSettings holds "Courier New" until ReadFontValues copies the state's font
        // name.
        QCOMPARE(back.sQDLFontName, std::string("Courier New"));  // the font group was not read
        ui::ReadFontValues(state, back);
        for (const ui::FormattingMember& m : ui::kFontMembers) QCOMPARE(back.*m.stored, stored.*m.stored);
        QCOMPARE(back.sQDLFontName, std::string("Carlito"));
    }

    void theInputControlIsSetUpAtLoad() {
        namespace tc = platform::textcontrol;
        tc::TXTextControl control;
        ui::SetUpWordProcessingControls(control);
        QCOMPARE(control.ScrollBars, 3);
        QCOMPARE(control.ViewMode, 2);
        QVERIFY(control.FormatSelection);
        QCOMPARE(control.LoadSaveAttribute(tc::txEnableLinks), 1);
        QCOMPARE(control.LoadSaveAttribute(tc::txLoadHighEditFields), 0);
        QCOMPARE(control.LoadSaveAttribute(tc::txLoadMSWordFields), 1);
        QCOMPARE(control.LoadSaveAttributeText(tc::txMSWordFieldTypeNames),
                 std::string("MERGEFIELD\tPRINTDATE\tFORMDROPDOWN\tFORMTEXTBOX\tFORMCHECKBOX"));
        // 12240 x 15840 twips is the Letter entry of kPaperSizes.
        QCOMPARE(control.PageWidth(), 12240);
        QCOMPARE(control.PageHeight(), 15840);
    }
};

QTEST_MAIN(DialogRulesTest)
#include "dialog_rules_test.moc"
