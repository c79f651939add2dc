// The shots of a started burst: the hit roll and the scatter of a miss, the
// follow-up of each shot (rounds, danger marks), the tracer, flash and sound,
// the end of a burst, hand-to-hand assault and strike, and the aiming of a
// crewman's vehicle weapon.
#include <algorithm>
#include <cmath>
#include <utility>

#include "battlefield/sector_map.h"
#include "core/angles.h"
#include "core/random.h"
#include "simulation/battle_effects.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/distances.h"
#include "simulation/movement_grid.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/soldier.h"
#include "simulation/unit_actions.h"
#include "simulation/unit_fire.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_node.h"
#include "simulation/weapon_rows.h"

using namespace unit_fire;

namespace {

// Milliseconds: end_burst writes this into the fire state's cooldown when a burst is over.
constexpr int32_t EndCooldownMs = 3000;
constexpr int32_t CrewRestValue = 1000;
constexpr int32_t StanceChangeMs = 1000;
constexpr int32_t StandingStance = 2;
constexpr float AssaultReach = 5.0f;
// An assault from beyond this distance needs the force flag; between AssaultReach and this one the
// soldier closes in without it.
constexpr float CloseRange = 10.0f;
constexpr int32_t LoudSoundAbove = 400;
// Compared with the weapon's flash size, and the limit itself still passes: 20 shows effects, 21
// does not.
constexpr int32_t OwnFlashLimit = 20;  // larger mount weapons show no effects of their own
constexpr int32_t Mount4 = 4;
constexpr float FlashFade = 0.0125f;
constexpr float HullTurnMinimum = 0.01f;

// Tells a man inside a vehicle from the unit that stands for the vehicle itself, which
// is_vehicle_unit() reports; many checks here need both.
bool crewman(const soldier& u) { return u.aboard_vehicle == 1; }


// A crewman whose vehicle is out of the fight.
bool vehicle_disabled(const soldier& u) {
    if (!crewman(u)) return false;
    const vehicle* v = crew_vehicle(u);
    // A crewman whose vehicle can't be found counts as disabled too, so callers may use the
    // vehicle once this returns false.
    return !v || v->knocked_out_or_destroyed();
}

// The fire state's target vehicle: -1 none; a stale index is a lost target.
bool target_vehicle_of(const soldier& u, vehicle*& v) {
    v = nullptr;
    const int32_t k = u.fire.target_vehicle;
    // True with v still null means no vehicle was targeted, so callers must test the pointer as
    // well as the result.
    if (k == -1) return true;
    v = vehicle_at(k);
    return v != nullptr;
}

// After each shot of infantry: the next firing action while the burst lasts.
void continue_burst(soldier& u) {
    // Crew and vehicle units get no follow-up action here; a crew's burst is counted in after_shot
    // instead.
    if (u.is_vehicle_unit() || crewman(u)) return;
    if (u.fire.shots_fired < u.fire.burst_length) u.start_fire_action();
}

int32_t slot_in_use(const soldier& u) { return u.current_weapon_slot(); }

// Shared end of every burst, whatever the target: sets the cooldown, clears the firing flag and
// queues the rest. A crewman's rest goes to his vehicle's unit, not to himself, and is left out
// when he has none.
void end_burst(soldier& u) {
    u.fire.cooldown_ms = EndCooldownMs;
    u.fire.firing = 0;
    u.on_leg_done(1);
    if (crewman(u)) {
        if (u.vehicle_unit) u.vehicle_unit->queue_action(UNIT_ACT_REST, CrewRestValue, 0, 0);
    } else {
        u.queue_action(UNIT_ACT_REST_AIM, -1, 0, 0);
    }
}

// Stands the unit up; the delay a stance change costs.
int32_t stand_up(soldier& u) {
    if (u.anim.stance == StandingStance) return 0;
    u.anim.set_stance(u, StandingStance);
    return StanceChangeMs;
}

// Folds an angle of either sign to its size between 0 and Pi, so a difference of headings compares
// correctly across the wrap: -350 degrees becomes 350, then 10.
float fold_angle(float a) {
    a = std::fabs(a);
    while (a > 2 * Pi) a -= 2 * Pi;
    return a > Pi ? 2 * Pi - a : a;
}

}  // namespace

