// Windows bitmaps: written as 24-bit, bottom-up, rows padded to 4 bytes; read uncompressed 1, 4,
// 8, 24 and 32 bits per pixel, either row order.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/imagefile/codecs.h"

namespace platform::imagefile::detail {

namespace {
// Sizes of the file header and the 40-byte info header; their sum, 54, is where the pixels start
// in a written file.
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

// Converts dots per inch to the pixels per metre that the header stores, going through RecordedDpi
// so that a view with no resolution records 96 dpi: 96 / 0.0254 rounds to 3780.
std::uint32_t PixelsPerMetre(double dpi) { return static_cast<std::uint32_t>(std::lround(RecordedDpi(dpi) / 0.0254)); }

// Little-endian readers that mirror PutLe16 and PutLe32; GetLe32 joins two 16-bit halves, low half
// first.
std::uint32_t GetLe16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t GetLe32(const std::uint8_t* p) { return GetLe16(p) | (GetLe16(p + 2) << 16); }
}  // namespace

bool WriteBmp(const BitmapView& image, const std::string& path, std::string& error) {
    // Each row holds width * 3 bytes rounded up to a multiple of 4: a width of 5 gives 15 bytes,
    // padded to 16.
    const std::uint64_t rowBytes = (std::uint64_t{static_cast<std::uint32_t>(image.width)} * 3 + 3) / 4 * 4;
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint32_t>(image.height);
    // Zero-filled, so the fields left unset, such as compression at info + 16 (0, none) and the
    // colour counts, go out as 0.
    std::uint8_t header[kFileHeaderBytes + kInfoHeaderBytes] = {};
    header[0] = 'B';
    header[1] = 'M';
    // Total file size: 54 header bytes plus all padded pixel rows.
    PutLe32(header + 2, static_cast<std::uint32_t>(kFileHeaderBytes + kInfoHeaderBytes + pixelBytes));
    PutLe32(header + 10, kFileHeaderBytes + kInfoHeaderBytes);
    std::uint8_t* info = header + kFileHeaderBytes;
    PutLe32(info, kInfoHeaderBytes);
    PutLe32(info + 4, static_cast<std::uint32_t>(image.width));
    PutLe32(info + 8, static_cast<std::uint32_t>(image.height));  // positive: bottom-up
    PutLe16(info + 12, 1);
    PutLe16(info + 14, 24);
    PutLe32(info + 20, static_cast<std::uint32_t>(pixelBytes));
    PutLe32(info + 24, PixelsPerMetre(image.dpiX));
    PutLe32(info + 28, PixelsPerMetre(image.dpiY));

    FilePtr file = CreateForWriting(path, error);
    if (!file || !WriteBytes(file.get(), header, sizeof header, error)) {
        return false;
    }
    // Zero-filled once; RowToBgr rewrites only the first width * 3 bytes of each row, so the
    // padding bytes stay 0.
    std::vector<std::uint8_t> row(rowBytes, 0);
    // Rows go out last first, because the positive height marks the file as bottom-up.
    for (int r = image.height - 1; r >= 0; --r) {
        RowToBgr(Row(image, r), image.width, row.data());
        if (!WriteBytes(file.get(), row.data(), row.size(), error)) {
            return false;
        }
    }
    // FinishWriting reports data that was lost at the final flush or close, which the row writes
    // cannot see.
    return FinishWriting(file, error);
}

bool ReadBmp(const std::string& path, Bitmap& out, std::string& error) {
    FilePtr file = OpenForReading(path, error);
    if (!file) {
        return false;
    }
    const std::string damaged = path + " is not a readable BMP image";
    // Room for the 14-byte file header and the largest info header accepted, 124 bytes; the first
    // read takes only the file header and the info header's 4-byte size field.
    std::uint8_t header[kFileHeaderBytes + 124] = {};
    if (std::fread(header, 1, kFileHeaderBytes + 4, file.get()) != kFileHeaderBytes + 4) {
        error = damaged;
        return false;
    }
    const std::uint32_t dataOffset = GetLe32(header + 10);
    const std::uint32_t infoBytes = GetLe32(header + kFileHeaderBytes);
    // The info size decides how many more header bytes follow; sizes from 40 to 124 are accepted,
    // and the rest is read straight after the size field.
    if (infoBytes < kInfoHeaderBytes || infoBytes > 124 ||
        std::fread(header + kFileHeaderBytes + 4, 1, infoBytes - 4, file.get()) != infoBytes - 4) {
        error = damaged + " (unsupported header)";
        return false;
    }
    const std::uint8_t* info = header + kFileHeaderBytes;
    // Signed 32-bit fields widened to 64 bits, so negating a height of -2147483648 cannot
    // overflow; AllocateBitmap later rejects zero, negative or oversized dimensions.
    const std::int64_t width = static_cast<std::int32_t>(GetLe32(info + 4));
    const std::int64_t signedHeight = static_cast<std::int32_t>(GetLe32(info + 8));
    const std::uint32_t bits = GetLe16(info + 14);
    const std::uint32_t compression = GetLe32(info + 16);
    const bool topDown = signedHeight < 0;
    const std::int64_t height = topDown ? -signedHeight : signedHeight;
    // BI_BITFIELDS at 32 bits is how most writers label plain BGRX.
    if (!(compression == 0 || (compression == 3 && bits == 32)) ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32)) {
        error = damaged + " (compressed or " + std::to_string(bits) + "-bit pixels are not supported)";
        return false;
    }

