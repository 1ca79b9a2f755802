// The image-options record and the page ranges of a conversion item: both come from job files and
// command lines other people wrote.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jobs/image_options.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The real cap is a million numbers, megabytes of text that a range such as 1-2000000000 writes on
// every input; a small cap keeps each input cheap and still reaches the cut.
constexpr std::size_t kFuzzPageCap = 2000;

void CheckRecord(std::string_view record) {
    const jobs::ImageOptionsFields fields = jobs::ReadImageOptions(record);
    // Whatever was read writes back into a record that reads as the same fields.
    const std::string rebuilt =
        jobs::BuildImageOptions(fields.sPages, fields.lCompression, fields.bAppend, std::to_string(fields.lQuality),
                                fields.lResolution, fields.lWidth, fields.lHeight, fields.lSingleFile);
    FUZZ_CHECK(jobs::ReadImageOptions(rebuilt) == fields);
}

void CheckRanges(std::string_view text) {
    std::string pages(text);
    const std::int32_t flags = jobs::ParseRangeString(pages, kFuzzPageCap);
    FUZZ_CHECK((flags & ~7) == 0);
    FUZZ_CHECK(pages.empty() == ((flags & jobs::RangeStringNothingUsable) != 0));
    FUZZ_CHECK(static_cast<std::size_t>(std::count(pages.begin(), pages.end(), ',')) < kFuzzPageCap);
    // The list it gives is already clean: a second pass keeps it as it is.
    std::string again = pages;
    const std::int32_t againFlags = jobs::ParseRangeString(again, kFuzzPageCap);
    FUZZ_CHECK(again == pages);
    FUZZ_CHECK(againFlags == (pages.empty() ? jobs::RangeStringNothingUsable : jobs::RangeStringClean));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRecord(text);
    // The pages field is where the ranges live; the whole input is tried as one too.
    CheckRanges(jobs::ReadImageOptions(text).sPages);
    CheckRanges(text);
    const std::string expanded = jobs::ExpandRange(text, kFuzzPageCap);
    FUZZ_CHECK(static_cast<std::size_t>(std::count(expanded.begin(), expanded.end(), ',')) < kFuzzPageCap);
    return 0;
}
