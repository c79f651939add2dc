// Opening fire: the target and its point, the weapon and ammunition for the
// range, the burst length, the first aim point and the firing action; the
// fire delay and the accuracy a shot is rolled with; the smoke and weapon
// queries the teams ask; a crewman's vehicle weapon.
#include "simulation/unit_fire.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "battlefield/buildings.h"
#include "battlefield/terrain_map.h"
#include "core/angles.h"
#include "core/random.h"
#include "environment/height_field.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"

namespace {

// Both periods are in milliseconds: two minutes for the man fired at, three for the whole group,
// so a group can still count as under fire after its man's own timer has run out.
constexpr int32_t UnderFireTargetMs = 120000;
constexpr int32_t UnderFireGroupMs = 180000;
constexpr int32_t HandToHandBurst = 6;
// Compared with fire.range, which is the distance with its fraction cut off, so a target 10.9 away
// still counts as close.
constexpr int32_t CloseRange = 10;
constexpr int32_t OpenBuildingElement = 56;  // a firer standing here may fire kind 8 indoors
constexpr int32_t ElementHullCover = 23;
constexpr int32_t ElementConcealment = 9;   // 9-12 by stance
constexpr int32_t ElementCover = 13;        // 13-16 by stance
// Not a posture of the target but the fourth column of the two stance blocks: indirect fire reads
// entries 9 + 3 = 12 and 13 + 3 = 16.
constexpr int32_t IndirectStance = 3;
constexpr int32_t ProneStance = 0;
constexpr int32_t StandingStance = 2;

bool single_shot_kind(int32_t kind) { return kind == 4 || kind == 5 || kind == 6 || kind == 10 || kind == 12; }
// Animation classes in which a crewman plays the firing action himself instead of leaving it to
// his vehicle's unit; see start_fire_action().
bool fires_on_unit(int32_t anim_class) {
    return anim_class == 5 || anim_class == 7 || anim_class == 9 || (anim_class >= 11 && anim_class <= 19);
}


// Null when there is no map, no element table or the cell lies outside the map; callers must
// handle that case. The mask keeps just the element number of the cell's value.
const ElementRecord* element_under(const soldier& unit) {
    const terrain_map* m = TheTerrainMap;
    if (!m || !m->cells || !elements_data_base || unit.cell < 0 || unit.cell >= m->cell_count) return nullptr;
    return &elements_data_base[m->cells[unit.cell] & kCellElementMask];
}

// The range limits of the weapon for the type, both ends inside.
bool in_range(int32_t weapon, int32_t type, int32_t range) {
    const WeaponRow* row = unit_fire::row_of(weapon);
    if (!row) return false;
    const weapon_stats w(*row);
    // Both limits count as in range. The minimum does not depend on the ammunition; the maximum is
    // read for the type after table_ammo() has made it a valid column.
    return range >= w.min_range() && range <= w.max_range(unit_fire::table_ammo(type));
}

bool crewman(const soldier& u) { return u.aboard_vehicle == 1; }

// A crewman fires only with his slot-0 record and a vehicle still in action.
bool able_to_fire(const soldier& u) {
    if (crewman(u)) {
        const vehicle* v = unit_fire::crew_vehicle(u);
        if (!unit_fire::slot_record(u, 0) || !v || v->knocked_out_or_destroyed()) return false;
    }
    return fit_or_wounded(u);
}

// The cooldown must have dropped below zero; at exactly 0 the unit still waits.
bool may_fire(const soldier& u) { return u.fire.cooldown_ms < 0 && able_to_fire(u); }

// Weapon kind 8 stays silent inside an undamaged building, unless the firer
// stands on the open element.
bool kind8_blocked(const soldier& u) {
    if (u.fire.weapon_kind != 8 || u.building == -1) return false;
    // A cell outside the map gives -1, which never equals the open element, so the building alone
    // then decides.
    const int32_t element = TheTerrainMap && TheTerrainMap->cells && u.cell >= 0 && u.cell < TheTerrainMap->cell_count
                                ? static_cast<int32_t>(TheTerrainMap->cells[u.cell] & kCellElementMask)
                                : -1;
    if (element == OpenBuildingElement) return false;
    const BuildingClass* b = u.building >= 0 && u.building < kMaxBuildings ? Buildings[u.building] : nullptr;
    // A building stage above 0 lets the weapon fire. A building number that leads to no building
    // counts as undamaged and blocks it.
    return !(b && b->stage > 0);
}

// Reads rounds_left, so face_and_load() must have run for the chosen slot and type first.
int32_t burst_length(soldier& u, bool at_unit, bool smoke) {
    const int32_t kind = u.fire.weapon_kind;
    int32_t n = u.fire.burst_length;
    const vehicle* crew_v = crewman(u) && u.vehicle_unit ? unit_fire::crew_vehicle(u) : nullptr;
    if (single_shot_kind(kind) || smoke) {
        n = 1;
    } else if (crew_v && crew_v->armour_class == 1) {
        n = 1 + DrawCrtRand() % 5;
    } else if (kind == 8) {
        // Holds one round back and stops at six: 5 rounds left give a burst of 4, 20 give 6. With
        // none left the previous burst length stands.
        if (u.fire.rounds_left > 0) n = std::min(u.fire.rounds_left - 1, 6);
    } else {
        // One to seven against a unit, one to four against a point.
        n = 1 + DrawCrtRand() % (at_unit ? 7 : 4);
    }
    const WeaponRow* row = unit_fire::row_of(u.weapon_in_slot(u.fire.fire_slot));
    const int32_t per_shot = row ? weapon_stats(*row).rounds_per_shot() : 0;
    // Cuts the burst to the shots the rounds can pay for: at 3 rounds per shot, 10 rounds and a
    // burst of 5, 15 are wanted, so 10 / 3 leaves 3 shots. The product is taken in 64 bits so it
    // cannot overflow.
    if (u.fire.rounds_left < int64_t{per_shot} * n) n = per_shot >= 1 ? u.fire.rounds_left / per_shot : u.fire.rounds_left;
    return n;
}

void place_opening_aim(soldier& u) {
    // The spread grows with distance and shrinks with accuracy: a modifier of 1.0 at distance 100
    // gives 0.5 * 0.25 * 100 = 12.5 as the largest offset per axis, and a modifier of 1.5 gives
    // none.
    const float a = u.accuracy_modifier();
    u.fire.aim_point = unit_fire::clamp_to_ground(unit_fire::scatter(u.fire.target_point, (1.5f - a) * 0.25f * u.fire.distance));
}

// Turns the firer (or his vehicle's weapon) toward the target point and
// starts the burst with the rounds the slot holds.
void face_and_load(soldier& u) {
    if (crewman(u))
        u.aim_vehicle_at_target();
    else
        u.turn_toward(u.fire.target_point, 0);
    // Counts the rounds of fire_slot and ammo_type, so the weapon must be chosen before this call
    // for the count to belong to this burst.
    u.fire.rounds_left = u.rounds_left(u.fire.fire_slot, u.fire.ammo_type);
    u.fire.firing = 1;
}

// The target comes under fire: its count and timer, its group's state.
void mark_under_fire(soldier& target) {
    ++target.incoming_fire;
    target.incoming_fire_timer.restart(UnderFireTargetMs);
    // The group is marked as a whole through its one man; if no group is found, only the target's
    // own count and timer change.
    if (full_group* g = group_at(target.group)) {
        g->under_fire = 1;
        g->under_fire_period = UnderFireGroupMs;
        g->under_fire_watch.Start();
    }
}

// Clear view to the target point, asked at most once per choice.
struct view_test {
    soldier& unit;
    // -1 means not asked yet, 0 blocked, 1 clear. The sight line is traced only when a weapon
    // needs it, and its answer then serves all the slots of this choice.
    int state = -1;
    bool clear() {
        if (state < 0) state = unit.clear_view_to(unit.fire.target_point) ? 1 : 0;
        return state == 1;
    }
};

bool view_ok(const weapon_stats& w, view_test& view) {
    // Types 1 and 3 can fire indirectly, so they pass without the sight line being traced at all.
    const int ft = w.fire_type();
    return ft == 1 || ft == 3 || view.clear();
}

// The slot and type a weapon choice takes, loading nothing; false when
// none.
bool find_weapon(soldier& u, bool point_target, bool vehicle_target, bool smoke, bool allow_grenades, int32_t& slot,
                 int32_t& type) {
    // slot and type must come in as -1: the loops below and the failure tests take a slot below 0
    // to mean nothing found yet.
    if (u.is_vehicle_unit()) return false;
    view_test view{u};
    const int32_t range = u.fire.range;

    if (smoke) {
        // A crewman has only slot 0 to offer here. Others search up to slot 2, or up to the
        // grenade slot when grenades are allowed.
        const int32_t last = crewman(u) ? 0 : allow_grenades ? GrenadeSlot : 2;
        // Smoke is not rated: the first slot with smoke rounds, a fitting range and, where needed,
        // a clear view wins, so lower slots come first.
        for (int32_t s = 0; s <= last && slot < 0; ++s) {
            if (u.weapon_slots[s] < 0) continue;
            const WeaponRow* row = unit_fire::row_of(u.weapon_in_slot(s));
            if (!row || u.rounds_left(s, SmokeAmmo) < 1) continue;
            const weapon_stats w(*row);
            if (range < w.min_range() || range > w.max_range(SmokeAmmo) || !view_ok(w, view)) continue;
            slot = s;
            type = SmokeAmmo;
        }
        if (slot < 0) return false;
    } else {
        // A point target outranks the vehicle flag when both are set.
        const int32_t target_kind = point_target ? TargetPoint : vehicle_target ? TargetVehicle : TargetInfantry;
        // The best type of a slot; -1 when none rates above best.
        auto rate_slot = [&](int32_t s, int32_t& best, bool never_vs_infantry) {
            // best is carried from slot to slot by the caller. Only a strictly higher rating
            // replaces it, so ties keep the earlier slot and the lower type: from -1, a rating of
            // 0 is taken, a later 0 is not, a 5 is.
            const int32_t weapon = u.weapon_in_slot(s);
            const WeaponRow* row = unit_fire::row_of(weapon);
            if (!row) return -1;
            const weapon_stats w(*row);
            int32_t found = -1;
            for (int32_t t = 0; t < AmmoTypes; ++t) {
                if (t == SmokeAmmo || u.rounds_left(s, t) <= 0 || !in_range(weapon, t, range)) continue;
                int32_t rating = weapon_rating(weapon, range, target_kind, t);
                if (never_vs_infantry && target_kind == TargetInfantry && weapon_never_against_infantry(w.class_code()))
                    rating = -1;
                // A rating of -1 can never beat best, which starts at -1, so this rules the type
                // out. Only fire type 2 is held to a clear view here.
                if (w.fire_type() == 2 && !view.clear()) rating = -1;
                if (rating > best) {
                    best = rating;
                    found = t;
                }
            }
            return found;
        };
        // One best rating runs over all the slots searched, so slot and type end as the best pair
        // among them and stay -1 when nothing rates.
        auto general = [&](bool grenades) {
            int32_t best = -1;
            for (int32_t s = 0; s <= (grenades ? GrenadeSlot : 2); ++s) {
                if (u.weapon_slots[s] < 0) continue;
                const int32_t t = rate_slot(s, best, true);
                if (t >= 0) {
                    slot = s;
                    type = t;
                }
            }
        };

        if (crewman(u)) {
            int32_t best = -1;
            // Passing false lets a mounted weapon be rated against infantry even if its class is
            // otherwise barred from that.
            const int32_t t = u.weapon_slots[0] >= 0 ? rate_slot(0, best, false) : -1;
            if (t < 0) return false;
            slot = 0;
            type = t;
        } else if (!point_target && !vehicle_target && range <= CloseRange) {
            // Against infantry this close, the man needs a weapon in slot 1 or 2 marked 2 or 3 for
            // close combat that has rounds, range and view. Without one he goes hand to hand.
            bool close_weapon = false;
            for (int32_t s = 1; s <= 2 && !close_weapon; ++s) {
                const WeaponRow* row = unit_fire::row_of(u.weapon_in_slot(s));
                if (!row) continue;
                const weapon_stats w(*row);
                if (w.close_combat() != 2 && w.close_combat() != 3) continue;
                int32_t best = -1;  // a slot counts from a rating of 0
                close_weapon = rate_slot(s, best, false) >= 0 && view_ok(w, view);
            }
            if (!close_weapon) {
                // No rounds or range are checked for this slot; fire_at_unit() turns it into a
                // close assault before its own range test.
                slot = HandSlot;
                type = 0;
            } else {
                // The search above only proves that a close weapon is usable. The weapon taken is
                // the best rated of slots 0 to 2 and may be a different one.
                general(false);
                if (slot < 0) return false;
            }
        } else {
            general(allow_grenades);
            if (slot < 0) return false;
        }
    }

    return true;
}

}  // namespace

