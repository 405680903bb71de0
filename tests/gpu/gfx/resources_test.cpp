// Textures, surfaces and buffers: creation limits, locking, format-converting copies and
// counted references.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "headless_device.h"

namespace gfx_test {
namespace {

using namespace gfx;

// Checks that resources do what was asked or fail cleanly, and that reference counts decide
// exactly when they go. Data tests write through a lock at the reported pitch, then read back
// through a second lock or ReadSurface. Failure tests expect a false result, a null pointer and an
// unchanged LiveObjectCount. Lifetime tests rely on Release returning the references left, where a
// texture and its surfaces share one count and a buffer holds one on its device.
class ResourcesTest : public HeadlessDevice {
  protected:
    void SetUp() override { OpenDevice(32, 32); }
};

TEST_F(ResourcesTest, R32FCopiesIntoR16FWithinHalfPrecision) {
    Texture *source = nullptr, *target = nullptr;
    ASSERT_TRUE(
        device_->CreateTexture(64, 64, 1, USAGE_DYNAMIC, FMT_R32F, POOL_DEFAULT, &source, nullptr));
    ASSERT_TRUE(
        device_->CreateTexture(64, 64, 1, USAGE_DYNAMIC, FMT_R16F, POOL_DEFAULT, &target, nullptr));
    // The footprint function the blob effect uses, written row by row at the reported pitch.
    LockedRect locked;
    ASSERT_TRUE(source->LockRect(0, &locked, nullptr, 0));
    // The pitch is in bytes and may exceed the 256 that 64 floats need, so rows are reached
    // through a byte pointer and not by indexing one float array.
    ASSERT_GE(locked.pitch, 64 * 4);
    for (int y = 0; y < 64; ++y) {
        auto* row = reinterpret_cast<float*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (int x = 0; x < 64; ++x) {
            // Maps the texel index to -1 up to just under 1, so texel 32 falls exactly on 0 and
            // the peak there is exp(0) = 1.
            const float fx = 2.0f * x / 64 - 1, fy = 2.0f * y / 64 - 1;
            row[x] = std::exp(-8.0f * (fx * fx + fy * fy));
        }
    }
    ASSERT_TRUE(source->UnlockRect(0));
    Surface *from = nullptr, *to = nullptr;
    ASSERT_TRUE(source->GetSurfaceLevel(0, &from));
    ASSERT_TRUE(target->GetSurfaceLevel(0, &to));
    ASSERT_TRUE(
        LoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, FILTER_NONE, 0));
    std::vector<float> texels;
    ASSERT_TRUE(device_->ReadSurface(to, &texels));
    const struct { int x, y; } points[] = {{32, 32}, {0, 0}, {16, 40}, {63, 5}};
    for (const auto& p : points) {
        const float fx = 2.0f * p.x / 64 - 1, fy = 2.0f * p.y / 64 - 1;
        const float want = std::exp(-8.0f * (fx * fx + fy * fy));
        const float have = texels[(p.y * 64 + p.x) * 4];
        // Half floats round to about 1 part in 2048, inside the relative 1e-3. The absolute 1e-7
        // is for the corner: exp(-16) is about 1.13e-7, where half floats step by about 6e-8. A
        // corner flushed to zero would still fail.
        EXPECT_NEAR(have, want, want * 1e-3 + 1e-7) << p.x << "," << p.y;
        EXPECT_EQ(texels[(p.y * 64 + p.x) * 4 + 1], 1.0f) << "one channel reads (r, 1, 1, 1)";
    }
    EXPECT_FLOAT_EQ(texels[(32 * 64 + 32) * 4], 1.0f);
    SafeRelease(from);
    SafeRelease(to);
    SafeRelease(source);
    SafeRelease(target);
}

TEST_F(ResourcesTest, LockWithoutDiscardKeepsWhatWasThere) {
    Texture* texture = MakeTexture(3, 2, {1, 2, 3, 4, 5, 6});
    ASSERT_NE(texture, nullptr);
    LockedRect locked;
    ASSERT_TRUE(texture->LockRect(0, &locked, nullptr, 0));
    // The texels were given row by row, three to a row, so the second row holds 4, 5 and 6.
    auto* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + locked.pitch);
    EXPECT_EQ(row1[0], 4u);
    EXPECT_EQ(row1[2], 6u);
    row1[1] = 50;
    ASSERT_TRUE(texture->UnlockRect(0));
    ASSERT_TRUE(texture->LockRect(0, &locked, nullptr, LOCK_READONLY));
    // The pointer is worked out afresh, since a new lock may report another address or pitch.
    row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + locked.pitch);
    EXPECT_EQ(row1[1], 50u);
    EXPECT_EQ(static_cast<uint32_t*>(locked.bits)[0], 1u);
    EXPECT_FALSE(texture->LockRect(0, &locked, nullptr, 0)) << "already locked";
    ASSERT_TRUE(texture->UnlockRect(0));
    EXPECT_FALSE(texture->UnlockRect(0));
    SafeRelease(texture);
}

