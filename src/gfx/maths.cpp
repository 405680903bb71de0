/*
 * Builds and applies 4 x 4 matrices for row vectors: a vector is multiplied from the left, so
 * translation sits in the last row and products read in the order they are applied. The view and
 * projection matrices are left-handed, with z growing away from the viewer. Results go through
 * `out`, which is also returned so that calls can be nested.
 */
#include "gfx/maths.h"

#include <cmath>

namespace gfx {
namespace {

Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Normalize(const Vector3& v) {
    const float length = std::sqrt(Dot(v, v));
    // A zero vector has no direction and is returned unchanged, which avoids dividing by zero.
    if (length == 0.0f) {
        return v;
    }
    return {v.x / length, v.y / length, v.z / length};
}

Matrix* SetRows(Matrix* out, const float (&values)[16]) {
    for (int i = 0; i < 16; ++i) {
        out->m[i / 4][i % 4] = values[i];
    }
    return out;
}

}  // namespace

Matrix* MatrixIdentity(Matrix* out) {
    return SetRows(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

Matrix* MatrixLookAtLH(Matrix* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
    // `up` must not be parallel to the viewing direction, or the cross product is zero and x and y
    // vanish.
    const Vector3 z = Normalize(Sub(*at, *eye));
    const Vector3 x = Normalize(Cross(*up, z));
    const Vector3 y = Cross(z, x);
    // The last row moves the eye to the origin. With the eye at (0, 0, -5) looking at the origin,
    // -Dot(z, *eye) is 5, so the origin lands 5 in front.
    return SetRows(out, {x.x, y.x, z.x, 0,  //
                         x.y, y.y, z.y, 0,  //
                         x.z, y.z, z.z, 0,  //
                         -Dot(x, *eye), -Dot(y, *eye), -Dot(z, *eye), 1});
}

Matrix* MatrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    // Depth runs from 0 to 1 after division by w, which receives the view z. For zNear 1 and zFar
    // 5, q is 1.25: z = 1 gives 0 / 1 and z = 5 gives 5 / 5. The two planes must differ.
    const float q = zFar / (zFar - zNear);
    return SetRows(out, {xScale, 0, 0, 0,  //
                         0, yScale, 0, 0,  //
                         0, 0, q, 1,       //
                         0, 0, -zNear * q, 0});
}

Matrix* MatrixRotationX(Matrix* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return SetRows(out, {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
}

Matrix* MatrixRotationY(Matrix* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return SetRows(out, {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
}

Matrix* MatrixRotationZ(Matrix* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return SetRows(out, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

Matrix* MatrixMultiply(Matrix* out, const Matrix* first, const Matrix* second) {
    Matrix result;  // out may be first or second
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += first->m[r][k] * second->m[k][c];
            }
            result.m[r][c] = sum;
        }
    }
    *out = result;
    return out;
}

Vector4* Vec3Transform(Vector4* out, const Vector3* v, const Matrix* m) {
    // With w = 1 the matrix's translation row takes effect.
    const Vector4 in{v->x, v->y, v->z, 1.0f};
    return Vec4Transform(out, &in, m);
}

Vector4* Vec4Transform(Vector4* out, const Vector4* v, const Matrix* m) {
    // Copying the input first lets `out` be the same vector as `v`.
    const float in[4] = {v->x, v->y, v->z, v->w};
    float result[4];
    for (int c = 0; c < 4; ++c) {
        result[c] =
            in[0] * m->m[0][c] + in[1] * m->m[1][c] + in[2] * m->m[2][c] + in[3] * m->m[3][c];
    }
    *out = {result[0], result[1], result[2], result[3]};
    return out;
}

}  // namespace gfx
