// The per-tick update of one unit, its spotting pass and visibility, and
// the position updates every other part moves a unit with.
#include <algorithm>
#include <cmath>

#include "battle/options.h"
#include "battlefield/buildings.h"
#include "battlefield/data_base.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "core/angles.h"
#include "core/random.h"
#include "environment/height_field.h"
#include "simulation/anim_rows.h"
#include "simulation/battle_messages.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/distances.h"
#include "simulation/full_group.h"
#include "simulation/idle_routines.h"
#include "simulation/movement_grid.h"
#include "simulation/side_unit_lists.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/unit_hits.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"

// Advances a unit by one tick of UnitStepMs and carries its position changes onto the map.
// update() settles timers and targets first, then weapon look, movement, firing, queued actions
// and animation, and ends with visibility. Cell, ground height, cover, occupancy and crew places
// change together in move_to(), while place_at() and teleport_to() just set where a unit is to
// stand. spot_enemies() is a separate pass whose spotted marks and hold timers update_visibility()
// reads to decide what the player sees.
int32_t UnitStepMs = 67;
// Nonzero makes spot_enemies() mark units without starting their hold time, and lets enemies stay
// visible before the battle starts.
int UnitSightTest = 0;

namespace {

constexpr float CameraDistanceUnset = 45678.0f;
// Counted down by UnitStepMs in update_visibility(). At 67 ms a step, an enemy whose spotted mark
// is gone stays visible for 29 more updates (57 ms left) and disappears on the 30th.
constexpr int32_t SpottedHoldMs = 2000;
// The cooldown keeps falling below zero, which the order code reads as ready to fire. Below this
// floor it is left alone, so a long idle unit cannot run it into overflow.
constexpr int32_t CooldownFloor = -999999;
constexpr int32_t UnderFireEvent = 1;
constexpr int32_t MineMessage = 21;
constexpr int32_t EngineSoundReach = 400;
constexpr int32_t EngineSoundTracked = 607;  // group categories 8 and 9
constexpr int32_t EngineSoundWheeled = 605;
constexpr int32_t BuildingFloorFlag = 1 << 3;
constexpr int32_t MineFlag = 1 << 4;
constexpr int ElementConcealment = 9;
constexpr int ElementCover = 13;
constexpr int VehicleModelClass = 10;
constexpr int WeaponModelPosition = 7;
constexpr int WeaponAnimClassPosition = 8;
// Chances in a thousand, indexed by stance.
constexpr int32_t MineChance[4] = {100, 300, 500, 500};
constexpr float GroundSample = 2.0f;

bool battle_running() { return TheBattleRecord && TheBattleRecord->running; }
bool battle_started() { return TheBattleRecord && TheBattleRecord->started; }
bool show_all_units() { return TheOptions && TheOptions->enemy_always_visible; }


// h starts at 0, so with no map or no height field the ground counts as level at height 0.
float ground_height(float x, float z) {
    float h = 0.0f;
    if (TheTerrainMap)
        if (const HeightFieldClass* f = TheTerrainMap->height_field()) f->GetHeight(x, z, &h);
    return h;
}

// Null when the map, its cells or the element table is missing, or the cell lies outside the map;
// callers must test it. The mask drops the flag bits that share the cell's word with the element
// number.
const ElementRecord* element_of_cell(int32_t cell) {
    const terrain_map* m = TheTerrainMap;
    if (!m || !m->cells || cell < 0 || cell >= m->cell_count || !elements_data_base) return nullptr;
    return &elements_data_base[m->cells[cell] & kCellElementMask];
}

int32_t element_id(int32_t cell) {
    const terrain_map* m = TheTerrainMap;
    if (!m || !m->cells || cell < 0 || cell >= m->cell_count) return -1;
    return static_cast<int32_t>(m->cells[cell] & kCellElementMask);
}

vehicle* vehicle_of(const soldier& unit) {
    return vehicle_at(unit.own_vehicle);
}

// The facing in [0, 2 pi): one add or subtract within a turn of the range,
// a remainder beyond it; not a number becomes 0.
float normalised_facing(float f) {
    if (!std::isfinite(f)) return 0.0f;
    if (f < 0.0f) f += TwoPi;
    else if (f >= TwoPi) f -= TwoPi;
    // Reached when one turn was not enough: 20.0 became 13.717 above, and the remainder makes it
    // 1.150. It also catches a tiny negative angle whose sum rounds to exactly TwoPi, which must
    // become 0 to stay inside the half-open range.
    if (f < 0.0f || f >= TwoPi) {
        f = std::fmod(f, TwoPi);
        if (f < 0.0f) f += TwoPi;
        if (f >= TwoPi) f = 0.0f;
    }
    return f;
}

// Keeps sector and region in step with the cell. Both become -1 when the cell is negative or their
// map is absent.
void set_cell_and_areas(soldier& unit, int32_t cell) {
    unit.cell = cell;
    unit.sector_index = TheSectorMap && cell >= 0 ? TheSectorMap->sector_of_cell(cell) : -1;
    unit.region_index = TheRegionMap && cell >= 0 ? TheRegionMap->region_of_cell(cell) : -1;
}

// Pitch from the ground under two points ahead and behind, roll from two
// points to either side.
void ground_tilt(const Vec3& centre, float heading, float& pitch, float& roll) {
    // Forward is (sin h, -cos h) on x and z; right is (cos h, sin h).
    const float fx = std::sin(heading), fz = -std::cos(heading);
    // With heading 0, forward is (0, -1): the point ahead lies at z - 2 and the point to the right
    // at x + 2.
    const float ahead = ground_height(centre.x + fx * GroundSample, centre.z + fz * GroundSample);
    const float behind = ground_height(centre.x - fx * GroundSample, centre.z - fz * GroundSample);
    const float right = ground_height(centre.x - fz * GroundSample, centre.z + fx * GroundSample);
    const float left = ground_height(centre.x + fz * GroundSample, centre.z - fx * GroundSample);
    // The two samples are four units apart, so ground one unit higher ahead gives atan2(1, 4),
    // about 0.245 radians. Pitch is positive uphill; roll is positive when the left side is
    // higher.
    pitch = std::atan2(ahead - behind, 2.0f * GroundSample);
    roll = std::atan2(left - right, 2.0f * GroundSample);
}

// A building's floor lies at the height it was placed at.
float building_floor_height(int b) {
    return b >= 0 && b < BuildingCount && Buildings[b] ? Buildings[b]->position.y : 0.0f;
}

}  // namespace

