// Generates the colour schemes' cube maps: Blobs_0.blb (Solar) .. Blobs_3.blb (Caramel).
// Usage: cubemaps <output-folder> [preview-folder]
// With a preview folder it also writes <name>.png per scheme: the unfolded cube and a
// mirror ball lit by it, to judge the look.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dds_writer.h"
#include "environments.h"

namespace {

constexpr int kFaceSize = 256;
// Nine directions are averaged per texel to smooth small lights and panel edges. Cost grows with
// the square: one cube takes 6 * 256 * 256 * 9 = 3538944 colour evaluations.
constexpr int kSamples = 3;  // per axis, per texel

// Direction through (s, t) in -1..1 on a cube face, rows running downwards.
Vec3 FaceDirection(int face, double s, double t) {
    // The result is not of unit length: at a corner it is sqrt(3) long, so callers pass it through
    // Unit. On the side faces the top row (t = -1) has y = +1, as +Y is up.
    switch (face) {
        case 0:
            return {1, -t, -s};
        case 1:
            return {-1, -t, s};
        case 2:
            return {s, 1, t};
        case 3:
            return {s, -1, -t};
        case 4:
            return {s, -t, 1};
        default:
            return {-s, -t, -1};
    }
}

Vec3 Unit(Vec3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

std::uint8_t Byte(double v) {
    // The clamp matters because lights add up beyond 1, and the narrowing cast would wrap them to
    // dark values. 0.5 gives 127.5, rounded to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

CubeImage BuildCube(int scheme) {
    CubeImage cube;
    cube.faceSize = kFaceSize;
    for (int face = 0; face < 6; ++face) {
        auto& texels = cube.faces[face];
        texels.resize(kFaceSize * kFaceSize * 4);
        for (int row = 0; row < kFaceSize; ++row) {
            for (int col = 0; col < kFaceSize; ++col) {
                Vec3 sum{0, 0, 0};
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        // Samples sit at the centres of the sub-cells: column 0 with sx 0 gives 2
                        // * (0.5 / 3) / 256 - 1, about -0.9987. The last one mirrors it at
                        // +0.9987, so the grid is symmetric and stays off the face's border.
                        const double s = 2.0 * (col + (sx + 0.5) / kSamples) / kFaceSize - 1.0;
                        const double t = 2.0 * (row + (sy + 0.5) / kSamples) / kFaceSize - 1.0;
                        const Vec3 c = EnvironmentColour(scheme, Unit(FaceDirection(face, s, t)));
                        sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
                    }
                }
                const double n = kSamples * kSamples;
                std::uint8_t* p = &texels[(row * kFaceSize + col) * 4];
                // Blue comes first, the order CubeImage requires, so z goes to byte 0 and x to
                // byte 2.
                p[0] = Byte(sum.z / n);
                p[1] = Byte(sum.y / n);
                p[2] = Byte(sum.x / n);
                p[3] = 255;
            }
        }
    }
    return cube;
}

// Unfolded cube (a horizontal cross) and a mirror ball seen from -Z.
bool WritePreview(const CubeImage& cube, int scheme, const std::string& path) {
    // Shown at half size by taking every second texel: for 256-texel faces the cross is 512 x 384
    // and the ball 384 x 384, in a picture of 896 x 384.
    const int f = cube.faceSize / 2;
    const int ball = 3 * f;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4 * f + ball, 3 * f);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Column and row of each face in the cross, in CubeImage's face order: -X, +Z, +X, -Z along
    // the middle row, with +Y above and -Y below +Z. Cells without a face stay black, as a new
    // image surface starts zeroed.
    const int place[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    for (int face = 0; face < 6; ++face) {
        for (int y = 0; y < f; ++y) {
            for (int x = 0; x < f; ++x) {
                const std::uint8_t* src = &cube.faces[face][((2 * y) * cube.faceSize + 2 * x) * 4];
                std::uint32_t* dst =
                    reinterpret_cast<std::uint32_t*>(data + (place[face][1] * f + y) * stride) +
                    place[face][0] * f + x;
                *dst = (src[2] << 16) | (src[1] << 8) | src[0];
            }
        }
    }
    for (int y = 0; y < ball; ++y) {
        for (int x = 0; x < ball; ++x) {
            // Pixel centres mapped to -1..1; y is flipped because rows run downwards.
            const double nx = 2.0 * (x + 0.5) / ball - 1.0, ny = 1.0 - 2.0 * (y + 0.5) / ball;
            const double r2 = nx * nx + ny * ny;
            // Leaves the area around the ball black, and also keeps the square root below from
            // getting a negative value.
            if (r2 >= 1.0) {
                continue;
            }
            const Vec3 n{nx, ny, -std::sqrt(1.0 - r2)};
            // View direction +Z reflected about n.
            const double k = 2.0 * n.z;
            // The ball asks the scheme function directly and not the cube's texels, so a wrong
            // face orientation would show in the cross but not here.
            const Vec3 c = EnvironmentColour(scheme, Unit({-k * n.x, -k * n.y, 1.0 - k * n.z}));
            std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(data + y * stride) + 4 * f + x;
            *dst = (Byte(c.x) << 16) | (Byte(c.y) << 8) | Byte(c.z);
        }
    }
    // Cairo has to be told that the pixels were changed without its drawing calls before it uses
    // the surface again.
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output-folder> [preview-folder]\n", argv[0]);
        return 2;
    }
    // Stops at the first failure; files of earlier schemes stay in place. Neither folder is
    // created here, so both must exist.
    for (int scheme = 0; scheme < kSchemeCount; ++scheme) {
        const CubeImage cube = BuildCube(scheme);
        const std::string out = std::string(argv[1]) + "/Blobs_" + std::to_string(scheme) + ".blb";
        if (!WriteDdsCube(cube, out)) {
            std::fprintf(stderr, "cannot write %s\n", out.c_str());
            return 1;
        }
        if (argc > 2 &&
            !WritePreview(cube, scheme, std::string(argv[2]) + "/" + SchemeName(scheme) + ".png")) {
            std::fprintf(stderr, "cannot write the preview of %s\n", SchemeName(scheme));
            return 1;
        }
    }
    return 0;
}
