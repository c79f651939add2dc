#pragma once
// TracerControllerClass: the visible path of direct-fire shots, a textured
// streak that runs from the muzzle to the landing point at a speed set by
// the weapon's kind. The tracers are the battle's: it keeps and advances
// their slots (and the dirt they raise), and this controller draws the
// slots it is shown.
#include <cstdint>

#include "environment/geometry.h"
#include "environment/render_list.h"

namespace kit { class Texture; }

struct TracerSlot {
    uint8_t impact_dirt = 0;  // raise dirt at the landing point
    float progress = 0;       // fraction of the path covered, 0-1
    uint8_t active = 0;
    Vec3 start{0, 0, 0};
    Vec3 end{0, 0, 0};
    Vec3 head{0, 0, 0};  // the streak's front
    int32_t rounds_per_shot = 0;  // of the firing weapon; 0 for none
    float speed = 0;      // units per second
    float last_step = 0;  // distance covered in the last update
    int32_t kind = 0;     // the firing weapon's kind
};

class TracerControllerClass : public Renderable {
public:
    static constexpr int kSlots = 64;
    static constexpr int kKinds = 14;
    // The streak: two crossed quads this wide, this long at full progress.
    static constexpr float kHalfWidth = 0.72f;
    static constexpr float kLength = 28.8f;

    // Reads the kinds' textures and registers as the one tracer controller.
    TracerControllerClass();
    ~TracerControllerClass() override;

    // Where the 64 slots to draw are read, read only; none, or null from
    // it, shows nothing.
    using ShownSlots = const TracerSlot* (*)();
    static void ShowFrom(ShownSlots slots);

    void Render() override;
    // Four times the tracers in flight in the slots shown.
    int Query() override;

    // The texture a kind draws with; kinds outside the table draw with
    // kind 0's.
    kit::Texture* KindTexture(int kind) const;
    // Texture and mask names of a kind, as the texture folders hold them.
    static const char* TextureName(int kind);
    static const char* MaskName(int kind);

private:
    kit::Texture* textures_[kKinds] = {};  // one reference each
};

// The tracer controller while one exists.
extern TracerControllerClass* TheTracerController;
