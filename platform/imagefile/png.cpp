// PNG through libpng. libpng reports errors through its error callback, which jumps back to the
// setjmp of the running call; between setjmp and the last libpng call these functions create no
// object with a destructor.
#include <cmath>
#include <cstring>
#include <png.h>

#include "platform/imagefile/codecs.h"

namespace platform::imagefile::detail {

namespace {
struct PngErrors {
    char message[256];
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::strncpy(errors->message, message, sizeof errors->message - 1);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

png_uint_32 PixelsPerMetre(double dpi) { return static_cast<png_uint_32>(std::lround(RecordedDpi(dpi) / 0.0254)); }

constexpr png_uint_32 kLargestDimension = 0x7FFFFFFF;
}  // namespace

bool WritePng(const BitmapView& image, const std::string& path, std::string& error) {
    FilePtr file = CreateForWriting(path, error);
    if (!file) {
        return false;
    }
    PngErrors errors{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "Not enough memory to write the PNG image";
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        error = std::string("Cannot write the PNG image: ") + errors.message;
        return false;
    }
    // The default limits are for reading untrusted files; our own pages may be larger.
    png_set_user_limits(png, kLargestDimension, kLargestDimension);
    png_init_io(png, file.get());
    // Rendered pages are mostly flat colour and text, where unfiltered rows at a fast zlib level
    // came out both smaller and about three times faster than the adaptive default (measured on
    // 150 dpi pages).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, PixelsPerMetre(image.dpiX), PixelsPerMetre(image.dpiY), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int r = 0; r < image.height; ++r) {
        // Without transformations libpng only reads the row.
        png_write_row(png, const_cast<png_bytep>(Row(image, r)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return FinishWriting(file, error);
}

bool ReadPng(const std::string& path, Bitmap& out, std::string& error) {
    FilePtr file = OpenForReading(path, error);
    if (!file) {
        return false;
    }
    PngErrors errors{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "Not enough memory to read " + path;
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error.empty()) {
            error = path + " is not a readable PNG image: " + errors.message;
        }
        return false;
    }
    png_set_user_limits(png, kLargestDimension, kLargestDimension);
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Every layout becomes 8-bit RGB; transparent parts are shown over white, as on a page.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_color_16 white{};
    white.red = white.green = white.blue = white.gray = 0xFFFF;
    png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 3 ||
        !AllocateBitmap(width, height, out, error)) {
        if (error.empty()) {
            error = path + " has a pixel layout that cannot be read";
        }
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_uint_32 ppmX = 0;
    png_uint_32 ppmY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &ppmX, &ppmY, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        out.dpiX = ppmX * 0.0254;
        out.dpiY = ppmY * 0.0254;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 r = 0; r < height; ++r) {
            png_read_row(png, out.pixels.data() + static_cast<std::size_t>(r) * out.stride, nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace platform::imagefile::detail
