// Device matrices.
#include "environment/matrix.h"

#include <cmath>

namespace {
const Matrix4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}  // namespace

void MatrixIdentity(Matrix4& out) { out = kIdentity; }

void MatrixTranslation(Matrix4& out, const Vec3& v) {
    out = kIdentity;
    out.m[3][0] = v.x, out.m[3][1] = v.y, out.m[3][2] = v.z;
}

void MatrixScale(Matrix4& out, const Vec3& v) {
    out = kIdentity;
    out.m[0][0] = v.x, out.m[1][1] = v.y, out.m[2][2] = v.z;
}

void MatrixRotationY(Matrix4& out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    out = kIdentity;
    // With the vector on the left, a quarter turn takes +x to +z.
    out.m[0][0] = c, out.m[0][2] = s, out.m[2][0] = -s, out.m[2][2] = c;
}

void MatrixRotationX(Matrix4& out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    out = kIdentity;
    // Here a quarter turn takes +y to -z.
    out.m[1][1] = c, out.m[1][2] = -s, out.m[2][1] = s, out.m[2][2] = c;
}

void MatrixMultiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    // Summed into a local because out may be a or b, and writing in place would change elements
    // still to be read. With vectors on the left, the product applies a first, then b.
    Matrix4 product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            product.m[i][j] = sum;
        }
    }
    out = product;
}

void MatrixCopyAffine(const Matrix4& in, Matrix4& out) {
    out = in;
    // The whole matrix is copied before the column is overwritten, so in and out may be the same.
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0;
    out.m[3][3] = 1;
}
