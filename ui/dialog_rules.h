#pragma once
// The rules of the option dialogs that need no window: the paper sizes and how a size is matched
// to one of them, what the page setup accepts, the PDF permission bits and how they map onto the
// dialog's lists, and how the dialogs read a typed number. Kept apart from the widgets so that
// every combination can be checked without a display. No call throws.
#include <array>
#include <cstdint>
#include <string>

namespace ui {

// ---- Paper sizes -------------------------------------------------------------------------------

struct PaperSize {
    const char* name;
    std::int32_t width;   // twips, portrait
    std::int32_t height;  // twips, portrait
};

// The entries of cboPaperSize in list order; the last, "User Defined", has no size of its own.
inline constexpr std::array<PaperSize, 6> kPaperSizes{{
    {"A4", 11906, 16837},
    {"A5", 8418, 11906},
    {"B5", 9978, 14174},
    {"Letter", 12240, 15840},
    {"Legal", 12240, 20160},
    {"User Defined", 0, 0},
}};
inline constexpr int kUserDefinedPaper = 5;

// Two sides within this many twips of a table size count as that size: the two-decimal display
// of a size drifts by up to 7 twips in inches.
inline constexpr std::int32_t kPaperMatchTolerance = 9;

// The index in kPaperSizes of the first size that width x height matches in either orientation,
// or kUserDefinedPaper.
int MatchPaperSize(std::int32_t widthTwips, std::int32_t heightTwips);

// The six texts of the page setup's size and margin fields.
struct PageSetupTexts {
    std::string width, height, left, top, right, bottom;
};

// True when every field reads as a number in the unit, the width and height are above 0, no
// margin is negative, and the margins leave room for text across and down the page. A unit other
// than 1 (inch) or 2 (cm) accepts nothing.
bool IsPageSetupValid(const PageSetupTexts& texts, std::int16_t glnMeasurement);

// ---- PDF permissions ----------------------------------------------------------------------------

// Values added by each entry of cboPrinting and cboChangesAllowed, in list order.
inline constexpr std::array<std::int32_t, 3> kPrintingPermissions{0, 128, 64};
inline constexpr std::array<std::int32_t, 5> kChangesPermissions{0, 8, 2, 1, 41};
inline constexpr std::int32_t kPermissionAccessibility = 4;
inline constexpr std::int32_t kPermissionExtractContents = 16;

// The cboPrinting entry that stands for the bits: high resolution wins over low resolution.
int PrintingIndexFromPermissions(std::int32_t lDocAccessPermissions);
// The cboChangesAllowed entry that stands for the bits, the widest first.
int ChangesIndexFromPermissions(std::int32_t lDocAccessPermissions);
// The stored sum; indexes outside the lists add nothing.
std::int32_t PermissionsFromControls(int printingIndex, int changesIndex, bool extractContents,
                                     bool contentAccessibility);

// ---- Numbers typed into a dialog ------------------------------------------------------------------

// True when text reads as a number in the user's format (ReadUserNumber) that is whole and fits a
// 32-bit integer, the command line's rule (jobs::WholeLong): a fraction is refused, not rounded.
// value then holds it and is otherwise left alone.
bool ReadWholeNumber(const std::string& text, std::int32_t& value);
// The same number rounded half to even where a fraction is a matter of degree and the nearest
// whole value serves (the formatting's largest image resolution); value as ReadWholeNumber.
bool ReadRoundedNumber(const std::string& text, std::int32_t& value);

}  // namespace ui