// Passes the event to the unit's team, whose answer is an action to queue; a negative answer
// queues nothing. Without a team the result is -1.
int32_t soldier::report_event(int32_t event) {
    class team* t = team_at(team);
    if (!t) return -1;
    const int32_t reaction = t->report_to_group(this, event);
    if (reaction >= 0) queue_action(reaction, -1, 0, 0);
    return reaction;
}

int32_t soldier::anim_set_base() const {
    if (is_vehicle_unit()) {
        const vehicle* v = vehicle_of(*this);
        return v ? v->type[VehicleModelClass] - 1 : -1;
    }
    // Class 3 starts at 1500. From class 16 on another 8000 is added, so class 16 starts at 16000.
    return anim_class * 500 + (anim_class >= 16 ? 8000 : 0);
}

// Sets the height of the point by the unit's current cell, not by the cell the point lies in, so
// move_to() must store the new cell before calling this.
void soldier::place_on_ground(Vec3& point) {
    const ElementRecord* e = element_of_cell(cell);
    if (e && ((*e)[ElementFlagsColumn] & BuildingFloorFlag)) {
        // Once the battle has started, a building already found is kept for as long as the unit
        // stays on floor cells; before that it is looked up on each call.
        if (building == -1 || !battle_started()) building = FindBuildingAtCell(cell);
        if (building >= 0) {
            point.y = building_floor_height(building);
            return;
        }
        point.y = ground_height(point.x, point.z) + 0.2f;
        return;
    }
    // Off the floor cells the building is forgotten, so the next floor cell entered starts a new
    // search.
    building = -1;
    point.y = ground_height(point.x, point.z);
}

// On a missing table or a row out of range it returns false and leaves the present look as it was,
// which lets init_weapon_anim_class() go on to the next slot.
bool soldier::take_weapon_look(int32_t weapon_row) {
    if (!Weapon_data_base || weapon_row < 0 || weapon_row >= Weapon_data_base->count) return false;
    const auto& row = Weapon_data_base->rows[weapon_row];
    weapon_model = row[WeaponModelPosition];
    anim_class = row[WeaponAnimClassPosition];
    return true;
}

