// The small 24-bit formats we write ourselves: PCX (three run-length coded planes per line), Sun
// raster (standard type, BGR, lines padded to 16 bits) and Targa (uncompressed true colour,
// top-down, with the version 2 footer).
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imagefile/codecs.h"

namespace platform::imagefile::detail {

namespace {
std::uint32_t DpiField16(double dpi) {
    return static_cast<std::uint32_t>(std::clamp<long>(std::lround(RecordedDpi(dpi)), 1, 65535));
}

// Appends one plane's line; a run never crosses the line, and a byte with both top bits set always
// goes out as a run so that it is not read as a count.
void AppendPcxRuns(const std::uint8_t* line, std::size_t size, std::vector<std::uint8_t>& out) {
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t value = line[i];
        std::size_t run = 1;
        while (i + run < size && run < 63 && line[i + run] == value) {
            ++run;
        }
        if (run > 1 || value >= 0xC0) {
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        }
        out.push_back(value);
        i += run;
    }
}
}  // namespace

bool WritePcx(const BitmapView& image, const std::string& path, std::string& error) {
    const std::uint32_t bytesPerLine = (static_cast<std::uint32_t>(image.width) + 1) & ~1u;
    std::uint8_t header[128] = {};
    header[0] = 10;  // ZSoft
    header[1] = 5;   // version 3.0 and later
    header[2] = 1;   // run-length coding
    header[3] = 8;   // bits per pixel per plane
    PutLe16(header + 8, static_cast<std::uint32_t>(image.width - 1));
    PutLe16(header + 10, static_cast<std::uint32_t>(image.height - 1));
    PutLe16(header + 12, DpiField16(image.dpiX));
    PutLe16(header + 14, DpiField16(image.dpiY));
    header[65] = 3;  // planes
    PutLe16(header + 66, bytesPerLine);
    PutLe16(header + 68, 1);  // colour

    FilePtr file = CreateForWriting(path, error);
    if (!file || !WriteBytes(file.get(), header, sizeof header, error)) {
        return false;
    }
    std::vector<std::uint8_t> plane(bytesPerLine, 0);
    std::vector<std::uint8_t> coded;
    coded.reserve(static_cast<std::size_t>(bytesPerLine) * 6);
    for (int r = 0; r < image.height; ++r) {
        const std::uint8_t* source = Row(image, r);
        coded.clear();
        for (int channel = 0; channel < 3; ++channel) {
            for (int x = 0; x < image.width; ++x) {
                plane[x] = source[3 * x + channel];
            }
            AppendPcxRuns(plane.data(), plane.size(), coded);
        }
        if (!WriteBytes(file.get(), coded.data(), coded.size(), error)) {
            return false;
        }
    }
    return FinishWriting(file, error);
}

bool WriteRas(const BitmapView& image, const std::string& path, std::string& error) {
    const std::uint64_t rowBytes = (std::uint64_t{static_cast<std::uint32_t>(image.width)} * 3 + 1) & ~std::uint64_t{1};
    std::uint8_t header[32] = {};
    PutBe32(header, 0x59A66A95);
    PutBe32(header + 4, static_cast<std::uint32_t>(image.width));
    PutBe32(header + 8, static_cast<std::uint32_t>(image.height));
    PutBe32(header + 12, 24);
    PutBe32(header + 16, static_cast<std::uint32_t>(rowBytes * static_cast<std::uint32_t>(image.height)));
    PutBe32(header + 20, 1);  // standard: 24-bit pixels stored blue, green, red
    // No colour map: type and length stay 0.

    FilePtr file = CreateForWriting(path, error);
    if (!file || !WriteBytes(file.get(), header, sizeof header, error)) {
        return false;
    }
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int r = 0; r < image.height; ++r) {
        RowToBgr(Row(image, r), image.width, row.data());
        if (!WriteBytes(file.get(), row.data(), row.size(), error)) {
            return false;
        }
    }
    return FinishWriting(file, error);
}

bool WriteTga(const BitmapView& image, const std::string& path, std::string& error) {
    std::uint8_t header[18] = {};
    header[2] = 2;  // uncompressed true colour
    PutLe16(header + 12, static_cast<std::uint32_t>(image.width));
    PutLe16(header + 14, static_cast<std::uint32_t>(image.height));
    header[16] = 24;
    header[17] = 0x20;  // first row is the top one

    FilePtr file = CreateForWriting(path, error);
    if (!file || !WriteBytes(file.get(), header, sizeof header, error)) {
        return false;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
    for (int r = 0; r < image.height; ++r) {
        RowToBgr(Row(image, r), image.width, row.data());
        if (!WriteBytes(file.get(), row.data(), row.size(), error)) {
            return false;
        }
    }
    static const char kFooter[26] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    return WriteBytes(file.get(), kFooter, sizeof kFooter, error) && FinishWriting(file, error);
}

}  // namespace platform::imagefile::detail
