#pragma once
// Vectors, matrices and spheres of the kit.
//
// Matrices use row vectors, as the model files store them: a point p is
// carried to p.x * right + p.y * up + p.z * at + pos. Multiply(a, b) applies
// a first and then b, so a frame's world matrix is
// Multiply(local, parent world). Rotation angles are degrees and turn by the
// right-hand rule about their axis.
#include <cstdint>

#include <glm/glm.hpp>

namespace kit {

using V3d = glm::vec3;
using V2d = glm::vec2;

// Matrix type flags: 0x1 | 0x2 orthonormal, 0x20000 identity.
constexpr uint32_t kMatrixOrthonormal = 0x00000003;
constexpr uint32_t kMatrixIdentity = 0x00020000;
constexpr uint32_t kMatrixTypeMask = 0x00020003;

// 64 bytes in the kit's layout: each row followed by one 32-bit word. The
// first word holds the type flags; the others are unused.
struct Matrix {
    V3d right{1, 0, 0};
    uint32_t flags = kMatrixOrthonormal | kMatrixIdentity;
    V3d up{0, 1, 0};
    uint32_t pad1 = 0;
    V3d at{0, 0, 1};
    uint32_t pad2 = 0;
    V3d pos{0, 0, 0};
    uint32_t pad3 = 0;
};
static_assert(sizeof(Matrix) == 64);

// How an operation meets the matrix it changes.
enum class CombineOp {
    Replace = 0,      // the matrix becomes the operation
    Precombine = 1,   // the operation applies first, in the matrix's own space
    Postcombine = 2,  // the operation applies after the matrix ("append")
};

struct Sphere {
    V3d center{0, 0, 0};
    float radius = 0;
};

struct BBox {
    V3d inf{0, 0, 0};  // smallest corner
    V3d sup{0, 0, 0};  // largest corner
};

// Rotation quaternion, w the real part.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

Matrix IdentityMatrix();
bool IsIdentity(const Matrix& m);
// a first, then b. Orthonormal when both are; identity when both are.
inline Matrix Multiply(const Matrix& a, const Matrix& b);
// General inverse (orthonormal matrices take the transpose path).
Matrix Invert(const Matrix& m);
Matrix RotationMatrix(V3d axis, float degrees);
Matrix TranslationMatrix(V3d offset);
Matrix ScaleMatrix(V3d scale);

// The operations change m in place as op says.
void Transform(Matrix& m, const Matrix& op_matrix, CombineOp op);
void Rotate(Matrix& m, V3d axis, float degrees, CombineOp op);
void Translate(Matrix& m, V3d offset, CombineOp op);
void Scale(Matrix& m, V3d scale, CombineOp op);
// Clears the orthonormal and identity flags (after rows were written by hand).
void MarkGeneral(Matrix& m);
// Sets the type flags from the rows: orthonormal when the rows are unit
// length, mutually orthogonal and right handed (within 0.01), else general.
void UpdateMatrixType(Matrix& m);

inline V3d TransformVector(const Matrix& m, V3d v) { return v.x * m.right + v.y * m.up + v.z * m.at; }
inline V3d TransformPoint(const Matrix& m, V3d p) { return TransformVector(m, p) + m.pos; }

// Column-vector form for drawing: ToGlm(m) * vec4(p, 1) == TransformPoint(m, p).
glm::mat4 ToGlm(const Matrix& m);
Matrix FromGlm(const glm::mat4& g);

inline Matrix QuatToMatrix(const Quat& q, V3d translation);
// Shortest-arc spherical interpolation; factor 0 gives a, 1 gives b.
Quat Slerp(const Quat& a, const Quat& b, float factor);
Quat QuatMultiply(const Quat& a, const Quat& b);
Quat QuatConjugate(const Quat& q);

// Inline: every man's pose multiplies and converts a matrix per bone each
// time it changes.
inline Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    r.right = TransformVector(b, a.right);
    r.up = TransformVector(b, a.up);
    r.at = TransformVector(b, a.at);
    r.pos = TransformPoint(b, a.pos);
    uint32_t ortho = a.flags & b.flags & kMatrixOrthonormal;
    r.flags = ortho == kMatrixOrthonormal ? ortho | (a.flags & b.flags & kMatrixIdentity) : 0;
    return r;
}

inline Matrix QuatToMatrix(const Quat& q, V3d t) {
    Matrix m;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m.right = V3d(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y));
    m.up = V3d(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x));
    m.at = V3d(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y));
    m.pos = t;
    m.flags = kMatrixOrthonormal;
    return m;
}

}  // namespace kit
