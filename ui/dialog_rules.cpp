/*
 * Stateless helpers behind dialogs: matching a page size to the paper table, checking a page setup
 * typed in the user's unit, turning permission bits into two list positions and back, and reading
 * whole numbers from typed text. Results depend only on the arguments and the tables from the
 * header.
 */
#include "ui/dialog_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/text_control_wrapper.h"
#include "jobs/cell_numbers.h"

namespace ui {

// Returns the first table entry whose short and long sides are both within kPaperMatchTolerance;
// e.g. 15000 by 10000 compares 10000 with paper.width and 15000 with paper.height. No match gives
// kUserDefinedPaper, and 64-bit sides keep the differences from overflowing.
int MatchPaperSize(std::int32_t widthTwips, std::int32_t heightTwips) {
    // A square counts its width as the long side; sorted sides make the match orientation-free.
    const std::int64_t longSide = std::max(widthTwips, heightTwips);
    const std::int64_t shortSide = widthTwips >= heightTwips ? heightTwips : widthTwips;
    for (int i = 0; i < kUserDefinedPaper; ++i) {
        const PaperSize& paper = kPaperSizes[static_cast<std::size_t>(i)];
        if (std::llabs(shortSide - paper.width) <= kPaperMatchTolerance &&
            std::llabs(longSide - paper.height) <= kPaperMatchTolerance) {
            return i;
        }
    }
    return kUserDefinedPaper;
}

bool IsPageSetupValid(const PageSetupTexts& texts, std::int16_t glnMeasurement) {
    // Only measurement codes 1 and 2 are accepted; any other code rejects before the texts are
    // read.
    if (glnMeasurement != 1 && glnMeasurement != 2) return false;
    double unused = 0;
    // Every text must read as a number before any of them is converted.
    for (const std::string* text : {&texts.width, &texts.height, &texts.left, &texts.top, &texts.right, &texts.bottom})
        if (!engine::ReadUserNumber(*text, unused)) return false;
    const std::int64_t width = engine::UnitTextToTwips(texts.width, glnMeasurement);
    const std::int64_t height = engine::UnitTextToTwips(texts.height, glnMeasurement);
    const std::int64_t left = engine::UnitTextToTwips(texts.left, glnMeasurement);
    const std::int64_t top = engine::UnitTextToTwips(texts.top, glnMeasurement);
    const std::int64_t right = engine::UnitTextToTwips(texts.right, glnMeasurement);
    const std::int64_t bottom = engine::UnitTextToTwips(texts.bottom, glnMeasurement);
    if (width <= 0 || height <= 0) return false;
    if (left < 0 || top < 0 || right < 0 || bottom < 0) return false;
    // Strict: a width of 100 twips with left and right margins of 50 each gives 100 < 100, which
    // is false. The sums are 64-bit, so large values cannot wrap.
    return left + right < width && top + bottom < height;
}

int PrintingIndexFromPermissions(std::int32_t bits) {
    // 64 is tested first, so with both 64 and 128 set the result is 2.
    if (bits & 64) return 2;
    if (bits & 128) return 1;
    return 0;
}

int ChangesIndexFromPermissions(std::int32_t bits) {
    // All bits of 41 set together win over the single-bit tests, which then go 1, 2, 8 in that
    // order.
    if ((bits & 41) == 41) return 4;
    if (bits & 1) return 3;
    if (bits & 2) return 2;
    if (bits & 8) return 1;
    return 0;
}

std::int32_t PermissionsFromControls(int printingIndex, int changesIndex, bool extractContents,
                                     bool contentAccessibility) {
    std::int32_t sum = 0;
    // An index outside its table, such as -1 from a list with nothing selected, adds nothing.
    if (printingIndex >= 0 && printingIndex < static_cast<int>(kPrintingPermissions.size()))
        sum += kPrintingPermissions[static_cast<std::size_t>(printingIndex)];
    if (changesIndex >= 0 && changesIndex < static_cast<int>(kChangesPermissions.size()))
        sum += kChangesPermissions[static_cast<std::size_t>(changesIndex)];
    if (contentAccessibility) sum += kPermissionAccessibility;
    if (extractContents) sum += kPermissionExtractContents;
    return sum;
}

bool ReadWholeNumber(const std::string& text, std::int32_t& value) {
    double number = 0;
    // value is written only by ReadRoundedNumber, after the text reads and WholeLong accepts the
    // unrounded number; on false, value keeps what it had.
    return engine::ReadUserNumber(text, number) && jobs::WholeLong(number) && ReadRoundedNumber(text, value);
}

bool ReadRoundedNumber(const std::string& text, std::int32_t& value) {
    double number = 0;
    if (!engine::ReadUserNumber(text, number)) return false;
    // nearbyint rounds in the current rounding mode, which by default sends halves to even: 2.5
    // gives 2 and 3.5 gives 4. value is untouched when WholeLong gives nothing.
    const std::optional<std::int32_t> whole = jobs::WholeLong(std::nearbyint(number));
    if (whole) value = *whole;
    return whole.has_value();
}

}  // namespace ui
