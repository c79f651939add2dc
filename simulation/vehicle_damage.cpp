// Vehicle damage: where a hit strikes, whether it gets through the armour,
// what it does to the crew and the vehicle, and whether a mount's weapon can
// turn to a heading.
#include <algorithm>
#include <cmath>

#include "battlefield/sector_map.h"
#include "core/angles.h"
#include "core/random.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/soldier.h"
#include "simulation/unit_hits.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "simulation/weapon_slot.h"

namespace {


// The facing values also serve as offsets into the four-entry armour rows, so their numbers are
// tied to the type record's layout.
constexpr int32_t FacingFront = 0;
constexpr int32_t FacingSide = 1;
constexpr int32_t FacingRear = 2;
constexpr int32_t FacingTop = 3;

// Vehicle type positions read here.
constexpr int ArmourFront = 104;  // + facing, location 0
// Locations 1, 4 and 5 have a single armour value for all facings; locations 0, 2 and 3 have one
// per facing.
constexpr int ArmourLocation1 = 108;
constexpr int ArmourLocation2 = 109;  // + facing
constexpr int ArmourLocation3 = 113;  // + facing
constexpr int ArmourLocation4 = 118;
constexpr int ArmourLocation5 = 119;
constexpr int WeightsFrontRear = 120;  // five, locations 0-4
constexpr int WeightsSide = 125;
constexpr int WeightLocation5 = 130;
constexpr int WeightsTop = 131;  // locations 0, 3, 2
constexpr int NoEffectChance = 134;  // + location

// Weapon row position: how far a mount's weapon turns each way, degrees.
constexpr int WeaponTraverseDegrees = 18;

constexpr int32_t PenetratingSoundLight = 705;
constexpr int32_t PenetratingSoundHeavy = 703;
constexpr int32_t MountOutEvent = 36;
constexpr int32_t ImmobilisedEvent = 37;
constexpr int32_t DestroyedEvent = 38;
constexpr int32_t KillsBelowRank5 = 3;
constexpr int32_t KillsFromRank5 = 4;
constexpr int32_t VehicleBlastRow = 4;
constexpr int32_t VehicleBlastAmmo = 1;
constexpr int32_t EffectDestroyed = 10;
constexpr int32_t EffectImmobilised = 9;

// Crew-loss (results 0-4) and effect (results 0-10) thresholds by location.
constexpr int32_t CrewLossThresholds[6][5] = {
    {100, 500, 800, 900, 1000}, {750, 900, 1000, 0, 0},   {100, 500, 650, 750, 1000},
    {100, 650, 800, 900, 1000}, {400, 700, 900, 1000, 0}, {0, 0, 0, 0, 1000},
};
// Thresholds are cumulative out of 1000, and a 0 marks a result that cannot occur at that
// location. At location 0 a draw of 620 passes 200 to 550 and the zeros and stops at 700, result
// 9, immobilised. Location 5 has only result 10, so it always destroys.
constexpr int32_t EffectThresholds[6][11] = {
    {200, 300, 450, 500, 550, 0, 0, 0, 0, 700, 1000},   {100, 0, 0, 0, 0, 0, 0, 0, 0, 750, 1000},
    {100, 200, 350, 400, 450, 500, 0, 0, 0, 700, 1000}, {150, 0, 0, 0, 0, 400, 700, 800, 900, 0, 1000},
    {300, 0, 400, 0, 0, 0, 0, 0, 0, 700, 1000},         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000},
};

// Returns the index of the first threshold greater than the draw. Each table row contains 1000 and
// draws stay below that, so the fallback 0 is not reached with these tables.
template <size_t N>
int32_t first_above(const int32_t (&thresholds)[N], int32_t d) {
    for (size_t k = 0; k < N; ++k)
        if (thresholds[k] > d) return static_cast<int32_t>(k);
    return 0;
}

// Folds an angle into [-pi, pi].
float fold(float a) {
    // A non-finite angle becomes 0. After fmod the angle is less than one full turn either way, so
    // a single correction is enough.
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a, TwoPi);
    if (a > Pi) a -= TwoPi;
    if (a < -Pi) a += TwoPi;
    return a;
}

sector_vehicle loss_view(const vehicle& v) {
    sector_vehicle out;
    out.side = v.side;
    if (v.unit) out.unit = sector_view(*v.unit);
    return out;
}

// The statistic a destroyed vehicle of the group category counts for.
int32_t vehicle_kill_statistic(int32_t category) {
    // Categories outside these ranges give -1, and destroy then credits no statistic.
    if ((category >= 8 && category <= 10) || category == 18) return 1;
    if ((category >= 11 && category <= 13) || category == 19) return 0;
    if ((category >= 14 && category <= 16) || category == 20) return 2;
    return -1;
}

}  // namespace

