#pragma once
// The billboard effect pools: camera-facing animated sprites for the dirt
// that tracers kick up and the explosions of rounds that land.
//
// Both are the battle's: it keeps and advances their slots (a new effect
// takes the first free slot, or slot 0 when all are busy), and each pool
// draws the slots it is shown. Both draw alpha-blended quads turned toward
// the camera, one draw a layer, with the layer's alpha in the material.
#include <cstdint>
#include <string>
#include <vector>

#include "environment/geometry.h"
#include "environment/render_list.h"

namespace kit { class Texture; }

// One texture of a pool with its mask, as the kit reads them.
struct EffectTexture {
    std::string name, mask;
    kit::Texture* texture = nullptr;  // null when not found
};

// One puff of dirt.
struct DirtSlot {
    float scale = 1.0f;
    float elapsed = 0.0f;       // seconds into the current frame
    Vec3 position{0, 0, 0};
    int frame = 0;              // 0-14
    float frame_time = 0.030303f;
    int texture_row = 0;        // the pool has one row of 15 frames
    uint8_t active = 0;
    int trail_count = 0;        // 1 or more: the puff spawns a trail
    float trail_interval = -1.0f;
    float trail_elapsed = 0.0f;
    Vec3 trail_offset{0, 0, 0};
};

class DirtKickupController : public Renderable {
public:
    static constexpr int kSlots = 200;
    static constexpr int kFrames = 15;

    // Reads the 15 frames and their masks.
    DirtKickupController();
    ~DirtKickupController() override;

    // Where the 200 slots to draw are read, read only; none, or null from
    // it, shows nothing.
    using ShownSlots = const DirtSlot* (*)();
    static void ShowFrom(ShownSlots slots);

    void Render() override;
    int Query() override { return 0; }

    const std::vector<EffectTexture>& Textures() const { return textures_; }

private:
    std::vector<EffectTexture> textures_;
};

// One explosion: a fire layer and a smoke layer twice its size.
struct ExplosionSlot {
    float size = 0.0f;
    float elapsed = 0.0f;
    Vec3 position{0, 0, 0};        // the fire layer
    int frame = 0;                 // 0-89
    int smoke_frame = 0;           // 0-15
    Vec3 smoke_position{0, 0, 0};  // rises 0.2 a frame
    float frame_time = 0.0f;
    int kind = 0;                  // 0 armour-piercing, 1 high explosive, 2 fire, 3 smoke
    int variant = 0;               // which of the two fire sequences
    int decal_rotation = 0;
    uint8_t decal_flag = 0;
    uint8_t active = 0;
    uint8_t decal_made = 0;
    uint8_t debris_made = 0;
    int weapon = 0;
};

class GrenadeExplosionController : public Renderable {
public:
    static constexpr int kSlots = 20;
    static constexpr int kKinds = 4;
    static constexpr int kFireFrames = 45;
    static constexpr int kSmokeFrames = 16;
    static constexpr int kFrames = 90;

    // Reads, for each kind, the two fire sequences and the smoke sequence
    // with their masks.
    GrenadeExplosionController();
    ~GrenadeExplosionController() override;

    // Where the 20 slots to draw are read, read only; none, or null from
    // it, shows nothing.
    using ShownSlots = const ExplosionSlot* (*)();
    static void ShowFrom(ShownSlots slots);

    // The smoke layer's frame moves on with every draw: the pool keeps its
    // own, from the slot's first smoke frame, as drawing changes no slot.
    void Render() override;
    int Query() override { return 0; }

    // Kind x 135 + sequence x 45 + frame; the smoke is sequence 2.
    const std::vector<EffectTexture>& Textures() const { return textures_; }

private:
    struct ShownSmoke {
        bool started = false;
        int first_frame = 0;  // the slot's drawn start
        int frame = 0;        // the explosion's frame at the last draw
        int smoke_frame = 0;
    };

    ShownSmoke smoke_[kSlots];
    std::vector<EffectTexture> textures_;
};