void soldier::init_weapon_anim_class() {
    if (aboard_vehicle == 1 || is_vehicle_unit()) return;
    for (int32_t s = 0; s < 3; ++s)
        if (weapon_slots[s] >= 0 && take_weapon_look(weapon_in_slot(s))) return;
    weapon_model = side == 1 ? 12001 : 1001;
    anim_class = 0;
}

// The slot is chosen by precedence: a forced slot, then the slot being fired, then the preferred
// one, then the first filled of five, and slot 1 if none is filled.
void soldier::update_weapon_anim_class() {
    if (aboard_vehicle == 1 || is_vehicle_unit()) return;
    int32_t slot = forced_slot;
    if (slot < 0) {
        if (fire.firing) {
            slot = fire.fire_slot;
            if (slot < 0) return;
        } else if (preferred_slot >= 0) {
            slot = preferred_slot;
        } else {
            slot = 1;
            for (int32_t s = 0; s < 5; ++s)
                if (weapon_slots[s] >= 0) {
                    slot = s;
                    break;
                }
        }
    }
    if (!record_slot(slot)) return;
    const int32_t w = weapon_in_slot(slot);
    if (!Weapon_data_base || w < 0 || w >= Weapon_data_base->count) return;
    const int32_t code = Weapon_data_base->rows[w][weapon_pos::class_code];
    // Weapons of these classes do not change the look; the unit keeps the model and animation
    // class it had.
    if (code >= 12027 && code <= 12029) return;
    take_weapon_look(w);
}

// Runs for a crewman aboard, not for the vehicle's own unit. It fires his slot 0 weapon once the
// mount can bear on the target.
void soldier::vehicle_fire_step() {
    if (aboard_vehicle != 1 || !fit_or_wounded(health) || !fire.firing) return;
    const ::team* crew = team_at(team);
    const vehicle* v = crew ? crew->team_vehicle : nullptr;
    if (!v || v->knocked_out_or_destroyed()) return;
    const int32_t w = weapon_in_slot(0);
    if (!Weapon_data_base || w < 0 || w >= Weapon_data_base->count) return;
    const weapon_slot* r = slot_record(0);
    if (!r || !v->mount_can_bear(fire.bearing, *r)) return;
    // A weapon at mount position 0 in the vehicle's current set fires through the vehicle's
    // animation; other mounts shoot at once.
    const bool main_mount = r->mount_position == 0 && r->mount_group == v->current_set();
    auto shoot = [this] { return unit_at(fire.target_unit) ? fire_at_target() : fire_at_point(); };
    if (!main_mount) {
        shoot();
        return;
    }
    soldier* q = unit_at(v->unit_index);
    // One main shot at a time: while the vehicle's unit still has a fire action queued, the
    // crewman waits and tries again next tick.
    if (!q || q->find_action(UNIT_ACT_FIRE) >= 0) return;
    if (!shoot()) return;
    // The shot itself goes off when the vehicle's firing animation reaches its discharge frame.
    q->queue_action(UNIT_ACT_FIRE, -1, fire_delay_ms(), 0);
    // While this is set, update() calls crew_fire_on_frame() for the crewman on each tick.
    reload_pending = 1;
}

