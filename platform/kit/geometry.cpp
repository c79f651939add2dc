/*
 * Builds and edits model geometry and the materials it shares by reference counting. Create sizes
 * the arrays from the flags, a caller fills in vertices, triangles and materials, and BuildMeshes
 * then groups the triangles by material into index lists or strips. Meshes point at materials
 * without holding a reference, so the geometry's material list must outlive them unchanged. Moving
 * the vertices refreshes the bounding spheres and bumps the revision, while the indices stay as
 * they are.
 */
#include "kit/geometry.h"

#include <algorithm>
#include <cmath>

#include "kit/texture.h"

namespace kit {

Material* Material::Create() {
    Material* m = new Material();
    Registry(kKind).Construct(m, m->plugin);
    return m;
}

Material::~Material() {
    if (texture) texture->Release();
}

void Material::Release() {
    if (--ref_count > 0) return;
    // Plug-in destructors run first, while the material is still whole; its texture reference is
    // dropped only by the delete.
    Registry(kKind).Destruct(this, plugin);
    delete this;
}

void Material::SetTexture(Texture* t) {
    // The new reference is taken before the old one goes, so setting the texture already held
    // cannot destroy it in between.
    if (t) t->AddRef();
    if (texture) texture->Release();
    texture = t;
}

int MaterialList::Append(Material* m) {
    if (!m) return -1;
    m->AddRef();
    slots.push_back(m);
    return Count() - 1;
}

int MaterialList::Find(const Material* m) const {
    for (int i = 0; i < Count(); ++i)
        if (slots[i] == m) return i;
    return -1;
}

void MaterialList::Clear() {
    // The slots are emptied before the first release, so the list never shows a material that is
    // already gone.
    std::vector<Material*> old;
    old.swap(slots);
    for (Material* m : old) m->Release();
}

uint16_t NextMeshSetSerial() {
    static uint16_t serial = 0;
    // The first serial is 1; after 65535 the counter wraps to 0.
    return ++serial;
}

uint32_t MeshSet::TotalIndices() const {
    uint32_t n = 0;
    for (const Mesh& m : meshes) n += static_cast<uint32_t>(m.indices.size());
    return n;
}

std::unique_ptr<SkinData> SkinData::Create(int num_vertices, int num_bones) {
    // Bone indices are stored as bytes, hence the limit of 256 bones.
    if (num_vertices < 0 || num_bones < 0 || num_bones > 256) return nullptr;
    auto s = std::make_unique<SkinData>();
    s->num_bones = num_bones;
    s->bone_indices.assign(num_vertices, {0, 0, 0, 0});
    s->weights.assign(num_vertices, {0, 0, 0, 0});
    s->bone_words.assign(num_bones, 0);
    s->inverse_bone_matrices.assign(num_bones, IdentityMatrix());
    return s;
}

bool CollisionTree::IsValid(int num_triangles) const {
    // Testing for no leaves first keeps size() - 1 from wrapping around; a single leaf goes with
    // zero splits.
    if (leaves.empty() || splits.size() != leaves.size() - 1) return false;
    auto child_ok = [&](uint8_t type, uint16_t index) {
        if (type == kLeaf) return index < leaves.size();
        if (type == kSplit) return index < splits.size();
        return false;
    };
    for (const Split& s : splits) {
        if (s.axis > 2 || !child_ok(s.left_type, s.left_index) || !child_ok(s.right_type, s.right_index))
            return false;
    }
    for (const Leaf& l : leaves)
        if (static_cast<size_t>(l.first) + l.count > map.size()) return false;
    for (uint16_t t : map)
        if (t >= num_triangles) return false;
    return true;
}

int Geometry::TexCoordSetsFromFlags(uint32_t flags) {
    // An explicit count in bits 16-23 wins over the two texture flags: 0x00030004 gives 3, not 1.
    int s = static_cast<int>((flags >> 16) & 0xFF);
    if (s) return s;
    if (flags & kGeometryTextured2) return 2;
    if (flags & kGeometryTextured) return 1;
    return 0;
}

Geometry* Geometry::Create(int num_vertices, int num_triangles, uint32_t flags, VertexArrays arrays) {
    int sets = TexCoordSetsFromFlags(flags);
    // Triangles index vertices with 16 bits, so 0x10000 vertices is the most they can reach.
    if (num_vertices < 0 || num_triangles < 0 || sets > kMaxTexCoordSets || num_vertices > 0x10000) return nullptr;
    Geometry* g = new Geometry();
    // The mask drops both texture flags and the count bits; the flag matching the real count is
    // then put back. Flags 0x00020004 thus end up as 0x80.
    g->flags = flags & 0x0F00007Bu;
    if (sets == 1) g->flags |= kGeometryTextured;
    if (sets >= 2) g->flags |= kGeometryTextured2;
    g->num_vertices = num_vertices;
    g->num_triangles = num_triangles;
    g->num_tex_sets = sets;
    bool native = flags & kGeometryNative;
    if (!native) {
        if (flags & kGeometryPrelit) g->prelit.assign(num_vertices, Rgba{});
        for (int i = 0; i < sets; ++i) g->tex_coords[i].assign(num_vertices, TexCoord{});
        g->triangles.assign(num_triangles, Triangle{});
    }
    // One morph target exists even when its arrays stay empty; AddMorphTargets needs it as the
    // pattern for new ones.
    g->morph_targets.resize(1);
    if (!native && arrays == VertexArrays::Allocate) {
        g->morph_targets[0].positions.assign(num_vertices, V3d(0));
        if (flags & kGeometryNormals) g->morph_targets[0].normals.assign(num_vertices, V3d(0));
    }
    Registry(kKind).Construct(g, g->plugin);
    return g;
}

Geometry::~Geometry() = default;

void Geometry::Release() {
    if (--ref_count > 0) return;
    Registry(kKind).Destruct(this, plugin);
    delete this;
}

int Geometry::AddMorphTargets(int count) {
    if (count <= 0 || morph_targets.empty()) return -1;
    int first = static_cast<int>(morph_targets.size());
    MorphTarget shape;
    // Only the array sizes are copied: new targets start with zeroed vectors and a default sphere
    // until someone fills them.
    shape.positions.assign(morph_targets[0].positions.size(), V3d(0));
    shape.normals.assign(morph_targets[0].normals.size(), V3d(0));
    morph_targets.insert(morph_targets.end(), count, shape);
    return first;
}

namespace {

// Appends a triangle to a strip so that it starts on an even position (the
// strip's winding then matches the list's), joined by degenerate triangles.
void AppendToStrip(std::vector<uint16_t>& strip, const Triangle& t) {
    // Repeating the last index and the next first one makes triangles of no area. A strip of 3
    // indices grows to 5, is padded to 6, and the new triangle takes places 6 to 8.
    if (!strip.empty()) {
        strip.push_back(strip.back());
        strip.push_back(t.v[0]);
        if (strip.size() % 2) strip.push_back(t.v[0]);
    }
    strip.insert(strip.end(), {t.v[0], t.v[1], t.v[2]});
}

}  // namespace

bool Geometry::BuildMeshes() {
    auto set = std::make_unique<MeshSet>();
    bool strips = flags & kGeometryTriStrip;
    set->flags = strips ? kMeshSetTriStrip : 0;
    set->serial = NextMeshSetSerial();
    // The mesh of each material slot, the last entry for triangles without
    // a material; -1 until the slot's first triangle.
    std::vector<int> mesh_of(static_cast<size_t>(materials.Count()) + 1, -1);
    for (const Triangle& t : triangles) {
        // Failing here leaves the previous mesh set in place, since the new one is only moved in
        // at the end.
        if (t.v[0] >= num_vertices || t.v[1] >= num_vertices || t.v[2] >= num_vertices) return false;
        uint16_t mat = t.material < materials.Count() ? t.material : kNoMaterial;
        // A reference into mesh_of, so storing the new mesh's position below also serves later
        // triangles of that material.
        int& index = mesh_of[mat == kNoMaterial ? mesh_of.size() - 1 : mat];
        if (index < 0) {
            Mesh m;
            m.material_index = mat;
            m.material = materials.Get(mat);
            index = static_cast<int>(set->meshes.size());
            set->meshes.push_back(std::move(m));
        }
        Mesh& mesh = set->meshes[static_cast<size_t>(index)];
        if (strips)
            AppendToStrip(mesh.indices, t);
        else
            mesh.indices.insert(mesh.indices.end(), {t.v[0], t.v[1], t.v[2]});
    }
    meshes = std::move(set);
    return true;
}

void Geometry::Transform(const Matrix& m) {
    for (size_t i = 0; i < morph_targets.size(); ++i) {
        MorphTarget& mt = morph_targets[i];
        for (V3d& p : mt.positions) p = TransformPoint(m, p);
        for (V3d& n : mt.normals) {
            V3d v = TransformVector(m, n);
            float len = glm::length(v);
            // A normal that comes out with zero length keeps its old value, avoiding a division by
            // zero.
            n = len > 0 ? v / len : n;
        }
        CalculateBoundingSphere(static_cast<int>(i));
    }
    Changed();
}

Sphere Geometry::CalculateBoundingSphere(int morph) {
    if (morph < 0 || morph >= static_cast<int>(morph_targets.size())) return Sphere{};
    MorphTarget& mt = morph_targets[morph];
    // Without positions the stored sphere is kept and returned, not reset.
    if (mt.positions.empty()) return mt.bounding;
    mt.bounding = SphereAround(mt.positions);
    return mt.bounding;
}

Sphere SphereAround(const std::vector<V3d>& points) {
    Sphere s;
    if (points.empty()) return s;
    V3d lo = points[0], hi = lo;
    for (const V3d& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The centre is the middle of the box, and the farthest point sets the radius. Points (0,0,0),
    // (4,0,0) and (0,3,0) give centre (2,1.5,0), largest squared distance 6.25 and radius 2.5.
    s.center = (lo + hi) * 0.5f;
    float r2 = 0;
    for (const V3d& p : points) {
        V3d d = p - s.center;
        r2 = std::max(r2, glm::dot(d, d));
    }
    s.radius = std::sqrt(r2);
    return s;
}

}  // namespace kit