namespace unit_fire {

const WeaponRow* row_of(int32_t weapon) { return weapon_table_row(weapon); }

// Makes any type usable as a table column: 2 stays 2 when the table has it, while -1 becomes 1.
int32_t table_ammo(int32_t type) { return type >= 0 && type < AmmoTypes ? type : 1; }

// A forced type wins, then the type chosen for the current fire, then 0, so the result is never
// negative.
int32_t firing_ammo(const soldier& u) {
    if (u.forced_ammo >= 0) return u.forced_ammo;
    return u.fire.ammo_type >= 0 ? u.fire.ammo_type : 0;
}

vehicle* crew_vehicle(const soldier& u) {
    const int32_t k = u.team_vehicle;
    return vehicle_at(k);
}

weapon_slot* slot_record(const soldier& u, int32_t slot) {
    // The slot is tested before it indexes weapon_slots, so callers may pass slots that have no
    // weapon record and get null back.
    if (!record_slot(slot)) return nullptr;
    const int32_t k = u.weapon_slots[slot];
    return weapon_slot_at(k);
}

bool is_main_mount(const vehicle& v, const weapon_slot& r) {
    // Depends on the vehicle's current mount set, so the same weapon can stop being the main mount
    // when the set changes.
    return r.mount_position == 0 && r.mount_group == v.current_set();
}

bool crew_on_main_mount(const soldier& u) {
    const vehicle* v = crew_vehicle(u);
    const weapon_slot* r = slot_record(u, 0);
    return v && r && is_main_mount(*v, *r);
}

bool mount_turns(const vehicle& v, const weapon_slot& r) {
    // Mounts are stored set by set: position 2 of group 1 is entry MountsPerSet + 2. An entry
    // outside the table counts as a mount that does not turn.
    const int32_t m = r.mount_position + MountsPerSet * r.mount_group;
    return m >= 0 && m < MountSets * MountsPerSet && v.mount_parts[m] != 0;
}

float ground_height(float x, float z) {
    // Stays the result when there is no map or no height field.
    float h = 0.0f;
    if (TheTerrainMap)
        if (const HeightFieldClass* f = TheTerrainMap->height_field()) f->GetHeight(x, z, &h);
    return h;
}

Vec3 clamp_to_ground(const Vec3& point) {
    Vec3 p = point;
    if (const terrain_map* m = TheTerrainMap; m && m->width > 0) {
        const GridPoint g = m->clamp_to_grid(p);
        // Snaps the point to the map's 2.5 grid: column 4 lies 10 from the origin. The height must
        // be read after this, because it belongs to the snapped position.
        p = {m->origin_x + g.i * 2.5f, m->origin_y + g.y * 2.5f, m->origin_z + g.j * 2.5f};
    }
    p.y = ground_height(p.x, p.z);
    return p;
}

Vec3 scatter(const Vec3& point, float s) {
    Vec3 p = point;
    const int32_t x1 = DrawCrtRand() % 1000;
    const int32_t x2 = DrawCrtRand() % 1000;
    // The difference of two draws favours small offsets and stays within 0.999 of s: draws of 200
    // and 700 with s = 12.5 move the point by 0.5 * 12.5 = 6.25. Height is left for the caller to
    // settle.
    p.x += static_cast<float>(x2 - x1) * 0.001f * s;
    const int32_t z1 = DrawCrtRand() % 1000;
    const int32_t z2 = DrawCrtRand() % 1000;
    p.z += static_cast<float>(z2 - z1) * 0.001f * s;
    return p;
}

// Runs from 0 to 0.999 in steps of a thousandth and never reaches 1.
float draw_chance() { return static_cast<float>(DrawCrtRand() % 1000) * 0.001f; }

}  // namespace unit_fire

