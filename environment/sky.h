#pragma once
// SkyClass: the sky drawn first of all around the camera, with depth off: a
// background dome, a cloud dome that drifts with time and with the camera's
// travel, and a ring of horizon haze.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "environment/render_list.h"
#include "environment/update_list.h"
#include "gfx/device.h"

namespace kit { class Texture; }

// The name the kit reads a sky texture by: without its extension, and by
// its file name alone when no texture folder holds it under the folder it
// names (the default settings' "textures\\Sky7.bmp" lies in "textures\\Sky\\").
std::string SkyTextureReadName(const char* name);

class SkyClass : public Renderable, public Updateable {
public:
    static constexpr int kDomeSide = 17;
    static constexpr int kDomeVertices = kDomeSide * kDomeSide;  // 289
    static constexpr int kDomeIndices = 16 * 16 * 6;             // 1536
    static constexpr int kRingVertices = 63;
    static constexpr int kRingIndices = 240;
    static constexpr int kNameSize = 200;

    SkyClass();
    ~SkyClass() override;
    SkyClass(const SkyClass&) = delete;
    SkyClass& operator=(const SkyClass&) = delete;

    void Render() override;
    // Draws the layers that Render left for after the land: only where the
    // land drew nothing, so the sky behind the land is not shaded for
    // nothing, and only inside open (a rectangle of the target; null: all
    // of it), outside which the land covers every pixel. The land calls it
    // at the end of its own drawing.
    void DrawBehindLand(const gfx::Device::Cut* open);
    int Query() override { return -1; }
    void Update(float seconds) override;
    // Each replaces its layer's texture; true when the new one was read.
    bool SetBackgroundTexture(const char* name);
    bool SetCloudTexture(const char* name);
    bool SetHorizonTexture(const char* name);
    // The background texture n times across the dome.
    void SetBackgroundTiling(int n);

    using Vertex = gfx::ColouredTexturedVertex;
    const std::array<Vertex, kDomeVertices>& ReferenceDome() const { return reference_; }
    const std::array<Vertex, kDomeVertices>& CloudDome() const { return cloud_; }
    const std::array<Vertex, kDomeVertices>& BackgroundDome() const { return background_; }
    const std::array<uint16_t, kDomeIndices>& DomeIndices() const { return domeIndices_; }
    const std::array<Vertex, kRingVertices>& Ring() const { return ring_; }
    const std::array<uint16_t, kRingIndices>& RingIndices() const { return ringIndices_; }
    kit::Texture* CloudTexture() const { return cloudTexture_; }
    kit::Texture* HorizonTexture() const { return horizonTexture_; }
    kit::Texture* BackgroundTexture() const { return backgroundTexture_; }
    float ScrollU() const { return scrollU_; }
    float ScrollV() const { return scrollV_; }

private:
    bool SetTexture(kit::Texture*& texture, char (&keptName)[kNameSize], const char* name);
    void BuildMeshes();
    void DrawDome(const std::array<Vertex, kDomeVertices>& dome, kit::Texture* texture);
    // A layer's draw: now, or kept with its states for DrawBehindLand.
    bool LandDrawsNext() const;
    void DrawLayer(const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount);
    struct KeptLayer {
        gfx::DeviceState state;
        const Vertex* vertices;
        int vertexCount;
        const uint16_t* indices;
        int indexCount;
    };
    std::vector<KeptLayer> kept_;
    bool keeping_ = false;

    kit::Texture* cloudTexture_ = nullptr;
    kit::Texture* horizonTexture_ = nullptr;
    kit::Texture* backgroundTexture_ = nullptr;
    char cloudName_[kNameSize] = {};
    char horizonName_[kNameSize] = {};
    char backgroundName_[kNameSize] = {};
    std::array<Vertex, kDomeVertices> reference_{}, cloud_{}, background_{};
    std::array<uint16_t, kDomeIndices> domeIndices_{};
    std::array<Vertex, kRingVertices> ring_{};
    std::array<uint16_t, kRingIndices> ringIndices_{};
    float lastX_ = 0, lastY_ = 0, lastZ_ = 0;  // y is 0.9 x the camera's
    float scrollU_ = 0, scrollV_ = 0;
    int tiling_ = 0;
};