TEST_F(ResourcesTest, RequestsOutsideTheLimitsFailWithoutAnObject) {
    Caps caps;
    ASSERT_TRUE(device_->GetDeviceCaps(&caps));
    // One past the reported maximum, so the case holds on whatever hardware runs the test.
    const unsigned huge = caps.MaxTextureWidth + 1;
    const struct {
        const char* what;
        unsigned w, h, levels;
        Dword usage;
        // A 16 x 16 texture has five levels (16, 8, 4, 2, 1), so six is the first count that must
        // be refused.
        Format format;
    } cases[] = {
        {"zero width", 0, 16, 1, 0, FMT_A8R8G8B8},
        {"zero height", 16, 0, 1, 0, FMT_A8R8G8B8},
        {"too wide", huge, 16, 1, 0, FMT_A8R8G8B8},
        {"too tall", 16, 0xFFFFFFFFu, 1, 0, FMT_A16B16G16R16F},
        {"too many levels", 16, 16, 6, 0, FMT_A8R8G8B8},
        {"unknown format", 16, 16, 1, 0, FMT_UNKNOWN},
        {"depth as texture", 16, 16, 1, 0, FMT_D16},
        {"target and dynamic", 16, 16, 1, USAGE_RENDERTARGET | USAGE_DYNAMIC, FMT_R32F},
    };
    const int live = LiveObjectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null dummy, so finding null afterwards proves that the failing call
        // cleared it.
        Texture* texture = reinterpret_cast<Texture*>(1);
        EXPECT_FALSE(device_->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, POOL_DEFAULT,
                                            &texture, nullptr));
        EXPECT_EQ(texture, nullptr);
    }
    VertexBuffer* buffer = reinterpret_cast<VertexBuffer*>(1);
    EXPECT_FALSE(device_->CreateVertexBuffer(0, USAGE_DYNAMIC, 0, POOL_DEFAULT, &buffer, nullptr));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(LiveObjectCount(), live);

    Texture* plain = nullptr;
    // A 4 x 4 chain is 4, 2, 1, hence the three levels expected.
    ASSERT_TRUE(device_->CreateTexture(4, 4, 0, 0, FMT_A8R8G8B8, POOL_DEFAULT, &plain, nullptr));
    EXPECT_EQ(plain->GetLevelCount(), 3u) << "0 levels: the whole chain";
    LockedRect locked;
    EXPECT_FALSE(plain->LockRect(0, &locked, nullptr, 0)) << "only dynamic textures lock";
    SafeRelease(plain);
}

