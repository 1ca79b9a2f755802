#pragma once
// What the threads drawing one document share about its images. Internal to the rasteriser.
//
// Scaled copies. A logo, letterhead or photo repeated on every page, drawn smaller than its pixels,
// was scaled again for every page, most of the time such a page takes to draw; now it is scaled
// once per document. An image qualifies when it is opaque DeviceRGB, painted fully opaque,
// unrotated, drawn smaller than its pixels, and its copy is no more than a quarter of the budget.
// It is then always drawn from its scaled copy, made on first use by MuPDF's own scaler exactly as
// the draw device would scale it, so a page comes out the same whether its images were scaled for
// it or for an earlier page, and the same as MuPDF draws it without the copies. Anything else is
// drawn by the device as it is.
//
// Problems met decoding an image. MuPDF keeps a decoded image for the pages after, so an image
// that cannot be decoded whole reports its error only on the page that decoded it first, which with
// several threads is any of the pages showing it. Every page that draws such an image is told so
// (Use::InheritedErrors), and lost content as the first one did.
#include <condition_variable>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include <mupdf/fitz.h>

namespace platform::pdfraster::detail {

class SharedImages {
public:
    // The copies together stay under budget bytes; the oldest go first.
    explicit SharedImages(std::size_t budget = kDefaultBudget) : budget_(budget) {}
    ~SharedImages();
    SharedImages(const SharedImages&) = delete;
    SharedImages& operator=(const SharedImages&) = delete;

    // Drops every copy and every image held for its problems; ctx is a context of the document the
    // images came from. Must run before that context goes.
    void Clear(fz_context* ctx);

    // Points a draw device's image calls at the copies and the problems, on the calling thread, from
    // Attach until Detach or the object goes. The device must be run on this thread only, and kept
    // until then.
    class Use {
    public:
        explicit Use(SharedImages& images) : images_(images) {}
        ~Use() { Detach(); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        void Attach(fz_device* device);
        void Detach();

        // Images the device drew whose errors (warnings) were reported while another page decoded
        // them, counted once per drawing.
        int InheritedErrors() const { return inheritedErrors_; }
        int InheritedWarnings() const { return inheritedWarnings_; }

    private:
        SharedImages& images_;
        fz_device* device_ = nullptr;
        const Use* previous_ = nullptr;
        int inheritedErrors_ = 0;
        int inheritedWarnings_ = 0;
        friend class SharedImages;
    };

    static constexpr std::size_t kDefaultBudget = std::size_t(64) << 20;

private:
    struct Key {
        fz_image* image;  // held, so its address cannot name another image while the copy lives
        int width;
        int height;
        fz_color_params params;
        bool operator<(const Key& other) const {
            return std::tie(image, width, height, params.ri, params.bp, params.op, params.opm) <
                   std::tie(other.image, other.width, other.height, other.params.ri, other.params.bp, other.params.op,
                            other.params.opm);
        }
    };
    struct Entry {
        fz_image* scaled = nullptr;  // null when the image cannot be drawn from a copy
        std::size_t bytes = 0;
        std::list<Key>::iterator age;
        bool ready = false;  // false while one thread scales it; the others wait
    };
    enum class Scaling { Done, NotOpaque, Failed };
    // What MuPDF reported about one image, once any page did.
    struct Problems {
        int errors = 0;
        int warnings = 0;
        bool held = false;  // the image is kept, so its address names no other image
    };
    struct Call;

    static void FillImage(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, float alpha,
                          fz_color_params params);
    static void FillImageMask(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm,
                              fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params);
    static void ClipImageMask(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, fz_rect scissor);
    // Draws image through draw with MuPDF's reports on ctx watched; then tells use of problems that
    // another page's drawing of the image met.
    template <typename Draw>
    static void Watched(fz_context* ctx, Use& use, fz_image* image, const Draw& draw);
    static void OnError(void* call, const char* message);
    static void OnWarning(void* call, const char* message);
    // Notes a problem with image as it is reported, before MuPDF keeps what it decoded for others.
    void Note(fz_image* image, bool error);
    // After a drawing of image: holds it when it had problems, and counts for use those the drawing
    // did not meet itself.
    void Account(fz_context* ctx, fz_image* image, const Call& call, Use& use);
    void FillImageFromCopy(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, float alpha,
                           fz_color_params params);
    // The copy of image at width x height (kept, the caller drops it), or null to draw it as it is.
    fz_image* Find(fz_context* ctx, fz_image* image, fz_matrix atOrigin, int width, int height, fz_color_params params);
    static Scaling Scale(fz_context* ctx, fz_image* image, fz_matrix atOrigin, int width, int height,
                         fz_color_params params, fz_image*& out);
    // Ends the entry this thread made for probe with what scaling gave, and wakes the threads
    // waiting for it; returns scaled (null: the image is drawn as it is), the caller's to drop.
    fz_image* Settle(fz_context* ctx, const Key& probe, Scaling outcome, fz_image* scaled, std::size_t bytes);

    const std::size_t budget_;
    std::mutex lock_;
    std::condition_variable settled_;
    std::map<Key, Entry> entries_;
    std::list<Key> ages_;  // oldest first
    std::size_t bytes_ = 0;
    // Never held while calling MuPDF: a problem is noted from inside MuPDF's error report.
    std::mutex problemsLock_;
    std::map<fz_image*, Problems> problems_;
};

}  // namespace platform::pdfraster::detail
