#pragma once
// The lock-step half of a battle's smoke and fire: 25 emitters, each sending
// out puffs that rise, drift, change frame and fade. While an emitter is
// active its area is smoky in the terrain map, which blocks sight; a fire
// also sets the burning bit, hurts the units near it and damages the
// nearest building. The puffs' frames draw counted numbers of the C
// run-time generator. All of it is shared by both machines and listed with
// the battle's state; the presentation draws the puffs from it.
#include <cstdint>
#include <vector>

#include "environment/geometry.h"

class StateFieldVisitor;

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
    int32_t live_puffs = 0;
    uint8_t active = 0;
    uint8_t finished = 0;
};

class SmokeEmitters {
public:
    static constexpr int kEmitters = 25;
    static constexpr int kKinds = 5;
    static constexpr int kFire = 3;
    static constexpr float kFrameSeconds = 0.06666667f;

    SmokeEmitters() = default;
    SmokeEmitters(const SmokeEmitters&) = delete;
    SmokeEmitters& operator=(const SmokeEmitters&) = delete;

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
    // Every emitter's record made fresh, its marks left as they are: a new
    // battle's terrain map has none.
    void Clear();
    // Every puff's frame, age and movement, the emissions due and the
    // finished emitters' removal over `seconds`.
    void Advance(float seconds);

    const SmokeEmitter& Emitter(int index) const { return emitters_[index]; }
    SmokeEmitter& Emitter(int index) { return emitters_[index]; }
    // Active emitters.
    int32_t Count() const { return count_; }
    // Frames of a kind (kind 4 shows kind 1's), and of its own pictures.
    static int FrameCount(int kind);
    static int OwnFrameCount(int kind);

    // One puff's frame, age and movement over `seconds`.
    static void UpdatePuff(SmokePuff& puff, float seconds);

private:
    // The battle's state list writes the count in place.
    friend void visit_smoke_state(StateFieldVisitor& visitor);

    void ClearMarks();
    void PutMarks();
    void Start(SmokeEmitter& e, int32_t particles, const Vec3& at, float duration, int32_t count, float size1,
               float size2, int32_t kind);
    void Stop(SmokeEmitter& e);
    void Emit(SmokeEmitter& e);

    SmokeEmitter emitters_[kEmitters];
    int32_t count_ = 0;
};
