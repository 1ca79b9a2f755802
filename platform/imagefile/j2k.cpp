// JPEG 2000 codestreams through openjpeg. The page is encoded tile by tile from the caller's rows,
// so openjpeg never holds the whole page as its 32-bit samples.
#include <algorithm>
#include <openjpeg.h>
#include <vector>

#include "platform/imagefile/codecs.h"

namespace platform::imagefile::detail {

namespace {
// Side of a square tile; a page smaller than this in a dimension gets one tile that spans that
// whole dimension.
constexpr int kTileSide = 1024;
constexpr int kMostResolutions = 6;

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Keeps only the first error openjpeg reports, since later ones tend to follow from it, and trims
// its trailing newlines and spaces; clientData must point to a std::string.
void KeepOpjError(const char* message, void* clientData) {
    auto* text = static_cast<std::string*>(clientData);
    if (text->empty()) {
        *text = message;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) {
            text->pop_back();
        }
    }
}

void IgnoreOpjMessage(const char*, void*) {}

// A short write returns (OPJ_SIZE_T)-1 instead of the partial count, so openjpeg treats it as a
// failed write.
OPJ_SIZE_T WriteToFile(void* buffer, OPJ_SIZE_T size, void* userData) {
    const OPJ_SIZE_T written = std::fwrite(buffer, 1, size, static_cast<std::FILE*>(userData));
    return written == size ? written : static_cast<OPJ_SIZE_T>(-1);
}

// Skips forward relative to the current position; returns the byte count on success and -1 on
// failure.
OPJ_OFF_T SkipInFile(OPJ_OFF_T bytes, void* userData) {
    return std::fseek(static_cast<std::FILE*>(userData), bytes, SEEK_CUR) == 0 ? bytes : -1;
}

OPJ_BOOL SeekInFile(OPJ_OFF_T offset, void* userData) {
    return std::fseek(static_cast<std::FILE*>(userData), offset, SEEK_SET) == 0 ? OPJ_TRUE : OPJ_FALSE;
}

// Quality 100 is lossless; below it the quality picks a compression ratio, from 13.5:1 at 75 to
// about 50:1 at 1.
float CompressionRatio(int quality) { return 1.0f + static_cast<float>(100 - std::clamp(quality, 1, 100)) / 2.0f; }
}  // namespace

