#pragma once

// Matrix maths in the row-vector, left-handed convention: a point is the row vector
// (x, y, z, 1) and is transformed as v x M; a chain of transforms multiplies left to right.
// Every function returns its output pointer, and outputs may alias inputs.

namespace gfx {

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// m[row][column]; the fourth row holds the translation.
struct Matrix {
    float m[4][4] = {};
};

Matrix* MatrixIdentity(Matrix* out);

// View matrix looking from `eye` at `at`, with `up` giving the upward direction.
Matrix* MatrixLookAtLH(Matrix* out, const Vector3* eye, const Vector3* at, const Vector3* up);

// Projection with a vertical field of view `fovY` (radians), aspect width / height, depth
// mapped to 0 at `zNear` and 1 at `zFar`.
Matrix* MatrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zNear, float zFar);

// Rotations by `angle` radians, clockwise when looking along the axis towards the origin.
Matrix* MatrixRotationX(Matrix* out, float angle);
Matrix* MatrixRotationY(Matrix* out, float angle);
Matrix* MatrixRotationZ(Matrix* out, float angle);

// out = first x second.
Matrix* MatrixMultiply(Matrix* out, const Matrix* first, const Matrix* second);

// (v.x, v.y, v.z, 1) x m, all four components.
Vector4* Vec3Transform(Vector4* out, const Vector3* v, const Matrix* m);

// v x m.
Vector4* Vec4Transform(Vector4* out, const Vector4* v, const Matrix* m);

}  // namespace gfx
