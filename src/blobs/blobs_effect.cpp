/*
 * Builds and frees what the blob drawing needs: the effect and its blend technique, the gaussian
 * footprint, the environment cube map, the half-float accumulation textures with their surfaces,
 * the vertex buffer and the arrays of the lighting cover. InitEffect runs the steps in a fixed
 * order, because the device's limits found first decide the technique, the texture formats, the
 * target layout and the array sizes used later. Each step stores what it made in members that
 * RenderBlobs, DrawLighting and UpdateLightCover then use every frame. A failed step ends the
 * initialization and leaves the earlier results in place, and ReleaseEffect can free such a
 * partial set as well as a complete one.
 */
#include "blobs/blobs_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/logger.h"
#include "resources/zip_reader.h"

namespace {

constexpr const char* kHyphenLine =
    "------------------------------------------------------------------------------------";
constexpr const char* kEqualsLine =
    "====================================================================================";
static_assert(std::char_traits<char>::length(kHyphenLine) == 84);
static_assert(std::char_traits<char>::length(kEqualsLine) == 84);

constexpr const char* kEffectEntry = "Resource/Effect.fx";

WorkSpace::Logger& Log() {
    return WorkSpace::Logger::Instance();
}

// Releases a texture made for one build step when the step ends, also on failure.
struct TextureHolder {
    gfx::Texture* texture = nullptr;
    ~TextureHolder() { gfx::SafeRelease(texture); }
};
// GetSurfaceLevel hands out a reference of its own, so a surface has to be released separately
// from its texture.
struct SurfaceHolder {
    gfx::Surface* surface = nullptr;
    ~SurfaceHolder() { gfx::SafeRelease(surface); }
};

bool IsLargeFrame(int32_t width, int32_t height) {
    // One factor is widened first, so the product is computed in 64 bits and cannot overflow.
    return int64_t{width} * height >= kLargeFramePixels;
}

}  // namespace

float BlobHalfSizeOnScreen(int32_t height, float blobScale) {
    // The camera's projection shows a unit-radius blob at the centre 0.2687 heights across
    // half its quad.
    constexpr float kHalfSizePerHeight = 0.2687f;
    // With a height of 1080 and a scale of 1 this gives about 290 pixels; the width plays no part,
    // so a wider frame does not enlarge the blobs.
    return kHalfSizePerHeight * static_cast<float>(height) * blobScale;
}

// Picks how many frame pixels one accumulation texel spans per axis. The start value depends on
// the frame's area and is halved until a blob's half-size covers enough texels, so small blobs do
// not turn blocky. For example, a half-size of 40 pixels is 10 texels at a shrink of 4 and 20 at a
// shrink of 2. The result does not fall below 1 through halving, even if the blob is still too
// small there.
int32_t AccumulationShrinkFor(int32_t width, int32_t height, float blobScale) {
    const float halfSize = BlobHalfSizeOnScreen(height, blobScale);
    int32_t shrink =
        IsLargeFrame(width, height) ? kLargeFrameAccumulationShrink : kAccumulationShrink;
    while (shrink > 1 &&
           halfSize / static_cast<float>(shrink) < kLeastAccumulationPixelsPerHalfSize) {
        shrink /= 2;
    }
    return shrink;
}

// Texel indices map to -1 up to just under 1, so the peak value 1 lies at texel (32, 32). The
// middle of the left edge, (0, 32), gives exp(-8), about 0.0003, and the corner (0, 0) gives
// exp(-16), about 0.0000001, so the footprint fades out before the quad's edge. The 64 has to
// agree with kGaussianSize for the peak to stay central.
float GaussianTexel(unsigned x, unsigned y) {
    const double fx = 2.0 * x / 64.0 - 1.0;
    const double fy = 2.0 * y / 64.0 - 1.0;
    return static_cast<float>(std::exp(-8.0 * (fx * fx + fy * fy)));
}

// right_ and bottom_ become the frame's width and height as they stand; left_ and top_ are not
// subtracted from them.
bool BlobsEffect::InitEffect(gfx::Device* device_, Camera* camera_, int left_, int top_, int right_,
                             int bottom_) {
    device = device_;
    camera = camera_;
    left = left_;
    top = top_;
    width = right_;
    height = bottom_;

    Log().Write("%s", kHyphenLine);
    Log().Write("BlobsEffect::InitEffect() - Effect initialization start");

    // Must come before the other steps: it sets Passes, RtUsed, gaussianFormat and
    // coverSquareLimit, which they read.
    if (!SetRTSettings()) {
        return false;
    }
    InitBlobs(simulation);
    if (!InitBlobsEffect() || !InitBlobsGaussianTexture() || !InitBlobsData() ||
        !InitScreenQuad()) {
        return false;
    }

    Log().Write("BlobsEffect::InitEffect() - Effect initialization complete");
    Log().Write("%s", kHyphenLine);
    // Set only once everything exists; ReleaseFrameSurfaces does nothing while this is false.
    ready = true;
    return true;
}

