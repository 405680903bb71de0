#include "blobs/fps_overlay.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "blobs/quads.h"

namespace {

// Every character the text uses, one cell each in the texture.
constexpr char kCharacters[] = "0123456789.FPS: -";
constexpr int kCellCount = sizeof kCharacters - 1;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 22;
constexpr double kFontSize = 17.0;
constexpr float kMargin = 5.0f;

struct SurfaceCloser {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextCloser {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// White characters with a dark outline, readable over any colour, each centred in its cell.
std::unique_ptr<cairo_surface_t, SurfaceCloser> DrawCharacters() {
    std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCellWidth * kCellCount, kCellHeight));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    std::unique_ptr<cairo_t, ContextCloser> cr(cairo_create(surface.get()));
    cairo_select_font_face(cr.get(), "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr.get(), kFontSize);
    cairo_set_line_width(cr.get(), 3.0);
    cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
    for (int i = 0; i < kCellCount; ++i) {
        const char glyph[2] = {kCharacters[i], '\0'};
        cairo_text_extents_t extents;
        cairo_text_extents(cr.get(), glyph, &extents);
        cairo_move_to(cr.get(), i * kCellWidth + (kCellWidth - extents.x_advance) / 2.0,
                      kCellHeight - 5.0);
        cairo_text_path(cr.get(), glyph);
        cairo_set_source_rgba(cr.get(), 0.0, 0.0, 0.0, 0.8);
        cairo_stroke_preserve(cr.get());
        cairo_set_source_rgb(cr.get(), 1.0, 1.0, 1.0);
        cairo_fill(cr.get());
    }
    cairo_surface_flush(surface.get());
    return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS ? std::move(surface) : nullptr;
}

}  // namespace

bool FpsCounter::Count(double seconds) {
    if (frames_ < 0) {
        intervalStart_ = seconds;
        frames_ = 0;
        return false;
    }
    ++frames_;
    const double elapsed = seconds - intervalStart_;
    if (elapsed < 1.0) {
        return false;
    }
    rate_ = static_cast<double>(frames_) / elapsed;
    intervalStart_ = seconds;
    frames_ = 0;
    return true;
}

bool FpsOverlay::Init(gfx::Device* device) {
    Release();
    const auto characters = DrawCharacters();
    if (!characters || device == nullptr ||
        !device->CreateTexture(kCellWidth * kCellCount, kCellHeight, 1, gfx::USAGE_DYNAMIC,
                               gfx::FMT_A8R8G8B8, gfx::POOL_DEFAULT, &glyphs_, nullptr)) {
        return false;
    }
    gfx::LockedRect locked{};
    if (!glyphs_->LockRect(0, &locked, nullptr, gfx::LOCK_DISCARD)) {
        Release();
        return false;
    }
    // cairo keeps premultiplied B, G, R, A per pixel; the texture takes straight alpha.
    const unsigned char* from = cairo_image_surface_get_data(characters.get());
    const int fromPitch = cairo_image_surface_get_stride(characters.get());
    for (int y = 0; y < kCellHeight; ++y) {
        const unsigned char* in = from + y * fromPitch;
        unsigned char* out = static_cast<unsigned char*>(locked.bits) + y * locked.pitch;
        for (int x = 0; x < kCellWidth * kCellCount; ++x, in += 4, out += 4) {
            const unsigned alpha = in[3];
            for (int c = 0; c < 3; ++c) {
                out[c] = alpha == 0 ? 0 : static_cast<unsigned char>(in[c] * 255u / alpha);
            }
            out[3] = static_cast<unsigned char>(alpha);
        }
    }
    glyphs_->UnlockRect(0);
    std::snprintf(text_, sizeof text_, "FPS: --");
    counter_ = FpsCounter();
    return true;
}

void FpsOverlay::Release() {
    gfx::SafeRelease(glyphs_);
}

void FpsOverlay::Draw(gfx::Device* device, double seconds) {
    if (glyphs_ == nullptr) {
        return;
    }
    if (counter_.Count(seconds)) {
        std::snprintf(text_, sizeof text_, "FPS: %.1f", counter_.Rate());
    }
    SetOverlayStates(device, glyphs_);
    float x = kMargin;
    for (const char* c = text_; *c != '\0'; ++c, x += kCellWidth) {
        const char* cell = std::strchr(kCharacters, *c);
        if (cell == nullptr) {
            continue;
        }
        const float u0 = static_cast<float>(cell - kCharacters) / kCellCount;
        const float u1 = u0 + 1.0f / kCellCount;
        DrawTexturedQuad(device, QuadRect{u0, 0.0f, u1, 1.0f},
                         QuadRect{x, kMargin, x + kCellWidth, kMargin + kCellHeight});
    }
    device->SetRenderState(gfx::RS_ALPHABLENDENABLE, false);
}
