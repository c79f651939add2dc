// Static scenery models, static meshes and distance bands.
#include "environment/static_models.h"

#include "kit/clump.h"
#include "kit/geometry.h"
#include "kit/texture.h"

// Keeps placed scenery models in a linked list, copies a clump's first geometry into plain arrays,
// and tests squared distances against bands. The three parts share no data. ModelManager owns its
// objects and deletes them in Clear, while a mesh from ExtractStaticMesh belongs to the caller,
// who must call Free before deleting it to give back the texture references.
float DistanceBandBoundaries[kMaxDistanceBands] = {};
int DistanceBandCount = 0;
float NearTreeClipDistanceSq = 225.0f;

ModelManager::ModelManager() : Updateable(3, "ModelManageUpdate") {}

ModelManager::~ModelManager() { Clear(); }

// An object is linked only after its clump has loaded, so a failed load leaves the list unchanged.
bool ModelManager::Add(const char* path, float x, float y, float z, float heading) {
    auto* object = new Object;
    if (!object->LoadClump(path, ClumpWrapperClass::NoParts)) {
        delete object;
        return false;
    }
    object->kind = 0;
    object->SetPosition(x, y, z);
    object->SetHeading(heading);
    object->next = first_;
    first_ = object;
    return true;
}

void ModelManager::Clear() {
    while (Object* object = first_) {
        // The head moves on before the delete, because the next pointer dies with its object.
        first_ = object->next;
        delete object;
    }
}

ModelManager& TheModelManager() {
    static ModelManager manager;
    return manager;
}

void StaticMesh::Free() {
    for (Material& m : materials)
        if (m.texture) m.texture->Release();
    materials.clear();
    vertices.clear();
    vertexCount = materialCount = 0;
}

StaticMesh* ExtractStaticMesh(kit::Clump* clump) {
    // All requirements are tested before anything is allocated, so a null result leaves nothing to
    // free.
    if (!clump || clump->atomics.empty() || !clump->atomics[0]) return nullptr;
    const kit::Geometry* g = clump->atomics[0]->geometry;
    if (!g || g->morph_targets.empty() || g->triangles.empty() || g->materials.Count() == 0) return nullptr;
    const kit::MorphTarget& target = g->morph_targets[0];
    const size_t n = size_t(g->num_vertices);
    const std::vector<kit::TexCoord>& uv = g->tex_coords[0];
    if (n == 0 || target.positions.size() < n || target.normals.size() < n || uv.size() < n) return nullptr;
    // Every triangle must name its vertices inside the arrays.
    for (const kit::Triangle& t : g->triangles)
        if (t.v[0] >= n || t.v[1] >= n || t.v[2] >= n) return nullptr;

    auto* mesh = new StaticMesh;
    mesh->vertexCount = int32_t(n);
    mesh->vertices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const kit::V3d& p = target.positions[i];
        const kit::V3d& q = target.normals[i];
        mesh->vertices[i] = {p.x, p.y, p.z, q.x, q.y, q.z, uv[i].u, uv[i].v};
    }
    mesh->materialCount = g->materials.Count();
    mesh->materials.resize(size_t(mesh->materialCount));
    for (int m = 0; m < mesh->materialCount; ++m) {
        StaticMesh::Material& out = mesh->materials[size_t(m)];
        const kit::Material* material = g->materials.Get(m);
        out.texture = material ? material->texture : nullptr;
        // The mesh holds a reference of its own, so its textures do not depend on the clump's.
        if (out.texture) out.texture->AddRef();
        // Sorts the triangles by material, in their old order: materials 0, 1, 0 give list 0 six
        // indices and list 1 three.
        for (const kit::Triangle& t : g->triangles)
            if (t.material == m) out.indices.insert(out.indices.end(), {t.v[0], t.v[1], t.v[2]});
        out.indexCount = int32_t(out.indices.size());
    }
    return mesh;
}

// Distances below 25, which is 5 squared, lie in no band. Both ends of a band count: with
// boundaries 0, 100, 400 and three bands, 100 lies in bands 0 and 1, and 500 only in band 2.
bool IsInDistanceBand(float d, int n) {
    if (NearTreeClipDistanceSq == 5625.0f && d < 5625.0f) return false;
    if (d < 25.0f) return false;
    const auto boundary = [](int i) { return i >= 0 && i < kMaxDistanceBands ? DistanceBandBoundaries[i] : 0.0f; };
    // Tested first, since the last band has no upper end; when there is just one band, this rule
    // rather than the next applies to it.
    if (n == DistanceBandCount - 1) return d >= boundary(n);
    if (n == 0) return d <= boundary(1);
    if (n >= 1 && n <= 9) return boundary(n) <= d && d <= boundary(n + 1);
    return true;
}
