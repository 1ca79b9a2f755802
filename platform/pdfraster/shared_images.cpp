#include "platform/pdfraster/shared_images.h"

#include <atomic>
#include <cmath>
#include <string_view>

#include "platform/mupdf/mupdf.h"

namespace platform::pdfraster::detail {

namespace {

// MuPDF calls the device back with only its context and device, so the use on this thread is
// found here.
thread_local SharedImages::Use* tActive = nullptr;

// The draw device's own functions, the same for every draw device.
struct DeviceFunctions {
    std::atomic<decltype(fz_device::fill_image)> fillImage{nullptr};
    std::atomic<decltype(fz_device::fill_image_mask)> fillImageMask{nullptr};
    std::atomic<decltype(fz_device::clip_image_mask)> clipImageMask{nullptr};
};
DeviceFunctions gDraw;

// The largest copy kept, as a share of the budget: an image drawn over most of a page at a high
// resolution is scaled as it is drawn, as before, and does not push out the many small ones.
constexpr std::size_t kLargestShare = 4;

// What an entry costs besides its pixels and its image, so that many small ones stay bounded too.
constexpr std::size_t kEntryBytes = 256;

}  // namespace

// One drawing of an image: MuPDF's reports on the context pass through here first.
struct SharedImages::Call {
    SharedImages* images;
    fz_image* image;
    fz_error_cb* error;
    void* errorUser;
    fz_warning_cb* warning;
    void* warningUser;
    int errors;
    int warnings;
};

SharedImages::~SharedImages() = default;

void SharedImages::Clear(fz_context* ctx) {
    {
        std::lock_guard guard(lock_);
        for (auto& [key, entry] : entries_) {
            if (!entry.ready) continue;
            fz_drop_image(ctx, entry.scaled);
            fz_drop_image(ctx, key.image);
        }
        entries_.clear();
        ages_.clear();
        bytes_ = 0;
    }
    std::map<fz_image*, Problems> problems;
    {
        std::lock_guard guard(problemsLock_);
        problems.swap(problems_);
    }
    for (auto& [image, noted] : problems) {
        if (noted.held) fz_drop_image(ctx, image);
    }
}

void SharedImages::Use::Attach(fz_device* device) {
    Detach();
    device_ = device;
    gDraw.fillImage.store(device->fill_image, std::memory_order_relaxed);
    gDraw.fillImageMask.store(device->fill_image_mask, std::memory_order_relaxed);
    gDraw.clipImageMask.store(device->clip_image_mask, std::memory_order_relaxed);
    device->fill_image = &SharedImages::FillImage;
    device->fill_image_mask = &SharedImages::FillImageMask;
    device->clip_image_mask = &SharedImages::ClipImageMask;
    previous_ = tActive;
    tActive = this;
}

void SharedImages::Use::Detach() {
    if (device_ == nullptr) return;
    device_->fill_image = gDraw.fillImage.load(std::memory_order_relaxed);
    device_->fill_image_mask = gDraw.fillImageMask.load(std::memory_order_relaxed);
    device_->clip_image_mask = gDraw.clipImageMask.load(std::memory_order_relaxed);
    device_ = nullptr;
    tActive = const_cast<Use*>(previous_);
}

void SharedImages::OnError(void* user, const char* message) {
    auto* call = static_cast<Call*>(user);
    ++call->errors;
    call->images->Note(call->image, true);
    if (call->error != nullptr) call->error(call->errorUser, message);
}

void SharedImages::OnWarning(void* user, const char* message) {
    auto* call = static_cast<Call*>(user);
    const std::string_view text(message);
    // A repeat's first showing was noted already.
    if (!text.starts_with("... repeated ") && !mupdf::IsStoreNote(text)) {
        ++call->warnings;
        call->images->Note(call->image, false);
    }
    if (call->warning != nullptr) call->warning(call->warningUser, message);
}

void SharedImages::Note(fz_image* image, bool error) {
    try {
        std::lock_guard guard(problemsLock_);
        Problems& noted = problems_[image];
        (error ? noted.errors : noted.warnings) += 1;
    } catch (...) {
        // Out of memory noting it: this page still counts its own report.
    }
}

void SharedImages::Account(fz_context* ctx, fz_image* image, const Call& call, Use& use) {
    if (call.errors != 0 || call.warnings != 0) {
        // The image lives while the page that drew it does; held from here on, its address stays
        // its own for as long as the note.
        fz_keep_image(ctx, image);
        bool held = false;
        {
            std::lock_guard guard(problemsLock_);
            auto noted = problems_.find(image);
            if (noted != problems_.end() && !noted->second.held) held = noted->second.held = true;
        }
        if (!held) fz_drop_image(ctx, image);
    }
    std::lock_guard guard(problemsLock_);
    auto noted = problems_.find(image);
    if (noted == problems_.end()) return;
    if (noted->second.errors != 0 && call.errors == 0) ++use.inheritedErrors_;
    if (noted->second.warnings != 0 && call.warnings == 0) ++use.inheritedWarnings_;
}

template <typename Draw>
void SharedImages::Watched(fz_context* ctx, Use& use, fz_image* image, const Draw& draw) {
    Call call{&use.images_, image, nullptr, nullptr, nullptr, nullptr, 0, 0};
    call.error = fz_error_callback(ctx, &call.errorUser);
    call.warning = fz_warning_callback(ctx, &call.warningUser);
    // Earlier warnings held back for repeating are reported now, as the page's own.
    fz_flush_warnings(ctx);
    fz_set_error_callback(ctx, &SharedImages::OnError, &call);
    fz_set_warning_callback(ctx, &SharedImages::OnWarning, &call);
    fz_try(ctx) { draw(); }
    fz_always(ctx) {
        fz_flush_warnings(ctx);
        fz_set_error_callback(ctx, call.error, call.errorUser);
        fz_set_warning_callback(ctx, call.warning, call.warningUser);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
    use.images_.Account(ctx, image, call, use);
}

void SharedImages::FillImage(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, float alpha,
                             fz_color_params params) {
    Use* use = tActive;
    if (use == nullptr || use->device_ != device) {
        gDraw.fillImage.load(std::memory_order_relaxed)(ctx, device, image, ctm, alpha, params);
        return;
    }
    Watched(ctx, *use, image, [&] { use->images_.FillImageFromCopy(ctx, device, image, ctm, alpha, params); });
}

void SharedImages::FillImageMask(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm,
                                 fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params) {
    const auto draw = gDraw.fillImageMask.load(std::memory_order_relaxed);
    Use* use = tActive;
    if (use == nullptr || use->device_ != device) {
        draw(ctx, device, image, ctm, colorspace, color, alpha, params);
        return;
    }
    Watched(ctx, *use, image, [&] { draw(ctx, device, image, ctm, colorspace, color, alpha, params); });
}

void SharedImages::ClipImageMask(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, fz_rect scissor) {
    const auto draw = gDraw.clipImageMask.load(std::memory_order_relaxed);
    Use* use = tActive;
    if (use == nullptr || use->device_ != device) {
        draw(ctx, device, image, ctm, scissor);
        return;
    }
    Watched(ctx, *use, image, [&] { draw(ctx, device, image, ctm, scissor); });
}

void SharedImages::FillImageFromCopy(fz_context* ctx, fz_device* device, fz_image* image, fz_matrix ctm, float alpha,
                                     fz_color_params params) {
    const auto draw = gDraw.fillImage.load(std::memory_order_relaxed);
    // Only what the draw device itself would scale down, and paint without blending, qualifies:
    // the copy then holds exactly the pixels the device would have painted.
    const bool qualifies = alpha == 1.0f && ctm.b == 0 && ctm.c == 0 && image->mask == nullptr && !image->imagemask &&
                           !image->use_colorkey && image->colorspace == fz_device_rgb(ctx) &&
                           std::fabs(ctm.a) < float(image->w) && std::fabs(ctm.d) < float(image->h);
    fz_image* scaled = nullptr;
    fz_irect box{};
    if (qualifies) {
        const fz_matrix gridded = fz_gridfit_matrix(0, ctm);
        box = fz_round_rect(fz_transform_rect(fz_unit_rect, gridded));
        const int width = box.x1 - box.x0;
        const int height = box.y1 - box.y0;
        const std::size_t bytes = std::size_t(width > 0 ? width : 0) * std::size_t(height > 0 ? height : 0) * 3;
        if (bytes != 0 && bytes <= budget_ / kLargestShare) {
            // The copy is scaled with its top left corner at the origin; moved by whole pixels, the
            // scaler gives the same pixels.
            fz_matrix atOrigin = gridded;
            atOrigin.e -= float(box.x0);
            atOrigin.f -= float(box.y0);
            scaled = Find(ctx, image, atOrigin, width, height, params);
        }
    }
    if (scaled == nullptr) {
        draw(ctx, device, image, ctm, alpha, params);
        return;
    }
    fz_try(ctx) {
        draw(ctx, device, scaled,
             fz_make_matrix(float(box.x1 - box.x0), 0, 0, float(box.y1 - box.y0), float(box.x0), float(box.y0)), 1.0f,
             params);
    }
    fz_always(ctx) { fz_drop_image(ctx, scaled); }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

fz_image* SharedImages::Find(fz_context* ctx, fz_image* image, fz_matrix atOrigin, int width, int height,
                             fz_color_params params) {
    const Key probe{image, width, height, params};
    bool building = false;
    try {
        std::unique_lock guard(lock_);
        for (auto found = entries_.find(probe); found != entries_.end(); found = entries_.find(probe)) {
            if (found->second.ready) {
                ages_.splice(ages_.end(), ages_, found->second.age);
                return fz_keep_image(ctx, found->second.scaled);
            }
            // Another thread is scaling it: the first pages of a document all want the same images
            // at once, and scaling each once leaves the processors to the rest of the pages.
            settled_.wait(guard);
        }
        entries_.emplace(probe, Entry{});
        building = true;
    } catch (...) {
        // Out of memory for the entry: scaled for this page alone.
    }
    fz_image* scaled = nullptr;
    const Scaling outcome = Scale(ctx, image, atOrigin, width, height, params, scaled);
    if (!building) return scaled;
    // An entry holds the image it was made from too, whose data counts.
    std::size_t bytes = fz_image_size(ctx, image) + kEntryBytes;
    if (outcome == Scaling::Done) bytes += std::size_t(width) * std::size_t(height) * 3;
    return Settle(ctx, probe, outcome, scaled, bytes);
}

SharedImages::Scaling SharedImages::Scale(fz_context* ctx, fz_image* image, fz_matrix atOrigin, int width, int height,
                                          fz_color_params params, fz_image*& out) {
    fz_pixmap* painted = nullptr;
    fz_pixmap* opaque = nullptr;
    fz_device* device = nullptr;
    fz_var(painted);
    fz_var(opaque);
    fz_var(device);
    volatile Scaling outcome = Scaling::Failed;
    fz_try(ctx) {
        // A draw device of its own (not the page's, whose fill this is) scales and paints the image
        // over transparency, as the page's device would over the page.
        painted = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 1);
        fz_clear_pixmap(ctx, painted);
        device = fz_new_draw_device(ctx, fz_identity, painted);
        fz_fill_image(ctx, device, image, atOrigin, 1.0f, params);
        fz_close_device(ctx, device);
        // Every pixel must be covered; one the image left uncovered would hide the page under it.
        bool covered = true;
        for (int y = 0; y < height && covered; ++y) {
            const unsigned char* row = painted->samples + std::ptrdiff_t(y) * painted->stride;
            for (int x = 0; x < width; ++x) {
                if (row[x * 4 + 3] != 255) {
                    covered = false;
                    break;
                }
            }
        }
        if (!covered) {
            outcome = Scaling::NotOpaque;
        } else {
            opaque = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 0);
            for (int y = 0; y < height; ++y) {
                const unsigned char* from = painted->samples + std::ptrdiff_t(y) * painted->stride;
                unsigned char* to = opaque->samples + std::ptrdiff_t(y) * opaque->stride;
                for (int x = 0; x < width; ++x, from += 4, to += 3) {
                    to[0] = from[0];
                    to[1] = from[1];
                    to[2] = from[2];
                }
            }
            out = fz_new_image_from_pixmap(ctx, opaque, nullptr);
            outcome = Scaling::Done;
        }
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, painted);
        fz_drop_pixmap(ctx, opaque);
    }
    fz_catch(ctx) {
        out = nullptr;
        outcome = Scaling::Failed;
    }
    return outcome;
}

