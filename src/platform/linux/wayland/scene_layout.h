#pragma once

// Where each output's part of the full-screen scene lies. Plain values, no protocol: the
// scene is the bounding box of the outputs' logical rectangles, drawn at the largest output
// scale, so that every output gets pixels at its own full resolution.

#include <vector>

#include "platform/linux/wayland/wayland_scene.h"

namespace platform::wayland {

// An output as the compositor lays it out: logical position and size, integer scale.
struct OutputGeometry {
    int x = 0, y = 0;
    int width = 0, height = 0;  // logical
    int scale = 1;
};

struct SceneGeometry {
    int originX = 0, originY = 0;  // logical top left corner of the bounding box
    int scale = 1;                 // scene pixels per logical pixel
    int width = 0, height = 0;     // pixels
};

// The scene over `outputs` (outputs with no size are left out). No output: an empty scene.
SceneGeometry LayOutScene(const std::vector<OutputGeometry>& outputs);

// What one output shows: buffers of pixelWidth x pixelHeight, each buffer pixel `step` scene
// pixels wide, taken from `source`. An output outside the scene (added after it was laid out)
// shows the part of the scene nearest to it, moved inside; what the scene cannot fill stays
// black (source smaller than pixel size x step).
struct OutputPlacement {
    int pixelWidth = 0, pixelHeight = 0;
    int step = 1;
    SceneRect source;
};
OutputPlacement PlaceOutput(const SceneGeometry& scene, const OutputGeometry& output);

// The buffer pixels of an output placed as `placement` that show part of `damage` (scene
// pixels): buffer pixel i shows scene pixel source.left + i * step. Empty (right <= left)
// when the damage misses the output's source.
SceneRect BufferDamage(const OutputPlacement& placement, const SceneRect& damage);

// The scene pixels to read for the buffer pixels `buffer` (not empty, inside the buffer) of an
// output placed as `placement`: from the first one's scene pixel to the last one's, of which
// every step-th in each direction is shown. Inside the placement's source.
SceneRect BufferSource(const OutputPlacement& placement, const SceneRect& buffer);

}  // namespace platform::wayland
