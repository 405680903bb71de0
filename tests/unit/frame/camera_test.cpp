#include <gtest/gtest.h>

#include <cmath>

#include "blobs/camera.h"

namespace {

gfx::Vector4 Transform(float x, float y, float z, const gfx::Matrix& m) {
    const gfx::Vector3 v{x, y, z};
    gfx::Vector4 out;
    gfx::Vec3Transform(&out, &v, &m);
    return out;
}

// The camera looks from (0, -1.8, -5) at the origin: the origin lies straight ahead at the
// eye's distance, and the projection keeps the aspect of the client area.
TEST(Camera, ViewAndProjectionFollowTheClientArea) {
    Camera camera;
    SetupCamera(camera, 1280, 720, kCameraNear, kCameraFar);
    const gfx::Vector4 origin = Transform(0, 0, 0, camera.view);
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.z, std::sqrt(1.8f * 1.8f + 25.0f), 1e-4f);
    // The eye sits below the plane's centre, so world "up" stays up in view space.
    EXPECT_GT(Transform(0, 1, 0, camera.view).y, 0.0f);

    const float yScale = 1.0f / std::tan(kCameraFieldOfView / 2.0f);
    EXPECT_NEAR(camera.projection.m[1][1], yScale, 1e-5f);
    EXPECT_NEAR(camera.projection.m[0][0], yScale * 720.0f / 1280.0f, 1e-5f);
    // Depth 0 at the near plane, 1 at the far plane.
    const gfx::Vector4 nearPoint = Transform(0, 0, kCameraNear, camera.projection);
    const gfx::Vector4 farPoint = Transform(0, 0, kCameraFar, camera.projection);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
}

// At an angle of a quarter turn, a point is turned about Z, then X, then Y: the axes go
// x -> x and y -> z. Any other order of the three turns moves them elsewhere.
TEST(Camera, WorldTurnsAboutZThenXThenY) {
    Camera camera;
    SetupCamera(camera, 640, 480, kCameraNear, kCameraFar);
    const float saved = RotationAccumulator();
    SetRotationAccumulator(250.0f - 0.005f);  // the next step reaches a quarter turn
    UpdateCamera(camera);
    EXPECT_NEAR(RotationAccumulator(), 250.0f, 1e-3f);

    const gfx::Vector4 x = Transform(1, 0, 0, camera.world);
    const gfx::Vector4 y = Transform(0, 1, 0, camera.world);
    EXPECT_NEAR(x.x, 1.0f, 1e-4f);
    EXPECT_NEAR(x.y, 0.0f, 1e-4f);
    EXPECT_NEAR(x.z, 0.0f, 1e-4f);
    EXPECT_NEAR(y.x, 0.0f, 1e-4f);
    EXPECT_NEAR(y.y, 0.0f, 1e-4f);
    EXPECT_NEAR(y.z, 1.0f, 1e-4f);

    // worldView and worldViewProjection are the products in that order.
    const gfx::Vector4 viaChain = Transform(0.3f, -0.7f, 0.2f, camera.worldViewProjection);
    const gfx::Vector4 inWorld = Transform(0.3f, -0.7f, 0.2f, camera.world);
    const gfx::Vector3 world3{inWorld.x, inWorld.y, inWorld.z};
    gfx::Vector4 inView, projected;
    gfx::Vec3Transform(&inView, &world3, &camera.view);
    const gfx::Vector3 view3{inView.x, inView.y, inView.z};
    gfx::Vec3Transform(&projected, &view3, &camera.projection);
    EXPECT_NEAR(viaChain.x, projected.x, 1e-4f);
    EXPECT_NEAR(viaChain.y, projected.y, 1e-4f);
    EXPECT_NEAR(viaChain.w, projected.w, 1e-4f);
    SetRotationAccumulator(saved);
}

// The single-precision accumulator passes 1000 at frame 199837 and starts again from 0,
// where the scene has just completed one full turn.
TEST(Camera, RotationAccumulatorWrapsAfter199837Frames) {
    Camera camera;
    SetupCamera(camera, 640, 480, kCameraNear, kCameraFar);
    const float saved = RotationAccumulator();
    SetRotationAccumulator(0.0f);
    for (int frame = 1; frame < 199837; ++frame) {
        UpdateCamera(camera);
    }
    EXPECT_GT(RotationAccumulator(), 999.99f);
    EXPECT_LE(RotationAccumulator(), 1000.0f);
    // Just before the wrap the world is almost a full turn round: nearly the identity.
    EXPECT_NEAR(Transform(1, 0, 0, camera.world).x, 1.0f, 1e-3f);

    UpdateCamera(camera);
    EXPECT_EQ(RotationAccumulator(), 0.0f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(camera.world.m[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
        }
    }
    UpdateCamera(camera);
    EXPECT_FLOAT_EQ(RotationAccumulator(), 0.005f);
    SetRotationAccumulator(saved);
}

}  // namespace