using namespace unit_fire;

void fire_state::reset() {
    firing = 0;
    target_cell_x = target_cell_z = -1;
    // Must come before the next line wipes target_unit. Weapon, ammunition, aim and cooldown are
    // left as they were; only the target and the firing mark go.
    last_target = target_unit;
    target_side = target_group = target_team = target_vehicle = target_unit = -1;
}

bool fire_state::aim_at(const soldier& firer, bool point_mode) {
    if (firer.is_vehicle_unit()) return false;
    Vec3 from = firer.position;
    // A crewman's distance and bearing are measured from his vehicle, by its unit if it has one
    // and by the hull otherwise.
    if (crewman(firer))
        if (const vehicle* v = crew_vehicle(firer)) from = v->unit ? v->unit->position : v->hull_position;
    // In point mode the caller must already have set target_point. Otherwise a man is aimed at by
    // his position and a vehicle by the centre of its team.
    if (!point_mode) {
        if (target_vehicle == -1) {
            const soldier* t = unit_at(target_unit);
            if (!t) return false;
            target_point = t->position;
        } else {
            const team* t = team_at(target_team);
            if (!t) return false;
            target_point = t->centre;
        }
    }
    // The height is set before the difference is taken, so distance includes the climb or drop to
    // the target.
    target_point.y = ground_height(target_point.x, target_point.z);
    to_target = target_point - from;
    bearing = VectorHeading(to_target);
    bearing_deg = static_cast<int32_t>(bearing * DegreesPerRadianLow);
    target_cell_x = static_cast<int32_t>(target_point.x);
    target_cell_z = static_cast<int32_t>(target_point.z);
    distance = Length(to_target);
    // Cut to a whole number for the weapon limits and ratings: 45.9 becomes 45. Formulas that need
    // the fraction read distance.
    range = static_cast<int32_t>(distance);
    aim_point = target_point;
    return true;
}