void soldier::engine_sound_step() {
    if (vehicle_kind != 2 || !battle_running() || (TheOptions && !TheOptions->unit_voices)) return;
    const vehicle* v = vehicle_of(*this);
    DisplaySeam& display = BattleDisplay();
    Vec3 eye = position;
    display.CameraEye(&eye);
    const int32_t vehicles = TheBattleRecord->vehicle_count > 0 ? TheBattleRecord->vehicle_count : 0;
    // The reach shrinks as the battle holds more vehicles: with 9 of them, 400 / 10 leaves 40
    // units.
    const bool near = chebyshev_distance_int(eye, position) <= EngineSoundReach / (vehicles + 1);
    if (!near || !v || v->knocked_out_or_destroyed() || v->immobilised) {
        if (engine_sound_state != 0 && engine_sound != NoVoiceSlot) display.StopSound(engine_sound);
        engine_sound = NoVoiceSlot;
        engine_sound_state = 0;
        return;
    }
    const full_group* g = group_at(group);
    const int32_t category = g ? g->category() : -1;
    int32_t id = category == 8 || category == 9 ? EngineSoundTracked : EngineSoundWheeled;
    // The moving sound's id is one below the standing one, 606 for 607 and 604 for 605. Starting
    // or stopping therefore changes the id, and the old sound is stopped below before the new one
    // starts.
    if (turning_or_moving(action)) --id;
    if (engine_sound_state != 0 && engine_sound_state != id) {
        if (engine_sound != NoVoiceSlot) display.StopSound(engine_sound);
        engine_sound = NoVoiceSlot;
        engine_sound_state = 0;
    }
    // A sound that is still playing is just moved along with the vehicle; one that has ended falls
    // through and is started again.
    if (engine_sound_state == id && engine_sound != NoVoiceSlot && display.IsSoundPlaying(engine_sound)) {
        display.UpdateSound(engine_sound, position, true);
        return;
    }
    // The sound's own slot: nothing lock-step reads it back.
    engine_sound = display.PlayVoice(id, position, true, true, 0);
    engine_sound_state = id;
}

// Records what was last shown, so update_visibility() calls this only when the state changes.
void soldier::show_model(bool shown) {
    BattleDisplay().ShowUnitModel(*this, shown);
    model_visible = shown;
}

void soldier::show_crew_parts() {
    vehicle* v = vehicle_of(*this);
    if (!v) return;
    if (vehicle_kind == 2) {
        // Out of the hatch the commander shows; a bailed-out crew always.
        v->set_crew_figures_visible(status > 2 || v->hatch_open != 0);
        BattleDisplay().ShowHatchParts(*this, v->hatch_open != 0);
    } else if (vehicle_kind == 1 && v->knocked_out) {
        v->hide_crew_figures();
    }
}

void soldier::crush(soldier& victim) { run_over(victim, *this); }

// Returns false only when the battle is not running or the step is not positive; update() does not
// use the result.
bool soldier::update_timers() {
    if (!battle_running() || UnitStepMs <= 0) return false;
    idle_routine_step(*this, UnitStepMs);
    if (fire.firing) {
        const int32_t t = fire.target_unit;
        if (t >= 0 && t < MaxUnits) {
            const soldier* target = unit_table[t];
            // A target that is gone, dead or surrendered ends the fire here, ahead of
            // vehicle_fire_step() in the same tick, which chooses by target_unit between shooting
            // at a unit and at a point.
            if (!target || !not_dead(*target) || target->surrendered) {
                end_fire_at_unit();
                if (last_attacker == target) last_attacker = nullptr;
                fire.target_unit = -1;
            }
        }
    }
    if (fire.cooldown_ms >= CooldownFloor) fire.cooldown_ms -= UnitStepMs;
    // With something already waiting in the first action slot, the unit does not report being
    // under fire, so no reaction is queued on top of it.
    if (actions[0].type != -1 || actions[0].value != -1) return true;
    const bool no_target = fire.target_unit == -1;
    if (turning_or_moving(action) && incoming_fire != 0 && no_target) {
        report_event(UnderFireEvent);
        // With no fit attacker on record, the moving unit reports the fire once and then drops the
        // count, so the report is not repeated on each tick.
        if (!(last_attacker && fit_or_wounded(*last_attacker))) {
            last_attacker = nullptr;
            incoming_fire = 0;
            incoming_fire_timer.restart(120000);
            return true;
        }
    }
    if (action == UNIT_ACT_AIM || action == UNIT_ACT_FIRE || action == UNIT_ACT_MOVE_AVG || action == UNIT_ACT_H2H)
        return true;
    if (no_target && incoming_fire != 0) report_event(UnderFireEvent);
    return true;
}

