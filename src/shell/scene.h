#pragma once

#include <string>
#include <vector>

// Building and tearing down the scene of the process-wide Window, on the window thread while
// no render thread runs.

// Empties the user picture set, binds it to the window's current device and starts the
// FrameTimer (a timer already started keeps running).
void ResetScene();

// ResetScene, read the settings file at `path` into the window's settings, load the user's
// pictures, turn the settings, with the command line's overrides for this run, into the blob
// effect's runtime values, then Window::InitScene.
// Returns InitScene's result.
bool ApplyStoredSettings(const std::string& path);

// A texture for each path of the window's picture list, in order; a picture that fails is
// left out and the others keep their order.
void LoadUserTextures();
// The same for `pictures` (the preview's listed pictures), the window's list left as it is.
void LoadUserTextures(const std::vector<std::string>& pictures);

// Releases the user picture textures, then the window's graphics objects, in that order.
// Only after the render thread has ended.
void ReleaseGraphics();