bool soldier::fire_at_unit(soldier& target, bool allow_special, bool& special) {
    const bool fired = fire_at_unit(target, allow_special);
    // Looks at the slot only after a successful order, since a refused one may leave the slot of
    // an earlier choice behind.
    special = fired && fire.fire_slot == GrenadeSlot;
    return fired;
}

bool soldier::fire_at_unit(soldier& target, bool allow_grenades) {
    // Tested before reset() so that a running burst or hand-to-hand fight keeps its target.
    if (find_action(UNIT_ACT_FIRE) >= 0 || find_action(UNIT_ACT_H2H) >= 0) return false;
    fire.reset();
    // The index must lead back to this very object; a soldier no longer held in the unit table is
    // refused.
    if (unit_at(target.index) != &target) return false;
    if (is_vehicle_unit()) {
        stop_move();
        if (::team* t = team_at(team)) t->attack(nullptr, &target);
        return true;
    }
    if (!may_fire(*this)) return false;
    // A man in a building is fired at as a point, like an unseen one below, so he is not recorded
    // as the target unit.
    if (target.building != -1) return fire_at_location(target.position, false, allow_grenades);
    if (crewman(target)) return false;
    // Cleared so that the obscurement of an earlier sight line does not lower this shot's
    // accuracy.
    fire.obscurement = 0;
    if (!target.spotted || !can_see_unit(target)) return fire_at_location(target.position, false, allow_grenades);

    const bool at_vehicle = target.is_vehicle_unit();
    fire.target_vehicle = at_vehicle ? target.own_vehicle : -1;
    fire.target_unit = target.index;
    fire.target_side = target.side;
    fire.target_team = target.team;
    fire.target_group = target.group;
    fire.shots_fired = 0;
    if (crewman(*this) && vehicle_unit) {
        const vehicle* v = crew_vehicle(*this);
        if (v && v->mount4 == 1 && crew_on_main_mount(*this)) vehicle_unit->fire.target_unit = target.index;
    }

    // aim_at() must come first, because the weapon choice rates by the range it works out.
    if (!fire.aim_at(*this, false) || !choose_weapon(false, at_vehicle, false, allow_grenades)) {
        fire.reset();
        return false;
    }
    const int32_t weapon = weapon_in_slot(fire.fire_slot);
    fire.effect = weapon_effect_at_range(weapon, table_ammo(fire.ammo_type), fire.range);
    // Needs fire.indirect from the weapon choice, and must precede place_opening_aim(), whose
    // accuracy reads the concealment stored here.
    record_target_cover();
    // Indirect fire does not put the target under fire at this moment.
    if (fire.indirect == 0) mark_under_fire(target);
    // A crewman's shot is credited to his vehicle's unit when there is one.
    if (!at_vehicle) target.last_attacker = crewman(*this) && vehicle_unit ? vehicle_unit : this;
    face_and_load(*this);

    // Hand to hand queues no fire action here: the assault replaces it, with a fixed burst of six
    // and the usual delay as cooldown.
    if (fire.fire_slot == HandSlot) {
        if (!close_assault(true)) {
            fire.reset();
            return false;
        }
        fire.cooldown_ms = fire_delay_ms();
        fire.burst_length = HandToHandBurst;
        fire.shots_fired = 0;
        return true;
    }
    if (!in_range(weapon, fire.ammo_type, fire.range)) {
        fire.reset();
        return false;
    }
    if (kind8_blocked(*this)) return false;
    start_fire_action();
    fire.burst_length = burst_length(*this, true, false);
    place_opening_aim(*this);
    // For kind 4 the hit is settled now, not at the shot: a draw of 0.3 hits at a probability of
    // 0.3 or more.
    if (fire.weapon_kind == 4) fire.hit_pending = draw_chance() <= hit_probability(false) ? 1 : 0;
    return true;
}

