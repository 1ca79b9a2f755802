#pragma once
// What the option dialogs reach of the main window (their frmMother): its settings, its host, the
// formatting state of its hidden output control, and the few calls the dialogs make on its
// controls. The main window builds one and hands it to every dialog it opens; a dialog opened from
// another dialog gets the same one. The dialogs change the settings' members only; the main window
// saves them when it unloads.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/host.h"
#include "foundation/main_settings.h"
#include "ui/formatting_state.h"

namespace ui {

class OptionsMother {
public:
    OptionsMother(foundation::MainSettings& settings, foundation::Host& host, FormattingState& formatting,
                  bool& bCurrentActionItemDirty)
        : settings(settings), host(host), formatting(formatting), bCurrentActionItemDirty(bCurrentActionItemDirty) {}

    foundation::MainSettings& settings;
    foundation::Host& host;
    FormattingState& formatting;
    // The item editor's flag; a changed rendering choice sets it without refreshing the commands.
    bool& bCurrentActionItemDirty;

    // Word 12 or later, as the Word control reports it. Asked only when a dialog needs the answer
    // (turning the Word rendering on): Word has to start to tell, which takes seconds. Unset: False.
    std::function<bool()> bWordVersionAtLeast2007;
    // The Word control Quillfast1's TestSaveAsPDF, called by its dispatch identifier 0x60030094
    // (wordctl::TestSaveAsPDF in wordctl/word_queries.h); 0 when Word can save as PDF. Unset: the
    // test fails (-10, as a failed call does).
    std::function<std::int32_t()> TestSaveAsPDF;
    // The main window's UpdateMenuToolbar; frmOptions calls it after a changed rendering choice has
    // marked the item, so the commands follow at once. Unset: nothing.
    std::function<void()> UpdateMenuToolbar;
    // The imaging control ImageFile1's quality property (dispatch identifier 101); unset: nothing.
    std::function<void(std::int32_t)> SetImageFileQuality;
    // The item data of the selected entry of cbFileTypeOriginalSpecialized, -1 when none is
    // selected; unset: -1.
    std::function<int()> SpecializedInputType;
};

// The page that offers Word's "Save as PDF" add-in; opened from the program options.
inline constexpr const char* kSaveAsPdfAddInAddress = "https://www.microsoft.com/en-us/download/details.aspx?id=7";

}  // namespace ui