// Fires one shot at the targeted unit. The roll decides between a hit and a scattered aim point;
// after_shot then does the follow-up for both, and continue_burst queues the next shot for
// infantry. False means no shot was fired.
bool soldier::fire_at_target() {
    if (!fire.firing) return false;
    vehicle* tv = nullptr;
    const soldier* target = unit_at(fire.target_unit);
    // A target unit is required even when a vehicle is targeted, and both shooter and target must
    // still be able to take part. Losing any of these resets the whole fire state, which ends the
    // burst without the cooldown.
    const bool lost = !target_vehicle_of(*this, tv) || (tv && (tv->knocked_out_or_destroyed() || tv->is_out_of_action())) ||
                      !target || !fit_or_wounded(*target) || target->surrendered || !fit_or_wounded(*this) || vehicle_disabled(*this);
    if (lost) {
        fire.reset();
        return false;
    }
    turn_toward(fire.target_point, 0);
    const float p = hit_probability(true);
    if (draw_chance() <= p) {
        // A main mount's hit is only noted here. show_shot_effects hands it to the round it
        // launches, so the damage waits for that round; other weapons settle the hit at once.
        if (crewman(*this) && crew_on_main_mount(*this))
            fire.hit_pending = 1;
        else if (tv)
            hit_target_vehicle();
        else
            hit_target_unit();
    } else {
        const float a = accuracy_modifier();
        // The scatter is a share of the distance that shrinks as accuracy rises: a modifier of 1.0
        // gives 0.1, so 10 at distance 100. From 1.5 upwards it stays at 0.02.
        const float b = a < 1.5f ? (1.5f - a) * 0.2f : 0.02f;
        fire.aim_point = clamp_to_ground(scatter(fire.target_point, b * fire.distance));
    }
    after_shot();
    continue_burst(*this);
    return true;
}

// Fires one shot at a spot on the ground. With a target unit set it declines and leaves the fire
// state alone, since fire_at_target handles that case.
bool soldier::fire_at_point() {
    if (!fire.firing || fire.target_unit != -1) return false;
    if (!fit_or_wounded(*this) || vehicle_disabled(*this)) {
        fire.reset();
        return false;
    }
    const bool hit = draw_chance() <= hit_probability(false);
    const float a = accuracy_modifier();
    // There is no unit to hit, so the roll only picks how tight the scatter is. With modifier 1.0
    // at distance 100 a good shot scatters by 5 and a poor one by 12.5.
    fire.aim_point = clamp_to_ground(scatter(fire.target_point, fire.distance * (1.5f - a) * (hit ? 0.1f : 0.25f)));
    after_shot();
    continue_burst(*this);
    return true;
}

// Follow-up common to hits and misses. It reads fire.aim_point, so the caller must have settled
// hit and scatter first.
void soldier::after_shot() {
    const int32_t weapon = weapon_in_slot(fire.fire_slot);
    const WeaponRow* row = row_of(weapon);
    const int32_t s = slot_in_use(*this);
    if (crewman(*this) && vehicle_unit && vehicle_unit->vehicle_kind == 2) {
        weapon_slot* record = unit_fire::slot_record(*this, s);
        // Indirect fire launches a round here only for smoke; with other ammunition this branch
        // spends nothing and leaves the burst count alone.
        if (fire.indirect == 1) {
            if (fire.ammo_type == SmokeAmmo) {
                launch_round(weapon, position, fire.aim_point, SmokeAmmo, index);
                fire.rounds_left = expend_round(record);
            }
        } else {
            if (!record) return;
            const vehicle* v = crew_vehicle(*this);
            const bool main = v && is_main_mount(*v, *record);
            const WeaponRow* mount_row = row_of(record->weapon);
            // Secondary mounts always fire here. A main mount does so only if it turns and its
            // flash is small enough; otherwise no round is spent and the burst does not advance at
            // this point.
            const bool fires = !main || (mount_turns(*v, *record) && mount_row &&
                                         weapon_stats(*mount_row).flash_size() <= OwnFlashLimit);
            if (fires) {
                show_shot_effects();
                play_shot_sound(false);
                fire.rounds_left = expend_round(record);
                // With a burst length of 3, the first two shots only count up; the third clears
                // the counter and ends the burst.
                if (++fire.shots_fired >= fire.burst_length) {
                    fire.shots_fired = 0;
                    // The two endings differ because only a targeted unit carries an incoming_fire
                    // count to give back.
                    if (fire.target_unit == -1)
                        end_fire();
                    else
                        end_fire_at_unit();
                }
            }
        }
    }
    const int32_t type = table_ammo(fire.ammo_type);
    if (s == GrenadeSlot || s == HandSlot) {
        // Grenade and hand slots spend their round without a slot record, and only ammunition with
        // an area effect becomes a round in flight.
        fire.rounds_left = expend_round(nullptr);
        if (row && weapon_stats(*row).area_radius(type) > 0) launch_round(weapon, position, fire.aim_point, type, index);
    }
    const int32_t firing_type = table_ammo(firing_ammo(*this));
    // Only ammunition without an area radius marks the sector map at the moment of firing.
    if (row && weapon_stats(*row).area_radius(firing_type) <= 0 && TheSectorMap)
        TheSectorMap->add_blast(&fire.aim_point, weapon_blast_value(weapon, firing_type),
                                weapon_stats(*row).blast_radius(firing_type));
}

