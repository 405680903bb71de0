// Matrix maths in the row-vector, left-handed convention, against known values.

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/maths.h"

namespace {

using namespace gfx;

// Rounded to float, so the sine and cosine of this angle are not exactly 1 and 0; the comparisons
// allow 1e-5 for that.
constexpr float kHalfPi = 1.5707963f;

// Transforms a point with an implied w of 1, so translation applies. The result keeps its own w,
// and callers that need projected coordinates divide by it themselves.
Vector4 Apply(const Matrix& m, float x, float y, float z) {
    Vector4 out;
    const Vector3 v{x, y, z};
    Vec3Transform(&out, &v, &m);
    return out;
}

// One row of the transform table; `want` is the result before any division by w.
struct Case {
    const char* what;
    Matrix matrix;
    Vector3 in;
    Vector4 want;
};

// Takes the rotation function as a pointer so that a table row can build its matrix in a single
// expression.
Matrix Rotation(Matrix* (*make)(Matrix*, float), float angle) {
    Matrix m;
    make(&m, angle);
    return m;
}

Matrix Identity() {
    Matrix m;
    MatrixIdentity(&m);
    return m;
}

// The camera of the frame: eye (0, -1.8, -5) looking at the origin, 70 degrees, 4:3.
Matrix View() {
    const Vector3 eye{0, -1.8f, -5}, at{0, 0, 0}, up{0, 1, 0};
    Matrix m;
    MatrixLookAtLH(&m, &eye, &at, &up);
    return m;
}

// With row vectors the first factor acts first, so the view must stand on the left of the
// projection.
Matrix ViewProjection() {
    Matrix projection, out;
    MatrixPerspectiveFovLH(&projection, 1.2217306f, 640.0f / 480.0f, 1.0f, 10.0f);
    const Matrix view = View();
    MatrixMultiply(&out, &view, &projection);
    return out;
}

TEST(Maths, KnownTransforms) {
    const float distance = std::sqrt(1.8f * 1.8f + 25.0f);
    // The depth scale far / (far - near) for planes at 1 and 10. The origin lies about 5.314 in
    // front of the eye, so its clip z is 4.314 * 10 / 9, about 4.793, and its w is 5.314.
    const float q = 10.0f / 9.0f;
    const Case cases[] = {
        {"identity", Identity(), {1, 2, 3}, {1, 2, 3, 1}},
        {"x by 90: y to z", Rotation(MatrixRotationX, kHalfPi), {0, 1, 0}, {0, 0, 1, 1}},
        {"y by 90: x to -z", Rotation(MatrixRotationY, kHalfPi), {1, 0, 0}, {0, 0, -1, 1}},
        {"y by 90: z to x", Rotation(MatrixRotationY, kHalfPi), {0, 0, 1}, {1, 0, 0, 1}},
        {"z by 90: x to y", Rotation(MatrixRotationZ, kHalfPi), {1, 0, 0}, {0, 1, 0, 1}},
        {"view of the origin", View(), {0, 0, 0}, {0, 0, distance, 1}},
        {"view of the eye", View(), {0, -1.8f, -5}, {0, 0, 0, 1}},
        {"camera on the origin", ViewProjection(), {0, 0, 0}, {0, 0, (distance - 1) * q, distance}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector4 got = Apply(c.matrix, c.in.x, c.in.y, c.in.z);
        EXPECT_NEAR(got.x, c.want.x, 1e-5);
        EXPECT_NEAR(got.y, c.want.y, 1e-5);
        EXPECT_NEAR(got.z, c.want.z, 1e-5);
        EXPECT_NEAR(got.w, c.want.w, 1e-5);
    }
}

TEST(Maths, ProjectionMapsNearAndFarToZeroAndOne) {
    Matrix p;
    MatrixPerspectiveFovLH(&p, 1.2217306f, 2.0f, 1.0f, 10.0f);
    for (const auto& [z, depth] : {std::pair{1.0f, 0.0f}, std::pair{10.0f, 1.0f}}) {
        const Vector4 v = Apply(p, 0, 0, z);
        EXPECT_NEAR(v.z / v.w, depth, 1e-6);
    }
    // Vertical field of view: a point at the top edge of the view lands on y = 1.
    const float z = 3.0f;
    // Half the view's height at depth 3 is 3 * tan(35 degrees), about 2.10. With an aspect of 2
    // the right edge lies twice as far out, at about 4.20.
    const Vector4 top = Apply(p, 0, z * std::tan(1.2217306f / 2), z);
    EXPECT_NEAR(top.y / top.w, 1.0f, 1e-5);
    const Vector4 right = Apply(p, 2.0f * z * std::tan(1.2217306f / 2), 0, z);
    EXPECT_NEAR(right.x / right.w, 1.0f, 1e-5) << "aspect widens x";
}

TEST(Maths, MultiplyIsFirstThenSecondAndMayAlias) {
    Matrix rx, ry, product;
    MatrixRotationX(&rx, 0.3f);
    MatrixRotationY(&ry, 0.7f);
    MatrixMultiply(&product, &rx, &ry);
    // v x (Rx x Ry) == (v x Rx) x Ry
    const Vector4 direct = Apply(product, 1, 2, 3);
    Vector4 step;
    const Vector4 first = Apply(rx, 1, 2, 3);
    // The first result is passed on as a Vector4 so that its w goes into the second step.
    Vec4Transform(&step, &first, &ry);
    EXPECT_NEAR(direct.x, step.x, 1e-5);
    EXPECT_NEAR(direct.y, step.y, 1e-5);
    EXPECT_NEAR(direct.z, step.z, 1e-5);

    // The output may be either operand. A product written straight into it would overwrite
    // elements that later sums still read, so both positions are tried.
    Matrix aliased = rx;
    MatrixMultiply(&aliased, &aliased, &ry);
    Matrix aliasedSecond = ry;
    MatrixMultiply(&aliasedSecond, &rx, &aliasedSecond);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(aliased.m[r][c], product.m[r][c]);
            EXPECT_FLOAT_EQ(aliasedSecond.m[r][c], product.m[r][c]);
        }
    }
    Vector4 v{1, 2, 3, 1};
    Vec4Transform(&v, &v, &product);
    EXPECT_NEAR(v.x, direct.x, 1e-5);
}

}  // namespace