bool soldier::fire_at_location(const Vec3& point, bool smoke, bool allow_grenades) {
    if (find_action(UNIT_ACT_FIRE) >= 0) return false;
    fire.reset();
    if (is_vehicle_unit()) {
        stop_move();
        if (::team* t = team_at(team)) {
            if (smoke)
                t->fire_smoke_at(point);
            else
                t->attack(&point, nullptr);
        }
        return false;
    }
    if (!may_fire(*this)) return false;
    fire.obscurement = 0;
    fire.target_concealment = fire.target_cover = -1;
    fire.target_point = point;
    // Point mode keeps the target_point set just above and derives the range that the weapon
    // choice needs.
    fire.aim_at(*this, true);
    // A choice that finds no weapon ends as a point out of range does.
    const bool chosen = choose_weapon(true, false, smoke, allow_grenades);
    // Runs even when no weapon was found, so the firer still turns to the point before the order
    // fails; reset() then takes the firing mark back.
    face_and_load(*this);
    if (chosen && in_range(weapon_in_slot(fire.fire_slot), fire.ammo_type, fire.range)) {
        if (kind8_blocked(*this)) return false;
        start_fire_action();
        fire.burst_length = burst_length(*this, false, smoke);
        place_opening_aim(*this);
        return true;
    }
    fire.reset();
    return false;
}

