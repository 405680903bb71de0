#pragma once

#include <string>

struct Vec3 {
    double x, y, z;
};

// The four colour schemes, numbered as the archive entries: 0 Solar, 1 Earth,
// 2 RGB, 3 Caramel.
inline constexpr int kSchemeCount = 4;
const char* SchemeName(int scheme);

// Colour (0..1 per channel, display values) that the scheme's environment shows in
// the unit direction dir; +Y is up.
Vec3 EnvironmentColour(int scheme, Vec3 dir);
