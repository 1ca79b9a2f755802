// Writes a laid-out page as UTF-8 text or as an HTML fragment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pdftext/layout.h"

namespace platform::pdftext {

// Appends the page's text: one output line per line, words separated by one
// blank, a blank line after each block. Control characters from the PDF are
// left out, so a PDF cannot fake page breaks or line ends.
void appendPageText(std::string& out, const PageLayout& page, const std::vector<Glyph>& glyphs);

// Appends one <div class="page"> holding a <div class="flow"> per flow and a
// <p> per block, lines ended by <br>, with <b>, <i>, <sub> and <sup> runs.
// Every character from the PDF is escaped.
void appendPageHtml(std::string& out, const PageLayout& page, const std::vector<Glyph>& glyphs, int pageNumber);

// Start and end of an HTML document; `title` is escaped.
void appendHtmlHead(std::string& out, std::string_view title);
void appendHtmlTail(std::string& out);

// Appends UTF-8 text with &, <, >, " and ' escaped and control characters
// and invalid sequences replaced or left out.
void appendEscaped(std::string& out, std::string_view utf8);

}  // namespace platform::pdftext