TEST_F(ResourcesTest, CapLimitsShapeWhatTheDeviceReports) {
    Caps caps;
    ASSERT_TRUE(device_->GetDeviceCaps(&caps));
    EXPECT_GE(caps.NumSimultaneousRTs, 2u);
    EXPECT_NE(caps.VertexProcessingCaps, 0u);
    EXPECT_TRUE(d3d_->CheckDeviceFormat(ADAPTER_DEFAULT, DEVTYPE_HAL, FMT_X8R8G8B8,
                                        USAGE_RENDERTARGET, RTYPE_TEXTURE, FMT_R16F));
    // The limits apply to the device already open: the same queries are made before and after, so
    // a changed answer comes from the limits and not from the hardware.
    SetCapLimits({1, true, true});
    ASSERT_TRUE(device_->GetDeviceCaps(&caps));
    EXPECT_EQ(caps.NumSimultaneousRTs, 1u);
    EXPECT_EQ(caps.VertexProcessingCaps, 0u);
    EXPECT_FALSE(d3d_->CheckDeviceFormat(ADAPTER_DEFAULT, DEVTYPE_HAL, FMT_X8R8G8B8,
                                         USAGE_RENDERTARGET, RTYPE_TEXTURE, FMT_R16F));
    // R32F must stay available as a target, which shows that the limit removes R16F alone.
    EXPECT_TRUE(d3d_->CheckDeviceFormat(ADAPTER_DEFAULT, DEVTYPE_HAL, FMT_X8R8G8B8,
                                        USAGE_RENDERTARGET, RTYPE_TEXTURE, FMT_R32F));
    Texture* texture = nullptr;
    // Creation has to agree with the format check and refuse what that has just denied.
    EXPECT_FALSE(device_->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_R16F, POOL_DEFAULT,
                                        &texture, nullptr));
}

// A texture's surfaces count on the texture: it lives while any is held, and goes (with its
// GL object) when the last reference does.
TEST_F(ResourcesTest, SurfacesKeepTheirTextureAndReleaseFreesAtOnce) {
    const int before = LiveObjectCount();
    Texture* texture = nullptr;
    ASSERT_TRUE(device_->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_A16B16G16R16F, POOL_DEFAULT,
                                       &texture, nullptr));
    Surface *first = nullptr, *again = nullptr;
    ASSERT_TRUE(texture->GetSurfaceLevel(0, &first));
    ASSERT_TRUE(texture->GetSurfaceLevel(0, &again));
    EXPECT_EQ(first, again) << "one surface per level";
    // Binding adds no reference. The creation and the two GetSurfaceLevel calls make three, so the
    // releases below return 2, 1 and 0 even though the surface is still bound.
    ASSERT_TRUE(device_->SetRenderTarget(0, first));
    EXPECT_EQ(texture->Release(), 2u);
    EXPECT_EQ(again->Release(), 1u);
    EXPECT_GT(LiveObjectCount(), before);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(LiveObjectCount(), before);
    // The released target is no longer bound: drawing goes to the back buffer again.
    Surface* bound = nullptr;
    ASSERT_TRUE(device_->GetRenderTarget(0, &bound));
    SurfaceDesc desc;
    bound->GetDesc(&desc);
    // The back buffer is 32 wide and the freed texture was 8, so the width tells which of them is
    // bound.
    EXPECT_EQ(desc.width, 32u);
    SafeRelease(bound);
    ASSERT_TRUE(device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
    // Clear takes the colour as ARGB and Pixel returns RGBA, so opaque green is written
    // differently on the two lines.
    EXPECT_EQ(Pixel(BackBuffer(), 32, 0, 0), 0x00FF00FFu);
}

// The device lives while anything made on it does.
TEST_F(ResourcesTest, ResourcesKeepTheDevice) {
    VertexBuffer* buffer = nullptr;
    ASSERT_TRUE(device_->CreateVertexBuffer(1440, USAGE_DYNAMIC | USAGE_WRITEONLY, 0x700404,
                                            POOL_DEFAULT, &buffer, nullptr));
    Device* device = device_;
    // This test gives up the fixture's reference itself, so the member is cleared to keep the
    // fixture from using or releasing it again.
    device_ = nullptr;
    // The one reference left is the buffer's.
    EXPECT_EQ(device->Release(), 1u);
    void* data = nullptr;
    // Locking and writing after that release shows that the device still works through the buffer
    // alone.
    EXPECT_TRUE(buffer->Lock(0, 0, &data, LOCK_DISCARD));
    std::memset(data, 0, 1440);
    EXPECT_TRUE(buffer->Unlock());
    EXPECT_EQ(buffer->Release(), 0u);
}

}  // namespace
}  // namespace gfx_test