// Passes times RtUsed is 2 either way: both accumulation targets are written in one pass, or one
// target in each of two. Missing caps lead to the two-pass setup and a point size of 1 rather than
// to a failure.
bool BlobsEffect::SetRTSettings() {
    gfx::Caps caps;
    const bool haveCaps = device->GetDeviceCaps(&caps);
    if (haveCaps && caps.NumSimultaneousRTs >= 2) {
        Passes = 1;
        RtUsed = 2;
    } else {
        Passes = 2;
        RtUsed = 1;
    }
    Log().Write("BlobsEffect::SetRTSettings() - Passes = %d RtUsed = %d", Passes, RtUsed);
    // The lighting's cover is drawn as square points no larger than the device draws.
    coverSquareLimit = CoverSquareLimit(haveCaps ? caps.MaxPointSize : 1.0f);

    // The gaussian footprint is kept in half precision where the device can render into it.
    gaussianFormat = gfx::FMT_R32F;
    gfx::Direct3D* direct3d = nullptr;
    gfx::DisplayMode mode;
    // The order of the conditions matters: caps is read only if it was filled in, and direct3d is
    // used only after it was obtained. If any query fails, the full-precision format stays.
    if (haveCaps && device->GetDirect3D(&direct3d) && device->GetDisplayMode(0, &mode) &&
        direct3d->CheckDeviceFormat(caps.adapterOrdinal, caps.deviceType, mode.format,
                                    gfx::USAGE_RENDERTARGET, gfx::RTYPE_TEXTURE, gfx::FMT_R16F)) {
        gaussianFormat = gfx::FMT_R16F;
    }
    gfx::SafeRelease(direct3d);
    return true;
}

bool BlobsEffect::InitBlobsEffect() {
    WorkSpace::ZipReader& reader = WorkSpace::ZipReader::Instance();
    {
        WorkSpace::ZipReader::ReadUnit unit(reader);
        uint32_t size = 0;
        const uint8_t* bytes = reader.ReadEntry(kEffectEntry, size);
        if (bytes == nullptr || size == 0) {
            return false;
        }
        // The outcome is kept in a variable so that the entry is given back whether or not the
        // effect was built, and not before its bytes have been used.
        const bool built = gfx::CreateEffect(device, bytes, size, 0, &effect);
        reader.FreeEntry();
        if (!built) {
            return false;
        }
    }
    Log().Write("BlobsEffect::InitBlobsEffect() - D3DXCreateEffect() successfully");

    // The technique has to match the surface layout InitBlobsData sets up from the same Passes
    // value, since RenderBlobs binds the targets by pass number.
    blendTechnique = effect->GetTechniqueByName(Passes == 1 ? "BlobBlend" : "BlobBlendTwoPasses");
    return blendTechnique != nullptr;
}

