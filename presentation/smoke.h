#pragma once
// SmokeController: the 25 smoke and fire emitters of a battle. Each emitter
// sends out puffs, camera-facing textured quads that rise, drift, change
// frame and fade; while it is active its area is smoky in the terrain map,
// which blocks sight, and a fire also sets the burning bit, hurts the units
// near it and damages the nearest building. The environment library
// creates the one instance at its start-up, empties it per battle and
// deletes it at shutdown.
//
// The update changes what both machines share (the terrain map, units,
// buildings, counted draws of the C run-time generator), so it runs held
// like the battle: nothing while the net manager is stalled or paused, and
// the same headless as on screen. Smoke starts only through the lock-step
// CombatEffects entry. The emitters and puffs are the smoke part of the
// battle's state list, registered per battle by RegisterBattleState; the
// material is the drawing's alone.
#include <cstdint>
#include <vector>

#include "environment/geometry.h"
#include "environment/render_list.h"
#include "environment/update_list.h"
#include "gfx/device.h"

class StateFieldVisitor;
namespace kit { class Texture; }

struct SmokePuff {
    uint8_t dead = 1;
    float age = 0;
    float frame_timer = 0;
    float lifetime = 0;
    Vec3 position{0, 0, 0};
    Vec3 origin{0, 0, 0};      // fire: the emitter point
    float sway = 0;            // fire: horizontal speed
    int32_t target_frame = 0;  // fire: a new random frame is drawn on reaching it
    int32_t frame = 0;         // smoke runs negative on its way back down
    int32_t kind = 0;
};

struct SmokeEmitter {
    std::vector<SmokePuff> puffs;
    Vec3 position{0, 0, 0};
    int32_t emissions_left = 0;
    float emission_timer = 0;
    float emission_interval = 0;
    float lifetime = 0;
    float start_size = 0;
    float end_size = 0;  // also the radius of the smoke mark
    int32_t kind = 0;    // 0 brown, 1 white, 2 brown tall, 3 fire, 4 white tall
    gfx::Material material;  // display only: its diffuse alpha carries the fade
    int32_t live_puffs = 0;
    uint8_t active = 0;
    uint8_t finished = 0;
};

// The lasting plume over a wreck: its puffs in turn, each living `lifetime`
// seconds, rising `rise` a second from `base` above the ground and growing
// from size1 to size2.
struct WreckPlume {
    int32_t kind;
    int32_t puffs;
    float lifetime, rise, drift, base, size1, size2, alpha;
};
// One puff of a plume at a moment: where it is above the wreck, its age,
// size, fade and frame.
struct WreckPuff {
    Vec3 offset{0, 0, 0};
    float age = 0, size = 0, alpha = 0;
    int32_t frame = 0;
};

class SmokeController : public Renderable, public Updateable {
public:
    static constexpr int kEmitters = 25;
    static constexpr int kKinds = 5;
    static constexpr int kFire = 3;
    static constexpr float kFrameSeconds = 0.06666667f;

    // Reads every kind's frames with their masks.
    SmokeController();
    ~SmokeController() override;
    SmokeController(const SmokeController&) = delete;
    SmokeController& operator=(const SmokeController&) = delete;

    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;

    // Starts an emitter of `particles` puffs, each living `duration`
    // seconds, emitting `count` in all, growing from size1 to size2; its
    // slot. The first inactive emitter takes it, else emitter 0, which is
    // stopped first.
    int32_t AddSmoke(int32_t particles, float x, float y, float z, float duration, int32_t count, float size1,
                     float size2, int32_t kind);
    void Remove(int index);
    // Every emitter and its sight-blocking entry removed, and every
    // emitter's record made fresh.
    void RemoveAll();

    const SmokeEmitter& Emitter(int index) const { return emitters_[index]; }
    SmokeEmitter& Emitter(int index) { return emitters_[index]; }
    // Active emitters.
    int32_t Count() const { return count_; }
    // Frames of a kind (kind 4 has none of its own).
    static int FrameCount(int kind);
    kit::Texture* FrameTexture(int kind, int frame) const;

    // One puff's frame, age and movement over `seconds`.
    static void UpdatePuff(SmokePuff& puff, float seconds);
    // Fade of a puff of the kind at t = age / lifetime.
    static float PuffAlpha(int kind, float t);

    // A knocked-out vehicle smokes, a destroyed one burns too, as long as
    // its wreck stands. Drawn only: the plumes block no sight and draw no
    // counted number; their clock is the smoke's time run, and nothing of
    // them is shared.
    static constexpr WreckPlume kWreckSmoke{2, 16, 16.0f, 1.2f, 0.014f, 1.5f, 2.5f, 10.0f, 0.6f};
    static constexpr WreckPlume kWreckFire{kFire, 6, 1.2f, 1.5f, 0.0f, 2.4f, 3.5f, 2.0f, 0.8f};
    // The wreck smoke's shade: the brown smoke's frames, darkened.
    static constexpr float kWreckShade = 0.3f;

    // The smoke part of the state list, registered for the battle being
    // made with every emitter fresh; the battle's teardown drops it.
    static void RegisterBattleState();
    static void VisitState(StateFieldVisitor& visitor);

private:
    void Clear();
    void ClearMarks();
    void PutMarks();
    void Start(SmokeEmitter& e, int32_t particles, const Vec3& at, float duration, int32_t count, float size1,
               float size2, int32_t kind);
    void Stop(SmokeEmitter& e);
    void Emit(SmokeEmitter& e);
    // Puff `index` of the plume after `seconds` of its clock.
    static WreckPuff WreckPuffAt(const WreckPlume& plume, int index, float seconds);
    void DrawWrecks(gfx::Device& d, const Vec3& eye);

    SmokeEmitter emitters_[kEmitters];
    int32_t count_ = 0;
    kit::Texture* frames_[kKinds][16] = {};
    float wreckSeconds_ = 0;  // drawing only
};