// Uses two draws for a hit on the top and three otherwise: top or not, side or not, then the
// location. The order matters to anything that depends on the shared random sequence.
void vehicle::choose_hit_location(const Vec3& direction, float heading, int32_t& location, int32_t& facing) {
    const int32_t r1 = DrawCrtRand();
    // The chance of a top hit grows with the downward part of the direction: none at y = -10 or
    // above, about half at -30, and certain from -50, where the left side reaches 1.0 and the draw
    // is at most 0.999.
    if ((-direction.y - 10.0f) * 0.025f > static_cast<float>(r1 % 1000) * 0.001f) {
        facing = FacingTop;
    } else {
        const int32_t r2 = DrawCrtRand();
        // Folded, so that a shot along the hull across the 0 / 2 pi seam is not taken for one from ahead.
        const float a = fold(heading - (unit ? unit->facing : 0.0f));
        // The more the shot crosses the hull, the likelier a side hit. In line with the hull the
        // cosine is 1 and the side is impossible; at 60 degrees it is 0.5, about half the draws.
        // Otherwise a heading against the hull's strikes the front and one along it the rear.
        if (std::fabs(std::cos(a)) <= static_cast<float>(r2 % 1000) * 0.001f)
            facing = FacingSide;
        else
            facing = std::fabs(a) >= Pi / 2 ? FacingFront : FacingRear;
    }

    const int32_t r = DrawCrtRand();
    if (facing == FacingTop) {
        // The three top weights belong to locations 0, 3 and 2 in that order, with location 5
        // taking the rest. Weights 10, 20, 30 and 40 with d = 25 give location 3. When all are
        // zero, d is 0 and location 5 is chosen.
        const int64_t t1 = type[WeightsTop], t2 = type[WeightsTop + 1], t3 = type[WeightsTop + 2];
        const int64_t total = t1 + t2 + t3 + type[WeightLocation5];
        const int64_t d = total > 0 ? r % total : 0;
        if (d < t1)
            location = 0;
        else if (d < t1 + t2)
            location = 3;
        else if (d < t1 + t2 + t3)
            location = 2;
        else
            location = 5;
        return;
    }
    const int first = facing == FacingSide ? WeightsSide : WeightsFrontRear;
    // Weighted choice by subtraction. With weights 20, 30, 10, 0, 0 and 40 for location 5, a
    // remainder of 45 exceeds 20, leaves 25, and falls within 30: location 1. A remainder of 75
    // outlasts all five, so the preset location 5 stands.
    int64_t total = type[WeightLocation5];
    for (int k = 0; k < 5; ++k) total += type[first + k];
    int64_t left = total > 0 ? r % total : 0;
    location = 5;
    for (int k = 0; k < 5; ++k) {
        if (type[first + k] > left) {
            location = k;
            return;
        }
        left -= type[first + k];
    }
}

int32_t vehicle::armour_and_cover(int32_t location, int32_t facing, int32_t cover) const {
    // The facing is used as an offset, so it is clamped to keep the read inside the location's
    // four values.
    const int32_t f = std::clamp(facing, 0, 3);
    int32_t armour = 0;
    switch (location) {
    case 0: armour = type[ArmourFront + f]; break;
    case 1: armour = type[ArmourLocation1]; break;
    case 2: armour = type[ArmourLocation2 + f]; break;
    case 3: armour = type[ArmourLocation3 + f]; break;
    case 4: armour = type[ArmourLocation4]; break;
    default: armour = type[ArmourLocation5]; break;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{cover} + armour, INT32_MIN, INT32_MAX));
}

// Makes no draw, so it can be asked without disturbing the random sequence. Effect 20 is stopped
// at protection 40 but not ruled out at 39, and zero protection never guarantees a stop.
bool vehicle::armour_always_stops(int32_t location, int32_t facing, int32_t ammo_type, int32_t effect,
                                  int32_t cover) const {
    if (ammo_type == 2 && location == 4) return false;
    const int32_t protection = armour_and_cover(location, facing, cover);
    return protection > 0 && 2 * int64_t{effect} <= protection;
}

bool vehicle::armour_test(int32_t location, int32_t facing, int32_t ammo_type, int32_t effect, int32_t cover) {
    bool penetrates = true;
    // Ammunition type 2 at location 4 gets through whatever the armour and cover;
    // armour_always_stops makes the same exception, and the two must agree.
    if (!(ammo_type == 2 && location == 4))
        penetrates = !protection_stops_hit(armour_and_cover(location, facing, cover), effect);
    if (penetrates) {
        const full_group* g = group_at(group);
        const Vec3 at = g ? g->centre : hull_position;
        // An effect of 20 still plays the light sound; 21 plays the heavy one.
        const int32_t sound = effect <= 20 ? PenetratingSoundLight : PenetratingSoundHeavy;
        BattleDisplay().PlayVoice(sound, at, false, sound == PenetratingSoundHeavy, 0);
    }
    return penetrates;
}