bool BlobsEffect::InitBlobsGaussianTexture() {
    Log().Write("%s", kEqualsLine);

    TextureHolder temporary;
    if (!device->CreateTexture(kGaussianSize, kGaussianSize, 1, gfx::USAGE_DYNAMIC, gfx::FMT_R32F,
                               gfx::POOL_DEFAULT, &temporary.texture, nullptr)) {
        return false;
    }
    Log().Write(
        "BlobsEffect::InitBlobsGaussianTexture() - successfully to create a temporary "
        "texture");

    if (!device->CreateTexture(kGaussianSize, kGaussianSize, 1, gfx::USAGE_DYNAMIC, gaussianFormat,
                               gfx::POOL_DEFAULT, &TexGaussian, nullptr)) {
        return false;
    }
    Log().Write(
        "BlobsEffect::InitBlobsGaussianTexture() - successfully create to the gaussian "
        "texture");

    {
        char entryName[64];
        // The scheme index selects the cube map: index 2 reads "Resource/Blobs_2.blb".
        std::snprintf(entryName, sizeof entryName, "Resource/Blobs_%d.blb", schemeIndex);
        WorkSpace::ZipReader& reader = WorkSpace::ZipReader::Instance();
        WorkSpace::ZipReader::ReadUnit unit(reader);
        uint32_t size = 0;
        const uint8_t* bytes = reader.ReadEntry(entryName, size);
        if (bytes == nullptr || size == 0) {
            // The scheme names no cube map: the reason is logged, the verdict stays.
            const std::string message =
                std::string("BlobsEffect::InitBlobsGaussianTexture() - the cube map ") + entryName +
                " was not found";
            Log().WriteError(message.c_str());
            return false;
        }
        const bool loaded = gfx::CreateCubeTextureFromFileInMemory(device, bytes, size, &TexEnvMap);
        reader.FreeEntry();
        if (!loaded) {
            return false;
        }
    }
    Log().Write(
        "BlobsEffect::InitBlobsGaussianTexture() - successfully to create CubeTexture "
        "from resource");

    gfx::LockedRect locked;
    if (!temporary.texture->LockRect(0, &locked, nullptr, 0)) {
        return false;
    }
    for (unsigned y = 0; y < kGaussianSize; ++y) {
        // The pitch is in bytes and may be larger than a row's texels, so the row is found through
        // a byte pointer before the cast to float.
        auto* row = reinterpret_cast<float*>(static_cast<uint8_t*>(locked.bits) +
                                             static_cast<size_t>(y) * locked.pitch);
        for (unsigned x = 0; x < kGaussianSize; ++x) {
            row[x] = GaussianTexel(x, y);
        }
    }
    if (!temporary.texture->UnlockRect(0)) {
        return false;
    }

    // The values are written as plain floats into the temporary texture, and this surface copy
    // converts them to gaussianFormat, so no half floats are packed by hand.
    SurfaceHolder source, destination;
    if (!temporary.texture->GetSurfaceLevel(0, &source.surface) ||
        !TexGaussian->GetSurfaceLevel(0, &destination.surface) ||
        !gfx::LoadSurfaceFromSurface(destination.surface, nullptr, nullptr, source.surface, nullptr,
                                     nullptr, gfx::FILTER_NONE, 0)) {
        return false;
    }
    Log().Write(
        "BlobsEffect::InitBlobsGaussianTexture() - successfully to load surface from "
        "resource");
    gfx::SafeRelease(source.surface);
    gfx::SafeRelease(destination.surface);
    gfx::SafeRelease(temporary.texture);
    Log().Write("%s", kEqualsLine);
    return true;
}

bool BlobsEffect::InitBlobsData() {
    if (!device->CreateVertexBuffer(kBlobVertexCount * sizeof(BlobVertex),
                                    gfx::USAGE_DYNAMIC | gfx::USAGE_WRITEONLY, kBlobFvf,
                                    gfx::POOL_DEFAULT, &blobVertexBuffer, nullptr)) {
        Log().WriteError("BlobsEffect::InitBlobsData() - Create the blob vertex buffer failed");
        return false;
    }
    Log().Write("BlobsEffect::InitBlobsData() - Create the blob vertex buffer ok");

    // One texel is enough, as RenderBlobs clears it to zero and phase A needs a source that is
    // zero everywhere.
    if (!device->CreateTexture(1, 1, 1, gfx::USAGE_RENDERTARGET, gfx::FMT_A16B16G16R16F,
                               gfx::POOL_DEFAULT, &TexScratch, nullptr)) {
        Log().WriteError("BlobsEffect::InitBlobsData() - create TexScratch failed");
        return false;
    }
    Log().Write("BlobsEffect::InitBlobsData() - create TexScratch ok");

    const int32_t shrink = accumulationShrink > 0 ? accumulationShrink
                                                  : AccumulationShrinkFor(width, height, blobScale);
    // Rounded up, so the last partial column or row still has a texel: a width of 1366 with a
    // shrink of 4 gives 342, not 341.
    accumulationWidth = (width + shrink - 1) / shrink;
    accumulationHeight = (height + shrink - 1) / shrink;
    // The matrix doubles as a packed array: UpdateBlobVertices fills its first 15 floats, three
    // for each of the five blobs, and this last element stays free for the scale from frame pixels
    // to accumulation texels.
    blobQuads.m[3][3] = 1.0f / static_cast<float>(shrink);
    for (gfx::Texture*& texture : TexGBuffer) {
        if (!device->CreateTexture(accumulationWidth, accumulationHeight, 1,
                                   gfx::USAGE_RENDERTARGET, gfx::FMT_A16B16G16R16F,
                                   gfx::POOL_DEFAULT, &texture, nullptr)) {
            Log().WriteError(
                "BlobsEffect::InitBlobsData() - Failed to Create buffer textures, index "
                "texture : x ");
            return false;
        }
    }
    Log().Write("BlobsEffect::InitBlobsData() - Create buffer textures ok");

    // Phase A writes the working copies 2 and 3, phase B the accumulation textures 0 and 1:
    // both at once in one-pass mode, one per pass in two-pass mode.
    const bool onePass = Passes == 1;
    // These references alias the member arrays, indexed by pass and then by target, so the calls
    // below store straight into them. With one pass, both surfaces lie in row 0; with two, each
    // row holds one surface in column 0.
    gfx::Surface*& slot2 = phaseATargets[0][0];
    gfx::Surface*& slot3 = onePass ? phaseATargets[0][1] : phaseATargets[1][0];
    gfx::Surface*& slot0 = phaseBTargets[0][0];
    gfx::Surface*& slot1 = onePass ? phaseBTargets[0][1] : phaseBTargets[1][0];
    if (!TexGBuffer[2]->GetSurfaceLevel(0, &slot2)) {
        Log().WriteError(
            "BlobsEffect::InitBlobsData() - Initialize the render targets - TexGBuffer "
            "GetSurfaceLevel (2) failed");
        return false;
    }
    if (!TexGBuffer[3]->GetSurfaceLevel(0, &slot3)) {
        Log().WriteError(onePass ? "BlobsEffect::InitBlobsData() -  Initialize the render "
                                   "targets - TexGBuffer GetSurfaceLevel (3) failed"
                                 : "BlobsEffect::InitBlobsData() - Initialize the render "
                                   "targets - TexGBuffer GetSurfaceLevel (3) failed");
        return false;
    }
    if (!TexGBuffer[0]->GetSurfaceLevel(0, &slot0)) {
        Log().WriteError(
            "BlobsEffect::InitBlobsData() -  Initialize the render targets - TexGBuffer "
            "GetSurfaceLevel (0) failed");
        return false;
    }
    if (!TexGBuffer[1]->GetSurfaceLevel(0, &slot1)) {
        Log().WriteError(
            "BlobsEffect::InitBlobsData() -  Initialize the render targets - TexGBuffer "
            "GetSurfaceLevel (1) failed");
        return false;
    }
    accumulationPixel = static_cast<float>(shrink);
    // Sized here for the whole frame, so UpdateLightCover can refill the arrays each frame without
    // allocating. The point capacity depends on coverSquareLimit, and a changed frame size needs
    // new arrays.
    coverRects.assign(LightCoverCapacity(width, height), CoverRect{});
    coverTiles.assign(CoverTileCount(width, height), 0);
    coverPoints.assign(std::max<size_t>(CoverPointCapacity(width, height, coverSquareLimit), 1),
                       CoverPoint{});
    Log().Write("BlobsEffect::InitBlobsData() - Initialize the render targets - ok");
    Log().Write("%s", kEqualsLine);
    return true;
}