bool soldier::choose_weapon(bool point_target, bool vehicle_target, bool smoke, bool allow_grenades) {
    int32_t slot = -1, type = -1;
    if (!find_weapon(*this, point_target, vehicle_target, smoke, allow_grenades, slot, type)) return false;
    fire.fire_slot = forced_slot = slot;
    // May differ from the type that was rated: select_ammo() returns the round already loaded when
    // that one can be fired first.
    fire.ammo_type = forced_ammo = select_ammo(slot, type);
    set_fire_mode(weapon_in_slot(current_weapon_slot()));
    const WeaponRow* row = row_of(weapon_in_slot(fire.fire_slot));
    // -1 when the weapon has no row, which matches none of the kinds tested later.
    fire.weapon_kind = row ? weapon_stats(*row).weapon_kind() : -1;
    return true;
}

bool unit_fire::can_fire_at_location(soldier& u, const Vec3& point, bool smoke) {
    // Leaves out the cooldown that may_fire() checks, so a man waiting between bursts can still be
    // reported as able.
    if (u.is_vehicle_unit() || !able_to_fire(u)) return false;
    // The choice on a copy of the fire state: the sight line leaves its
    // obscurement there, and nothing is loaded or requested.
    const fire_state kept = u.fire;
    u.fire.obscurement = 0;
    u.fire.target_point = point;
    u.fire.aim_at(u, true);
    int32_t slot = -1, type = -1;
    const bool found = find_weapon(u, true, false, smoke, false, slot, type);
    // Every path after the copy must restore it, or the query would change the unit's real target.
    u.fire = kept;
    return found;
}

bool unit_fire::can_fire_at_unit(soldier& u, soldier& target) {
    if (u.is_vehicle_unit() || !able_to_fire(u) || !fit_or_wounded(target) || crewman(target)) return false;
    // As fire_at_unit takes it: one unseen or in a building as a point.
    const fire_state kept = u.fire;
    u.fire.obscurement = 0;
    if (target.building != -1 || !target.spotted || !u.can_see_unit(target)) {
        // Restored before the call because can_fire_at_location() keeps and restores a copy of its
        // own.
        u.fire = kept;
        return can_fire_at_location(u, target.position);
    }
    const bool at_vehicle = target.is_vehicle_unit();
    u.fire.target_vehicle = at_vehicle ? target.own_vehicle : -1;
    u.fire.target_unit = target.index;
    u.fire.target_team = target.team;
    int32_t slot = -1, type = -1;
    const bool found = u.fire.aim_at(u, false) && find_weapon(u, false, at_vehicle, false, false, slot, type);
    u.fire = kept;
    return found;
}

int32_t soldier::select_ammo(int32_t slot, int32_t type) {
    weapon_slot* r = unit_fire::slot_record(*this, slot);
    if (!r) return type;
    // Smoke is loaded at once, whatever is in the weapon.
    if (type == SmokeAmmo) {
        r->previous_ammo = r->loaded_ammo;
        r->loaded_ammo = r->requested_ammo = SmokeAmmo;
        return SmokeAmmo;
    }
    const bool loaded_valid = r->loaded_ammo >= 0 && r->loaded_ammo < AmmoTypes;
    // A different round already loaded is fired first if it reaches the target, and the wanted one
    // is requested: with 1 loaded and 2 wanted, the result is 1. If 1 does not reach, 2 becomes
    // the loaded type at once and 1 the previous.
    if (type != r->loaded_ammo && loaded_valid && in_range(r->weapon, r->loaded_ammo, fire.range)) {
        r->requested_ammo = type;
        return r->loaded_ammo;
    }
    r->previous_ammo = r->loaded_ammo;
    r->loaded_ammo = r->requested_ammo = type;
    return type;
}

