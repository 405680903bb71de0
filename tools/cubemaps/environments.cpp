/*
 * Computes, without any image files, the colour seen in a given direction for four imaginary
 * surroundings. EnvironmentColour picks a scheme function by number; each starts from a gradient
 * over the height d.y and adds lights, and some blend in layered noise as well. The helpers expect
 * directions of unit length, since heights and dot products are compared with fixed thresholds.
 * Nothing keeps state between calls, so equal directions give equal colours. Added lights can push
 * a channel above 1, so callers have to clamp before storing bytes.
 */
#include "environments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector has no direction and would divide by zero here.
Vec3 Normalize(Vec3 v) {
    return v * (1.0 / std::sqrt(Dot(v, v)));
}
Vec3 Mix(Vec3 a, Vec3 b, double t) {
    return a * (1.0 - t) + b * t;
}
// Eased step: 0 up to e0, 1 from e1 on, flat at both ends. Smooth(0, 0.25, 0.125) has t = 0.5 and
// gives 0.25 * 2 = 0.5. The edges must differ, or the division is by zero.
double Smooth(double e0, double e1, double x) {
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Smooth value noise in 3-D: continuous over the whole sphere of directions, so the
// six faces meet without seams.
double Hash(int x, int y, int z) {
    // Unsigned arithmetic wraps, so negative lattice coordinates are well defined and give the
    // same value on each run. The low 24 bits are scaled to 0..1, both ends included.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffffffu) / double(0xffffff);
}

double ValueNoise(Vec3 p) {
    // Floor rather than a plain cast, which rounds towards zero: -0.3 must fall in cell -1 with
    // fraction 0.7, or the cells around zero would be wrong.
    const int ix = static_cast<int>(std::floor(p.x)), iy = static_cast<int>(std::floor(p.y)),
              iz = static_cast<int>(std::floor(p.z));
    const double fx = p.x - ix, fy = p.y - iy, fz = p.z - iz;
    // Eased fractions have zero slope at the cell borders, which hides the lattice that straight
    // blending would show as creases.
    const double ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy),
                 uz = fz * fz * (3 - 2 * fz);
    double c[2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int d = 0; d < 2; ++d)
                c[a][b][d] = Hash(ix + a, iy + b, iz + d);
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    return lerp(lerp(lerp(c[0][0][0], c[1][0][0], ux), lerp(c[0][1][0], c[1][1][0], ux), uy),
                lerp(lerp(c[0][0][1], c[1][0][1], ux), lerp(c[0][1][1], c[1][1][1], ux), uy), uz);
}

// Each octave adds finer detail at half the strength. With n octaves the sum stays within 0..1 -
// 2^-n, so 3 octaves reach at most 0.875; the thresholds in the scheme functions work on that
// range.
double Fbm(Vec3 p, int octaves) {
    double sum = 0, amplitude = 0.5;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(p);
        // The offset keeps the octaves apart: with scaling alone, a point at the origin would
        // sample the same lattice value each time.
        p = p * 2.03 + Vec3{1.7, 9.2, 4.1};
        amplitude *= 0.5;
    }
    return sum;
}

// A round light: a sharp core and a wide soft halo around direction centre.
Vec3 Spot(Vec3 dir, Vec3 centre, Vec3 coreColour, double sharpness, Vec3 haloColour,
          double haloWidth) {
    // One minus the cosine of the angle: 0 at the centre, 2 opposite it. The max catches a dot
    // product rounded slightly above 1. A larger sharpness makes a smaller core: at 900 it falls
    // to 1/e about 2.7 degrees out. haloWidth works the same way, so a larger value narrows the
    // halo.
    const double c = std::max(0.0, 1.0 - Dot(dir, Normalize(centre)));
    return coreColour * std::exp(-c * sharpness) + haloColour * std::exp(-c * haloWidth);
}

// A rectangular soft-box light facing the centre from direction centre: half sizes in
// tangent units, softened edges.
double Panel(Vec3 dir, Vec3 centre, Vec3 upHint, double halfWidth, double halfHeight,
             double softness) {
    const Vec3 n = Normalize(centre);
    const double facing = Dot(dir, n);
    // Cuts off directions behind the panel or nearly side-on to it. Dividing by facing would
    // otherwise blow up, and a second panel would appear on the opposite side.
    if (facing <= 0.05) {
        return 0.0;
    }
    // upHint must not be parallel to centre, as the cross product would then be zero and could not
    // be normalized.
    const Vec3 right = Normalize(Cross(upHint, n));
    const Vec3 up = Cross(n, right);
    // Projects the direction onto the plane one unit away along n, so a half width of 0.45 spans
    // about 24 degrees to each side.
    const double u = std::abs(Dot(dir, right) / facing), v = std::abs(Dot(dir, up) / facing);
    // Brightness is exactly half at the nominal edge and fades over softness to either side of it.
    return (1.0 - Smooth(halfWidth - softness, halfWidth + softness, u)) *
           (1.0 - Smooth(halfHeight - softness, halfHeight + softness, v));
}

