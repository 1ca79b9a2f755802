#include "foundation/host.h"

#include <cstdio>

#include "foundation/translator.h"
#include "foundation/utilities.h"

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
    // One line, escaped where it is written: a name in the text neither starts a line of its own
    // nor steers the terminal.
    const std::string line = EscapeControlCharacters(title.empty() ? text : title + ": " + text);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    return UnattendedAnswer(buttons);
}

std::string HeadlessHost::Translate(const std::string& text) { return foundation::Translate(text); }

}  // namespace foundation
