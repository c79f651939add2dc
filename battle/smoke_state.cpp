// The smoke emitters' fields in the battle's state list.
#include "battle/smoke_state.h"

#include <cstring>

#include "battle/state_hash.h"
#include "simulation/smoke_emitters.h"

namespace {

void Number(StateFieldVisitor& v, const char* name, int32_t& x, int32_t i = -1) {
    // The address goes along with the bits, so that a visitor can reach the field itself; index -1
    // means no index.
    v.Number(name, i, uint32_t(x), 4, 'i', &x);
}
void Number(StateFieldVisitor& v, const char* name, uint8_t& x) { v.Number(name, -1, x, 1, 'u', &x); }
void Number(StateFieldVisitor& v, const char* name, float& x) {
    // The bit pattern is taken, not a converted number, so 0.0 and -0.0 count as different.
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    v.Number(name, -1, bits, 4, 'f', &x);
}
void Point(StateFieldVisitor& v, const char* name, Vec3& p) {
    v.Enter(name, -1);
    Number(v, "x", p.x);
    Number(v, "y", p.y);
    Number(v, "z", p.z);
    v.Leave();
}

void VisitPuff(StateFieldVisitor& v, SmokePuff& p, int32_t i) {
    v.Enter("puff", i);
    Number(v, "dead", p.dead);
    Number(v, "age", p.age);
    Number(v, "frame_timer", p.frame_timer);
    Number(v, "lifetime", p.lifetime);
    Point(v, "position", p.position);
    Point(v, "origin", p.origin);
    Number(v, "sway", p.sway);
    Number(v, "target_frame", p.target_frame);
    Number(v, "frame", p.frame);
    Number(v, "kind", p.kind);
    v.Leave();
}

void VisitEmitter(StateFieldVisitor& v, SmokeEmitter& e, int32_t i) {
    v.Enter("emitter", i);
    Number(v, "active", e.active);
    Number(v, "finished", e.finished);
    Point(v, "position", e.position);
    Number(v, "emissions_left", e.emissions_left);
    Number(v, "emission_timer", e.emission_timer);
    Number(v, "emission_interval", e.emission_interval);
    Number(v, "lifetime", e.lifetime);
    Number(v, "start_size", e.start_size);
    Number(v, "end_size", e.end_size);
    Number(v, "kind", e.kind);
    Number(v, "live_puffs", e.live_puffs);
    // The size has no field behind it, hence the null address. It precedes the puffs so that lists
    // of different length stay apart.
    v.Number("puff_count", -1, uint64_t(e.puffs.size()), 4, 'i', nullptr);
    for (size_t p = 0; p < e.puffs.size(); ++p) VisitPuff(v, e.puffs[p], int32_t(p));
    v.Leave();
}

}  // namespace

void visit_smoke_state(StateFieldVisitor& v) {
    SmokeEmitters* s = SmokeEmitters::Current();
    // Without emitters nothing is written, not even a count.
    if (!s) return;
    Number(v, "smoke.count", s->count_);
    for (int32_t i = 0; i < SmokeEmitters::kEmitters; ++i) VisitEmitter(v, s->Emitter(i), i);
}

void register_smoke_state() {
    // Clearing comes first, so the new battle does not list the smoke of the one before.
    // Registering only stores the function; it looks up the current emitters at each visit, so
    // none need exist yet.
    if (SmokeEmitters* s = SmokeEmitters::Current()) s->Clear();
    register_battle_state_part(battle_state_part::smoke, visit_smoke_state);
}
