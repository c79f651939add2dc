#pragma once
// The static parts of a world: ModelManager keeps the scenery models of the
// world file's static-object chunk; StaticMesh turns a model's first atomic
// into plain arrays for drawing straight through the device; the distance
// bands pick the level of detail of translucent model parts.
#include <cstdint>
#include <vector>

#include "environment/clump.h"
#include "environment/update_list.h"

namespace kit {
class Clump;
class Texture;
}  // namespace kit

class ModelManager : public Updateable {
public:
    // One placed model; the newest is first.
    class Object : public ClumpWrapperClass {
    public:
        ~Object() override { UnloadClump(); }
        Object* next = nullptr;
    };

    ModelManager();
    ~ModelManager() override;

    // Adds a model of the world at a place with a heading (radians); false
    // when the model cannot be loaded. Static models take part in no hit test.
    bool Add(const char* path, float x, float y, float z, float heading);
    // Deletes every static model (world unload).
    void Clear();
    void Update(float) override {}

    Object* First() const { return first_; }

private:
    Object* first_ = nullptr;
};

ModelManager& TheModelManager();

struct StaticMesh {
    struct Vertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    struct Material {
        kit::Texture* texture = nullptr;  // one reference held
        int32_t indexCount = 0;
        std::vector<uint16_t> indices;
    };

    int32_t vertexCount = 0;
    int32_t materialCount = 0;
    std::vector<Vertex> vertices;
    std::vector<Material> materials;

    // Releases the textures and empties the arrays; the caller then deletes
    // the mesh.
    void Free();
};

// A new mesh from the clump's first atomic; null without one, or when its
// geometry lacks positions and normals, texture coordinates, triangles or
// materials.
StaticMesh* ExtractStaticMesh(kit::Clump* clump);

// Level-of-detail bands: squared-distance boundaries and their count, set
// by whoever reads the tree data.
constexpr int kMaxDistanceBands = 11;
extern float DistanceBandBoundaries[kMaxDistanceBands];
extern int DistanceBandCount;
// The squared distance inside which trees are clipped; the L key switches it.
extern float NearTreeClipDistanceSq;

// Whether a squared distance lies in band n.
bool IsInDistanceBand(float distanceSq, int band);
