#pragma once

// The archive's effect with some of its techniques swapped for plain ones that take no
// shortcut, built on a test scene. The plain techniques use the effect's own shading
// functions, so only the shortcuts differ:
// - "BlobBlend": accumulation by copy and write-back (the sums so far read at the texel, plus
//   the blob's footprint, no blending) over the whole quads;
// - "BlobLight": five full-screen draws shading every pixel straight from the sums, each
//   blended with its coverage.

#include <string>
#include <vector>

#include "scene_fixture.h"

enum class PlainTechnique { Blend, Light };

// The archive's effect source with the named techniques replaced; empty when the source
// lacks one of them.
std::string PlainEffectSource(const std::vector<PlainTechnique>& plain);

// Builds `source` on the scene's device in place of its effect (the blend technique looked
// up again); false with the compiler's errors reported to the test.
bool UseEffect(HeadlessScene& scene, const std::string& source);
