// EMF and WMF through libUEMF: each file holds the page as one 24-bit device-independent bitmap
// stretched over a frame of the page's size at its resolution.
//
// libUEMF builds the whole file in memory and copies the bitmap into its record, so the memory
// peak is about twice the page; the DIB copy is dropped as soon as the record holds it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <uemf.h>
#include <uwmf.h>

#include "platform/imagefile/codecs.h"
#include "platform/fileio/fileio.h"

namespace platform::imagefile::detail {

namespace {
constexpr std::uint32_t kRecordSlack = 4096;

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
using RecordPtr = std::unique_ptr<char, FreeDeleter>;

// emf_free and wmf_free leave the file open when finish was never reached.
struct EmfTrackDeleter {
    void operator()(EMFTRACK* track) const {
        if (track->fp != nullptr) {
            std::fclose(track->fp);
            track->fp = nullptr;
        }
        emf_free(&track);
    }
};
struct EmfHandlesDeleter {
    void operator()(EMFHANDLES* handles) const { emf_htable_free(&handles); }
};
struct WmfTrackDeleter {
    void operator()(WMFTRACK* track) const {
        if (track->fp != nullptr) {
            std::fclose(track->fp);
            track->fp = nullptr;
        }
        wmf_free(&track);
    }
};
struct WmfHandlesDeleter {
    void operator()(WMFHANDLES* handles) const { wmf_htable_free(&handles); }
};

// The page as a bottom-up DIB: BGR rows padded to 4 bytes.
struct Dib {
    U_BITMAPINFOHEADER header{};
    std::unique_ptr<U_BITMAPINFO, FreeDeleter> info;
    std::vector<char> bits;
};

bool MakeDib(const BitmapView& image, Dib& dib, std::string& error) {
    const std::size_t rowBytes = (static_cast<std::size_t>(image.width) * 3 + 3) / 4 * 4;
    dib.bits.assign(rowBytes * static_cast<std::size_t>(image.height), 0);
    for (int r = 0; r < image.height; ++r) {
        RowToBgr(Row(image, r), image.width,
                 reinterpret_cast<std::uint8_t*>(dib.bits.data()) +
                     static_cast<std::size_t>(image.height - 1 - r) * rowBytes);
    }
    const auto ppm = [](double dpi) { return static_cast<std::int32_t>(std::lround(RecordedDpi(dpi) / 0.0254)); };
    dib.header = bitmapinfoheader_set(image.width, image.height, 1, 24, U_BI_RGB,
                                      static_cast<uint32_t>(dib.bits.size()), ppm(image.dpiX), ppm(image.dpiY), 0, 0);
    dib.info.reset(bitmapinfo_set(dib.header, nullptr));
    if (!dib.info) {
        error = "Not enough memory for the metafile's bitmap";
        return false;
    }
    return true;
}

// libUEMF closes its file in emf_finish/wmf_finish without telling whether every byte arrived;
// the size on disk does.
bool WroteExactly(const std::string& path, std::size_t expected, std::string& error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && static_cast<std::size_t>(status.st_size) == expected) {
        return true;
    }
    error = "Cannot write the metafile completely";
    return false;
}

// libUEMF counts the placeable header in the metafile header's size; readers that take the
// metafile proper (everything after the placeable header) expect only that.
bool CorrectWmfSize(const std::string& path, std::size_t total, std::string& error) {
    constexpr std::size_t kPlaceableBytes = 22;
    constexpr off_t kSizeField = kPlaceableBytes + 6;
    std::uint8_t field[4];
    PutLe32(field, static_cast<std::uint32_t>((total - kPlaceableBytes) / 2));
    // The file libUEMF wrote in our staging folder, reached through that folder held.
    fileio::HeldFolder folder;
    std::string name;
    fileio::UniqueFd fd;
    const bool written = folder.OpenParent(path, name) == 0 && folder.OpenBeneath(name, O_WRONLY, fd) == 0 &&
                         ::pwrite(fd.Get(), field, sizeof field, kSizeField) == static_cast<ssize_t>(sizeof field);
    if (fd.Close() != 0 || !written) {
        error = "Cannot complete the WMF file";
        return false;
    }
    return true;
}

std::int32_t HundredthsOfMillimetre(int pixels, double dpi) {
    return static_cast<std::int32_t>(std::lround(pixels * 2540.0 / RecordedDpi(dpi)));
}
}  // namespace

