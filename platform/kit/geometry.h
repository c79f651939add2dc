#pragma once
// Geometry and materials: vertices, normals, prelit colours, up to eight
// texture-coordinate sets, triangles with a material index, morph targets,
// meshes per material, skin weights and a collision tree. Geometries and
// materials are shared by reference counting; the last Release destroys.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/math.h"
#include "kit/plugin.h"
#include "kit/user_data.h"

namespace kit {

class Texture;

// Geometry format flags.
constexpr uint32_t kGeometryTriStrip = 0x01;    // meshes built as strips
constexpr uint32_t kGeometryPositions = 0x02;
constexpr uint32_t kGeometryTextured = 0x04;    // one coordinate set
constexpr uint32_t kGeometryPrelit = 0x08;      // prelit colours present
constexpr uint32_t kGeometryNormals = 0x10;     // normals present
constexpr uint32_t kGeometryLight = 0x20;
constexpr uint32_t kGeometryModulateMaterialColor = 0x40;
constexpr uint32_t kGeometryTextured2 = 0x80;   // two or more sets
constexpr uint32_t kGeometryNative = 0x01000000;  // vertex data not held here

constexpr int kMaxTexCoordSets = 8;
constexpr uint16_t kNoMaterial = 0xFFFF;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct TexCoord {
    float u = 0, v = 0;
};

struct SurfaceProperties {
    float ambient = 1, specular = 1, diffuse = 1;
};

struct Triangle {
    uint16_t v[3] = {0, 0, 0};
    uint16_t material = kNoMaterial;  // index into the material list
};

struct MorphTarget {
    Sphere bounding;
    std::vector<V3d> positions;  // empty when the geometry holds none
    std::vector<V3d> normals;    // empty without kGeometryNormals
};

class Material {
public:
    static constexpr ObjectKind kKind = ObjectKind::Material;

    // White, surface properties 1.0, no texture, reference count 1.
    static Material* Create();

    Rgba color{255, 255, 255, 255};
    SurfaceProperties surface;
    Texture* texture = nullptr;  // one reference held
    int ref_count = 1;
    PluginData plugin;

    void AddRef() { ++ref_count; }
    void Release();
    // Takes a reference on the new texture and drops the old one.
    void SetTexture(Texture* t);

private:
    Material() = default;
    ~Material();
};

// One reference per slot: a material named twice holds two.
struct MaterialList {
    std::vector<Material*> slots;

    MaterialList() = default;
    MaterialList(const MaterialList&) = delete;
    MaterialList& operator=(const MaterialList&) = delete;
    ~MaterialList() { Clear(); }

    int Count() const { return static_cast<int>(slots.size()); }
    Material* Get(int i) const { return i >= 0 && i < Count() ? slots[i] : nullptr; }
    // Appends with one more reference; returns the slot index.
    int Append(Material* m);
    // First slot holding m, or -1.
    int Find(const Material* m) const;
    void Clear();
};

// Triangles of one material as an index list (or strip).
struct Mesh {
    Material* material = nullptr;   // not referenced: the geometry's list holds it
    uint16_t material_index = kNoMaterial;
    std::vector<uint16_t> indices;
};

constexpr uint32_t kMeshSetTriStrip = 0x1;

// The next value of the 16-bit mesh-set serial counter, the one counter of
// sets built from triangles and sets read from model files.
uint16_t NextMeshSetSerial();

struct MeshSet {
    uint32_t flags = 0;    // kMeshSetTriStrip: the index lists are strips
    uint16_t serial = 0;   // from a 16-bit counter, new for every set
    std::vector<Mesh> meshes;
    uint32_t TotalIndices() const;
};

// Four bone weights per vertex; bone indices name hierarchy nodes by index.
struct SkinData {
    int num_bones = 0;
    std::vector<std::array<uint8_t, 4>> bone_indices;  // per vertex
    std::vector<std::array<float, 4>> weights;        // per vertex
    std::vector<int32_t> bone_words;                   // per bone, kept as read
    // Per bone: carries a vertex from model space into the bone's space at
    // rest, so that multiplying by the posed node matrix places it.
    std::vector<Matrix> inverse_bone_matrices;

