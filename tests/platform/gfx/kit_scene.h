#pragma once
// A small kit scene for the drawing tests: a lit, textured cube clump in
// front of a camera, built with the kit's API (header only: the plain and
// the display test programs both use it).
#include <algorithm>

#include "kit/kit.h"

namespace gfx_test {

struct KitScene {
    kit::World* world = nullptr;
    kit::Camera* camera = nullptr;
    kit::Clump* clump = nullptr;
    kit::Light* sun = nullptr;
    kit::Light* ambient = nullptr;

    // A cube of half-size `half` at `centre`, camera at the origin looking
    // along +z with a 1024 x 768 raster.
    explicit KitScene(kit::V3d centre = {0, 0, 10}, float half = 2);
    ~KitScene();
    // The cube's eight corners in world space.
    void Corners(kit::V3d out[8]) const;
    kit::V3d centre;
    float half;
};

// A cube geometry with per-face normals, one texture set and one material.
kit::Geometry* MakeCube(float half, kit::Rgba colour, kit::Texture* texture);

// A camera at the origin looking along +z with a 1024 x 768 raster, in the
// world; DestroyCamera takes it and its frame down again.
inline kit::Camera* MakeCamera(kit::World* world) {
    kit::Camera* camera = kit::Camera::Create();
    camera->SetFrame(kit::Frame::Create());
    camera->raster_width = 1024;
    camera->raster_height = 768;
    camera->view_window = {0.7f, 0.525f};
    camera->near_clip = 0.5f;
    camera->far_clip = 1200;
    camera->fog_distance = 420;
    world->AddCamera(camera);
    return camera;
}

// Where the camera of MakeCamera shows a world point, worked out from the
// camera's definition alone: seen from the origin along +z, with the frame's
// right vector (+x) pointing to the left of the screen and up (+y) to the
// top, x / z = -0.7 at the right edge (pixel 1024) and y / z = 0.525 at the
// top (pixel 0).
inline kit::V2d TestCameraPixel(kit::V3d p) {
    return {512 * (1 - p.x / (0.7f * p.z)), 384 * (1 - p.y / (0.525f * p.z))};
}

// Pixel rectangle around the test camera's picture of the points.
struct PixelBox {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    void Add(kit::V3d p) {
        kit::V2d s = TestCameraPixel(p);
        left = std::min(left, s.x);
        right = std::max(right, s.x);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
    }
    bool Holds(int x, int y, float margin) const {
        return x >= left - margin && x <= right + margin && y >= top - margin && y <= bottom + margin;
    }
};

inline void DestroyCamera(kit::Camera* camera) {
    kit::Frame* frame = camera->frame;
    kit::Camera::Destroy(camera);
    kit::Frame::Destroy(frame);
}

inline kit::Geometry* MakeCube(float half, kit::Rgba colour, kit::Texture* texture) {
    uint32_t flags = kit::kGeometryPositions | kit::kGeometryNormals | kit::kGeometryLight |
                     kit::kGeometryTextured;
    kit::Geometry* g = kit::Geometry::Create(24, 12, flags);
    const kit::V3d normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        kit::V3d n = normals[f];
        // Two axes across the face.
        kit::V3d a = n.x != 0 ? kit::V3d(0, 1, 0) : kit::V3d(1, 0, 0);
        kit::V3d b = glm::cross(n, a);
        for (int k = 0; k < 4; ++k) {
            float s = (k & 1) ? 1.0f : -1.0f, t = (k & 2) ? 1.0f : -1.0f;
            int v = f * 4 + k;
            g->morph_targets[0].positions[v] = (n + s * a + t * b) * half;
            g->morph_targets[0].normals[v] = n;
            g->tex_coords[0][v] = {(k & 1) ? 1.0f : 0.0f, (k & 2) ? 1.0f : 0.0f};
        }
        g->triangles[f * 2] = {{uint16_t(f * 4), uint16_t(f * 4 + 1), uint16_t(f * 4 + 2)}, 0};
        g->triangles[f * 2 + 1] = {{uint16_t(f * 4 + 2), uint16_t(f * 4 + 1), uint16_t(f * 4 + 3)}, 0};
    }
    kit::Material* m = kit::Material::Create();
    m->color = colour;
    m->SetTexture(texture);
    g->materials.Append(m);
    m->Release();
    g->CalculateBoundingSphere();
    return g;
}

inline KitScene::KitScene(kit::V3d c, float h) : centre(c), half(h) {
    world = kit::World::Create();
    camera = MakeCamera(world);

    auto image = kit::Image::Create(2, 2);
    for (size_t i = 0; i < image->pixels.size(); ++i) image->pixels[i] = 255;
    kit::Texture* white = kit::Texture::Create(std::move(image));
    clump = kit::Clump::Create();
    clump->SetFrame(kit::Frame::Create());
    clump->frame->Translate(centre, kit::CombineOp::Replace);
    kit::Atomic* a = kit::Atomic::Create();
    kit::Geometry* g = MakeCube(half, {255, 64, 32, 255}, white);
    a->SetGeometry(g);
    g->Release();
    white->Release();
    a->SetFrame(clump->frame);
    clump->AddAtomic(a);
    world->AddClump(clump);

    sun = kit::Light::Create(kit::LightType::Directional);
    sun->SetFrame(kit::Frame::Create());  // shines along +z, onto the cube's front
    ambient = kit::Light::Create(kit::LightType::Ambient);
    ambient->color = {0.2f, 0.2f, 0.2f, 1};
    world->AddLight(sun);
    world->AddLight(ambient);
}

inline KitScene::~KitScene() {
    kit::Frame* sunFrame = sun->frame;
    kit::Light::Destroy(sun);
    kit::Light::Destroy(ambient);
    kit::Frame::Destroy(sunFrame);
    kit::Clump::Destroy(clump);
    DestroyCamera(camera);
    kit::World::Destroy(world);
}

inline void KitScene::Corners(kit::V3d out[8]) const {
    for (int i = 0; i < 8; ++i)
        out[i] = centre + half * kit::V3d((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
}

}  // namespace gfx_test
