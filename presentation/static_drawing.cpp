// Static meshes drawn straight through the device.
#include "presentation/static_drawing.h"

#include "core/texture.h"
#include "environment/model_loading.h"
#include "environment/static_models.h"
#include "gfx/device.h"
#include "kit/clump.h"

// Loads static meshes, draws them straight through the device and frees them; the clump read from
// the file is destroyed once the mesh is extracted, and a failed read gives null.
StaticMesh* ReadStaticMesh(const char* path) {
    kit::Clump* clump = ReadDffClump(path, nullptr);
    if (!clump) return nullptr;
    StaticMesh* mesh = ExtractStaticMesh(clump);
    kit::Clump::Destroy(clump);
    return mesh;
}

// All parts index one shared vertex array. Textures and render states are left to the caller.
void DrawStaticMesh(gfx::Device& device, const StaticMesh& mesh) {
    for (const StaticMesh::Material& part : mesh.materials)
        if (part.indexCount > 0)
            device.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, mesh.vertices.data(),
                                        mesh.vertexCount, part.indices.data(), part.indexCount);
}

// Clears the caller's pointer, so a second call does nothing.
void DeleteStaticMesh(StaticMesh*& mesh) {
    if (mesh) mesh->Free();
    delete mesh;
    mesh = nullptr;
}

void ReleaseTexture(QV_Util::Texture*& texture) {
    if (texture) texture->Release();
    texture = nullptr;
}