// Returns a crew loss in the form apply_damage expects. The type's own chance of no effect is
// drawn first and ends the roll early; otherwise three draws each add a casualty at 30 percent.
int32_t vehicle::penetrating_damage(int32_t location) {
    const int32_t l = std::clamp(location, 0, 5);
    if (DrawCrtRand() % 100 < type[NoEffectChance + l]) return 0;
    int32_t n = 0;
    for (int k = 0; k < 3; ++k)
        if (DrawCrtRand() % 100 < 30) ++n;
    // Class 1 has no partial losses: 0 or 1 becomes none, and 2 or 3 becomes 4, which apply_damage
    // reads as the whole crew.
    if (armour_class == 1) n = n < 2 ? 0 : 4;
    return n;
}

void vehicle::non_penetrating_damage(int32_t location, int32_t& crew_loss, int32_t& effect) {
    const int32_t l = std::clamp(location, 0, 5);
    // The crew loss is drawn before the effect, each with its own draw, so the two results are
    // independent.
    crew_loss = first_above(CrewLossThresholds[l], DrawCrtRand() % 1000);
    if (armour_class == 1) crew_loss = crew_loss < 2 ? 0 : 4;
    effect = first_above(EffectThresholds[l], DrawCrtRand() % 1000);
}

// Crew losses come first because they can change the effect: losing the whole crew turns any
// effect into destruction. Mount, mobility or destruction effects follow, then reseating, and last
// the group's counts, once the casualties are final.
void vehicle::apply_damage(int32_t crew_loss, int32_t effect, soldier* attacker) {
    // Kept because effect may be overwritten below. A vehicle destroyed by losing its crew does
    // not explode; only an effect given as 10 does.
    const int32_t given_effect = effect;
    bool killed = false;
    bool knock = false;
    // A reference, because kill_occupant lowers the same count. Inside the loop below each draw
    // therefore uses the number still aboard.
    int32_t& aboard = type[vehicle_pos::crew_aboard];
    if (aboard > 0 && crew_loss > 0) {
        // A loss of 4 means everyone, whatever the crew size. A loss of 2 also takes the whole
        // crew when two are aboard, but with five aboard it kills two and leaves three.
        if (crew_loss == 4 || crew_loss >= aboard) {
            kill_all_occupants(attacker);
            killed = true;
            effect = EffectDestroyed;
        } else if (crew_loss < 4) {
            for (int32_t k = 0; k < crew_loss; ++k) {
                // The draw stays although the victim is the first man still up.
                const int32_t n = DrawCrtRand() % std::max(aboard, 1);
                killed |= kill_occupant(n, attacker);
            }
            knock = armour_class == 2;
        }
    }

    if (effect >= 1 && effect <= 4)
        knock_out_mount(0, effect - 1);
    else if (effect >= 5 && effect <= 8)
        knock_out_mount(1, effect - 5);
    else if (effect == EffectImmobilised)
        immobilize();
    else if (effect == EffectDestroyed) {
        if (unit) unit->die();
        destroy(attacker, given_effect == EffectDestroyed);
    }

    if (knock) {
        // knock_out must run first: with the flag set, assign_crew_to_mounts only clears the
        // seats. In the other branch the survivors are seated again, filling places left by the
        // dead and leaving mounts put out of action.
        knock_out();
        assign_crew_to_mounts();
    } else if (killed || (effect >= 1 && effect <= 8) || effect == EffectDestroyed) {
        assign_crew_to_mounts();
    }
    // Immobilisation alone reaches this update without any reseating, since it changes neither
    // crew nor mounts.
    if (crew_loss != 0 || effect != 0)
        if (full_group* g = group_at(group)) g->update_counts();
}

void vehicle::knock_out_mount(int32_t set, int32_t mount) {
    // Set before the checks, so a hit on a mount that has no weapon still marks the vehicle as
    // damaged.
    damaged = 1;
    if (set < 0 || set >= MountSets || mount < 0 || mount >= MountsPerSet) return;
    const int32_t k = mount_record(set, mount);
    weapon_slot* r = weapon_slot_at(k);
    if (!r) return;
    // The vehicle's own array and the weapon record are both marked; seating tests both, while
    // mount_disabled sees only the record.
    mount_destroyed[set * MountsPerSet + mount] = 1;
    r->flags |= SlotChargeWentOff;  // the same bit marks a mount out of action
    if (TheBattleRecord) TheBattleRecord->messages.post_vehicle_event(MountOutEvent, index);
}