void soldier::check_movement() {
    if (status >= 3 || aboard_vehicle != 0 || !battle_running() || UnitStepMs <= 0) return;
    if (action == UNIT_ACT_FIRE || find_action(UNIT_ACT_FIRE) >= 0) return;
    const int32_t id = anim.animation_id;
    // The animation's number within the unit's own set: id 1502 in the set starting at 1500 gives
    // 2.
    const int32_t a = id - anim_set_base();
    const bool moving_anim = a == 2 || a == 15 || a == 19 || a == 25 || (a >= 138 && a <= 143);
    // A movement animation without a path, or at speed 0, would have the unit walking on the spot,
    // so it is sent to rest.
    if (moving_anim && (!path || speed == 0.0f)) {
        queue_action(UNIT_ACT_REST, -1, 0, 0);
        return;
    }
    const bool has_speed = anim_row::stride(id) != 0.0f;
    if (!has_speed || path) return;
    if (action == UNIT_ACT_MOVE_AVG || actions[0].type == UNIT_ACT_MOVE_AVG || actions[1].type == UNIT_ACT_MOVE_AVG)
        return;
    // Left without a path more than 3 units from its reserved place, the unit queues a move. The
    // checks above keep a second one from being queued.
    if (chebyshev_distance(position, reserved_position) > 3.0f) queue_action(UNIT_ACT_MOVE_AVG, -1, 1000, 0);
}

void soldier::update() {
    if (status > 2) return;
    update_timers();
    update_weapon_anim_class();
    check_movement();
    vehicle_fire_step();
    run_actions(UnitStepMs);
    update_action_animation();
    update_model();
    face_target();
    update_visibility();
    if (reload_pending) crew_fire_on_frame();
    if (is_vehicle_unit()) engine_sound_step();
}

// A unit already marked is skipped before the costlier sight test, so one spotter is enough and
// later ones do not renew its hold time.
void soldier::spot_enemies() {
    if (!TheBattleRecord) return;
    const sight_view view = sight_view_of();
    if ((side == 0 || side == 1) && side_lists_hold(*TheBattleRecord)) {
        // The enemies in the battle's order without hopping over every
        // record of the battle.
        const side_unit_list& enemies = SideUnitLists[1 - side];
        // Fetches the spotted field of the unit four places ahead, since the records lie apart in
        // memory and that field is the first thing read of each.
        constexpr int32_t Ahead = 4;
        for (int32_t i = 0; i < enemies.count; ++i) {
            if (i + Ahead < enemies.count) __builtin_prefetch(&enemies.units[i + Ahead]->spotted);
            soldier* u = enemies.units[i];
            if (u->spotted || !can_see(*u, view)) continue;
            u->spotted = 1;
            if (!UnitSightTest) u->spotted_timer = SpottedHoldMs;
        }
        return;
    }
    // Used when the side lists do not hold or the side is neither 0 nor 1: walks the whole battle
    // and treats units of a different side as enemies.
    for (soldier* u = TheBattleRecord->first_unit; u; u = u->next_in_battle) {
        if (u->side == side || u->spotted) continue;
        if (!can_see(*u, view)) continue;
        u->spotted = 1;
        if (!UnitSightTest) u->spotted_timer = SpottedHoldMs;
    }
}

bool soldier::update_camera_distance() {
    // Set first, so a unit beyond the draw distance keeps this mark instead of an old distance.
    anim.camera_distance = CameraDistanceUnset;
    Vec3 eye = position;
    BattleDisplay().CameraEye(&eye);
    const Vec3 d = position - eye;
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float limit = TheOptions ? TheOptions->draw_distance : 300.0f;
    if (dist > limit) return false;
    anim.camera_distance = dist;
    return true;
}

void soldier::update_visibility() {
    if (aboard_vehicle == 1) return;
    const bool own = side == local_side();
    bool v = own || show_all_units();
    if (!v) {
        if (spotted_timer > 0) spotted_timer -= UnitStepMs;
        v = spotted || spotted_timer > 0;
    }
    visible = v;
    marker_flag = v ? 3 : 0;
    bool shown = v;
    // Beyond the draw distance the model is hidden, yet the unit still counts as visible and keeps
    // its marker.
    if (v && !update_camera_distance()) shown = false;
    if (shown != (model_visible != 0)) show_model(shown);
    if (shown) show_crew_parts();
    visible = v;
    if (!battle_started() && !own && !show_all_units() && !UnitSightTest) visible = 0;
}

