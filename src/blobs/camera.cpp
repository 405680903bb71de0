/*
 * Fixes the view and projection, then turns the world a little per update. SetupCamera must run
 * before UpdateCamera, which multiplies its matrices into the combined ones. The angle is kept in
 * one file-wide accumulator, not in the Camera.
 */
#include "blobs/camera.h"

namespace {

// Grows by 0.005 per frame; one full turn of the scene per 1000.
float rotationAccumulator = 0.0f;

constexpr float kRotationStep = 0.005f;
constexpr float kRotationPeriod = 1000.0f;
constexpr float kTwoPi = 6.2831855f;

}  // namespace

void SetupCamera(Camera& camera, int right, int bottom, float zNear, float zFar) {
    const gfx::Vector3 eye{0.0f, -1.8f, -5.0f};
    const gfx::Vector3 at{0.0f, 0.0f, 0.0f};
    const gfx::Vector3 up{0.0f, 1.0f, 0.0f};
    gfx::MatrixLookAtLH(&camera.view, &eye, &at, &up);
    const float aspect = static_cast<float>(right) / static_cast<float>(bottom);
    gfx::MatrixPerspectiveFovLH(&camera.projection, kCameraFieldOfView, aspect, zNear, zFar);
}

void UpdateCamera(Camera& camera) {
    gfx::MatrixIdentity(&camera.world);

    rotationAccumulator += kRotationStep;
    // At 1000 the angle is a whole turn, so restarting from 0 shows no jump; getting there takes
    // about 200,000 calls.
    if (rotationAccumulator > kRotationPeriod) {
        rotationAccumulator = 0.0f;
    }
    const float angle = rotationAccumulator * kTwoPi / kRotationPeriod;

    gfx::Matrix rotation;
    gfx::MatrixRotationY(&camera.world, angle);
    // Multiplying on the left makes each new rotation act on row vectors before those already in
    // world.
    gfx::MatrixMultiply(&camera.world, gfx::MatrixRotationX(&rotation, angle), &camera.world);
    gfx::MatrixMultiply(&camera.world, gfx::MatrixRotationZ(&rotation, angle), &camera.world);

    gfx::MatrixMultiply(&camera.worldView, &camera.world, &camera.view);
    gfx::MatrixMultiply(&camera.worldViewProjection, &camera.worldView, &camera.projection);
}

float RotationAccumulator() {
    return rotationAccumulator;
}

void SetRotationAccumulator(float value) {
    rotationAccumulator = value;
}