bool BlobsEffect::InitScreenQuad() {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float texelU = 1.0f / w;
    const float texelV = 1.0f / h;
    // Triangle-strip order: top left, top right, bottom left, bottom right. The quad's edges
    // are the frame's edges, so each pixel's centre samples its own texel.
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const float u = corners[i][0];
        const float v = corners[i][1];
        // The second coordinate pair is the first moved by one texel. For a 1920 x 1080 frame the
        // last corner lies at (1920, 1080) with (1, 1) and about (1.0005, 1.0009).
        screenQuad[i] = BlobVertex{u * w,      v * h,      1.0f, 1.0f, u,    v,
                                   u + texelU, v + texelV, 0.0f, 0.0f, 0.0f, 0.0f};
    }
    return true;
}

// Does not test ready, because a failed InitEffect leaves it unset while some resources already
// exist.
void BlobsEffect::ReleaseEffect() {
    ready = false;
    camera = nullptr;
    blendTechnique = nullptr;
    for (gfx::Surface*& surface : savedRenderTargets) {
        gfx::SafeRelease(surface);
    }
    gfx::SafeRelease(savedDepthStencil);
    for (gfx::Surface*& surface : frameSurfaces) {
        gfx::SafeRelease(surface);
    }
    gfx::SafeRelease(effect);
    gfx::SafeRelease(blobVertexBuffer);
    for (auto& pass : phaseATargets) {
        for (gfx::Surface*& surface : pass) {
            gfx::SafeRelease(surface);
        }
    }
    for (auto& pass : phaseBTargets) {
        for (gfx::Surface*& surface : pass) {
            gfx::SafeRelease(surface);
        }
    }
    for (gfx::Texture*& texture : TexGBuffer) {
        gfx::SafeRelease(texture);
    }
    gfx::SafeRelease(TexScratch);
    gfx::SafeRelease(TexGaussian);
    gfx::SafeRelease(TexEnvMap);
    coverRects = {};
    coverCount = 0;
    coverPoints = {};
    coverTiles = {};
    // The draw ranges index coverPoints, so they are cleared along with it; a count of zero makes
    // DrawLighting's inner loop submit nothing.
    std::fill(std::begin(coverDraws), std::end(coverDraws), CoverDraw{0, 0});
}
