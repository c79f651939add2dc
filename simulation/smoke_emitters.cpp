// The smoke's lock-step half.
#include "simulation/smoke_emitters.h"

#include <cmath>

#include "battlefield/buildings.h"
#include "battlefield/terrain_map.h"
#include "core/random.h"
#include "simulation/unit_hits.h"

namespace {

// Frames of each kind's own pictures; kind 4 shows kind 1's.
constexpr int kOwnFrames[SmokeEmitters::kKinds] = {8, 16, 8, 16, 0};
bool KnownKind(int kind) { return kind >= 0 && kind < SmokeEmitters::kKinds; }

constexpr float kRise = 0.35f;
constexpr float kSway = 0.0291f;
constexpr float kDriftHeight = 60.0f;

// The end size as the whole radius of a smoke mark.
int WholeRadius(float size) {
    // The negated comparison also catches NaN, whose conversion to int is undefined, as is that of
    // a value outside int's range. Within the limits the fraction is cut, so 7.9 gives 7.
    if (!(size > -1.0e6f)) return -1000000;
    return size < 1.0e6f ? static_cast<int>(size) : 1000000;
}

}  // namespace

int SmokeEmitters::OwnFrameCount(int kind) { return KnownKind(kind) ? kOwnFrames[kind] : 0; }

// Kind 4 has no pictures of its own and takes kind 1's 16. An unknown kind gets 16 too, which
// keeps the modulo in Emit away from zero.
int SmokeEmitters::FrameCount(int kind) { return KnownKind(kind) ? kOwnFrames[kind == 4 ? 1 : kind] : 16; }

// Has to run before an emitter changes, since it clears by the position and end size held now;
// PutMarks then marks whichever emitters are active after the change.
void SmokeEmitters::ClearMarks() {
    if (!TheTerrainMap) return;
    for (const SmokeEmitter& e : emitters_)
        if (e.active) TheTerrainMap->clear_smoke(e.position, WholeRadius(e.end_size));
}

void SmokeEmitters::PutMarks() {
    if (!TheTerrainMap) return;
    for (const SmokeEmitter& e : emitters_)
        if (e.active) TheTerrainMap->add_smoke(e.position, WholeRadius(e.end_size));
}
int32_t SmokeEmitters::AddSmoke(int32_t particles, float x, float y, float z, float duration, int32_t count,
                                  float size1, float size2, int32_t kind) {
    ClearMarks();
    int32_t n = 0;
    for (int32_t i = 0; i < kEmitters; ++i)
        if (!emitters_[i].active) {
            n = i;
            break;
        }
    // A busy emitter 0 is stopped before it restarts, so its fire leaves
    // no burning bit behind and the count stays the number active.
    SmokeEmitter& e = emitters_[n];
    if (e.active) {
        Stop(e);
        --count_;
    }
    Start(e, particles, {x, y, z}, duration, count, size1, size2, kind);
    ++count_;
    PutMarks();
    return n;
}

void SmokeEmitters::Start(SmokeEmitter& e, int32_t particles, const Vec3& at, float duration, int32_t count,
                            float size1, float size2, int32_t kind) {
    e.lifetime = duration;
    e.emissions_left = count;
    e.position = at;
    e.start_size = size1;
    e.end_size = size2;
    e.kind = kind;
    // Puffs begin dead, so the emitter starts with an empty pool for Emit to fill; assign also
    // drops the puffs of the slot's earlier use.
    SmokePuff dead;
    dead.kind = kind;
    e.puffs.assign(size_t(particles > 0 ? particles : 0), dead);
    e.emission_timer = 0;
    // Spreads one pool over one puff's life: 20 puffs living 10 seconds give an emission each 0.5
    // seconds.
    e.emission_interval = particles > 0 ? duration / float(particles) : duration;
    e.live_puffs = 0;
    if (kind == kFire) {
        // A fire damages the building it stands in by its size and sets it
        // burning.
        DamageNearestBuilding(at, size2, 1);
        apply_area_damage(at, size2);
        if (TheTerrainMap) TheTerrainMap->mark_burning(at, size2, true);
    }
    e.active = 1;
    e.finished = 0;
}

// Leaves count_ and the smoke marks to the caller. The burning bit is taken back with the position
// and size it was set with, so neither may change while a fire is active.
void SmokeEmitters::Stop(SmokeEmitter& e) {
    e.emissions_left = 0;
    if (e.kind == kFire && TheTerrainMap) TheTerrainMap->mark_burning(e.position, e.end_size, false);
    e.active = 0;
    e.finished = 0;
}

void SmokeEmitters::Remove(int index) {
    if (index < 0 || index >= kEmitters) return;
    ClearMarks();
    SmokeEmitter& e = emitters_[index];
    if (e.active) {
        Stop(e);
        --count_;
    }
    PutMarks();
}

