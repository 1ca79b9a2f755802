#pragma once
// The format numbers in LibreOffice's words, the check that a file's bytes fit its format, and the
// PDF export choices made from the control's attributes. No office needed; no call throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::textcontrol::detail {

struct FormatFilter {
    const char* filterName;  // LibreOffice's filter
    const char* extension;   // the file name extension LibreOffice writes for it
    bool text = false;       // plain text, in UTF-8 or UTF-16
    bool unicode = false;    // UTF-16LE with its byte-order mark
    bool pdf = false;
    bool pdfA = false;
};

// The filter that loads a format; nullopt for a format that cannot be loaded.
std::optional<FormatFilter> LoadFilter(int format);
// The filter that saves a format; nullopt for a format that cannot be saved (CSS, format 11, is
// written by the control itself from the HTML export and has no filter of its own here).
std::optional<FormatFilter> SaveFilter(int format);
inline constexpr int kFormatCss = 11;

// False when the leading bytes of a file plainly are not of the format: DOC and PDF need their
// binary signatures, DOCX a ZIP archive, RTF "{\rtf". Text, HTML and XML take any bytes.
bool BytesFitFormat(int format, std::string_view head);

// The PDF export's permission choices made from the control's permission bits: printing 0 none,
// 1 low resolution, 2 high resolution; changes 0 none, 1 pages, 2 form fields, 3 comments and form
// fields, 4 anything but extracting pages.
struct PdfPermissions {
    int printing = 0;
    int changes = 0;
    bool copying = false;
    bool accessibility = false;
};
PdfPermissions PermissionsFromBits(std::int32_t bits);

// The text of a <style> element of an exported HTML page, for the CSS save.
std::string StyleSheetOfHtml(std::string_view html);

// Text with every line end (CR, LF or CR LF) as CR LF.
std::string ToCrLf(std::string_view text);

}  // namespace platform::textcontrol::detail
