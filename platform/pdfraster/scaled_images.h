#pragma once
// Images a document draws smaller than their pixels, kept scaled for the next page that draws them
// the same size. A logo, letterhead or photo repeated on every page is scaled once per document
// instead of once per page, which is most of the time such a page takes to draw. Internal to the
// rasteriser.
//
// The draw device of a page is pointed at these through Use. An image qualifies when it is
// opaque DeviceRGB, painted fully opaque, unrotated, and drawn smaller than its pixels, and its
// copy is no more than a quarter of the budget. It is then always drawn from its scaled copy, made on first use by
// MuPDF's own scaler exactly as the draw device would scale it, so a page comes out the same whether its images were
// scaled for it or for an earlier page, and the same as MuPDF draws it without the copies. Anything else is drawn by
// the device as it is.
#include <condition_variable>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include <mupdf/fitz.h>

namespace platform::pdfraster::detail {

class ScaledImages {
public:
    // The copies together stay under budget bytes; the oldest go first.
    explicit ScaledImages(std::size_t budget = kDefaultBudget) : budget_(budget) {}
    ~ScaledImages();
    ScaledImages(const ScaledImages&) = delete;
    ScaledImages& operator=(const ScaledImages&) = delete;

    // Drops every copy; ctx is a context of the document the images came from. Must run before
    // that context goes.
    void Clear(fz_context* ctx);

    // Points a draw device's image fills at the copies, on the calling thread, from Attach until
    // Detach or the object goes. The device must be run on this thread only, and kept until then.
    class Use {
    public:
        explicit Use(ScaledImages& images) : images_(images) {}
        ~Use() { Detach(); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        void Attach(fz_device* device);
        void Detach();

    private:
        ScaledImages& images_;
        fz_device* device_ = nullptr;
        void (*deviceFill_)(fz_context*, fz_device*, fz_image*, fz_matrix, float, fz_color_params) = nullptr;
        const Use* previous_ = nullptr;
        friend class ScaledImages;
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

    static void FillImage(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, float alpha,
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
};

}  // namespace platform::pdfraster::detail
