#pragma once
// What the presentation's renderables that draw static meshes straight
// through the device share: drawing a mesh and letting go of meshes and
// textures they hold.
struct StaticMesh;
namespace gfx { class Device; }
namespace QV_Util { class Texture; }

// The first atomic of a model file as a static mesh; null when the file
// cannot be read or holds nothing to draw.
StaticMesh* ReadStaticMesh(const char* path);
// Every material's index list of the mesh as triangles with the texture
// stage 0 already holds.
void DrawStaticMesh(gfx::Device& device, const StaticMesh& mesh);
// Frees and deletes the mesh (null does nothing) and clears the pointer.
void DeleteStaticMesh(StaticMesh*& mesh);
// Drops the holder's reference (null does nothing) and clears the pointer.
void ReleaseTexture(QV_Util::Texture*& texture);