    static std::unique_ptr<SkinData> Create(int num_vertices, int num_bones);
};

// Binary tree over the triangles for box queries.
struct CollisionTree {
    static constexpr uint8_t kLeaf = 1;
    static constexpr uint8_t kSplit = 2;
    struct Split {
        uint8_t axis = 0;  // 0 x, 1 y, 2 z
        uint8_t left_type = kLeaf, right_type = kLeaf;
        uint16_t left_index = 0, right_index = 0;
        float left_max = 0;   // largest coordinate of the left part
        float right_min = 0;  // smallest coordinate of the right part
    };
    struct Leaf {
        uint16_t count = 0;
        uint16_t first = 0;  // first entry in the triangle map
    };
    std::vector<Split> splits;  // leaves - 1 of them; the tree starts at split 0
    std::vector<Leaf> leaves;   // one leaf alone is the whole tree
    std::vector<uint16_t> map;  // triangle indices

    // True when every index stays inside the tables.
    bool IsValid(int num_triangles) const;
};

class Geometry {
public:
    static constexpr ObjectKind kKind = ObjectKind::Geometry;

    // Space for the vertices and triangles as the flags say: prelit colours
    // with 0x08, coordinate sets from bits 16-23 (else 2 with 0x80, 1 with
    // 0x04), one morph target with positions (unless native) and normals
    // with 0x10. Every triangle's material starts as 0xFFFF. Reference count
    // 1. Null for negative counts or more than 8 coordinate sets.
    // With VertexArrays::Empty the morph target gets no positions or normals:
    // a reader fills only the arrays its file carries.
    enum class VertexArrays { Allocate, Empty };
    static Geometry* Create(int num_vertices, int num_triangles, uint32_t flags,
                            VertexArrays arrays = VertexArrays::Allocate);
    // Coordinate sets a flags word asks for.
    static int TexCoordSetsFromFlags(uint32_t flags);

    // The creation flags' bits 0x7B and 0x0F000000, with 0x04 for one
    // coordinate set or 0x80 for two or more (the set count is num_tex_sets).
    uint32_t flags = 0;
    int num_vertices = 0;
    int num_triangles = 0;
    int num_tex_sets = 0;
    std::vector<Rgba> prelit;
    std::array<std::vector<TexCoord>, kMaxTexCoordSets> tex_coords;
    std::vector<Triangle> triangles;
    std::vector<MorphTarget> morph_targets;
    SurfaceProperties surface;
    MaterialList materials;
    std::unique_ptr<MeshSet> meshes;
    std::unique_ptr<SkinData> skin;
    std::unique_ptr<CollisionTree> collision;
    UserDataList user_data;
    int ref_count = 1;
    // Bumped by Changed(); the drawing layer re-uploads when it moves.
    uint32_t revision = 0;
    PluginData plugin;

    void AddRef() { ++ref_count; }
    void Release();
    void Changed() { ++revision; }

    // Adds count morph targets shaped like the first (with its arrays only
    // when it has them); returns the index of the first new one, -1 on
    // failure.
    int AddMorphTargets(int count);
    // Groups the triangles by material (in order of first use) into lists,
    // or into strips with kGeometryTriStrip; replaces any mesh set.
    bool BuildMeshes();
    // Carries every morph target's positions (and normals, renormalised)
    // through m, refreshes the bounding spheres and marks the change.
    void Transform(const Matrix& m);
    // Sphere around the positions of a morph target (stored in it too).
    Sphere CalculateBoundingSphere(int morph = 0);

private:
    Geometry() = default;
    ~Geometry();
};

// Sphere around the box of the points (centre and radius 0 for none).
Sphere SphereAround(const std::vector<V3d>& points);

}  // namespace kit
