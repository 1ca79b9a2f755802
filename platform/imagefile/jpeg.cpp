// JPEG through libjpeg(-turbo). libjpeg reports errors by calling error_exit, which must not
// return: it jumps back to the setjmp of the running call. Between setjmp and the last libjpeg
// call these functions create no object with a destructor, so the jump skips nothing.
#include <algorithm>
#include <cmath>
#include <csetjmp>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include "platform/imagefile/codecs.h"

namespace platform::imagefile::detail {

namespace {
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool cutShort;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (such as a corrupt byte run in an otherwise readable file) are not failures, but a
// file that ends early would come back padded with grey, so that one is noted.
void OnJpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<JpegErrors*>(info->err)->cutShort = true;
    }
}

jpeg_error_mgr* InstallErrors(JpegErrors& errors) {
    jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
    manager->error_exit = OnJpegError;
    manager->emit_message = OnJpegMessage;
    errors.message[0] = '\0';
    errors.cutShort = false;
    return manager;
}
}  // namespace

bool WriteJpeg(const BitmapView& image, const std::string& path, int quality, std::string& error) {
    FilePtr file = CreateForWriting(path, error);
    if (!file) {
        return false;
    }
    jpeg_compress_struct info{};
    JpegErrors errors;
    info.err = InstallErrors(errors);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        error = std::string("Cannot write the JPEG image: ") + errors.message;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    info.write_JFIF_header = TRUE;
    info.density_unit = 1;  // dots per inch
    info.X_density = static_cast<UINT16>(std::clamp<long>(std::lround(RecordedDpi(image.dpiX)), 1, 65535));
    info.Y_density = static_cast<UINT16>(std::clamp<long>(std::lround(RecordedDpi(image.dpiY)), 1, 65535));
    jpeg_start_compress(&info, TRUE);
    // Rows go to the encoder straight from the caller's pixels; libjpeg only reads them.
    constexpr int kBand = 16;
    JSAMPROW rows[kBand];
    while (info.next_scanline < info.image_height) {
        const int first = static_cast<int>(info.next_scanline);
        const int count = std::min(kBand, image.height - first);
        for (int i = 0; i < count; ++i) {
            rows[i] = const_cast<JSAMPROW>(Row(image, first + i));
        }
        jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return FinishWriting(file, error);
}

bool ReadJpeg(const std::string& path, Bitmap& out, std::string& error) {
    FilePtr file = OpenForReading(path, error);
    if (!file) {
        return false;
    }
    jpeg_decompress_struct info{};
    JpegErrors errors;
    info.err = InstallErrors(errors);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        if (error.empty()) {
            error = path + " is not a readable JPEG image: " + errors.message;
        }
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // Grey and YCbCr convert to RGB; CMYK cannot and fails here with libjpeg's text.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || !AllocateBitmap(info.output_width, info.output_height, out, error)) {
        if (error.empty()) {
            error = path + " has a colour layout that cannot be read";
        }
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (info.saw_JFIF_marker && info.X_density > 0 && info.Y_density > 0 && info.density_unit != 0) {
        const double perInch = info.density_unit == 2 ? 2.54 : 1.0;
        out.dpiX = info.X_density * perInch;
        out.dpiY = info.Y_density * perInch;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.pixels.data() + static_cast<std::size_t>(info.output_scanline) * out.stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (errors.cutShort) {
        error = path + " is cut short";
        return false;
    }
    return true;
}

}  // namespace platform::imagefile::detail