void soldier::set_fire_mode(int32_t weapon) {
    const WeaponRow* row = row_of(weapon);
    if (!row) return;
    switch (weapon_stats(*row).fire_type()) {
        case 1: fire.indirect = 1; break;
        case 2: fire.indirect = 0; break;
        // Type 3 fires directly when it sees the target point and indirectly when it does not, so
        // target_point must be set. Types other than 1 to 3 keep the earlier mode.
        case 3: fire.indirect = clear_view_to(fire.target_point) ? 0 : 1; break;
        default: break;
    }
}

void soldier::start_fire_action() {
    fire.cooldown_ms = fire_delay_ms();
    // Everyone on foot fires by his own action; a crewman does so only in the classes listed in
    // fires_on_unit() and when not resting at aim.
    if (!crewman(*this) || (action != UNIT_ACT_REST_AIM && fires_on_unit(anim_class))) {
        queue_action(UNIT_ACT_FIRE, -1, fire.cooldown_ms, 0);
        return;
    }
    if (!vehicle_unit || vehicle_unit->vehicle_kind != 1) return;
    const int32_t s = current_weapon_slot();
    if (s == GrenadeSlot || s == HandSlot) return;
    const vehicle* v = crew_vehicle(*this);
    const weapon_slot* r = unit_fire::slot_record(*this, s);
    // Only the main mount makes the vehicle's unit play the firing action. For other mounts the
    // cooldown set above is all that happens.
    if (!v || !r || !is_main_mount(*v, *r)) return;
    vehicle_unit->queue_action(UNIT_ACT_FIRE, -1, fire.cooldown_ms, 0);
    reload_pending = 1;
}

