#pragma once

#include <string>
#include <vector>

#include "settings/runtime_values.h"

// Building and tearing down the scene of the process-wide Window, on the window thread while
// no render thread runs.

// Empties the user picture set, binds it to the window's current device and starts the
// FrameTimer (a timer already started keeps running).
void ResetScene();

// ResetScene, read the settings file at `path` into the window's settings, turn the settings,
// with the command line's overrides for this run, into the blob effect's runtime values, hand
// the user's pictures to the picture set, then Window::InitScene.
// Returns InitScene's result.
bool ApplyStoredSettings(const std::string& path);

// Gives the blob effect and the window the runtime values (speed, size, scheme, pictures shown).
void ApplyRuntimeValues(const RuntimeValues& values);

// Starts the render thread (RenderThreadProc: the animation, or the error screen when
// useErrorScreen is set). When no thread can be started nothing runs and StopRendering has
// nothing to wait for.
void StartRendering();

// Tells the render thread to stop, waits for it (no time limit: its loops poll the flag once
// per pass), then ReleaseGraphics. The saver's Destroy and the end of the dialog's preview.
void StopRendering();

// Hands the window's picture list to the picture set, which decodes each picture as the
// cross-fade comes to it (a picture that fails is left out, the others keep their order).
// Nothing, when the runtime values say pictures are not shown.
void LoadUserTextures();
// The same for `pictures` (the preview's listed pictures), the window's list left as it is.
void LoadUserTextures(const std::vector<std::string>& pictures);

// Releases the user picture textures, then the window's graphics objects, in that order.
// Only after the render thread has ended.
void ReleaseGraphics();

// Once the window is gone: waits for a picture decode cancelled with it (its thread ends when
// the decode does), so the process ends with no thread of its own left.
void EndPictureDecoding();
