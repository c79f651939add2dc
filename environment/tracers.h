#pragma once
// TracerControllerClass: the visible path of direct-fire shots, a textured
// streak that runs from the muzzle to the landing point at a speed set by
// the weapon's kind, raising dirt where it lands (and a trail of further
// puffs beside it for weapons that fire several rounds a shot).
#include <cstdint>

#include "environment/geometry.h"
#include "environment/render_list.h"
#include "environment/update_list.h"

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

class TracerControllerClass : public Renderable, public Updateable {
public:
    static constexpr int kSlots = 64;
    static constexpr int kKinds = 14;
    // The streak: two crossed quads this wide, this long at full progress.
    static constexpr float kHalfWidth = 0.72f;
    static constexpr float kLength = 28.8f;

    // Reads the kinds' textures and registers as the one tracer controller.
    TracerControllerClass();
    ~TracerControllerClass() override;

    // A streak from start to end (the third value is not used); returns its
    // slot. The rounds one shot of the firing weapon uses (0 for none) trail
    // its landing dirt: the shooter knows them when it fires.
    int AddTracer(const Vec3& start, const Vec3& end, float unused, int kind, int roundsPerShot, bool impactDirt);
    void Stop(int n);
    // Every tracer stops (world unload).
    void StopAll();

    void Render() override;
    // Four times the tracers in flight at the last update.
    int Query() override;
    void Update(float seconds) override;

    TracerSlot& Slot(int n) { return slots_[n]; }
    int ActiveCount() const { return activeCount_; }
    // The texture a kind draws with; kinds outside the table draw with
    // kind 0's.
    kit::Texture* KindTexture(int kind) const;
    // Speed of a kind in units per second.
    static float KindSpeed(int kind);
    // Texture and mask names of a kind, as the texture folders hold them.
    static const char* TextureName(int kind);
    static const char* MaskName(int kind);

private:
    TracerSlot slots_[kSlots];
    int activeCount_ = 0;
    kit::Texture* textures_[kKinds] = {};  // one reference each
};

// The tracer controller while one exists.
extern TracerControllerClass* TheTracerController;