// The same effects, sound and round spent as in after_shot, but without touching the burst count.
void soldier::discharge_weapon() {
    show_shot_effects();
    play_shot_sound(false);
    fire.rounds_left = expend_round(unit_fire::slot_record(*this, slot_in_use(*this)));
}

// Draws the tracer and flash and puts the round in the air. It also changes fire state: it
// corrects the ammunition type and hands over a pending hit.
void soldier::show_shot_effects() {
    if (is_vehicle_unit()) return;
    // Corrected in the fire state itself, because the type is used below for the area radius and
    // the launch.
    if (fire.ammo_type < 0 || fire.ammo_type >= AmmoTypes) fire.ammo_type = 1;
    const int32_t weapon = weapon_in_slot(fire.fire_slot);
    const WeaponRow* row = row_of(weapon);
    // The model's weapon node where it has one, else 1 above where he stands.
    Vec3 muzzle = {position.x, position.y + 1.0f, position.z};
    get_weapon_node_position(muzzle, *this);
    const weapon_slot* record = unit_fire::slot_record(*this, slot_in_use(*this));
    vehicle* v = crewman(*this) ? crew_vehicle(*this) : nullptr;
    const bool main = v && record && is_main_mount(*v, *record);
    const bool has_part = v && record && mount_turns(*v, *record);

    Vec3 from = muzzle;
    // Flattens group and position into one mount number; without a slot record it is 0.
    const int32_t mount = record ? record->mount_position + MountsPerSet * record->mount_group : 0;
    if (has_part) get_model_node_position(from, *v, mount);
    // A main mount gets no tracer unless it has a turning part, which earns one even for indirect
    // fire.
    const bool direct_tracer = fire.indirect == 0 && (!v || !main);
    if ((direct_tracer || has_part) && TheBattleEffects)
        TheBattleEffects->tracers.Add(from, fire.aim_point, 0.0f, fire.weapon_kind, weapon_slot_rounds_per_shot(record),
                                      true);
    if (v && row)
        BattleDisplay().ShotFlash(*v, mount, main, static_cast<float>(weapon_stats(*row).flash_size()), FlashFade);
    round_in_flight* round = nullptr;
    if (row && weapon_stats(*row).area_radius(fire.ammo_type) >= 1)
        round = &launch_round(weapon, muzzle, fire.aim_point, fire.ammo_type, index);
    else if (row && main)
        // A main gun's hit waits for its round: one that does not explode
        // (armour-piercing) flies too, or its hit would wait for the next
        // round that does.
        round = &launch_solid_round(weapon, muzzle, fire.aim_point, fire.ammo_type, index);
    // The pending hit leaves with this round: the next shot's round, in the
    // air with it, must not land this one's hit nor this one the next's.
    if (round) round->hit = std::exchange(fire.hit_pending, 0);
}

void soldier::play_shot_sound(bool second) {
    if (slot_in_use(*this) == GrenadeSlot) return;
    const WeaponRow* row = row_of(weapon_in_slot(fire.fire_slot));
    if (!row) return;
    const weapon_stats w(*row);
    const int32_t id = second ? w.impact_sound() : w.shot_sound();
    // Nations outside 0 to 4 fall back to voice set 0.
    const int32_t voice_nation = nation >= 0 && nation <= 4 ? nation : 0;
    // The loud flag comes from the sound's id, not from a volume: 400 is not loud, 401 is.
    BattleDisplay().PlayVoice(id, position, false, id > LoudSoundAbove, voice_nation);
}

void soldier::end_fire_at_unit() {
    soldier* target = unit_at(fire.target_unit);
    // The count never drops below zero, and indirect fire leaves it as it is.
    if (target && target->incoming_fire > 0 && fire.indirect != 1) --target->incoming_fire;
    end_burst(*this);
}

