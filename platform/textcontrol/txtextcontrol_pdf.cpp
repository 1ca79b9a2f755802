/*
 * Turns the control's PDF settings into what the office's PDF export and the encryption step take.
 * PdfFilterData builds the export filter's property list from numbered settings. ProtectPdf then
 * encrypts a file already written, passing the permission flags that PdfPermissionBits derives
 * from the control's permission word.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/mupdf/mupdf.h"
#include "platform/text/encoding.h"
#include "platform/textcontrol/txtextcontrol_impl.h"

namespace platform::textcontrol {

namespace detail {

int PdfPermissionBits(std::int32_t controlBits) {
    const PdfPermissions p = PermissionsFromBits(controlBits);
    int bits = 0;
    // A printing level of 2 or more sets both print flags, level 1 only the plain one.
    if (p.printing >= 1) bits |= PDF_PERM_PRINT;
    if (p.printing >= 2) bits |= PDF_PERM_PRINT_HQ;
    // Each change level grants a fixed set of flags: level 4 grants all four change flags, and any
    // other value grants none.
    switch (p.changes) {
        case 1: bits |= PDF_PERM_ASSEMBLE; break;
        case 2: bits |= PDF_PERM_FORM; break;
        case 3: bits |= PDF_PERM_ANNOTATE | PDF_PERM_FORM; break;
        case 4: bits |= PDF_PERM_MODIFY | PDF_PERM_ANNOTATE | PDF_PERM_FORM | PDF_PERM_ASSEMBLE; break;
        default: break;
    }
    if (p.copying) bits |= PDF_PERM_COPY;
    if (p.accessibility) bits |= PDF_PERM_ACCESSIBILITY;
    return bits;
}

Sequence<css::beans::PropertyValue> PdfFilterData(const FormatFilter& filter,
                                                  const std::map<int, std::int32_t>& numbers) {
    std::vector<css::beans::PropertyValue> data;
    // A setting missing from numbers counts as 0, which leaves its property out.
    const auto number = [&](int index) {
        const auto it = numbers.find(index);
        return it == numbers.end() ? 0 : it->second;
    };
    if (number(txImageCompressionQuality) > 0) {
        // A quality of 250 is written as 100.
        data.push_back(
            Prop("Quality", A(static_cast<sal_Int32>(std::clamp(number(txImageCompressionQuality), 1, 100)))));
    }
    if (number(txMaxImageResolution) > 0) {
        data.push_back(Prop("ReduceImageResolution", A(true)));
        data.push_back(Prop("MaxImageResolution", A(static_cast<sal_Int32>(number(txMaxImageResolution)))));
    }
    // PDF/A allows no encryption; passwords are applied to the written file (ProtectPdf), never
    // by the office, whose encryption is RC4.
    if (filter.pdfA) data.push_back(Prop("SelectPdfVersion", A(static_cast<sal_Int32>(1))));
    return Sequence<css::beans::PropertyValue>(data.data(), static_cast<sal_Int32>(data.size()));
}

}  // namespace detail

bool ProtectPdf(const std::string& source, const std::string& target, const std::string& userPassword,
                const std::string& masterPassword, std::int32_t permissionBits, std::string& errorText) {
    // Both passwords must be valid UTF-8; otherwise nothing is encrypted and errorText says why.
    if (!platform::text::IsValidUtf8(userPassword) || !platform::text::IsValidUtf8(masterPassword)) {
        errorText = kPdfPasswordNotUtf8;
        return false;
    }
    return mupdf::WriteEncrypted(source, target, userPassword, masterPassword,
                                 detail::PdfPermissionBits(permissionBits), errorText);
}

}  // namespace platform::textcontrol