// Reserves the place and makes it the path's end without moving the unit. A point off the map
// reserves nothing.
void soldier::place_at(const Vec3& point) {
    reserved_position = point;
    reserved_cell = terrain_cell_index_at(point);
    if (reserved_cell >= 0) TheMovementGrid.reserve_cells(reserved_cell, *this);
    path_destination = point;
}

// Despite the name, position does not change here; deploy_at() follows with move_to() to put the
// unit there.
void soldier::teleport_to(const Vec3& point) {
    anchor = point;
    place_at(point);
}

void soldier::move_to(const Vec3& point, float heading) {
    heading = normalised_facing(heading);
    const int32_t new_cell = terrain_cell_index_at(point);
    cell = new_cell;
    Vec3 p = point;
    place_on_ground(p);
    facing = heading;
    // Each octant spans a quarter of pi: a heading of pi / 2 gives 2. The clamp holds a heading
    // just under a full turn at 7 should the product round up to 8.
    facing_octant = std::clamp(static_cast<int32_t>(heading * 4.0f / Pi), 0, 7);

    vehicle* v = is_vehicle_unit() ? vehicle_of(*this) : nullptr;
    // Units in stance 0, dying units and vehicles lie along the slope; others stay upright.
    if (anim.stance == 0 || action == UNIT_ACT_DEATH || is_vehicle_unit()) {
        ground_tilt(p, heading, pitch, roll);
        if (v) {
            v->hull_position = p;
            v->hull_heading = heading;
            v->hull_pitch = pitch;
            v->hull_roll = roll;
        }
    } else {
        pitch = roll = 0.0f;
    }

    cell_element = element_id(cell);
    // Off the map or with a stance out of range, the previous cover values remain.
    if (const ElementRecord* e = element_of_cell(cell); e && anim.stance >= 0 && anim.stance <= 3) {
        cover_a = (*e)[ElementConcealment + anim.stance];
        cover_b = (*e)[ElementCover + anim.stance];
    }
    position = p;
    note_unit_position(*this);
    if (anim.clumps[model_slot >= 0 && model_slot < 3 ? model_slot : 0]) BattleDisplay().PlaceUnitModel(*this);

    // What follows is done once per cell entered, not on each small step. last_cell must keep the
    // old cell until the end, because its marks are cleared through it.
    if (cell != last_cell) {
        advance_path_cursor();
        // The crush check reads the occupants before this vehicle's block
        // marks over them.
        if (vehicle_kind == 2) crush_check();
        // The old marks go before the new ones are set; in the other order, clearing would wipe
        // cells that both blocks share.
        if (last_cell >= 0) TheMovementGrid.clear_occupied_cells(last_cell, *this);
        if (cell >= 0) TheMovementGrid.mark_occupied_cells(cell, *this);
        set_cell_and_areas(*this, cell);
        const ElementRecord* e = element_of_cell(cell);
        // The chance is drawn last, so a random number is used up only on entering a mined cell.
        if (e && ((*e)[ElementFlagsColumn] & MineFlag) && mine_draw()) {
            if (TheBattleRecord) TheBattleRecord->messages.post_group_event(MineMessage, group);
            if (TheTerrainMap) TheTerrainMap->make_crater(position);
            report_event(UnderFireEvent);
        }
    }
    last_cell = cell;

    if (!is_vehicle_unit()) return;
    // The crew are searched for after the vehicle's unit in the group's list, and take over its
    // cell and point.
    for (soldier* c = next_in_group; c; c = c->next_in_group) {
        if (c->aboard_vehicle != 1) continue;
        set_cell_and_areas(*c, cell);
        Vec3 q = point;
        c->place_on_ground(q);
        c->position = q;
        note_unit_position(*c);
        // Crew face along the hull in stance 1, unless their weapon sits at a mount position above
        // 0: those take stance 3 and the turret's heading.
        int32_t stance = 1;
        float f = v ? v->hull_heading : heading;
        const weapon_slot* w = weapon_slot_at(c->weapon_slots[0]);
        if (w && w->mount_position > 0 && v) {
            stance = 3;
            f = v->turret_heading;
        }
        c->anim.stance = stance;
        c->facing = normalised_facing(f);
    }
}