Vec3 Solar(Vec3 d) {
    const double e = d.y;
    const Vec3 zenith{0.10, 0.04, 0.22}, high{0.55, 0.16, 0.30}, horizon{1.00, 0.52, 0.12},
        ground{0.14, 0.05, 0.08}, nadir{0.04, 0.01, 0.04};
    // Both branches give `high` at h = 0.25, so the gradient has no step there.
    auto sky = [&](double h) {
        return h < 0.25 ? Mix(horizon, high, Smooth(0.0, 0.25, h))
                        : Mix(high, zenith, Smooth(0.25, 1.0, h));
    };
    Vec3 c = sky(std::abs(e));
    if (e < 0) {
        // A calm sea: the sky mirrored and darkened, rippled, over a dark depth.
        const double ripple = Fbm(Vec3{d.x * 6.0, d.y * 30.0, d.z * 6.0}, 3);
        // Just under the horizon the darkened mirror image shows; it gives way to the depth
        // colours, which are all that remains from e = -0.6 down.
        c = Mix(c * (0.35 + 0.25 * ripple), Mix(ground, nadir, Smooth(0.0, 0.7, -e)),
                Smooth(0.0, 0.6, -e));
        // Glitter path below the sun.
        c = c + Vec3{1.0, 0.6, 0.2} * (0.9 * Smooth(0.6, 0.9, ripple) *
                                       std::exp(-std::abs(d.x / (-d.z + 1e-3) - 0.53) * 6.0) *
                                       (d.z < 0 ? 1.0 : 0.0) * (1.0 - Smooth(0.0, 0.5, -e)));
    }
    // Glow band along the horizon, and burning cloud streaks just above it.
    c = c + Vec3{1.0, 0.45, 0.10} * (0.55 * std::exp(-std::abs(e) * 14.0));
    // Height is scaled eight times as much as x and z, which flattens the noise into horizontal
    // streaks.
    const double streaks = Fbm(Vec3{d.x * 3.0, d.y * 24.0, d.z * 3.0}, 4);
    c = c + Vec3{1.0, 0.6, 0.25} * (0.6 * Smooth(0.55, 0.8, streaks) * Smooth(0.0, 0.08, e) *
                                    (1.0 - Smooth(0.12, 0.35, e)));
    // The sun. Its 0.45 / 0.85 is about 0.53, the ratio the glitter path above is centred on, so
    // moving it means changing that constant too.
    c = c + Spot(d, {0.45, 0.30, -0.85}, {1.6, 1.45, 1.1}, 900.0, {1.0, 0.55, 0.15}, 10.0);
    c = c + Spot(d, {-0.75, 0.15, 0.55}, {1.0, 0.45, 0.25}, 300.0, {0.5, 0.12, 0.10}, 18.0);
    c = c + Spot(d, {0.1, 0.95, 0.3}, {0.9, 0.7, 1.0}, 700.0, {0.0, 0.0, 0.0}, 1.0);
    return c;
}

Vec3 Earth(Vec3 d) {
    const double e = d.y;
    Vec3 c;
    if (e >= 0) {
        c = Mix(Vec3{0.78, 0.88, 0.98}, Vec3{0.10, 0.32, 0.78}, Smooth(0.0, 0.6, e));
        const double clouds = Fbm(Vec3{d.x, d.y * 2.2, d.z} * 4.0, 5);
        // The second factor is 0 up to e = 0.02, which keeps clouds off the horizon.
        const double cover = Smooth(0.48, 0.72, clouds) * Smooth(0.02, 0.2, e);
        c = Mix(c, Vec3{1.0, 1.0, 1.0} * (0.85 + 0.25 * clouds), cover * 0.85);
    } else {
        // One noise value drives both the mix of green and olive and the brightness, so the
        // patches also differ in tone.
        const double fields = Fbm(d * 6.0, 4);
        const Vec3 green{0.16, 0.38, 0.12}, olive{0.36, 0.40, 0.16}, soil{0.24, 0.16, 0.09};
        c = Mix(Mix(green, olive, Smooth(0.4, 0.6, fields)), soil, Smooth(0.05, 0.8, -e));
        c = c * (0.8 + 0.4 * fields);
    }
    c = c + Vec3{0.9, 0.95, 1.0} * (0.35 * std::exp(-std::abs(e) * 22.0));  // haze
    c = c + Spot(d, {-0.35, 0.55, -0.75}, {1.8, 1.75, 1.55}, 1400.0, {0.7, 0.65, 0.45}, 14.0);
    return c;
}

