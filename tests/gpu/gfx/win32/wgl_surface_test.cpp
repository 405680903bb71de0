// The WGL surface and the GL loader under Wine (llvmpipe), on the test prefix's Xvfb.
#include "platform/win32/wgl_surface.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>

#include "platform/win32/gl_loader.h"

namespace {

using platform::win32::WglSurface;

// Clears a small framebuffer of its own to the colour and reads one pixel back (RGBA).
std::array<uint8_t, 4> ClearAndRead(float r, float g, float b) {
    // Needs a current context with its functions loaded. Drawing goes to a 4 x 4 buffer rather
    // than the window, whose pixels are not dependable while it is hidden.
    GLuint colour = 0;
    GLuint fbo = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::array<uint8_t, 4> pixel{};
    // One RGBA pixel of four bytes fills the array exactly. Components of 0 and 1 come back as 0
    // and 255 without rounding, so callers can compare for equality.
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    return pixel;
}

TEST(WglSurfaceTest, HiddenSurfaceGivesACoreContextWithEveryFunction) {
    // Window handle 0 asks for an off-screen surface of the given size.
    auto surface = WglSurface::Create(0, 64, 32);
    ASSERT_NE(surface, nullptr) << platform::win32::MissingGlFunction();
    const WglSurface::Info info = surface->GetInfo();
    EXPECT_TRUE(info.offScreen);
    EXPECT_FALSE(info.renderer.empty());
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Major and minor are joined into one number, so 3.3 gives 33 and passes, as does 4.0 with 40,
    // while 3.2 gives 32 and fails.
    EXPECT_GE(major * 10 + minor, 33);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_EQ(ClearAndRead(1.0f, 0.0f, 1.0f), (std::array<uint8_t, 4>{255, 0, 255, 255}));
    // GL keeps an error until it is asked for, so this one check covers the calls made above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(WglSurfaceTest, ContextMovesToAnotherThreadAndBack) {
    auto surface = WglSurface::Create(0, 16, 16);
    ASSERT_NE(surface, nullptr);
    // A context can be current on one thread at a time, so this thread must let go before the
    // other can take it.
    surface->ReleaseCurrent();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);

    // Written by the other thread and read after join, which makes plain variables enough. If
    // MakeCurrent fails there, the zeros stay and the colour check fails too.
    std::array<uint8_t, 4> drawnThere{};
    bool currentThere = false;
    std::thread render([&] {
        currentThere = surface->MakeCurrent();
        if (currentThere) {
            drawnThere = ClearAndRead(0.0f, 1.0f, 0.0f);
            // Released before the thread ends, so that the first thread can take the context
            // again.
            surface->ReleaseCurrent();
        }
    });
    render.join();
    EXPECT_TRUE(currentThere);
    EXPECT_EQ(drawnThere, (std::array<uint8_t, 4>{0, 255, 0, 255}));

    ASSERT_TRUE(surface->MakeCurrent());
    // Each step clears to a colour of its own, so a pixel left from an earlier step cannot pass.
    EXPECT_EQ(ClearAndRead(0.0f, 0.0f, 1.0f), (std::array<uint8_t, 4>{0, 0, 255, 255}));
}

TEST(WglSurfaceTest, NoSurfaceWithoutAWindow) {
    // Without a window the size must be positive: a width of 0 and a height of -1 are both
    // refused.
    EXPECT_EQ(WglSurface::Create(0, 0, 10), nullptr);
    EXPECT_EQ(WglSurface::Create(0, 10, -1), nullptr);
    // A handle that names no window.
    EXPECT_EQ(WglSurface::Create(0x7FFF0123, 0, 0), nullptr);
    // Makes a handle that was valid once and is now stale. The size 0 x 0 is not what is refused,
    // since the pacing test passes the same size with a live window and succeeds.
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(WglSurface::Create(reinterpret_cast<std::uintptr_t>(gone), 0, 0), nullptr);
}

TEST(WglSurfaceTest, LoaderNeedsACurrentContext) {
    // Drops a context an earlier test may have left current on this thread, so the outcome does
    // not depend on test order.
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_FALSE(platform::win32::LoadGlFunctions());
    EXPECT_STRNE(platform::win32::MissingGlFunction(), "");
}

// Wine on Xvfb accepts swap interval 1 and does not wait for a retrace: the surface notices
// and paces the frames itself. (On a driver that honours the interval it stays unpaced.)
TEST(WglSurfaceTest, WindowSurfacePacesWhereSwapsDoNotWait) {
    HWND window = CreateWindowExW(0, L"STATIC", L"pacing", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    {
        // The surface lives in an inner block so that it is gone before its window is destroyed.
        auto surface = WglSurface::Create(reinterpret_cast<std::uintptr_t>(window), 0, 0);
        ASSERT_NE(surface, nullptr);
        EXPECT_FALSE(surface->GetInfo().offScreen);
        EXPECT_GT(surface->GetInfo().refreshRate, 0.0);
        // The pacing flag is read after the loop, since the surface has to see real swaps before
        // it can tell that they do not wait.
        for (int frame = 0; frame < 60; ++frame) {
            glClearColor(0.0f, 0.0f, frame / 60.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            EXPECT_TRUE(surface->Present());
        }
        EXPECT_TRUE(surface->GetInfo().paced);
    }
    DestroyWindow(window);
}

}  // namespace
