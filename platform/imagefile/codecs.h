#pragma once
// Encoders and decoders behind ImageFile and TiffWriter. Each encoder writes a complete file at
// path (a fresh name inside a private staging folder, so it may simply create it) and reports a
// failure through error; none of them throws. The caller has checked the view (pixels set, sizes
// positive, stride wide enough) before any of them runs.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/imagefile/imagefile.h"

namespace platform::imagefile::detail {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The system's error number behind this thread's last failed write of an image file, 0 when the
// failure was not the system's. Taken where the write fails: removing the staged file afterwards
// changes errno. Each save clears it when it begins.
int& SystemWriteError();

// A new file (never an existing one) with a large buffer; null with a text on failure. Every write
// that the system refuses, however the encoder reaches it, leaves its error in SystemWriteError().
FilePtr CreateForWriting(const std::string& path, std::string& error);
FilePtr OpenForReading(const std::string& path, std::string& error);
// Writes size bytes; false with a text naming the file on a short write.
bool WriteBytes(std::FILE* file, const void* data, std::size_t size, std::string& error);
// Flushes and closes; false with a text when the data did not all reach the file.
bool FinishWriting(FilePtr& file, std::string& error);

inline void PutLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}
inline void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// False with a text when the view has no pixels, no size, or rows narrower than its width.
bool CheckView(const BitmapView& image, std::string& error);

// Resolution to record for one axis: the view's own, or 96 dpi when it has none.
double RecordedDpi(double dpi);

// Row r of the view.
inline const std::uint8_t* Row(const BitmapView& image, int r) {
    return image.pixels + static_cast<std::size_t>(r) * image.stride;
}

// Copies one row of RGB pixels as BGR, the byte order of BMP, DIB, Sun raster and Targa rows.
inline void RowToBgr(const std::uint8_t* rgb, int width, std::uint8_t* bgr) {
    for (int x = 0; x < width; ++x) {
        bgr[3 * x] = rgb[3 * x + 2];
        bgr[3 * x + 1] = rgb[3 * x + 1];
        bgr[3 * x + 2] = rgb[3 * x];
    }
}

// Fails with a text naming the format when width or height exceeds what it can hold.
bool FitsDimensions(const BitmapView& image, std::int64_t maxWidth, std::int64_t maxHeight, const char* format,
                    std::string& error);

bool WriteBmp(const BitmapView& image, const std::string& path, std::string& error);
bool WritePcx(const BitmapView& image, const std::string& path, std::string& error);
bool WriteRas(const BitmapView& image, const std::string& path, std::string& error);
bool WriteTga(const BitmapView& image, const std::string& path, std::string& error);
bool WriteJpeg(const BitmapView& image, const std::string& path, int quality, std::string& error);
bool WritePng(const BitmapView& image, const std::string& path, std::string& error);
bool WriteGif(const BitmapView& image, const std::string& path, std::string& error);
bool WriteJ2k(const BitmapView& image, const std::string& path, int quality, std::string& error);
bool WriteEmf(const BitmapView& image, const std::string& path, std::string& error);
bool WriteWmf(const BitmapView& image, const std::string& path, std::string& error);

// Decoders fill out (tightly packed RGB) or fail with a text.
bool ReadBmp(const std::string& path, Bitmap& out, std::string& error);
bool ReadJpeg(const std::string& path, Bitmap& out, std::string& error);
bool ReadPng(const std::string& path, Bitmap& out, std::string& error);
bool ReadTiff(const std::string& path, Bitmap& out, std::string& error);

// Sizes out for width x height RGB pixels; fails (out untouched) beyond the decoders' pixel budget
// or when memory runs out.
bool AllocateBitmap(std::int64_t width, std::int64_t height, Bitmap& out, std::string& error);

}  // namespace platform::imagefile::detail