    // Zero-filled, so an index past the entries read maps to black; each stored entry is blue,
    // green, red, then a reserved byte.
    std::uint8_t palette[256][4] = {};
    if (bits <= 8) {
        // A colours-used count of 0, or one larger than the bit depth can index, means a full
        // table: 256 entries at 8 bits.
        std::uint32_t colours = GetLe32(info + 32);
        if (colours == 0 || colours > (1u << bits)) {
            colours = 1u << bits;
        }
        // The palette follows the info header (and, for BI_BITFIELDS, its masks; not used here).
        if (std::fseek(file.get(), kFileHeaderBytes + infoBytes, SEEK_SET) != 0 ||
            std::fread(palette, 4, colours, file.get()) != colours) {
            error = damaged + " (palette cut short)";
            return false;
        }
    }
    if (!AllocateBitmap(width, height, out, error)) {
        return false;
    }
    // A stored 3780 pixels per metre reads back as about 96.01 dpi; a count of 0 leaves the
    // resolution at 0, unset.
    const double ppmX = GetLe32(info + 24);
    const double ppmY = GetLe32(info + 28);
    out.dpiX = ppmX > 0 ? ppmX * 0.0254 : 0;
    out.dpiY = ppmY > 0 ? ppmY * 0.0254 : 0;

    // Stored rows are padded to 32-bit boundaries: 5 pixels take 4 bytes at 1 bit and 16 bytes at
    // 24 bits.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> row(rowBytes);
    // Pixels start at the file header's data offset, which need not follow the palette directly.
    if (std::fseek(file.get(), static_cast<long>(dataOffset), SEEK_SET) != 0) {
        error = damaged;
        return false;
    }
    for (std::int64_t r = 0; r < height; ++r) {
        if (std::fread(row.data(), 1, rowBytes, file.get()) != rowBytes) {
            error = damaged + " (pixel data cut short)";
            return false;
        }
        // A bottom-up file stores the image's last row first.
        const std::int64_t target = topDown ? r : height - 1 - r;
        std::uint8_t* dest = out.pixels.data() + static_cast<std::size_t>(target) * out.stride;
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint8_t* bgr;
            if (bits == 24) {
                bgr = &row[3 * x];
            } else if (bits == 32) {
                bgr = &row[4 * x];
            } else {
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
                // Packed pixels fill each byte from its high bits: at 4 bits, x = 3 is bit 12, the
                // low nibble of byte 1.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                bgr = palette[index];
            }
            // File pixels and palette entries are in BGR order, with a fourth byte at 32 bits that
            // is ignored; the bitmap is RGB, so the bytes are swapped.
            dest[3 * x] = bgr[2];
            dest[3 * x + 1] = bgr[1];
            dest[3 * x + 2] = bgr[0];
        }
    }
    return true;
}

}  // namespace platform::imagefile::detail
