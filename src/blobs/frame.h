#pragma once

// One frame of the animation: turn the camera, move the blobs, rebuild their quads, clear,
// draw the picture background, accumulate and light the blobs, draw the logo, present.
// Runs on the render thread; everything it reads was built on the window thread before the
// thread started.

#include <cstdint>

#include "blobs/blobs_effect.h"
#include "blobs/camera.h"
#include "blobs/scene_view.h"
#include "gfx/gfx.h"

// The whole frame. With `measuring` every stage runs but the frame is presented black.
// Always returns 1.
int RenderFrame(const SceneView& view, bool measuring);

// Draws and presents two frames as RenderFrame would, blanked (black), without moving anything
// (camera, blobs and picture fade stay where they are): software OpenGL compiles the code of
// each drawing state at its first draw, fresh render targets get their memory at their first
// use, and the first read-back has costs of its own. Done on the window thread before the render
// thread starts, so none of that falls into the start-up slowness test.
void WarmUpFrame(const SceneView& view);

// The steps of a frame.
void DrawFrame(const SceneView& view, bool measuring);
void DrawLogo(const SceneView& view);
