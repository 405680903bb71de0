#pragma once

// A device of a given size for GPU tests, and small drawing helpers. Headless by default;
// the end-to-end build of the same tests runs them on X windows of a private Xvfb.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/gfx.h"
#include "platform/native_window.h"

namespace gfx_test {

// Pre-transformed vertex with one texture-coordinate set.
struct TexturedVertex {
    float x, y, z, rhw, u, v;
};
constexpr gfx::Dword kTexturedFvf = gfx::FVF_XYZRHW | gfx::FVF_TEX1;

// Pre-transformed vertex with a colour and one texture-coordinate set.
struct TintedVertex {
    float x, y, z, rhw;
    gfx::Color color;
    float u, v;
};
constexpr gfx::Dword kTintedFvf = gfx::FVF_XYZRHW | gfx::FVF_DIFFUSE | gfx::FVF_TEX1;

// Makers of X test windows; unset: headless devices.
struct WindowMaker {
    platform::NativeWindow (*map)(int width, int height);
    void (*destroy)(platform::NativeWindow window);
    bool windowSurface;  // present through the EGL window surface, not shared memory
};
inline const WindowMaker*& X11Windows() {
    static const WindowMaker* maker = nullptr;
    return maker;
}

class HeadlessDevice : public ::testing::Test {
  protected:
    void OpenDevice(int width, int height) {
        const WindowMaker* x = X11Windows();
        gfx::SetBackend(x ? gfx::Backend::NativeWindows : gfx::Backend::Headless);
        baseline_ = gfx::LiveObjectCount();
        if (x) {
            gfx::CapLimits limits;
            limits.noOffScreenCopy = x->windowSurface;
            gfx::SetCapLimits(limits);
            window_ = x->map(width, height);
        } else {
            window_ = gfx::CreateHeadlessWindow(width, height);
        }
        d3d_ = gfx::Direct3DCreate9(gfx::SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        gfx::PresentParameters pp;
        pp.SwapEffect = gfx::SWAPEFFECT_FLIP;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = gfx::FMT_D16;
        ASSERT_TRUE(d3d_->CreateDevice(gfx::ADAPTER_DEFAULT, gfx::DEVTYPE_HAL, window_,
                                       gfx::CREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_));
        device_->SetRenderState(gfx::RS_ZENABLE, 0);
        device_->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    }

    void TearDown() override {
        gfx::SafeRelease(device_);
        gfx::SafeRelease(d3d_);
        if (X11Windows()) {
            X11Windows()->destroy(window_);
        } else {
            gfx::DestroyHeadlessWindow(window_);
        }
        gfx::SetCapLimits({});
        EXPECT_EQ(gfx::LiveObjectCount(), baseline_) << "graphics objects leaked";
    }

    // Back buffer pixels, RGBA, row 0 on top.
    std::vector<uint8_t> BackBuffer() {
        std::vector<uint8_t> rgba;
        unsigned w = 0, h = 0;
        EXPECT_TRUE(device_->ReadBackBuffer(&rgba, &w, &h));
        return rgba;
    }

    static uint32_t Pixel(const std::vector<uint8_t>& rgba, unsigned width, unsigned x,
                          unsigned y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | p[3];
    }

    // Draws a textured quad (fan) from (x0, y0) to (x1, y1) with texture corners (u0, v0) to
    // (u1, v1), using whatever states and texture are set.
    void DrawQuad(float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0, float u1 = 1,
                  float v1 = 1) {
        const TexturedVertex quad[4] = {{x0, y0, 0, 1, u0, v0},
                                        {x1, y0, 0, 1, u1, v0},
                                        {x1, y1, 0, 1, u1, v1},
                                        {x0, y1, 0, 1, u0, v1}};
        ASSERT_TRUE(device_->SetFVF(kTexturedFvf));
        ASSERT_TRUE(device_->DrawPrimitiveUP(gfx::PT_TRIANGLEFAN, 2, quad, sizeof(TexturedVertex)));
    }

    void DrawTintedQuad(float x0, float y0, float x1, float y1, gfx::Color color) {
        const TintedVertex quad[4] = {{x0, y0, 0, 1, color, 0, 0},
                                      {x1, y0, 0, 1, color, 1, 0},
                                      {x1, y1, 0, 1, color, 1, 1},
                                      {x0, y1, 0, 1, color, 0, 1}};
        ASSERT_TRUE(device_->SetFVF(kTintedFvf));
        ASSERT_TRUE(device_->DrawPrimitiveUP(gfx::PT_TRIANGLEFAN, 2, quad, sizeof(TintedVertex)));
    }

    // A 2-D texture filled from 8-bit RGBA texels (row 0 first).
    gfx::Texture* MakeTexture(unsigned w, unsigned h, const std::vector<uint32_t>& argb) {
        gfx::Texture* texture = nullptr;
        EXPECT_TRUE(device_->CreateTexture(w, h, 1, gfx::USAGE_DYNAMIC, gfx::FMT_A8R8G8B8,
                                           gfx::POOL_DEFAULT, &texture, nullptr));
        if (!texture)
            return nullptr;
        gfx::LockedRect locked;
        EXPECT_TRUE(texture->LockRect(0, &locked, nullptr, gfx::LOCK_DISCARD));
        for (unsigned y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                    static_cast<size_t>(y) * locked.pitch);
            for (unsigned x = 0; x < w; ++x)
                row[x] = argb[y * w + x];
        }
        EXPECT_TRUE(texture->UnlockRect(0));
        return texture;
    }

    platform::NativeWindow window_ = 0;
    gfx::Direct3D* d3d_ = nullptr;
    gfx::Device* device_ = nullptr;
    int baseline_ = 0;
};

}  // namespace gfx_test