bool soldier::mine_draw() {
    // Vehicles, units aboard and stances outside the table get 500, an even chance. A man in
    // stance 1 has 300 in a thousand.
    const int32_t chance =
        is_vehicle_unit() || aboard_vehicle == 1 || anim.stance < 0 || anim.stance > 3 ? 500 : MineChance[anim.stance];
    return DrawCrtRand() % 1000 < chance;
}

void soldier::crush_check() {
    if (!battle_running() || cell < 0 || !TheTerrainMap) return;
    const int32_t n = TheTerrainMap->depth;
    if (n <= 0) return;
    // Cells are numbered x * depth + z: with a depth of 100, cell 523 is x 5, z 23.
    const int32_t x = cell / n, z = cell % n;
    static constexpr int dx[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};
    static constexpr int dz[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
    for (int k = 0; k < 9; ++k) {
        const int32_t cx = x + dx[k], cz = z + dz[k];
        // Without the bounds on z, a neighbour past the edge would give a valid number in the next
        // column and crush a man on the far side of the map.
        if (cx < 0 || cz < 0 || cx >= TheTerrainMap->width || cz >= n) continue;
        soldier* o = unit_at(TheMovementGrid.occupant(cx * n + cz));
        // Only enemies on foot are run over; own men, other vehicles and units aboard are passed
        // by.
        if (!o || o == this || o->is_vehicle_unit() || o->aboard_vehicle != 0 || o->side == side) continue;
        crush(*o);
    }
}

// Returns false when there was no path to stop; then only the turn is cancelled and queued actions
// stay.
bool soldier::stop_move() {
    turn_heading = facing;
    if (!path) return false;
    release_path();
    // The unit holds where it stands, but the end of its path stays where it
    // was sent: a stop is not an arrival.
    const Vec3 path_end = path_destination;
    teleport_to(position);
    path_destination = path_end;
    const int32_t c = terrain_cell_index_at(position);
    if (c >= 0) TheMovementGrid.reserve_cells(c, *this);
    clear_actions();
    clear_pending_states();
    queue_action(UNIT_ACT_REST, -1, 0, 0);
    return true;
}

void soldier::deploy_at(const Vec3& point, float team_facing) {
    if (cell >= 0) TheMovementGrid.clear_occupied_cells(cell, *this);
    release_path();
    waypoint_index = 0;
    clear_actions();
    clear_pending_states();
    queue_action(UNIT_ACT_REST, -1, 0, 0);
    Vec3 p = point;
    place_on_ground(p);
    deploy_facing = team_facing;
    const int32_t weight = anim.stance == 1 ? 1 : anim.stance == 2 ? 2 : 0;
    // A unit on foot takes the first result, whatever it is. One aboard tries up to 20 times,
    // stepping 2.5 units on each axis towards x 180, z 240.
    for (int tries = 0; tries < 20; ++tries) {
        if (choose_cover_cell(p, cover_radius, deploy_facing, weight, 0) != -1 || aboard_vehicle != 1) break;
        p.x += p.x > 180.0f ? -2.5f : 2.5f;
        p.z += p.z > 240.0f ? -2.5f : 2.5f;
    }
    p.z += 0.15f;
    teleport_to(p);
    // Takes back the reservation that teleport_to() has just made through place_at().
    if (reserved_cell >= 0) TheMovementGrid.release_reserved_cells(reserved_cell, *this);
    // A unit aboard gets its position from move_to() of its vehicle's unit instead.
    if (aboard_vehicle != 1) move_to(p, deploy_facing);
    previous_position = position;
}

// Applies to vehicles of kind 2 that have a path, and to an unsmoothed path only when it is
// shorter than 20 units.
bool soldier::destination_behind() const {
    if (vehicle_kind != 2 || !path) return false;
    if (!path_smoothed && path_length_units >= 20.0f) return false;
    const Vec3 to = reserved_position - position;
    const float len = std::sqrt(to.x * to.x + to.z * to.z);
    if (len <= 0.0f) return false;
    // The cosine of the angle between facing and destination. Facing 0 with the destination at z +
    // 5 gives -1, straight behind; at x + 5 it gives 0. The limit of -0.5 means 120 degrees or
    // more off the nose.
    const float c = (std::sin(facing) * to.x - std::cos(facing) * to.z) / len;
    return c <= -0.5f;
}
