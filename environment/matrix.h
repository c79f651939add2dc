#pragma once
// 4 x 4 matrices for code that draws straight through the device: row-major,
// translation in the fourth row, vectors multiply from the left.
#include "environment/geometry.h"

struct Matrix4 {
    float m[4][4];
};

void MatrixIdentity(Matrix4& out);
void MatrixTranslation(Matrix4& out, const Vec3& v);
void MatrixScale(Matrix4& out, const Vec3& v);
void MatrixRotationY(Matrix4& out, float angle);
void MatrixRotationX(Matrix4& out, float angle);
// out = a x b; out may be a or b.
void MatrixMultiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
// A copy with the fourth column (0, 0, 0, 1).
void MatrixCopyAffine(const Matrix4& in, Matrix4& out);