void vehicle::immobilize() {
    damaged = 1;
    // A vehicle already immobilised gets no second reaction from its unit and no second event. As
    // destroy sets the flag directly, a destroyed vehicle is covered too.
    if (immobilised) return;
    if (unit) unit->on_vehicle_immobilised();
    immobilised = 1;
    if (group_at(group) && TheBattleRecord) TheBattleRecord->messages.post_vehicle_event(ImmobilisedEvent, index);
}

// The state flags are set even without a group, but the loss entry, event, statistic and blast all
// need one.
void vehicle::destroy(soldier* attacker, bool explode) {
    damaged = immobilised = destroyed = 1;
    full_group* g = group_at(group);
    if (!g) return;
    if (TheSectorMap) {
        const sector_vehicle view = loss_view(*this);
        TheSectorMap->add_vehicle_loss(&view);
    }
    g->eliminate();
    if (TheBattleRecord) TheBattleRecord->messages.post_vehicle_event(DestroyedEvent, index);
    // Destroying a vehicle of the attacker's own side earns no statistic.
    if (attacker && attacker->side != side) {
        const int32_t s = vehicle_kill_statistic(g->category());
        if (s >= 0) ++attacker->facts.statistics[s];
    }
    if (explode) launch_round(VehicleBlastRow, hull_position, hull_position, VehicleBlastAmmo, -1);
}

void vehicle::knock_out() {
    // Tested before the flag is set, so that the bail-out starts only the first time.
    if (!knocked_out && unit) unit->start_bail_out();
    damaged = knocked_out = 1;
    if (unit) unit->health = HealthIncapacitated;
    full_group* g = group_at(group);
    if (!g) return;
    if (TheSectorMap) {
        const sector_vehicle view = loss_view(*this);
        TheSectorMap->add_vehicle_loss(&view);
    }
    g->leave_play(GroupVehicleKnockedOut, "knocked out");
    // Limits the walk to MaxUnits steps, so a damaged list cannot keep the loop running for ever.
    int32_t walked = 0;
    for (soldier* m = g->first_unit; m && walked < MaxUnits; m = m->next_in_group, ++walked)
        if (m->vehicle_kind == 0 && fit_or_wounded(*m)) m->set_morale_state(WorstMorale);
}

// The first parameter is ignored; the victim is the first fit or wounded man in group order.
// Returns false, changing nothing, when nobody is aboard, the group is missing or no such man is
// found.
bool vehicle::kill_occupant(int32_t, soldier* attacker) {
    int32_t& aboard = type[vehicle_pos::crew_aboard];
    if (aboard <= 0) return false;
    full_group* g = group_at(group);
    if (!g) return false;
    soldier* m = g->first_unit;
    if (m && m->vehicle_kind != 0) m = m->next_in_group;
    // The first man still up; one already down is never taken again.
    int32_t walked = 0;
    while (m && !fit_or_wounded(*m) && walked++ < MaxUnits) m = m->next_in_group;
    if (!m || !fit_or_wounded(*m)) return false;
    // Only enemies count, by rank: rank 4 adds to statistic 3, rank 5 to statistic 4.
    if (attacker && attacker->side != m->side)
        ++attacker->facts.statistics[m->facts.rank < 5 ? KillsBelowRank5 : KillsFromRank5];
    m->die();
    --aboard;
    m->set_morale_state(WorstMorale);
    return true;
}

bool vehicle::kill_all_occupants(soldier* attacker) {
    bool all = true;
    // The starting count is copied into k because kill_occupant lowers the stored one. The call
    // stands before all in the condition so that it still runs after an earlier failure.
    for (int32_t k = type[vehicle_pos::crew_aboard]; k >= 1; --k) all = kill_occupant(k, attacker) && all;
    return all;
}

bool vehicle::mount_can_bear(float heading, const weapon_slot& record) const {
    // Set 0 gives 0 to 3 and set 1 gives 4 to 7, the same order as mount_parts.
    const int32_t m = record.mount_position + MountsPerSet * record.mount_group;
    const bool has_part = m >= 0 && m < VehicleMounts && mount_parts[m] != 0;
    // A mount without a turning part follows what carries it: the turret for set 1, the hull for
    // set 0.
    const float mount_heading = has_part ? part_heading(m) : record.mount_group == 1 ? turret_heading : hull_heading;
    const WeaponRow* row = weapon_table_row(record.weapon);
    if (!row) return false;
    const float limit = static_cast<float>((*row)[WeaponTraverseDegrees]) * Pi / 180.0f;
    const float d = std::fabs(mount_heading - heading);
    // The second test handles the seam at 0 and 2 pi, for headings within one turn. With a 30
    // degree limit (0.52), a mount at 6.2 and a heading of 0.1 differ by 6.1, which is above 5.76,
    // so the weapon bears.
    return d <= limit || d >= TwoPi - limit;
}
