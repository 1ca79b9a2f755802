#include "foundation/host.h"

#include <cstdio>

#include "foundation/translator.h"

namespace foundation {

BoxAnswer HeadlessHost::UnattendedAnswer(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok: return BoxAnswer::Ok;
        case BoxButtons::YesNo: return BoxAnswer::No;
        case BoxButtons::OkCancel:
        case BoxButtons::YesNoCancel: return BoxAnswer::Cancel;
    }
    return BoxAnswer::Cancel;
}

BoxAnswer HeadlessHost::ShowMessageBox(const std::string& text, const std::string& title, BoxButtons buttons, BoxIcon) {
    if (title.empty()) {
        std::fprintf(stderr, "%s\n", text.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
    std::fflush(stderr);
    return UnattendedAnswer(buttons);
}

std::string HeadlessHost::Translate(const std::string& text) { return foundation::Translate(text); }

}  // namespace foundation
