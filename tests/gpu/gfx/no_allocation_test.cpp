// The calls a frame makes do not allocate once the first frame has run: every operator new
// of this program is counted while a frame's worth of calls repeats.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "blobs/picture_fade.h"
#include "blobs/user_textures.h"
#include "headless_device.h"
#include "support/portable_test.h"
#include "support/test_pictures.h"

// The replacement pair below is matched; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Counts calls to operator new and is never lowered by a delete, so memory taken and given back
// within one frame still shows. It is atomic because a thread other than the test's may allocate
// too.
std::atomic<long> allocations{0};
}

// The library's default operator new[] forwards to this function, so arrays are counted as well.
// Direct malloc calls, such as those of a C library, are not.
void* operator new(std::size_t size) {
    // Relaxed order is enough: the counter is a bare number and no other data is published through
    // it.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, so a request for
    // zero bytes takes one byte instead.
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// The memory came from malloc in the operator above, so it has to go back through free.
void operator delete(void* p) noexcept {
    std::free(p);
}
// The form called where the size of the object is known. The size is ignored, since free needs the
// pointer alone.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace gfx_test {
namespace {

using namespace gfx;

// FS writes two colour outputs, so a pass can fill two render targets at once. VS uses the matrix
// and FS the texture, so both parameters the frame sets by name are in use.
const char kEffect[] = R"(
texture2d g_tSource { filter = linear; address = clamp; }
matrix g_mWorldViewProjection;
vertex VS %{ out vec2 uv; void main() { gl_Position = gfx_PixelToClip(gfx_Position);
    uv = (vec4(gfx_TexCoord0.xy, 0.0, 1.0) * g_mWorldViewProjection).xy; } %}
fragment FS %{ in vec2 uv; void main() { gfx_Target0 = texture(g_tSource, uv);
    gfx_Target1 = vec4(uv, 0.0, 1.0); } %}
technique Blend { pass P0 { vertex = VS; fragment = FS; AlphaBlendEnable = true;
    SrcBlend = One; DestBlend = One; ZEnable = false; } }
)";

class NoAllocationTest : public HeadlessDevice {
  protected:
    // The device has the same 64 x 48 size as the render targets and the tinted quad of the first
    // test.
    void SetUp() override { OpenDevice(64, 48); }
};

TEST_F(NoAllocationTest, FrameCallsDoNotAllocateAfterTheFirstFrame) {
    Effect* effect = nullptr;
    // The size leaves out the terminating zero that the string literal adds.
    ASSERT_TRUE(CreateEffect(device_, kEffect, sizeof(kEffect) - 1, 0, &effect));
    Texture *a = nullptr, *b = nullptr;
    ASSERT_TRUE(device_->CreateTexture(64, 48, 1, USAGE_RENDERTARGET, FMT_A16B16G16R16F,
                                       POOL_DEFAULT, &a, nullptr));
    ASSERT_TRUE(device_->CreateTexture(64, 48, 1, USAGE_RENDERTARGET, FMT_A16B16G16R16F,
                                       POOL_DEFAULT, &b, nullptr));
    VertexBuffer* buffer = nullptr;
    // Room for six vertices of 48 bytes, 288 bytes in all. The format value is the one the frame
    // later gives to SetFVF.
    ASSERT_TRUE(device_->CreateVertexBuffer(6 * 48, USAGE_DYNAMIC | USAGE_WRITEONLY, 0x700404,
                                            POOL_DEFAULT, &buffer, nullptr));
    Texture* logo = MakeTexture(2, 2, {0x80FF0000, 0x8000FF00, 0x800000FF, 0x80FFFFFF});
    Matrix identity;
    MatrixIdentity(&identity);

    // One frame's worth of calls. Everything it uses is created before it, so the lambda sets
    // state, draws, and releases the references it took.
    auto frame = [&] {
        Surface *back = nullptr, *depth = nullptr, *sa = nullptr, *sb = nullptr;
        device_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1.0f, 0);
        device_->BeginScene();
        device_->GetRenderTarget(0, &back);
        device_->GetDepthStencilSurface(&depth);
        // The depth surface fetched just before is taken off while drawing goes to the textures,
        // and line for line put back with the back buffer after the blobs.
        device_->SetDepthStencilSurface(nullptr);
        a->GetSurfaceLevel(0, &sa);
        b->GetSurfaceLevel(0, &sb);
        device_->SetRenderTarget(0, sa);
        device_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
        void* data = nullptr;
        // A discarding lock gives up the old contents, so the loop below rewrites the whole
        // buffer: 6 * 12 floats of 4 bytes are its 288 bytes.
        buffer->Lock(0, 0, &data, LOCK_DISCARD);
        auto* v = static_cast<float*>(data);
        // Float 3 of each vertex becomes 1; the others follow i % 7, so i = 5 gives 2.5 and i =
        // 15, which is float 3 of the second vertex, gives 1.
        for (int i = 0; i < 6 * 12; ++i)
            v[i] = (i % 12 == 3) ? 1.0f : 0.5f * (i % 7);
        buffer->Unlock();
        device_->SetStreamSource(0, buffer, 0, 48);
        device_->SetFVF(0x700404);
        effect->SetMatrix("g_mWorldViewProjection", &identity);
        effect->SetTechnique("Blend");
        // Blobs 0, 2 and 4 draw without a texture into both surfaces; blobs 1 and 3 read texture a
        // and draw into b alone. The switching covers changes of target count and source, and a
        // texture is never read while it is being drawn to.
        for (int blob = 0; blob < 5; ++blob) {
            effect->SetTexture("g_tSource", blob % 2 ? a : nullptr);
            unsigned passes = 0;
            effect->Begin(&passes, 0);
            // Begin reports the number of passes; technique Blend declares one, so the body runs
            // once for each blob.
            for (unsigned p = 0; p < passes; ++p) {
                device_->SetRenderTarget(0, blob % 2 ? sb : sa);
                device_->SetRenderTarget(1, blob % 2 ? nullptr : sb);
                effect->BeginPass(p);
                effect->CommitChanges();
                device_->DrawPrimitive(PT_TRIANGLELIST, 0, 2);
                effect->EndPass();
            }
            effect->End();
        }
        // Blob 4 is even and leaves the surface of b bound as target 1. Unbinding it here returns
        // the device to the single back buffer with its depth surface.
        device_->SetDepthStencilSurface(depth);
        device_->SetRenderTarget(0, back);
        device_->SetRenderTarget(1, nullptr);
        device_->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
        device_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        device_->SetRenderState(RS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        device_->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        device_->SetTexture(0, logo);
        DrawQuad(5, 40, 15, 30, 0, 1, 1, 0);
        DrawTintedQuad(0, 0, 64, 48, 0x80808080);
        // Render states outlast the frame, so blending is switched off again before the next one.
        device_->SetRenderState(RS_ALPHABLENDENABLE, 0);
        // These four references were taken in this frame; without the releases each repeat would
        // add more.
        SafeRelease(sa);
        SafeRelease(sb);
        SafeRelease(depth);
        SafeRelease(back);
        device_->EndScene();
        device_->Present(nullptr, nullptr, 0, nullptr);
    };
    for (int i = 0; i < 3; ++i) {
        frame();  // the first frames build programs, framebuffers and the driver's variants
    }
    // Read after three warm-up frames, so what they built is outside the measured span.
    const long before = allocations.load();
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    // The difference is worked out before the macro compares it, so nothing the check itself
    // allocates is counted.
    EXPECT_EQ(allocations.load() - before, 0);
    SafeRelease(logo);
    SafeRelease(buffer);
    SafeRelease(a);
    SafeRelease(b);
    SafeRelease(effect);
}

// The picture background's cross-fade: new levels blended on the processor into the kept
// copy, and the copy put on each frame, allocate nothing once the copies of the two pictures
// are made.
TEST_F(NoAllocationTest, CrossFadeFramesDoNotAllocateOnceThePicturesAreCopied) {
    const std::string dir = test_support::MakeTempFolder("no_allocation_").string();
    UserTextures& pictures = UserTextures::Instance();
    // The picture list is shared by the whole process; emptying it first leaves just the two
    // pictures added below.
    pictures.RemoveAll();
    pictures.SetDevice(device_);
    pictures.GetBackground().SetFadeBlending(FadeBlending::Processor);
    // Each value packs red, green and blue in its upper three bytes. The first gives the colour
    // 0x30, 0x60, 0xA0 and the file name 811639039.png; the low byte is dropped and alpha is set
    // to 255.
    for (uint32_t colour : {0x3060a0ffu, 0xf0c020ffu}) {
        const std::string path = dir + "/" + std::to_string(colour) + ".png";
        const test_support::Rgba8 rgba{static_cast<uint8_t>(colour >> 24),
                                       static_cast<uint8_t>(colour >> 16),
                                       static_cast<uint8_t>(colour >> 8), 255};
        ASSERT_TRUE(test_support::WriteBytes(
            path, test_support::EncodePng(test_support::SolidPicture(40, 30, rgba))));
        ASSERT_TRUE(pictures.AddTexture(path));
    }
    PictureFade() = PictureFadeState{0, 1, 0.4f};
    auto frame = [&] {
        device_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1.0f, 0);
        device_->BeginScene();
        DrawPictureBackground(device_, Rect{0, 0, 64, 48});
        device_->EndScene();
        device_->Present(nullptr, nullptr, 0, nullptr);
    };
    // These frames take the one-time cost of copying both pictures before counting starts.
    for (int i = 0; i < 8; ++i) {
        frame();
    }
    const long before = allocations.load();
    for (int i = 0; i < 12; ++i) {  // three new levels or so
        frame();
    }
    EXPECT_EQ(allocations.load() - before, 0);
    // The shared objects outlive this test, so the blending choice, the pictures, the device
    // pointer and the fade state are all put back for whatever runs next.
    pictures.GetBackground().SetFadeBlending(FadeBlending::Automatic);
    pictures.RemoveAll();
    pictures.SetDevice(nullptr);
    PictureFade() = PictureFadeState{};
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gfx_test
