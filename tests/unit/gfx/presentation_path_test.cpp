// Which presentation path each OpenGL renderer gets.

#include "gfx/presentation_path.h"

#include <gtest/gtest.h>

namespace {

using gfx::PresentationPath;

// Runs each renderer string through both the path choice and the software check, so the two cannot
// drift apart unnoticed.
TEST(PresentationPath, ChosenFromRendererName) {
    struct Case {
        const char* renderer;
        PresentationPath path;
    };
    constexpr PresentationPath kCopy = PresentationPath::OffScreenCopy;
    constexpr PresentationPath kWindow = PresentationPath::WindowSurface;
    // The word LLVM alone must not select the copy: the AMD and SVGA3D rows contain it and still
    // expect kWindow. For zink the driver named in the parentheses decides, so llvmpipe gives
    // kCopy and the NVIDIA card kWindow.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", kCopy},
        {"softpipe", kCopy},
        {"Mesa DRI swrast", kCopy},
        {"Software Rasterizer", kCopy},
        {"SWR (LLVM 12.0.0, 256 bits)", kCopy},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))", kCopy},
        {"zink (lavapipe)", kCopy},
        {"LLVMPIPE (LLVM 17)", kCopy},  // any letter case
        {"", kCopy},                    // unknown: the path that works everywhere
        {"   ", kCopy},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", kWindow},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", kWindow},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", kWindow},
        {"virgl (Intel(R) UHD Graphics 620)", kWindow},
        {"zink Vulkan 1.3(NVIDIA GeForce RTX 3060 (NVIDIA_PROPRIETARY))", kWindow},
        {"SVGA3D; build: RELEASE;  LLVM;", kWindow},
        {"Mali-G52 (Panfrost)", kWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(gfx::ChoosePresentationPath(c.renderer), c.path);
        // Blank names must count as software too: the rows "" and "   " expect kCopy, so the
        // right-hand side is true for them.
        EXPECT_EQ(gfx::IsSoftwareRenderer(c.renderer), c.path == kCopy);
    }
}

}  // namespace
