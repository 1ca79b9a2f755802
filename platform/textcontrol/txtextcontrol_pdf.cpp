#include <algorithm>
#include <vector>

#include "platform/textcontrol/txtextcontrol_impl.h"

namespace platform::textcontrol::detail {

// The passwords go to the office and nowhere else.
Sequence<css::beans::PropertyValue> PdfFilterData(const FormatFilter& filter,
                                                  const std::map<int, std::int32_t>& numbers,
                                                  const std::map<int, std::string>& texts) {
    std::vector<css::beans::PropertyValue> data;
    const auto number = [&](int index) {
        const auto it = numbers.find(index);
        return it == numbers.end() ? 0 : it->second;
    };
    const auto text = [&](int index) {
        const auto it = texts.find(index);
        return it == texts.end() ? std::string() : it->second;
    };
    if (number(txImageCompressionQuality) > 0) {
        data.push_back(
            Prop("Quality", A(static_cast<sal_Int32>(std::clamp(number(txImageCompressionQuality), 1, 100)))));
    }
    if (number(txMaxImageResolution) > 0) {
        data.push_back(Prop("ReduceImageResolution", A(true)));
        data.push_back(Prop("MaxImageResolution", A(static_cast<sal_Int32>(number(txMaxImageResolution)))));
    }
    if (filter.pdfA) {
        // PDF/A allows no encryption.
        data.push_back(Prop("SelectPdfVersion", A(static_cast<sal_Int32>(1))));
    } else {
        const std::string user = text(txPDFUserPassword);
        const std::string master = text(txPDFMasterPassword);
        if (!user.empty()) {
            data.push_back(Prop("EncryptFile", A(true)));
            data.push_back(Prop("DocumentOpenPassword", A(ToOUString(user))));
        }
        if (!master.empty()) {
            const auto permissions = detail::PermissionsFromBits(number(txPDFAccessPermissions));
            data.push_back(Prop("RestrictPermissions", A(true)));
            data.push_back(Prop("PermissionPassword", A(ToOUString(master))));
            data.push_back(Prop("Printing", A(static_cast<sal_Int32>(permissions.printing))));
            data.push_back(Prop("Changes", A(static_cast<sal_Int32>(permissions.changes))));
            data.push_back(Prop("EnableCopyingOfContent", A(permissions.copying)));
            data.push_back(Prop("EnableTextAccessForAccessibilityTools", A(permissions.accessibility)));
        }
    }
    return Sequence<css::beans::PropertyValue>(data.data(), static_cast<sal_Int32>(data.size()));
}

}  // namespace platform::textcontrol::detail
