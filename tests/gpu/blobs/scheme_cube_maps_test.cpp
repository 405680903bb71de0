/*
 * Reads four blob files from disk, turns each into a cube texture on a headless device and reads
 * its six faces back as floats. Each face is reduced to a mean colour, and these means are kept
 * per scheme until all four are loaded. Only then are the schemes compared in pairs, so the
 * comparison works on 18 numbers per scheme rather than on texels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace {

// A file that can't be opened gives an empty vector, not an error; the caller's check for empty
// bytes reports the path.
std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Mean colour of each face.
struct FaceMeans {
    // Starts at zero because the test adds to it texel by texel.
    float rgb[6][3] = {};
};

}  // namespace

// The four scheme files are cube maps the graphics layer loads, and each is its own
// environment: faces differ within a scheme and schemes differ from each other.
TEST(SchemeCubeMaps, EveryArchiveSchemeLoadsAsADistinctCubeMap) {
    gfx::SetBackend(gfx::Backend::Headless);
    const platform::NativeWindow window = gfx::CreateHeadlessWindow(32, 32);
    gfx::Direct3D* direct3d = gfx::Direct3DCreate9(gfx::SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    gfx::PresentParameters params;
    gfx::Device* device = nullptr;
    ASSERT_TRUE(direct3d->CreateDevice(gfx::ADAPTER_DEFAULT, gfx::DEVTYPE_HAL, window,
                                       gfx::CREATE_HARDWARE_VERTEXPROCESSING, &params, &device));

    std::vector<FaceMeans> schemes;
    for (int scheme = 0; scheme < 4; ++scheme) {
        const std::string path = std::string(BLOBS_SOURCE_DIR) + "/archive/Resource/Blobs_" +
                                 std::to_string(scheme) + ".blb";
        const std::vector<char> bytes = ReadFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        gfx::CubeTexture* cube = nullptr;
        ASSERT_TRUE(
            gfx::CreateCubeTextureFromFileInMemory(device, bytes.data(), bytes.size(), &cube))
            << path;
        EXPECT_EQ(cube->GetEdgeLength(), 256u);
        FaceMeans means;
        for (int face = 0; face < 6; ++face) {
            gfx::Surface* surface = nullptr;
            ASSERT_TRUE(cube->GetCubeMapSurface(static_cast<gfx::CubeFace>(face), 0, &surface));
            std::vector<float> texels;
            ASSERT_TRUE(device->ReadSurface(surface, &texels));
            // Four floats per texel, 262144 in all; the loop below relies on this to read i + 3
            // within bounds.
            ASSERT_EQ(texels.size(), 256u * 256u * 4u);
            for (size_t i = 0; i < texels.size(); i += 4) {
                for (int c = 0; c < 3; ++c) {
                    // Dividing before adding makes the finished sum the mean: a face of constant
                    // 0.5 ends at 0.5. The divisor, 65536, is a power of two, so the division
                    // itself doesn't round.
                    means.rgb[face][c] += texels[i + c] / (256.0f * 256.0f);
                }
                EXPECT_EQ(texels[i + 3], 1.0f);
            }
            gfx::SafeRelease(surface);
        }
        // Sky above is brighter than the ground below in every scheme but the studio (2).
        const auto brightness = [&](int face) {
            return means.rgb[face][0] + means.rgb[face][1] + means.rgb[face][2];
        };
        if (scheme != 2) {
            EXPECT_GT(brightness(gfx::CUBEMAP_FACE_POSITIVE_Y),
                      brightness(gfx::CUBEMAP_FACE_NEGATIVE_Y))
                << "scheme " << scheme;
        }
        schemes.push_back(means);
        gfx::SafeRelease(cube);
    }
    for (int a = 0; a < 4; ++a) {
        // Starting at a + 1 takes each of the six pairs once and never compares a scheme with
        // itself.
        for (int b = a + 1; b < 4; ++b) {
            float difference = 0;
            for (int face = 0; face < 6; ++face) {
                for (int c = 0; c < 3; ++c) {
                    difference += std::abs(schemes[a].rgb[face][c] - schemes[b].rgb[face][c]);
                }
            }
            // The sum spans 18 values: an average gap of 0.03 gives 0.54 and passes, 0.02 gives
            // 0.36 and fails.
            EXPECT_GT(difference, 0.5f) << "schemes " << a << " and " << b;
        }
    }
    gfx::SafeRelease(device);
    gfx::SafeRelease(direct3d);
    gfx::DestroyHeadlessWindow(window);
}
