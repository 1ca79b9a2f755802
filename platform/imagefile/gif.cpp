// GIF through giflib, with the 256-colour palette chosen and the pixels mapped by libimagequant.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>
#include <libimagequant.h>
#include <vector>

#include "platform/imagefile/codecs.h"
#include "platform/fileio/fileio.h"

namespace platform::imagefile::detail {

namespace {
struct LiqAttrDeleter {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct LiqImageDeleter {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct LiqResultDeleter {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};
struct ColorMapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// libimagequant asks for rows as RGBA when it needs them, so the page is never copied whole.
// It may ask from several threads at once; the callback only reads the view.
void FeedRow(liq_color rowOut[], int row, int width, void* userInfo) {
    const auto* image = static_cast<const BitmapView*>(userInfo);
    const std::uint8_t* source = Row(*image, row);
    for (int x = 0; x < width; ++x) {
        rowOut[x] = liq_color{source[3 * x], source[3 * x + 1], source[3 * x + 2], 255};
    }
}

std::string GifText(int code) {
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "error " + std::to_string(code);
}
}  // namespace

bool WriteGif(const BitmapView& image, const std::string& path, std::string& error) {
    std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
    if (!attr) {
        error = "Cannot start the GIF palette";
        return false;
    }
    liq_set_speed(attr.get(), 6);
    BitmapView source = image;
    std::unique_ptr<liq_image, LiqImageDeleter> input(
        liq_image_create_custom(attr.get(), FeedRow, &source, image.width, image.height, 0));
    liq_result* rawResult = nullptr;
    if (!input || liq_image_quantize(input.get(), attr.get(), &rawResult) != LIQ_OK) {
        error = "Cannot choose the GIF palette for an image of " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " pixels";
        return false;
    }
    std::unique_ptr<liq_result, LiqResultDeleter> result(rawResult);
    liq_set_dithering_level(result.get(), 1.0f);

    const std::size_t width = static_cast<std::size_t>(image.width);
    std::vector<std::uint8_t> indices(width * static_cast<std::size_t>(image.height));
    std::vector<unsigned char*> rows(static_cast<std::size_t>(image.height));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r] = indices.data() + r * width;
    }
    if (liq_write_remapped_image_rows(result.get(), input.get(), rows.data()) != LIQ_OK) {
        error = "Cannot map the image to its GIF palette";
        return false;
    }
    const liq_palette* palette = liq_get_palette(result.get());

    // A GIF colour table holds a power of two entries.
    int tableSize = 2;
    while (tableSize < static_cast<int>(palette->count)) {
        tableSize *= 2;
    }
    std::vector<GifColorType> colours(static_cast<std::size_t>(tableSize), GifColorType{0, 0, 0});
    for (unsigned i = 0; i < palette->count; ++i) {
        colours[i] = GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
    }
    std::unique_ptr<ColorMapObject, ColorMapDeleter> map(GifMakeMapObject(tableSize, colours.data()));
    if (!map) {
        error = "Not enough memory for the GIF colour table";
        return false;
    }

    // giflib's own open would make the file readable by its owner only.
    fileio::UniqueFd fd;
    if (const int created = fileio::CreateNewFile(path, 0666, fd)) {
        error = "Cannot create " + path + ": " + fileio::ErrorText(created);
        return false;
    }
    int code = 0;
    GifFileType* gif = EGifOpenFileHandle(fd.Get(), &code);
    if (gif == nullptr) {
        error = "Cannot create the GIF file: " + GifText(code);
        return false;
    }
    // giflib closes the descriptor with the file from here on.
    fd.Release();
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map.get()) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    for (int r = 0; ok && r < image.height; ++r) {
        ok = EGifPutLine(gif, rows[static_cast<std::size_t>(r)], image.width) == GIF_OK;
    }
    const int writeCode = gif->Error;
    // EGifCloseFile frees gif whatever happens.
    if (EGifCloseFile(gif, &code) != GIF_OK) {
        ok = false;
    } else {
        code = writeCode;
    }
    if (!ok) {
        error = "Cannot write the GIF image: " + GifText(code);
    }
    return ok;
}

}  // namespace platform::imagefile::detail