Vec3 Rgb(Vec3 d) {
    // Dark studio with three coloured soft boxes, a white strip light overhead and a
    // faint floor line.
    Vec3 c = Mix(Vec3{0.03, 0.03, 0.04}, Vec3{0.13, 0.13, 0.15}, Smooth(-0.6, 0.9, d.y));
    const Vec3 up{0, 1, 0};
    c = c + Vec3{1.4, 0.12, 0.10} * Panel(d, {1.0, 0.15, -0.35}, up, 0.45, 0.75, 0.06);
    c = c + Vec3{0.12, 1.3, 0.25} * Panel(d, {-1.0, 0.10, -0.25}, up, 0.40, 0.70, 0.06);
    c = c + Vec3{0.15, 0.35, 1.5} * Panel(d, {0.15, 0.45, 1.0}, up, 0.85, 0.35, 0.06);
    // The centre is close to +Y, so z serves as the up hint: the long half size of 0.9 runs along
    // z and the narrow 0.18 along x.
    c = c + Vec3{1.5, 1.5, 1.5} * Panel(d, {0.0, 1.0, -0.2}, {0, 0, 1}, 0.18, 0.9, 0.04);
    c = c + Vec3{1.0, 0.85, 0.6} * Panel(d, {0.75, -0.2, -0.9}, up, 0.10, 0.10, 0.03);
    c = c + Vec3{0.9, 0.3, 1.0} * Panel(d, {-0.3, -0.1, 1.0}, up, 0.5, 0.25, 0.06);
    // A ring at height -0.25 that falls to 1/e within 0.025 of it.
    c = c + Vec3{0.35, 0.35, 0.4} * std::exp(-std::abs(d.y + 0.25) * 40.0);
    return c;
}

Vec3 Caramel(Vec3 d) {
    const double e = d.y;
    const Vec3 cream{1.0, 0.90, 0.70}, amber{0.86, 0.48, 0.14}, toffee{0.45, 0.20, 0.06},
        chocolate{0.12, 0.05, 0.02};
    Vec3 c = e >= 0 ? Mix(amber, cream, Smooth(0.05, 0.85, e))
                    : Mix(toffee, chocolate, Smooth(0.0, 0.8, -e));
    // Poured, swirling bands of lighter and darker caramel.
    const double swirl = std::sin(Dot(d, Vec3{2.5, 6.0, 1.5}) + 5.0 * Fbm(d * 2.2, 4)) * 0.5 + 0.5;
    c = Mix(c, Mix(toffee, cream, Smooth(-0.5, 0.5, e)), 0.35 * Smooth(0.6, 0.95, swirl));
    c = c * (0.85 + 0.3 * Smooth(0.2, 0.9, swirl));
    c = c + Spot(d, {0.5, 0.6, -0.6}, {1.4, 1.25, 0.95}, 600.0, {0.55, 0.35, 0.12}, 9.0);
    c = c + Spot(d, {-0.6, 0.25, -0.7}, {0.9, 0.75, 0.5}, 250.0, {0.0, 0.0, 0.0}, 1.0);
    c = c + Vec3{1.0, 0.75, 0.35} * (0.3 * std::exp(-std::abs(e) * 16.0));
    return c;
}

}  // namespace

const char* SchemeName(int scheme) {
    static const char* const names[kSchemeCount] = {"Solar", "Earth", "RGB", "Caramel"};
    // An unknown number gives an empty string, not null, so the result can be joined to a path as
    // it is.
    return scheme >= 0 && scheme < kSchemeCount ? names[scheme] : "";
}

Vec3 EnvironmentColour(int scheme, Vec3 dir) {
    switch (scheme) {
        case 0:
            return Solar(dir);
        case 1:
            return Earth(dir);
        case 2:
            return Rgb(dir);
        // Takes 3 and also any number out of range, for which SchemeName gives an empty name.
        default:
            return Caramel(dir);
    }
}
