#pragma once
// The user's document-formatting overrides, forced onto a document loaded in the input
// word-processing control between its load and its save, and the refresh of the document's fields
// (page counts in headers, footers and body; the stored entry of drop-down form fields).
//
// Each group (page, paragraph, font, PDF security, images) is applied only while its switch in the
// settings is on; the PDF passwords and the image settings are always written, emptied or zeroed
// when their switch is off, so no document inherits them from the one before. A font size below
// what the font chooser offers (the stored default of 1 point among them) leaves the document's
// own sizes; the font's other values still apply.
//
// Failures: every write to and read from the control stands alone. A value the control refuses, a
// field without type data or a dead office skips that one step and the next one runs. Neither call
// reports anything, throws, or lets window events run; the save that follows reports what is wrong
// with the document. No text written anywhere holds a password.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/main_settings.h"
#include "platform/textcontrol/txtextcontrol.h"

namespace engine {

// The smallest font size (points) the font chooser offers.
inline constexpr std::int32_t kSmallestChosenFontSize = 6;

// Whether an enforced font size (lQDLFontSize) is one to apply. Settings whose font was never chosen
// keep the default of 1 point, which would leave every page near blank; such a size (anything below
// what the chooser offers) leaves each document's own sizes as they are.
inline bool IsChosenFontSize(std::int32_t points) { return points >= kSmallestChosenFontSize; }

// The Word field kinds the control is told to load, tab-separated.
inline constexpr const char* kMSWordFieldTypeNames =
    "MERGEFIELD\tPRINTDATE\tFORMDROPDOWN\tFORMTEXTBOX\tFORMCHECKBOX\tNUMPAGES";

// Refreshes the fields of the document in TXTextControl1: every NUMPAGES field of the first
// footer, first header, footer, header and main text shows the page count, and every FORMDROPDOWN
// field shows its stored entry. Leaves the control's field settings (attributes 15, 16, 17) as the
// Word field loading needs them.
void UpdateDocumentFields(platform::textcontrol::TXTextControl& TXTextControl1);

// Refreshes the fields (UpdateDocumentFields), then applies the overrides of settings to the
// document in TXTextControl1 and sets the control's PDF security and image attributes for the
// next save. Leaves the whole text selected when a page, paragraph, font or top/bottom-distance
// override ran.
void ApplyDocumentFormattingOverrides(platform::textcontrol::TXTextControl& TXTextControl1,
                                      const foundation::MainSettings& settings);

// The overrides of ApplyDocumentFormattingOverrides alone, without the field refresh it runs
// first: for a caller that times the two steps apart.
void ApplyOverridesAfterFieldRefresh(platform::textcontrol::TXTextControl& TXTextControl1,
                                     const foundation::MainSettings& settings);

namespace detail {

// The entry a drop-down form field shows, from the field's type data: its fifth tab-separated item
// without the "w:listEntry w:val=" marker, and without the quotes round it when more than three
// characters remain. nullopt when the data is not a FORMDROPDOWN's or has fewer than five items.
std::optional<std::string> StoredDropDownEntry(std::string_view fieldTypeData);

}  // namespace detail

}  // namespace engine
