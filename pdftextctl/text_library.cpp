/*
 * Forwards the control's library calls to the flat functions of platform/pdftext/pdftext.h,
 * passing each std::string as its C string and each handle reference as a pointer. A per-thread
 * slot holds the library that new controls receive. TextLibraryForNewControl returns whatever a
 * ScopedTextLibrary has put in that slot, or else a new ZqwLibrary. ScopedTextLibrary swaps its
 * library into the slot and puts the previous occupant back when it is destroyed.
 */
#include "pdftextctl/text_library.h"

#include <algorithm>
#include <utility>

#include "platform/pdftext/pdftext.h"

namespace pdftextctl {
namespace {

using Setter = void (*)(double);

// Indexed by Threshold, in declared order.
constexpr Setter kSetters[kThresholdCount] = {
    SetwordMinSpaceWidth,
    SetwordMaxSpaceWidth,
    SetwordDefMinSpaceWidth,
    SetwordDefMaxSpaceWidth,
    SetdupMaxDeltaY,
    SetdupMaxDeltaX,
    SetlineOverlapSlack,
    SetlineMaxBaselineDelta,
    SetlineMaxFontSizeRatio,
    SetlineMinDeltaX,
    SetlineMinSubscriptOverlap,
    SetlineMinSuperscriptOverlap,
    SetlineMinSubscriptFontSizeRatio,
    SetlineMinSuperscriptFontSizeRatio,
    SetlineMaxSubscriptFontSizeRatio,
    SetlineMaxSuperscriptFontSizeRatio,
    SetlineMaxSubscriptDeltaX,
    SetlineMaxSuperscriptDeltaX,
    SetblkMaxSpacing,
    SetblkMaxFontSizeRatio,
    SetblkOverlapSlack,
    SetflowMaxDeltaY,
};

class ZqwLibrary final : public TextLibrary {
public:
    std::int32_t OpenPDF(const std::string& path, std::int32_t ignoreProtect, const std::string& userPassword,
                         const std::string& ownerPassword, std::int32_t& handle) override {
        return ::OpenPDF(path.c_str(), ignoreProtect, userPassword.c_str(), ownerPassword.c_str(), &handle);
    }
    std::int32_t GetNumPages(std::int32_t& handle) override { return ::GetNumPages(&handle); }
    std::int32_t ConvertPDFToTextFile(std::int32_t firstPage, std::int32_t lastPage, std::int32_t& handle,
                                      const std::string& outputPath) override {
        return ::ConvertPDFToTextFile(firstPage, lastPage, &handle, outputPath.c_str());
    }
    std::int32_t ConvertPDFToHTMLFile(std::int32_t firstPage, std::int32_t lastPage, std::int32_t& handle,
                                      const std::string& outputPath) override {
        return ::ConvertPDFToHTMLFile(firstPage, lastPage, &handle, outputPath.c_str());
    }
    std::string ConvertFailure() override {
        // The first call, with no buffer, is taken as the text's length, and a negative result
        // counts as 0, which gives an empty string and skips the second call. The second call
        // passes size + 1 to count the terminating NUL that the string's storage keeps past its
        // size.
        std::string failure(static_cast<std::size_t>(std::max(::GetConvertFailure(nullptr, 0), 0)), '\0');
        if (!failure.empty()) {
            ::GetConvertFailure(failure.data(), static_cast<std::int32_t>(failure.size() + 1));
        }
        return failure;
    }
    void ClosePDF(std::int32_t& handle) override { ::ClosePDF(&handle); }
    void SetPageBreakString(const std::string& text) override { ::SetPageBreakString(text.c_str()); }
    void SetErrQuiet(std::int32_t quiet) override { ::SetErrQuiet(quiet); }
    void SetThreshold(Threshold which, double value) override {
        const auto index = static_cast<std::size_t>(which);
        // The index picks the setter, so kSetters must list its setters in Threshold's declared
        // order. A value cast into Threshold from an int of 22 or more is dropped without any
        // call.
        if (index < kThresholdCount) kSetters[index](value);
    }
};

std::shared_ptr<TextLibrary>& LibrarySlot() {
    // The slot is thread_local, so a ScopedTextLibrary on one thread never changes what controls
    // made on another thread receive. The slot starts empty.
    thread_local std::shared_ptr<TextLibrary> library;
    return library;
}

}  // namespace

std::shared_ptr<TextLibrary> TextLibraryForNewControl() {
    // When the slot is empty, each call makes a new ZqwLibrary; it holds no members of its own, so
    // every one of its calls goes to the same library functions.
    if (const auto& library = LibrarySlot()) return library;
    return std::make_shared<ZqwLibrary>();
}

// std::exchange installs library and keeps the former occupant, which may be empty, in previous_.
ScopedTextLibrary::ScopedTextLibrary(std::shared_ptr<TextLibrary> library)
    : previous_(std::exchange(LibrarySlot(), std::move(library))) {}

// Nested scopes restore correctly only when they are destroyed in reverse order of creation;
// otherwise the slot ends up holding whatever the last destructor puts back.
ScopedTextLibrary::~ScopedTextLibrary() { LibrarySlot() = std::move(previous_); }

}  // namespace pdftextctl