int32_t soldier::fire_delay_ms() const {
    // The fixed part is 0 for a man resting at aim or in a team with a vehicle, otherwise 1500 for
    // class 9 and 500 for the rest.
    const int64_t base = action == UNIT_ACT_REST_AIM || team_vehicle != -1 ? 0 : anim_class == 9 ? 1500 : 500;
    int64_t step = 1000;
    if (is_vehicle_unit() || crewman(*this)) {
        step = 0;
        const weapon_slot* r = unit_fire::slot_record(*this, 0);
        const vehicle* v = crew_vehicle(*this);
        // For vehicles and crews the step is the main weapon's reload time, 45 tenths giving 4500
        // ms. Away from the main mount it stays 0 and handling adds nothing.
        if (r && v && is_main_mount(*v, *r))
            if (const WeaponRow* row = row_of(r->weapon)) step = int64_t{weapon_stats(*row).reload_tenths()} * 100;
    }
    // Better handling shortens the step: handling 500 leaves 1000 of 1000 ms, handling 999 leaves
    // 500. With a morale multiplier of 999 and a base of 500, those give 1500 and 1000 ms.
    const int64_t handled = (1499 - int64_t{facts.weapon_handling}) * step / 999;
    const int64_t result = base + handled * morale_multiplier / 999;
    return static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

// Starts at 1 and adds bonuses without clamping. Obscurement 500, concealment 0, marksmanship 650,
// morale state 2 and a prone firer with no target unit give 1 - 0.1 + 0.1 + 0 + 0.1 = 1.1.
float soldier::accuracy_modifier() const {
    float a = 1.0f;
    a -= 0.0002f * static_cast<float>(fire.obscurement);
    a -= 0.0002f * static_cast<float>(fire.target_concealment);
    const int32_t m = facts.marksmanship;
    // 1000, reached through experience, keeps the top band.
    a += m < 200 ? -0.2f : m < 400 ? -0.1f : m < 600 ? 0.0f : m < 800 ? 0.1f : 0.2f;
    switch (morale_state) {
        case 0: case 1: a += 0.15f; break;
        case 2: break;
        case 3: case 4: a -= 0.1f; break;
        default: a -= 0.2f; break;
    }
    if (anim.stance == ProneStance) a += 0.1f;
    else if (anim.stance == 1) a += 0.05f;
    if (const soldier* t = unit_at(fire.target_unit)) {
        if (fire.target_vehicle == -1) {
            if (t->anim.stance == ProneStance) a -= 0.1f;
            else if (t->anim.stance == StandingStance) a += 0.1f;
        } else {
            const ElementRecord* e = element_under(*t);
            // A vehicle on an element with hull cover is harder to hit; on any other ground, or
            // with no element known, it is easier.
            a += e && (*e)[ElementHullCover] != 0 ? -0.1f : 0.1f;
        }
    }
    return a;
}

bool soldier::record_target_cover() {
    const soldier* t = unit_at(fire.target_unit);
    if (!t) {
        fire.target_concealment = fire.target_cover = -1;
        return false;
    }
    const ElementRecord* e = element_under(*t);
    auto take = [&](int32_t stance) {
        // Columns are block start plus stance: standing reads 9 + 2 = 11 and 13 + 2 = 15. Without
        // an element both values are 0, while -1 is kept for having no target.
        fire.target_concealment = e ? (*e)[ElementConcealment + stance] : 0;
        fire.target_cover = e ? (*e)[ElementCover + stance] : 0;
    };
    if (fire.indirect == 1) {
        take(IndirectStance);
    } else if (fire.target_vehicle == -1) {
        // A man under direct fire brings his own stored cover values instead of those of the
        // element.
        fire.target_concealment = t->cover_a;
        fire.target_cover = t->cover_b;
    } else {
        take(e && (*e)[ElementHullCover] != 0 ? ProneStance : StandingStance);
    }
    return true;
}

float soldier::hit_probability(bool at_unit) const {
    const int32_t type = table_ammo(fire.ammo_type);
    const WeaponRow* row = row_of(weapon_in_slot(fire.fire_slot));
    int32_t s = 0, per_shot = 0;
    if (row) {
        s = weapon_stats(*row).max_range(type);
        per_shot = weapon_stats(*row).rounds_per_shot();
    }
    // The floor of 100 also keeps the division below from meeting zero when the weapon has no row.
    const float range = static_cast<float>(std::max(s, 100));
    int32_t e = 0;
    if (at_unit && per_shot > 0)
        if (const weapon_slot* r = unit_fire::slot_record(*this, fire.fire_slot))
            e = std::min(per_shot, r->magazine_rounds) - 1;
    const float a = accuracy_modifier();
    // Falls off exponentially, to about a hundredth of the accuracy at full range. Each extra
    // round counts as 5% of range nearer: at range 400 and distance 200, two extra rounds make it
    // 160, and exp(-1.84) is about 0.16. The result can exceed 1 at short distance.
    return a * std::exp(-4.6f * (fire.distance - static_cast<float>(e) * 0.05f * range) / range);
}

// Returns 0 when no slot holds smoke. Minimum range and view are not considered.
float soldier::best_smoke_range() const {
    int32_t best = 0;
    for (int32_t s = 0; s <= GrenadeSlot; ++s) {
        const WeaponRow* row = row_of(weapon_in_slot(s));
        if (row && rounds_left(s, SmokeAmmo) > 0) best = std::max(best, weapon_stats(*row).max_range(SmokeAmmo));
    }
    return static_cast<float>(best);
}

bool soldier::can_fire_smoke_at(float r) const {
    for (int32_t s = 0; s <= GrenadeSlot; ++s) {
        const WeaponRow* row = row_of(weapon_in_slot(s));
        if (!row || rounds_left(s, SmokeAmmo) <= 0) continue;
        const weapon_stats w(*row);
        // Tests only rounds and range limits, so a true answer does not promise the clear view
        // that find_weapon() may still demand.
        if (r >= static_cast<float>(w.min_range()) && r <= static_cast<float>(w.max_range(SmokeAmmo))) return true;
    }
    return false;
}

bool soldier::has_ready_special_weapon() const {
    for (int32_t s = 1; s <= 2; ++s) {
        const weapon_slot* r = unit_fire::slot_record(*this, s);
        const WeaponRow* row = r ? row_of(r->weapon) : nullptr;
        if (!row || !weapon_is_ready_special(weapon_stats(*row).class_code())) continue;
        // Either a carried round of type 2 or a loaded magazine is enough.
        if (ammo[s][2] > 0 || (r->flags & SlotMagazineLoaded)) return true;
    }
    return false;
}

bool soldier::team_is_armed() const {
    const ::team* t = team_at(team);
    return t && t->armed;
}

void soldier::assign_vehicle_weapons(int32_t record, const int32_t (&mount_ammo)[5]) {
    const weapon_slot* r = weapon_slot_at(record);
    // An invalid record leaves slot 0 in the same state as clear_vehicle_weapons().
    weapon_slots[0] = r ? record : -1;
    forced_slot = r ? 0 : -1;
    // Forces the round that is in the weapon now, so firing_ammo() reports it ahead of any type
    // chosen earlier.
    forced_ammo = r ? r->loaded_ammo : -1;
    for (int32_t t = 0; t < AmmoTypes; ++t) ammo[0][t] = r ? mount_ammo[t] : 0;
}

void soldier::clear_vehicle_weapons() {
    // Only slot 0 is emptied; the man's other slots and their rounds are kept.
    weapon_slots[0] = -1;
    forced_slot = -1;
    forced_ammo = -1;
    std::fill(std::begin(ammo[0]), std::end(ammo[0]), 0);
}
