#pragma once
// The formatting the document-formatting dialog edits, and what the main window sets on its
// hidden word-processing controls when it loads.
//
// FormattingState stands for the paragraph and font formatting at the selection of the main
// window's hidden output control: the dialog puts the stored values into it, the font and
// paragraph dialogs change it, and the dialog's Apply reads it back into the settings. It is the
// main window's, so a choice made in those dialogs outlives a cancelled formatting dialog, as the
// control's own selection would. Values are the control's (TXTextControl::Get/Set): twips, points,
// percent and 0x00BBGGRR colours, each passed on unchanged.
//
// No Qt; no call throws.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/main_settings.h"
#include "platform/textcontrol/txtextcontrol.h"

namespace ui {

// A numeric member of the formatting and the setting that keeps it.
struct FormattingMember {
    const char* name;
    std::int32_t foundation::MainSettings::*stored;
};

// The font size (points) of a fresh control's selection.
inline constexpr std::int32_t kFreshControlFontSize = 12;

// In the order they are moved.
extern const std::array<FormattingMember, 11> kParagraphMembers;
// The font's numeric members; the font name (sQDLFontName, "FontName") comes last, after these.
extern const std::array<FormattingMember, 9> kFontMembers;

class FormattingState {
public:
    FormattingState();

    // The value of a paragraph or font member by its name; 0 for another name.
    std::int32_t Get(std::string_view member) const;
    // False (and nothing changed) for a name that is not a paragraph or font member.
    bool Set(std::string_view member, std::int32_t value);

    std::string FontName;

private:
    std::array<std::int32_t, kParagraphMembers.size() + kFontMembers.size()> values_{};
};

// Put the stored paragraph (or font) values into the state, in table order.
void PutParagraphValues(const foundation::MainSettings& settings, FormattingState& state);
void PutFontValues(const foundation::MainSettings& settings, FormattingState& state);
// Read the state's paragraph (or font) values into the settings, in table order.
void ReadParagraphValues(const FormattingState& state, foundation::MainSettings& settings);
void ReadFontValues(const FormattingState& state, foundation::MainSettings& settings);

// The Word field kinds the input control loads from the window's load onwards, tab-separated.
inline constexpr const char* kLoadMSWordFieldTypeNames =
    "MERGEFIELD\tPRINTDATE\tFORMDROPDOWN\tFORMTEXTBOX\tFORMCHECKBOX";

// What the main window's load sets on its input control TXTextControl1: scroll bars and view mode,
// formatting of the selection, links kept and Word fields loaded (not the control's own), the
// ruler (none here: 0) and a Letter page for the documents that bring no page of their own (text,
// HTML). Each put stands alone; a refused one is ignored.
void SetUpWordProcessingControls(platform::textcontrol::TXTextControl& TXTextControl1);

}  // namespace ui
