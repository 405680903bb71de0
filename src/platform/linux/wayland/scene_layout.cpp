/*
 * Maps one scene onto several outputs in half-open integer rectangles. LayOutScene yields the
 * origin and scale that PlaceOutput uses to turn logical positions into scene pixels. The
 * resulting step and source then let BufferDamage go from scene to buffer pixels and BufferSource
 * go back.
 */
#include "platform/linux/wayland/scene_layout.h"

#include <algorithm>

namespace platform::wayland {
namespace {

// One axis of the source: `size` scene pixels starting at `start`, moved inside [0, limit)
// where it sticks out, and cut where it is larger.
void PlaceSpan(int start, int size, int limit, int* first, int* last) {
    // The far edge comes first: a span larger than the limit gets a negative start here, which the
    // next step lifts to 0. With limit 3840, start 3000 and size 1920 give 1920 to 3840.
    if (start + size > limit) {
        start = limit - size;
    }
    start = std::max(start, 0);
    *first = start;
    *last = std::min(limit, start + size);
}

}  // namespace

SceneGeometry LayOutScene(const std::vector<OutputGeometry>& outputs) {
    SceneGeometry scene;
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const OutputGeometry& o : outputs) {
        if (o.width <= 0 || o.height <= 0) {
            continue;
        }
        // Starting from the zeros instead would stretch the box to 0,0 when every output lies away
        // from it.
        if (!any) {
            left = o.x, top = o.y, right = o.x + o.width, bottom = o.y + o.height;
            any = true;
        } else {
            left = std::min(left, o.x);
            top = std::min(top, o.y);
            right = std::max(right, o.x + o.width);
            bottom = std::max(bottom, o.y + o.height);
        }
        scene.scale = std::max(scene.scale, o.scale);
    }
    if (!any) {
        return scene;
    }
    scene.originX = left;
    scene.originY = top;
    // The scale is the largest only after the loop, so the size is multiplied here.
    scene.width = (right - left) * scene.scale;
    scene.height = (bottom - top) * scene.scale;
    return scene;
}

OutputPlacement PlaceOutput(const SceneGeometry& scene, const OutputGeometry& output) {
    OutputPlacement placement;
    const int scale = std::max(output.scale, 1);
    placement.pixelWidth = std::max(output.width, 0) * scale;
    placement.pixelHeight = std::max(output.height, 0) * scale;
    // At least 1, as an output scale above the scene's divides to 0. Scene scale 2 and output
    // scale 1 give step 2.
    placement.step = std::max(1, scene.scale / scale);
    const int width = placement.pixelWidth * placement.step;
    const int height = placement.pixelHeight * placement.step;
    PlaceSpan((output.x - scene.originX) * scene.scale, width, scene.width, &placement.source.left,
              &placement.source.right);
    PlaceSpan((output.y - scene.originY) * scene.scale, height, scene.height, &placement.source.top,
              &placement.source.bottom);
    return placement;
}

SceneRect BufferDamage(const OutputPlacement& placement, const SceneRect& damage) {
    const SceneRect& source = placement.source;
    const int step = std::max(1, placement.step);
    const int left = std::max(damage.left, source.left) - source.left;
    const int top = std::max(damage.top, source.top) - source.top;
    const int right = std::min(damage.right, source.right) - source.left;
    const int bottom = std::min(damage.bottom, source.bottom) - source.top;
    if (right <= left || bottom <= top) {
        return SceneRect{};
    }
    // From the first buffer pixel whose scene pixel is at or after the damage's first to the
    // last whose scene pixel is before its end.
    const auto firstAtOrAfter = [step](int offset) { return (offset + step - 1) / step; };
    // With step 2, offsets 3 to 6 give buffer pixel 2 alone; 3 to 4 give an empty 2 to 2.
    return SceneRect{firstAtOrAfter(left), firstAtOrAfter(top),
                     std::min(firstAtOrAfter(right), placement.pixelWidth),
                     std::min(firstAtOrAfter(bottom), placement.pixelHeight)};
}

SceneRect BufferSource(const OutputPlacement& placement, const SceneRect& buffer) {
    const SceneRect& source = placement.source;
    const int step = std::max(1, placement.step);
    // Ends one past the last shown pixel, not a whole step on, which could leave the source. With
    // step 2, buffer pixels 2 to 5 read offsets 4 to 9.
    return SceneRect{source.left + buffer.left * step, source.top + buffer.top * step,
                     source.left + (buffer.right - 1) * step + 1,
                     source.top + (buffer.bottom - 1) * step + 1};
}

}  // namespace platform::wayland
