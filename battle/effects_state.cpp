// The battle's effects in its state list.
#include "battle/effects_state.h"

#include "battle/state_fields.h"
#include "simulation/battle_effects.h"

namespace {

// Walks the battle effects field by field and hands each value, under a fixed name, to a state
// visitor. Each kind of effect has its own visit function, which wraps the visitor in a
// StateFields and brackets every slot between enter, with the slot's index, and leave. The
// registration at the end ties each function to its part of the battle state. With no
// TheBattleEffects a part names no fields at all. A member added to one of these structs stays out
// of the state until it gets a line here.
void VisitPuff(StateFields& f, SmokePuff& p, int32_t i) {
    f.enter("puff", i);
    f("dead", p.dead);
    f("age", p.age);
    f("frame_timer", p.frame_timer);
    f("lifetime", p.lifetime);
    f("position", p.position);
    f("origin", p.origin);
    f("sway", p.sway);
    f("target_frame", p.target_frame);
    f("frame", p.frame);
    f("kind", p.kind);
    f.leave();
}

void VisitEmitter(StateFields& f, SmokeEmitter& e, int32_t i) {
    f.enter("emitter", i);
    f("active", e.active);
    f("finished", e.finished);
    f("position", e.position);
    f("emissions_left", e.emissions_left);
    f("emission_timer", e.emission_timer);
    f("emission_interval", e.emission_interval);
    f("lifetime", e.lifetime);
    f("start_size", e.start_size);
    f("end_size", e.end_size);
    f("kind", e.kind);
    f("live_puffs", e.live_puffs);
    // Goes by the vector's size, not by live_puffs, so puffs marked dead are given too. The count
    // comes ahead of the puffs: with 3 in the vector, puff_count is 3 and puffs 0, 1 and 2 follow
    // inside this emitter's bracket; with none, it is 0 and the bracket closes.
    f.value("puff_count", int64_t(e.puffs.size()));
    for (size_t p = 0; p < e.puffs.size(); ++p) VisitPuff(f, e.puffs[p], int32_t(p));
    f.leave();
}

}  // namespace

void visit_smoke_state(StateFieldVisitor& visitor) {
    StateFields f(visitor);
    if (!TheBattleEffects) return;
    SmokeEmitters& s = TheBattleEffects->smoke;
    f("smoke.count", s.count_);
    // Bounded by kEmitters and not by the count just given, so idle emitters are walked as well
    // and an emitter keeps its index.
    for (int32_t i = 0; i < SmokeEmitters::kEmitters; ++i) VisitEmitter(f, s.Emitter(i), i);
}

void visit_shell_hole_state(StateFieldVisitor& visitor) {
    if (!TheBattleEffects) return;
    StateFields f(visitor);
    // The running counter is all this part gives; no single hole is listed.
    f("shell_holes.holes_added", TheBattleEffects->shell_holes.holesAdded_);
}

void visit_explosion_state(StateFieldVisitor& visitor) {
    if (!TheBattleEffects) return;
    StateFields f(visitor);
    // Idle slots are given as well, with their active flag, so the index is the slot's own: slot 1
    // is entered as 1 even while slot 0 is idle.
    for (int32_t i = 0; i < Explosions::kSlots; ++i) {
        ExplosionSlot& s = TheBattleEffects->explosions.slots_[i];
        f.enter("explosion", i);
        f("size", s.size);
        f("elapsed", s.elapsed);
        f("position", s.position);
        f("frame", s.frame);
        f("smoke_frame", s.smoke_frame);
        f("smoke_position", s.smoke_position);
        f("frame_time", s.frame_time);
        f("kind", s.kind);
        f("variant", s.variant);
        f("decal_rotation", s.decal_rotation);
        f("decal_flag", s.decal_flag);
        f("active", s.active);
        f("decal_made", s.decal_made);
        f("debris_made", s.debris_made);
        f("weapon", s.weapon);
        f.leave();
    }
}

void visit_tracer_state(StateFieldVisitor& visitor) {
    if (!TheBattleEffects) return;
    StateFields f(visitor);
    Tracers& tracers = TheBattleEffects->tracers;
    f("tracers.active_count", tracers.active_count_);
    // Independent of active_count, which is given as a value of its own and does not shorten the
    // walk.
    for (int32_t i = 0; i < Tracers::kSlots; ++i) {
        TracerSlot& t = tracers.slots_[i];
        f.enter("tracer", i);
        f("impact_dirt", t.impact_dirt);
        f("progress", t.progress);
        f("active", t.active);
        f("start", t.start);
        f("end", t.end);
        f("head", t.head);
        f("rounds_per_shot", t.rounds_per_shot);
        f("speed", t.speed);
        f("last_step", t.last_step);
        f("kind", t.kind);
        f.leave();
    }
}

void visit_dirt_state(StateFieldVisitor& visitor) {
    if (!TheBattleEffects) return;
    StateFields f(visitor);
    for (int32_t i = 0; i < DirtKickups::kSlots; ++i) {
        DirtSlot& s = TheBattleEffects->dirt.slots_[i];
        f.enter("dirt", i);
        f("scale", s.scale);
        f("elapsed", s.elapsed);
        f("position", s.position);
        f("frame", s.frame);
        f("frame_time", s.frame_time);
        f("texture_row", s.texture_row);
        f("active", s.active);
        f("trail_count", s.trail_count);
        f("trail_interval", s.trail_interval);
        f("trail_elapsed", s.trail_elapsed);
        f("trail_offset", s.trail_offset);
        f.leave();
    }
}

// Pairs each part with its function; a visit function left out here would not be reached through
// the registered parts.
void register_effects_state() {
    register_battle_state_part(battle_state_part::smoke, visit_smoke_state);
    register_battle_state_part(battle_state_part::shell_holes, visit_shell_hole_state);
    register_battle_state_part(battle_state_part::explosions, visit_explosion_state);
    register_battle_state_part(battle_state_part::tracers, visit_tracer_state);
    register_battle_state_part(battle_state_part::dirt, visit_dirt_state);
}