void soldier::end_fire() { end_burst(*this); }

// Starts hand-to-hand fighting or the approach to it. True means an action was queued; false means
// the pair can't fight this way or is too far apart.
bool soldier::close_assault(bool force) {
    soldier* target = unit_at(fire.target_unit);
    if (!target || !not_dead(*target) || target->is_vehicle_unit() || crewman(*target) ||
        is_vehicle_unit() || crewman(*this))
        return false;
    const float d = chebyshev_distance(position, target->position);
    if (d > AssaultReach) {
        // At distance 7 he closes in unasked; at 12 only with force.
        if (d > CloseRange && !force) return false;
        closing_in[0] = 1;
        const int32_t delay = stand_up(*this);
        release_path();
        // Heads for the halfway point, from which choose_cover_cell looks for a standing place
        // facing the target.
        Vec3 point = (position + target->position) * 0.5f;
        choose_cover_cell(point, cover_radius, heading_between(position, target->position), StandingStance, 0);
        teleport_to(point);
        TheMovementGrid.release_reserved_cells(reserved_cell, *this);
        queue_action(UNIT_ACT_MOVE_AVG, -1, delay, 0);
        return true;
    }
    const int32_t delay = stand_up(*this);
    queue_action(UNIT_ACT_H2H, -1, delay, 0);
    // The target turns on the assaulter only if he is able to, is not closing in on someone
    // himself and is not already aiming at him. Overwriting his cooldown first drops any rest left
    // from an earlier burst.
    if (fit_or_wounded(*target) && !target->closing_in[0] && target->fire.target_unit != index) {
        target->fire.cooldown_ms = -1;
        target->fire_at_unit(*this, false);
    }
    std::fill(std::begin(closing_in), std::end(closing_in), 0);
    return true;
}

float soldier::strike_chance() const {
    // Skill is in thousandths: 600 gives 0.6, a close-combat weapon raises it to 0.7, and an
    // accuracy modifier of 0.9 makes it 0.63.
    float chance = static_cast<float>(facts.close_combat_skill) * 0.001f;
    for (int32_t s = 1; s <= 2; ++s) {
        const WeaponRow* row = row_of(weapon_in_slot(s));
        const int32_t cc = row ? weapon_stats(*row).close_combat() : 0;
        if (cc == 1 || cc == 3) {
            chance += 0.1f;
            // The bonus counts once, even if both slots hold such a weapon.
            break;
        }
    }
    return accuracy_modifier() * chance;
}

// True means the blow was struck, whether or not it landed; false means the striker could not act
// and his fire state was reset.
bool soldier::strike_target() {
    if (!fit_or_wounded(*this) || vehicle_disabled(*this)) {
        fire.reset();
        return false;
    }
    turn_toward(fire.target_point, 0);
    if (draw_chance() <= strike_chance()) hit_target_unit();
    return true;
}

// Lays the weapon in slot 0 by turning its mount, the hull or both. The vehicle's unit does the
// turning, not the crewman.
void soldier::aim_vehicle_at_target() {
    const weapon_slot* record = unit_fire::slot_record(*this, 0);
    vehicle* v = crew_vehicle(*this);
    soldier* q = vehicle_unit;
    if (!record || !v || !q) return;
    const int32_t mount = record->mount_position + MountsPerSet * record->mount_group;
    const bool has_part = mount_turns(*v, *record);
    if (has_part) {
        // Mounts above 4 are aimed as number 4, and from 4 upwards the hull is never turned for
        // them.
        q->aim_vehicle_weapon_at(fire.target_point, std::min(mount, Mount4));
        if (mount > 3) return;
    }
    // A turning mount is enough by itself except on vehicle kind 1, which goes on to the hull
    // check.
    if (q->vehicle_kind != 1 && has_part) return;
    if (mount == 0) {
        // The hull weapon turns the hull only for a target outside its traverse.
        const WeaponRow* row = row_of(record->weapon);
        // The limit is given in degrees. With 15, a target 10 degrees off leaves the hull still
        // and one 20 degrees off turns it; without a weapon row only HullTurnMinimum holds it
        // back.
        const float limit = row ? static_cast<float>(weapon_stats(*row).traverse_limit()) * Pi / 180.0f : 0.0f;
        const float off = fold_angle(heading_between(q->position, fire.target_point) - q->facing);
        if (off < HullTurnMinimum || off < limit) return;
    }
    q->turn_toward(fire.target_point, 0);
}
