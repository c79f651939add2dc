#pragma once
// The weather globe: rain or snow drawn around the camera, a large textured
// model centred on the eye that leans with the tree data's sway angle and
// shows the next texture of its series every frame.
#include <cstdint>

#include "environment/render_list.h"

struct StaticMesh;
namespace QV_Util { class Texture; }

// One record that outlives each globe; the next globe's construction resets
// it, the console changes its scale and active flag, and the camera sets
// the visible flag every tick.
struct WeatherGlobeSettingsRecord {
    float scale = 0.0f;
    int32_t unused = 0;
    uint8_t loaded = 0;
    uint8_t active = 0;   // the battle has rain or snow
    uint8_t visible = 1;  // cleared while the camera is inside a building
};
extern WeatherGlobeSettingsRecord WeatherGlobeSettings;

class WeatherGlobeClass : public Renderable {
public:
    static constexpr int kMeshSlots = 4;
    static constexpr int kTextureSlots = 20;

    // From the battle's weather value: 1 rain, 5 snow, anything else none.
    explicit WeatherGlobeClass(int32_t weather);
    ~WeatherGlobeClass() override;
    void Render() override;
    int Query() override { return 0; }

    int32_t Kind() const { return kind_; }  // 0 none, 1 rain, 2 snow
    int32_t TextureCount() const { return textureCount_; }
    const StaticMesh* Mesh(int slot) const { return slot >= 0 && slot < kMeshSlots ? meshes_[slot] : nullptr; }
    QV_Util::Texture* Texture(int slot) const {
        return slot >= 0 && slot < kTextureSlots ? textures_[slot] : nullptr;
    }

private:
    int32_t kind_ = 0;
    int32_t textureCount_ = 0;
    int32_t currentTexture_ = 0;
    StaticMesh* meshes_[kMeshSlots] = {};
    QV_Util::Texture* textures_[kTextureSlots] = {};  // one reference each
};

// The battle's globe; null while no battle runs.
extern WeatherGlobeClass* TheWeatherGlobe;