fz_image* SharedImages::Settle(fz_context* ctx, const Key& probe, Scaling outcome, fz_image* scaled,
                               std::size_t bytes) {
    {
        std::lock_guard guard(lock_);
        auto entry = entries_.find(probe);
        // Memory ran out scaling it: not remembered, the next page tries again. A copy larger than
        // the budget is used for this page and not kept.
        bool keep = outcome != Scaling::Failed && bytes <= budget_;
        if (keep) {
            while (!ages_.empty() && bytes_ + bytes > budget_) {
                auto oldest = entries_.find(ages_.front());
                bytes_ -= oldest->second.bytes;
                fz_drop_image(ctx, oldest->second.scaled);
                fz_drop_image(ctx, oldest->first.image);
                entries_.erase(oldest);
                ages_.pop_front();
            }
            try {
                ages_.push_back(probe);
            } catch (...) {
                keep = false;
            }
        }
        if (keep) {
            // A copy that cannot be drawn from (not opaque) is remembered too, so the next page does
            // not scale the image again only to find the same.
            entry->second.scaled = fz_keep_image(ctx, scaled);
            entry->second.bytes = bytes;
            entry->second.age = std::prev(ages_.end());
            entry->second.ready = true;
            fz_keep_image(ctx, probe.image);
            bytes_ += bytes;
        } else {
            entries_.erase(entry);
        }
    }
    settled_.notify_all();
    return scaled;
}

}  // namespace platform::pdfraster::detail
