#pragma once

// The scene's camera: a fixed eye above and in front of the blob plane, and a world matrix
// that slowly turns the whole scene.

#include "gfx/maths.h"

// Five matrices in the row-vector convention: a point v becomes v x world x view x projection.
struct Camera {
    gfx::Matrix projection;
    gfx::Matrix view;
    gfx::Matrix world;
    gfx::Matrix worldView;
    gfx::Matrix worldViewProjection;
};

// Field of view (70 degrees as a single-precision value) and the fixed eye position.
inline constexpr float kCameraFieldOfView = 1.2217306f;
inline constexpr float kCameraNear = 1.0f;
inline constexpr float kCameraFar = 10.0f;

// View: eye (0, -1.8, -5) looking at the origin, y up. Projection: 70 degrees vertically,
// aspect right / bottom, the given depth range. Called once per device, before the effect is
// built.
void SetupCamera(Camera& camera, int right, int bottom, float zNear, float zFar);

// One step of the scene's rotation: the process-wide accumulator grows by 0.005 and starts
// again from 0 once it passes 1000 (one full turn); world turns about Z, then X, then Y by
// the same angle; worldView and worldViewProjection follow.
void UpdateCamera(Camera& camera);

// The rotation accumulator. It lives as long as the process: a new device or a new build
// carries on from where the last frame left it.
float RotationAccumulator();
void SetRotationAccumulator(float value);
