#include <gtest/gtest.h>

#include <algorithm>

#include "blobs/blobs_effect.h"
#include "blobs/camera.h"

namespace {

struct Quad {
    float x0, y0, x1, y1;  // pixel bounds of one blob's six vertices
};

Quad Bounds(const BlobVertex* v) {
    Quad q{v[0].x, v[0].y, v[0].x, v[0].y};
    for (int i = 1; i < 6; ++i) {
        q.x0 = std::min(q.x0, v[i].x);
        q.y0 = std::min(q.y0, v[i].y);
        q.x1 = std::max(q.x1, v[i].x);
        q.y1 = std::max(q.y1, v[i].y);
    }
    return q;
}

class BlobVertices : public ::testing::Test {
  protected:
    // Five blobs: one at the origin, the others moved about the plane.
    void SetUp() override {
        const float places[kBlobCount][2] = {{0, 0}, {1, 0}, {0, 1}, {-1.5f, -1}, {1.8f, 1.8f}};
        for (int b = 0; b < kBlobCount; ++b) {
            records[b] = BlobRecord{places[b][0], places[b][1], 0, 1, 0.1f * b, 0.3f, 0.0f};
        }
    }

    void Build(int width, int height, float scale) {
        SetupCamera(camera, width, height, kCameraNear, kCameraFar);
        gfx::MatrixIdentity(&camera.world);
        camera.worldView = camera.view;
        BuildBlobVertices(records, camera.worldView, camera.projection, width, height, scale,
                          vertices);
    }

    BlobRecord records[kBlobCount];
    Camera camera;
    BlobVertex vertices[kBlobVertexCount];
};

// A blob at the origin with s = 1 is a square quad about the client area's centre with a
// half-size of about 0.27 x H, at any size of the area; s scales it.
TEST_F(BlobVertices, OriginBlobHalfSizeAndCentre) {
    struct Case {
        int width, height;
        float scale;
    };
    const Case cases[] = {{640, 480, 1.0f}, {1280, 720, 1.0f}, {1920, 1080, 1.0f},
                          {152, 112, 1.0f}, {1280, 720, 0.9f}, {1280, 720, 0.01f}};
    for (const Case& c : cases) {
        Build(c.width, c.height, c.scale);
        const Quad q = Bounds(&vertices[0]);
        const float half = 0.2687f * c.height * c.scale;
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " s=" << c.scale);
        EXPECT_NEAR((q.y1 - q.y0) / 2, half, 0.001f * c.height);
        EXPECT_NEAR((q.x1 - q.x0) / 2, half, 0.001f * c.height);  // square in pixels
        EXPECT_NEAR((q.x0 + q.x1) / 2, c.width / 2.0f, 1e-3f * c.width);
        EXPECT_NEAR((q.y0 + q.y1) / 2, c.height / 2.0f, 1e-3f * c.height);
    }
}

// The six vertices of a quad: corners in triangle-list order, each vertex's position in the
// accumulation textures, radius and colour; depth is the projected centre's.
TEST_F(BlobVertices, VertexLayoutOfOneQuad) {
    Build(800, 600, 0.5f);
    const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int b = 0; b < kBlobCount; ++b) {
        const BlobVertex* v = &vertices[6 * b];
        const Quad q = Bounds(v);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << "blob " << b << " vertex " << i);
            EXPECT_EQ(v[i].u0, corners[i][0]);
            EXPECT_EQ(v[i].v0, corners[i][1]);
            EXPECT_EQ(v[i].x, corners[i][0] == 0 ? q.x0 : q.x1);
            EXPECT_EQ(v[i].y, corners[i][1] == 0 ? q.y0 : q.y1);
            EXPECT_FLOAT_EQ(v[i].u1, v[i].x / 800);
            EXPECT_FLOAT_EQ(v[i].v1, v[i].y / 600);
            EXPECT_EQ(v[i].z, v[0].z);
            EXPECT_GT(v[i].z, 0.0f);
            EXPECT_LT(v[i].z, 1.0f);
            EXPECT_EQ(v[i].rhw, 1.0f);
            EXPECT_EQ(v[i].radius, 1.0f);
            EXPECT_EQ(v[i].r, records[b].red);
            EXPECT_EQ(v[i].g, records[b].green);
            EXPECT_EQ(v[i].b, records[b].blue);
        }
    }
}

// The pixel mapping has twice the usual scale and keeps y: a blob higher in the world lies
// lower on the screen, a blob to the right lies right, and 0.5 in projected x is the edge.
TEST_F(BlobVertices, DoubledUnflippedPixelMapping) {
    Build(1280, 720, 1.0f);
    const Quad origin = Bounds(&vertices[0]);
    const Quad right = Bounds(&vertices[6]);
    const Quad up = Bounds(&vertices[12]);
    EXPECT_GT(right.x0 + right.x1, origin.x0 + origin.x1);
    EXPECT_GT(up.y0 + up.y1, origin.y0 + origin.y1);

    // Where a point projects, worked out by hand from the view and projection.
    const gfx::Vector3 point{1.0f, 0.0f, 0.0f};
    gfx::Vector4 inView, clip;
    gfx::Vec3Transform(&inView, &point, &camera.view);
    const gfx::Vector3 view3{inView.x, inView.y, inView.z};
    gfx::Vec3Transform(&clip, &view3, &camera.projection);
    const float expectedX = 1280 * (clip.x / clip.w) + 640;
    EXPECT_NEAR((right.x0 + right.x1) / 2, expectedX, 0.01f);
}

}  // namespace
