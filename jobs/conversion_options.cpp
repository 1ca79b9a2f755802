/*
 * Finds whether texts can be written into a job row: no cell may hold TAB, CR or LF, and an item
 * fits when all six texts that a row carries do.
 */
#include "jobs/conversion_options.h"

namespace jobs {

bool FitsInJobCell(std::string_view text) noexcept { return text.find_first_of("\t\r\n") == std::string_view::npos; }

bool ItemFitsInJobRow(const clsConversionOptions& item) noexcept {
    for (const std::string* text : {&item.sExtraParams, &item.sActionToDo, &item.sOriginalFile, &item.sTargetFile,
                                    &item.sFindString, &item.sReplaceString}) {
        if (!FitsInJobCell(*text)) return false;
    }
    return true;
}

}  // namespace jobs