// Encodes an 8-bit RGB bitmap, with three interleaved bytes per pixel, as a raw J2K codestream; on
// failure it sets error and returns false.
bool WriteJ2k(const BitmapView& image, const std::string& path, int quality, std::string& error) {
    const auto width = static_cast<OPJ_UINT32>(image.width);
    const auto height = static_cast<OPJ_UINT32>(image.height);
    // Example: a 2500 by 700 page gets 1024 by 700 tiles, three columns in one row, and the last
    // column is 452 wide.
    const OPJ_UINT32 tileWidth = std::min<OPJ_UINT32>(kTileSide, width);
    const OPJ_UINT32 tileHeight = std::min<OPJ_UINT32>(kTileSide, height);

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tile_size_on = OPJ_TRUE;
    parameters.cp_tx0 = 0;
    parameters.cp_ty0 = 0;
    parameters.cp_tdx = static_cast<int>(tileWidth);
    parameters.cp_tdy = static_cast<int>(tileHeight);
    // Each resolution level halves the tile; a tile must keep at least one sample per level.
    int resolutions = 1;
    // Example: with a smaller tile side of 20, the shifts give 10, 5, 2, 1 and then 0, so the loop
    // stops at 5 levels; a 1024 side reaches the cap of 6.
    while (resolutions < kMostResolutions && (std::min(tileWidth, tileHeight) >> resolutions) > 0) {
        ++resolutions;
    }
    parameters.numresolution = resolutions;
    parameters.tcp_numlayers = 1;
    // With distortion allocation on, tcp_rates holds compression ratios; tcp_mct applies the
    // colour transform across the three components.
    parameters.cp_disto_alloc = 1;
    parameters.tcp_mct = 1;
    // Quality 100 or more uses the reversible wavelet with rate 0 (lossless); otherwise the
    // irreversible one, e.g. quality 75 gives 1 + 25/2 = 13.5.
    if (quality >= 100) {
        parameters.irreversible = 0;
        parameters.tcp_rates[0] = 0;  // lossless
    } else {
        parameters.irreversible = 1;
        parameters.tcp_rates[0] = CompressionRatio(quality);
    }

    opj_image_cmptparm_t components[3] = {};
    for (opj_image_cmptparm_t& component : components) {
        component.dx = 1;
        component.dy = 1;
        component.w = width;
        component.h = height;
        component.prec = 8;
        component.sgnd = 0;
    }
    // The tile-mode image holds only the description and no sample buffers; samples arrive one
    // tile at a time through opj_write_tile.
    std::unique_ptr<opj_image_t, ImageDeleter> header(opj_image_tile_create(3, components, OPJ_CLRSPC_SRGB));
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!header || !codec) {
        error = "Not enough memory to start the J2K image";
        return false;
    }
    header->x0 = 0;
    header->y0 = 0;
    header->x1 = width;
    header->y1 = height;
    header->color_space = OPJ_CLRSPC_SRGB;

    std::string libraryError;
    opj_set_error_handler(codec.get(), KeepOpjError, &libraryError);
    opj_set_warning_handler(codec.get(), IgnoreOpjMessage, nullptr);
    opj_set_info_handler(codec.get(), IgnoreOpjMessage, nullptr);

    FilePtr file = CreateForWriting(path, error);
    if (!file) {
        return false;
    }
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream) {
        error = "Not enough memory to start the J2K image";
        return false;
    }
    // The stream gets the bare FILE* with no free function; closing the file stays with FilePtr.
    opj_stream_set_user_data(stream.get(), file.get(), nullptr);
    opj_stream_set_write_function(stream.get(), WriteToFile);
    opj_stream_set_skip_function(stream.get(), SkipInFile);
    opj_stream_set_seek_function(stream.get(), SeekInFile);

    // Adds the first openjpeg message, if one was caught, after the fixed text.
    const auto failed = [&](const char* what) {
        error = std::string(what) + (libraryError.empty() ? "" : ": " + libraryError);
        return false;
    };
    if (!opj_setup_encoder(codec.get(), &parameters, header.get()) ||
        !opj_start_compress(codec.get(), header.get(), stream.get())) {
        return failed("Cannot start the J2K image");
    }
    // Rounds up so that a partial tile at the right or bottom edge is still written.
    const OPJ_UINT32 columns = (width + tileWidth - 1) / tileWidth;
    const OPJ_UINT32 tileRows = (height + tileHeight - 1) / tileHeight;
    // One tile's samples, plane after plane (red, green, blue), one byte each.
    std::vector<OPJ_BYTE> tile(static_cast<std::size_t>(tileWidth) * tileHeight * 3);
    for (OPJ_UINT32 ty = 0; ty < tileRows; ++ty) {
        for (OPJ_UINT32 tx = 0; tx < columns; ++tx) {
            const OPJ_UINT32 left = tx * tileWidth;
            const OPJ_UINT32 top = ty * tileHeight;
            // Edge tiles are narrower or shorter, so w and h can be less than the full tile size.
            const OPJ_UINT32 w = std::min(tileWidth, width - left);
            const OPJ_UINT32 h = std::min(tileHeight, height - top);
            const std::size_t plane = static_cast<std::size_t>(w) * h;
            for (OPJ_UINT32 y = 0; y < h; ++y) {
                const std::uint8_t* source = Row(image, static_cast<int>(top + y)) + static_cast<std::size_t>(left) * 3;
                // Planes are packed with stride w, not tileWidth, so an edge tile's data is
                // exactly plane * 3 bytes, matching the length passed to opj_write_tile.
                OPJ_BYTE* red = tile.data() + static_cast<std::size_t>(y) * w;
                for (OPJ_UINT32 x = 0; x < w; ++x) {
                    red[x] = source[3 * x];
                    red[plane + x] = source[3 * x + 1];
                    red[2 * plane + x] = source[3 * x + 2];
                }
            }
            // The tile index counts in raster order, row by row, matching the order of the loops.
            if (!opj_write_tile(codec.get(), ty * columns + tx, tile.data(), static_cast<OPJ_UINT32>(plane * 3),
                                stream.get())) {
                return failed("Cannot write the J2K image");
            }
        }
    }
    if (!opj_end_compress(codec.get(), stream.get())) {
        return failed("Cannot complete the J2K image");
    }
    // The stream is destroyed before FinishWriting, so openjpeg no longer refers to the file when
    // it is completed.
    stream.reset();
    return FinishWriting(file, error);
}

}  // namespace platform::imagefile::detail
