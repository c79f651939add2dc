#pragma once
// The kit's drawing: cameras, worlds, clumps and atomics of platform/kit
// drawn through a Device.
//
// A KitRenderer installs itself as the kit's standard atomic drawing (and as
// the depth source of the level-of-detail drawing) for as long as it lives;
// one at a time. The chain an atomic runs is the kit's: its render callback,
// possibly a game callback or the level-of-detail drawing, ends in the
// standard drawing here. Kit textures are uploaded on first use (16-bit:
// 565 when opaque, 1555 with on/off alpha, 4444 otherwise; mipmaps built
// when the texture was read with mipmapping on) and freed when the kit
// releases them.
//
// An atomic is lit when its geometry asks for lighting and its world has
// lighting on; unlit, its vertices take the prelit colours (when the world
// uses them; times the material colour when the geometry says so) or the
// material colour.
//
// Atomics draw without face culling: the kit's models carry no winding
// convention we could rely on, and the depth test hides back faces.
#include <memory>
#include <vector>

#include "gfx/device.h"
#include "kit/kit.h"

namespace gfx {

// The kit's own render states, which share the device's state: the kit's
// z-write is the device's ZWRITEENABLE, and so on. Values: enables 0 or 1;
// blends the device's Blend values; TextureFilter a kit::TextureFilter
// (stage 0); ShadeMode 1 flat, 2 Gouraud; FogType 1 linear; CullMode 1
// none, 2 back faces (clockwise on the screen is front), 3 front faces.
enum class KitState : uint32_t {
    ZTestEnable = 6, ShadeMode = 7, ZWriteEnable = 8, TextureFilter = 9, SrcBlend = 10,
    DestBlend = 11, VertexAlphaEnable = 12, FogEnable = 14, FogColor = 15, FogType = 16,
    CullMode = 20
};
// False for a state or value the kit does not have.
bool SetKitRenderState(Device& device, KitState state, uint32_t value);
uint32_t GetKitRenderState(const Device& device, KitState state);

class KitRenderer {
public:
    explicit KitRenderer(Device& device);
    ~KitRenderer();
    KitRenderer(const KitRenderer&) = delete;
    KitRenderer& operator=(const KitRenderer&) = delete;

    // The renderer the kit draws through now, or null.
    static KitRenderer* Current();
    Device& GetDevice() { return device_; }

    // Clears the camera's raster rectangle (ClearTarget | ClearZBuffer).
    bool CameraClear(const kit::Camera& camera, Color color, uint32_t flags);
    // Takes the camera's view, projection and raster rectangle into the
    // device, and its fog distance and far clip as fog start and end. False
    // without a camera or when an update is already open.
    bool BeginUpdate(kit::Camera& camera);
    void EndUpdate();
    kit::Camera* UpdatingCamera() const { return camera_; }

    // Fog of the kit's drawing: linear, in the colour given.
    void SetFog(bool on, Color color);

    // Inside an update: the world's lights into the device, then every
    // clump in the order added.
    void RenderWorld(kit::World& world);
    // Every drawn atomic (flag 0x04) in view, through its render callback.
    void RenderClump(kit::Clump& clump);
    // The standard drawing of one atomic: geometry (skinned when it has
    // skin data and a hierarchy), materials, textures.
    void DrawAtomic(kit::Atomic& atomic);

    // The device copy of a kit texture, uploading it when needed.
    Texture* DeviceTexture(kit::Texture* texture);

    // Conversions between the kit's matrices and the device's.
    static Matrix FromKit(const kit::Matrix& m);
    // The camera as device view and projection (left-handed view space,
    // depth 0..1).
    static void CameraMatrices(const kit::Camera& camera, Matrix& view, Matrix& projection);

private:
    struct Uploaded {
        kit::Texture* texture;
        uint32_t revision;
        std::unique_ptr<Texture> copy;
    };
    void ApplyLights(const kit::World& world);
    void ForgetKitTexture(kit::Texture* texture);
    static kit::Atomic* StandardDraw(kit::Atomic* atomic);
    static float DepthOfPoint(kit::V3d point);
    static void TextureReleased(kit::Texture* texture);

    Device& device_;
    kit::Camera* camera_ = nullptr;
    std::vector<Uploaded> textures_;
    // Scratch space of the drawing, kept to avoid allocating every atomic.
    std::vector<kit::V3d> positions_, normals_;
    std::vector<uint8_t> vertices_;
};

}  // namespace gfx