bool WriteEmf(const BitmapView& image, const std::string& path, std::string& error) {
    Dib dib;
    if (!MakeDib(image, dib, error)) {
        return false;
    }
    const auto bitsBytes = static_cast<std::uint32_t>(dib.bits.size());
    EMFTRACK* rawTrack = nullptr;
    // Room for every record at once, so the buffer never grows by copying.
    if (emf_start(path.c_str(), bitsBytes + kRecordSlack, kRecordSlack, &rawTrack) != 0) {
        error = "Cannot create the EMF file";
        return false;
    }
    std::unique_ptr<EMFTRACK, EmfTrackDeleter> track(rawTrack);
    EMFHANDLES* rawHandles = nullptr;
    if (emf_htable_create(16, 16, &rawHandles) != 0) {
        error = "Not enough memory for the EMF file";
        return false;
    }
    std::unique_ptr<EMFHANDLES, EmfHandlesDeleter> handles(rawHandles);

    const U_RECTL bounds{0, 0, image.width - 1, image.height - 1};
    const std::int32_t frameWidth = HundredthsOfMillimetre(image.width, image.dpiX);
    const std::int32_t frameHeight = HundredthsOfMillimetre(image.height, image.dpiY);
    const U_RECTL frame{0, 0, std::max(1, frameWidth - 1), std::max(1, frameHeight - 1)};
    // The reference device is the page itself, so one device unit is one pixel.
    const U_SIZEL device = sizel_set(image.width, image.height);
    const U_SIZEL millimetres = sizel_set(std::max(1, (frameWidth + 50) / 100), std::max(1, (frameHeight + 50) / 100));
    const auto append = [&](char* record) {
        return record != nullptr && emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), track.get(), 1) == 0;
    };
    if (!append(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, device, millimetres, 0))) {
        error = "Cannot write the EMF header";
        return false;
    }
    RecordPtr bitmap(U_EMRSTRETCHDIBITS_set(bounds, point32_set(0, 0), point32_set(image.width, image.height),
                                            point32_set(0, 0), point32_set(image.width, image.height), U_DIB_RGB_COLORS,
                                            U_SRCCOPY, dib.info.get(), bitsBytes, dib.bits.data()));
    std::vector<char>().swap(dib.bits);
    if (!bitmap || !append(bitmap.release()) || !append(U_EMREOF_set(0, nullptr, track.get()))) {
        error = "Not enough memory for the EMF bitmap record";
        return false;
    }
    const std::size_t total = track->used;
    if (emf_finish(track.get(), handles.get()) != 0) {
        error = "Cannot write the EMF file";
        return false;
    }
    return WroteExactly(path, total, error);
}

bool WriteWmf(const BitmapView& image, const std::string& path, std::string& error) {
    Dib dib;
    if (!MakeDib(image, dib, error)) {
        return false;
    }
    const auto bitsBytes = static_cast<std::uint32_t>(dib.bits.size());
    WMFTRACK* rawTrack = nullptr;
    if (wmf_start(path.c_str(), bitsBytes + kRecordSlack, kRecordSlack, &rawTrack) != 0) {
        error = "Cannot create the WMF file";
        return false;
    }
    std::unique_ptr<WMFTRACK, WmfTrackDeleter> track(rawTrack);
    WMFHANDLES* rawHandles = nullptr;
    if (wmf_htable_create(16, 16, &rawHandles) != 0) {
        error = "Not enough memory for the WMF file";
        return false;
    }
    std::unique_ptr<WMFHANDLES, WmfHandlesDeleter> handles(rawHandles);

    // The placeable header gives the frame in logical units of 1/dpi inch, so one unit is one
    // pixel. libUEMF takes the size in inches and multiplies back; the quarter pixel keeps a
    // float's rounding from losing the last one.
    const unsigned dpi = static_cast<unsigned>(std::clamp<long>(std::lround(RecordedDpi(image.dpiX)), 1, 65535));
    U_PAIRF inches{static_cast<float>((image.width + 0.25) / dpi), static_cast<float>((image.height + 0.25) / dpi)};
    const auto append = [&](char* record) {
        return record != nullptr && wmf_append(reinterpret_cast<U_METARECORD*>(record), track.get(), 1) == 0;
    };
    char* header = U_WMRHEADER_set(&inches, dpi);
    if (header == nullptr || wmf_header_append(reinterpret_cast<U_METARECORD*>(header), track.get(), 1) != 0 ||
        !append(U_WMRSETWINDOWORG_set(point16_set(0, 0))) ||
        !append(U_WMRSETWINDOWEXT_set(
            point16_set(static_cast<int16_t>(image.width), static_cast<int16_t>(image.height))))) {
        error = "Cannot write the WMF header";
        return false;
    }
    const U_POINT16 size = point16_set(static_cast<int16_t>(image.width), static_cast<int16_t>(image.height));
    RecordPtr bitmap(U_WMRSTRETCHDIB_set(point16_set(0, 0), size, point16_set(0, 0), size, U_DIB_RGB_COLORS, U_SRCCOPY,
                                         dib.info.get(), bitsBytes, dib.bits.data()));
    std::vector<char>().swap(dib.bits);
    if (!bitmap || !append(bitmap.release()) || !append(U_WMREOF_set())) {
        error = "Not enough memory for the WMF bitmap record";
        return false;
    }
    const std::size_t total = track->used;
    if (wmf_finish(track.get()) != 0) {
        error = "Cannot write the WMF file";
        return false;
    }
    return WroteExactly(path, total, error) && CorrectWmfSize(path, total, error);
}

}  // namespace platform::imagefile::detail
