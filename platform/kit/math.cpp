/*
 * Builds, combines, inverts and classifies row-vector matrices, with quaternion arithmetic beside
 * them. The type flags link the parts: the builders set them, Multiply carries them over, and
 * Invert relies on them to choose the transpose path. Code that writes rows directly must
 * therefore call MarkGeneral or UpdateMatrixType before inverting.
 */
#include "kit/math.h"

#include <cmath>

namespace kit {

Matrix IdentityMatrix() { return Matrix{}; }

// Compares the rows exactly and ignores the flags, so a matrix marked general can still pass.
bool IsIdentity(const Matrix& m) {
    return m.right == V3d(1, 0, 0) && m.up == V3d(0, 1, 0) && m.at == V3d(0, 0, 1) &&
           m.pos == V3d(0, 0, 0);
}

glm::mat4 ToGlm(const Matrix& m) {
    return glm::mat4(glm::vec4(m.right, 0), glm::vec4(m.up, 0), glm::vec4(m.at, 0), glm::vec4(m.pos, 1));
}

Matrix FromGlm(const glm::mat4& g) {
    Matrix m;
    m.right = V3d(g[0]);
    m.up = V3d(g[1]);
    m.at = V3d(g[2]);
    m.pos = V3d(g[3]);
    UpdateMatrixType(m);
    return m;
}

Matrix Invert(const Matrix& m) {
    Matrix r;
    if ((m.flags & kMatrixOrthonormal) == kMatrixOrthonormal) {
        // Transpose of the rotation, position carried back through it.
        r.right = V3d(m.right.x, m.up.x, m.at.x);
        r.up = V3d(m.right.y, m.up.y, m.at.y);
        r.at = V3d(m.right.z, m.up.z, m.at.z);
        // r's rows must be filled by now, since the position is turned by the inverse rotation. A
        // pure translation by (5, 0, 0) gives (-5, 0, 0).
        r.pos = -TransformVector(r, m.pos);
        r.flags = m.flags & kMatrixTypeMask;
        return r;
    }
    r = FromGlm(glm::inverse(ToGlm(m)));
    MarkGeneral(r);
    return r;
}

Matrix RotationMatrix(V3d axis, float degrees) {
    Matrix r;
    float len = glm::length(axis);
    // An axis without length gives the identity.
    if (len <= 0) return r;
    V3d k = axis / len;
    float rad = degrees * 0.017453292f;
    float c = std::cos(rad), s = std::sin(rad), t = 1 - c;
    // Rows are the images of the unit axes under the right-hand rotation.
    r.right = V3d(t * k.x * k.x + c, t * k.x * k.y + s * k.z, t * k.x * k.z - s * k.y);
    r.up = V3d(t * k.x * k.y - s * k.z, t * k.y * k.y + c, t * k.y * k.z + s * k.x);
    r.at = V3d(t * k.x * k.z + s * k.y, t * k.y * k.z - s * k.x, t * k.z * k.z + c);
    r.flags = kMatrixOrthonormal;
    return r;
}

Matrix TranslationMatrix(V3d offset) {
    Matrix r;
    r.pos = offset;
    r.flags = kMatrixOrthonormal;
    return r;
}

Matrix ScaleMatrix(V3d scale) {
    Matrix r;
    r.right = V3d(scale.x, 0, 0);
    r.up = V3d(0, scale.y, 0);
    r.at = V3d(0, 0, scale.z);
    r.flags = 0;
    return r;
}

void Transform(Matrix& m, const Matrix& op_matrix, CombineOp op) {
    switch (op) {
    case CombineOp::Replace: m = op_matrix; break;
    // With m a move by (1, 0, 0) and a scale of 2, Precombine leaves pos at 1, while Postcombine
    // scales it to 2.
    case CombineOp::Precombine: m = Multiply(op_matrix, m); break;
    case CombineOp::Postcombine: m = Multiply(m, op_matrix); break;
    }
}

void Rotate(Matrix& m, V3d axis, float degrees, CombineOp op) { Transform(m, RotationMatrix(axis, degrees), op); }

void Translate(Matrix& m, V3d offset, CombineOp op) { Transform(m, TranslationMatrix(offset), op); }

void Scale(Matrix& m, V3d scale, CombineOp op) { Transform(m, ScaleMatrix(scale), op); }

void MarkGeneral(Matrix& m) { m.flags &= ~kMatrixTypeMask; }

void UpdateMatrixType(Matrix& m) {
    auto sq = [](float v) { return v * v; };
    // Squared errors are summed over the rows: one row of length 1.04 adds 0.0067 and passes,
    // three such rows add 0.02 and fail.
    float normal = sq(glm::dot(m.right, m.right) - 1) + sq(glm::dot(m.up, m.up) - 1) + sq(glm::dot(m.at, m.at) - 1);
    float ortho = sq(glm::dot(m.right, m.up)) + sq(glm::dot(m.right, m.at)) + sq(glm::dot(m.up, m.at));
    // A mirrored matrix passes both sums but has a determinant near -1.
    float det = glm::dot(m.right, glm::cross(m.up, m.at));
    m.flags &= ~kMatrixTypeMask;
    if (normal <= 0.01f && ortho <= 0.01f && det >= 0.99f) m.flags |= kMatrixOrthonormal;
}

Quat Slerp(const Quat& a, const Quat& b0, float f) {
    Quat b = b0;
    float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping b takes the shorter way round.
    if (cosom < 0) {
        cosom = -cosom;
        b = Quat{-b.x, -b.y, -b.z, -b.w};
    }
    float sa = 1 - f, sb = f;
    // For nearly equal rotations sinom approaches 0, so the linear weights stay.
    if (cosom < 0.9999f) {
        float om = std::acos(cosom);
        float sinom = std::sin(om);
        sa = std::sin((1 - f) * om) / sinom;
        sb = std::sin(f * om) / sinom;
    }
    return Quat{sa * a.x + sb * b.x, sa * a.y + sb * b.y, sa * a.z + sb * b.z, sa * a.w + sb * b.w};
}

// As rotations, b applies first and then a, the reverse of Multiply.
Quat QuatMultiply(const Quat& a, const Quat& b) {
    V3d va(a.x, a.y, a.z), vb(b.x, b.y, b.z);
    V3d v = a.w * vb + b.w * va + glm::cross(va, vb);
    return Quat{v.x, v.y, v.z, a.w * b.w - glm::dot(va, vb)};
}

// This is the inverse only for a unit quaternion.
Quat QuatConjugate(const Quat& q) { return Quat{-q.x, -q.y, -q.z, q.w}; }

}  // namespace kit