void SmokeEmitters::RemoveAll() {
    // Has to come before Clear, which wipes the positions and sizes needed to take the marks back.
    for (int i = 0; i < kEmitters; ++i) Remove(i);
    Clear();
}

// What a stopped emitter keeps is listed with the battle's state, so the
// next battle must not start from it.
void SmokeEmitters::Clear() {
    for (SmokeEmitter& e : emitters_) e = SmokeEmitter{};
    count_ = 0;
}

void SmokeEmitters::UpdatePuff(SmokePuff& p, float seconds) {
    p.frame_timer += seconds;
    p.age += seconds;
    const bool fire = p.kind == kFire;
    if (p.age > p.lifetime) {
        p.dead = 1;
    } else {
        const int frames = FrameCount(p.kind);
        // A long step advances several frames and the rest stays in the timer. Smoke of 8 frames
        // goes from 7 to -6, then counts up through 0 to 7 again.
        while (p.frame_timer >= kFrameSeconds) {
            p.frame_timer -= kFrameSeconds;
            ++p.frame;
            if (fire) {
                if (p.frame >= 16) p.frame = 0;
            } else if (p.frame == frames) {
                // Back down through the frames, then up again.
                p.frame = 2 - p.frame;
            }
        }
        // Frame and target become the same number, so the next call draws again unless a frame
        // step has moved the puff off its target by then.
        if (fire && p.frame == p.target_frame) p.frame = p.target_frame = DrawCrtRand() % 16;
    }
    switch (p.kind) {
    case 1:
        p.position.x += kRise * seconds;
        p.position.y += 0.006f;
        break;
    case kFire:
        // The puff moves about 0.0102 a call, 0.35 x 0.0291, and turns back once it is a whole
        // unit from its origin in x.
        if (std::abs(std::trunc(p.origin.x - p.position.x)) >= 1.0f) p.sway = -p.sway;
        p.position.x += kRise * p.sway;
        break;
    default:
        p.position.y += kRise * seconds;
        // Drift grows with y up to 60, where it reaches 0.35 x 0.04 x 60 = 0.84 a second; above
        // that it stays the same.
        p.position.x += kRise * 0.04f * std::fmin(p.position.y, kDriftHeight) * seconds;
        break;
    }
}

void SmokeEmitters::Emit(SmokeEmitter& e) {
    --e.emissions_left;
    // Taking off one interval instead of zeroing the timer keeps the time left over, so Advance
    // can emit several times in one long step.
    e.emission_timer -= e.emission_interval;
    SmokePuff* p = nullptr;
    for (SmokePuff& q : e.puffs)
        if (q.dead) {
            p = &q;
            break;
        }
    // No free puff: the emission is used all the same.
    if (!p) return;
    p->dead = 0;
    p->age = 0;
    p->lifetime = e.lifetime;
    p->position = e.position;
    ++e.live_puffs;
    if (e.kind == kFire) {
        p->origin = e.position;
        p->frame = p->target_frame = DrawCrtRand() % 16;
        p->frame_timer = 0;
        p->sway = kSway;
        DamageNearestBuilding(p->position, e.end_size, 1);
        return;
    }
    if (e.kind != 1) p->position.y += 0.5f;
    // The three draws from here on must keep their number and order, as both machines count them.
    // This one shifts x by 0 to 1.98.
    p->position.x += 0.02f * float(DrawCrtRand() % 100);
    p->frame = p->target_frame = DrawCrtRand() % FrameCount(e.kind);
    p->frame_timer = 0.01f * float(DrawCrtRand() % 100) * kFrameSeconds;
}

void SmokeEmitters::Advance(float seconds) {
    for (int i = 0; i < kEmitters; ++i) {
        SmokeEmitter& e = emitters_[i];
        if (!e.active || e.finished) continue;
        int32_t live = 0;
        // Puffs move before new ones are sent out, so a new puff takes its first step in the next
        // call.
        for (SmokePuff& p : e.puffs) {
            if (p.dead) continue;
            UpdatePuff(p, seconds);
            if (!p.dead) ++live;
        }
        e.live_puffs = live;
        if (e.emissions_left > 0) {
            e.emission_timer += seconds;
            while (e.emission_timer > e.emission_interval && e.emissions_left > 0) Emit(e);
        }
        // live_puffs includes those just emitted, so the emitter lasts until its final puff is
        // dead. Removing it here does not disturb the loop, because the slots are a fixed array.
        if (e.emissions_left <= 0 && e.live_puffs == 0) {
            e.finished = 1;
            Remove(i);
        }
    }
}

