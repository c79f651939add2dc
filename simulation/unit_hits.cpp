// Hits, wounds and explosions: what a bullet, a shell, a blast or burning
// ground does to the men and vehicles it reaches.
#include "simulation/unit_hits.h"

#include <algorithm>
#include <cstdlib>

#include "battlefield/data_base.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "core/random.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/combat_effects.h"
#include "simulation/distances.h"
#include "simulation/full_group.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "simulation/weapon_slot.h"

namespace {

// The values rise with the harm done, and 0 means nothing happened, so callers test outcome > 0
// before they tell the trace.
constexpr int32_t OutcomeNone = 0;
constexpr int32_t OutcomeWounded = 1;
constexpr int32_t OutcomeIncapacitated = 2;
constexpr int32_t OutcomeKilled = 3;

constexpr int32_t WoundedEvent = 31;
constexpr int32_t IncapacitatedEvent = 32;
constexpr int32_t DeadEvent = 33;
constexpr int32_t UnderFireEvent = 1;
constexpr int32_t WoundReport = 4;
constexpr int32_t DownReport = 6;
constexpr int32_t WoundAnimation = 204;
constexpr int32_t WoundWaitRequest = 206;
constexpr int32_t WoundWaitMs = -10;
// Both are indexes into the attacker's facts.statistics; the victim's rank, not the attacker's,
// picks between them.
constexpr int32_t KillsBelowRank5 = 3;
constexpr int32_t KillsFromRank5 = 4;
constexpr int32_t ChargeAmmo = 4;
constexpr int32_t UnderFireCloseBlast = 2;
constexpr int32_t UnderFirePeriodMs = 180000;
constexpr int32_t CrushSeverity = 3;
constexpr int32_t FlameCrewLoss = 4;
constexpr int32_t FlameResult = 10;

// Element positions read here.
constexpr int ElementCoverProne = 13;
constexpr int ElementCoverStanding = 15;
constexpr int ElementCoverFourth = 16;
// Only tested for nonzero: it decides whether a vehicle caught in a blast takes its cover from the
// prone or the standing column.
constexpr int ElementHullCover = 23;
// This and the next are bits of the element's ElementFlagsColumn word, not positions in the row
// like the constants above.
constexpr int32_t ElementCraters = 1 << 11;
constexpr int32_t ElementBurns = 1 << 17;

// Cumulative per-mille thresholds of severities 0-3 by band and zone.
constexpr int32_t SeverityThresholds[3][3][4] = {
    {{500, 700, 900, 1000}, {500, 800, 950, 1000}, {500, 900, 975, 1000}},
    {{0, 100, 400, 1000}, {0, 400, 700, 1000}, {0, 600, 900, 1000}},
    {{0, 50, 200, 1000}, {0, 100, 500, 1000}, {0, 200, 700, 1000}},
};

// Gives 0 to 999 and uses up one run-time draw. Adding, dropping or reordering a call shifts each
// later draw, so the sequence in the functions below is part of their behaviour.
int32_t draw_1000() { return DrawCrtRand() % 1000; }


// Null without a map, its cells or the element table, and for a unit whose cell lies off the grid.
// The mask leaves only the element index of the cell word, which also carries state such as
// burning.
const ElementRecord* element_under(const soldier& u) {
    const terrain_map* m = TheTerrainMap;
    if (!m || !m->cells || u.cell < 0 || u.cell >= m->cell_count || !elements_data_base) return nullptr;
    return &elements_data_base[m->cells[u.cell] & kCellElementMask];
}

// A missing element reads as 0, which callers use as no cover.
int32_t element_value(const soldier& u, int position) {
    const ElementRecord* e = element_under(u);
    return e ? (*e)[position] : 0;
}

void post_soldier_event(int32_t type, const soldier& u) {
    if (TheBattleRecord) TheBattleRecord->messages.post_soldier_event(type, u.index);
}

// Only kills of the other side count; a null attacker or one of the victim's own side leaves the
// statistics alone.
void count_kill(soldier* attacker, const soldier& victim) {
    if (!attacker || attacker->side == victim.side) return;
    ++attacker->facts.statistics[victim.facts.rank < 5 ? KillsBelowRank5 : KillsFromRank5];
}

// Slot 0's record when it holds a carried charge, else slot 1's.
weapon_slot* carried_charge(const soldier& u) {
    // Slot 0 wins when both hold a charge; a charge in slot 2 is not looked at.
    for (int32_t s : {0, 1}) {
        weapon_slot* r = weapon_slot_at(u.weapon_slots[s]);
        if (r && weapon_is_carried_charge(weapon_class_code(r->weapon))) return r;
    }
    return nullptr;
}

// The trace's report of what reached the unit; range from the firer.
void tell_trace(hit_report report, const soldier& unit, const soldier* firer) {
    // The report is a copy, so filling it in leaves the caller's alone. The hook is called without
    // a test here, so callers check UnitHitTrace first.
    report.victim = unit.index;
    report.firer = firer ? firer->index : -1;
    report.range = firer ? Length(unit.position - firer->position) : -1.0f;
    UnitHitTrace(report);
}

// Whatever is not passed keeps its default from hit_report, so the fields that do not apply still
// read as -1 or 0.
hit_report new_report(const char* how, int32_t weapon, int32_t ammo_type, int32_t effect, int32_t cover) {
    hit_report r;
    r.how = how;
    r.weapon = weapon;
    r.ammo_type = ammo_type;
    r.effect = effect;
    r.cover = cover;
    return r;
}

// A shot's hit on its target, with the weapon that fired the round: a
// shell lands after its crewman may have left the mount that fired it.
hit_report direct_report(const soldier& firer, int32_t weapon) {
    // The type and effect come from the firer's present state; both callers overwrite them with
    // those of the round itself.
    return new_report("direct", weapon, firer.fire.ammo_type, firer.fire.effect, firer.fire.target_cover);
}

// Wounds the man; the trace hears of every wound.
void wound(soldier& u, int32_t location, int32_t severity, soldier* attacker, hit_report report) {
    // The outcome must be worked out before take_hit changes the health it depends on. A fit man
    // hit with severity 1 gives wounded (1) here; asked afterwards, the same call would see a
    // wounded man and give incapacitated (2).
    report.outcome = u.wound_outcome(severity);
    u.take_hit(location, severity, attacker);
    if (UnitHitTrace && report.outcome > 0) tell_trace(report, u, attacker);
}

// The vehicle's damage from one hit, in the order the tables are drawn.
void damage_vehicle(vehicle& v, const Vec3& direction, float heading, int32_t ammo_type, int32_t effect,
                    int32_t cover, soldier* attacker, hit_report report) {
    int32_t location = 0, facing = 0;
    // Fills in location and facing, which the armour test, the damage tables and the trace below
    // all read, so it has to come first.
    v.choose_hit_location(direction, heading, location, facing);
    int32_t crew_loss = 0, result = 0;
    const bool pierced = v.armour_test(location, facing, ammo_type, effect, cover);
    // A hit the armour stops whatever the draw does nothing: the damage of a
    // stopped hit is for rounds that might have got through, not for a
    // rifle bullet on a tank's front, which destroyed tanks outright.
    if (pierced)
        crew_loss = v.penetrating_damage(location);
    else if (!v.armour_always_stops(location, facing, ammo_type, effect, cover))
        v.non_penetrating_damage(location, crew_loss, result);
    // Reached for a hit the armour always stops as well, then with a crew loss and a result of 0.
    v.apply_damage(crew_loss, result, attacker);
    if (!UnitHitTrace || !v.unit) return;
    report.effect = effect;
    report.cover = cover;
    report.location = location;
    report.facing = facing;
    report.pierced = pierced;
    report.crew_loss = crew_loss;
    report.result = result;
    tell_trace(report, *v.unit, attacker);
}

// The visited cells of an explosion: the point's cell and those within k.
CellWindow blast_window(const terrain_map& m, const Vec3& point, int32_t area_radius) {
    // Whole-number steps: the third is cut first, then scaled by 10/25. A radius of 30 gives 10,
    // then 100/25 = 4 cells each way; 20 gives 6, then 60/25 = 2; below 9 only the point's own
    // cell is left.
    const int32_t k = (area_radius / 3) * 10 / 25;
    const GridPoint g = m.clamp_to_grid(point);
    return m.clamp_window(g.i, g.j, std::max(k, 0));
}

// Without the element table no flag is set, so nothing ignites and no crater is made.
int32_t element_flags_of(uint32_t word) {
    return elements_data_base ? elements_data_base[word & kCellElementMask][ElementFlagsColumn] : 0;
}

}  // namespace

// Null means no trace, so test it before each call.
void (*UnitHitTrace)(const hit_report& report) = nullptr;
void (*UnitShotTrace)(const soldier& firer, int32_t weapon, int32_t rounds) = nullptr;

// Copies the values as they stand at the call; later changes to the soldier do not reach the view.
sector_unit sector_view(const soldier& s) {
    sector_unit out;
    out.index = s.index;
    out.side = s.side;
    out.cell = s.cell;
    out.sector_index = s.sector_index;
    out.rank = s.facts.rank;
    out.aboard_vehicle = s.aboard_vehicle;
    out.vehicle_kind = s.vehicle_kind;
    out.health = s.health;
    out.surrendered = s.surrendered;
    return out;
}

// Draws 0-99 give 2, 100-699 give 3 and 700-999 give 4.
int32_t roll_hit_location() {
    const int32_t d = draw_1000();
    if (d < 100) return 2;
    return d < 700 ? 3 : 4;
}

int32_t hit_zone(int32_t location) {
    if (location == 2) return 0;
    return location == 4 ? 2 : 1;
}

bool protection_stops_hit(int32_t protection, int32_t effect) {
    const double roll = draw_1000() * 0.001;
    // Protection of 0 or less stops nothing; the draw is still taken.
    if (protection <= 0) return false;
    const double p = protection;
    const double e = effect;
    // The chance that the hit gets through; the two formulas meet at 0.5 when effect equals
    // protection. Protection 100 against effect 75 gives 0.5 x (1.5 - 1) = 0.25, so about three
    // draws in four stop it. At effect 200 the chance is 1.0, which no roll exceeds.
    const double chance = e >= p ? 0.5 * e / p : 0.5 * (2.0 * e / p - 1.0);
    return roll > chance;
}

int32_t roll_wound_severity(int32_t location, int32_t band) {
    const int32_t d = draw_1000();
    // Keeps a band outside 0-2 from indexing past the table.
    const int32_t b = std::clamp(band, 0, 2);
    const int32_t* row = SeverityThresholds[b][hit_zone(location)];
    // The first threshold above the draw gives the severity. With band 1, a draw of 350 is
    // severity 1 at location 3 (0, 400, 700, 1000) but severity 2 at location 2 (0, 100, 400,
    // 1000). Bands 1 and 2 start at 0, so they never give severity 0.
    for (int32_t s = 0; s < 4; ++s)
        if (d < row[s]) return s;
    return 3;
}

// For a radius of 20 the limits are 6 and 13: distance 6 gives 2, 13 gives 1 and 14 gives 0.
int32_t area_wound_band(int32_t distance, int32_t radius) {
    if (distance <= radius / 3) return 2;
    return distance <= 2 * radius / 3 ? 1 : 0;
}

bool soldier::protection_stops(int32_t location, int32_t effect, int32_t extra) {
    const int32_t own = protection[hit_zone(location)];
    // With neither own nor extra protection no draw is taken, unlike protection_stops_hit, which
    // draws even when its protection is 0. The sum below is made in 64 bits and clamped so that it
    // cannot overflow.
    if (own <= 0 && extra <= 0) return false;
    return protection_stops_hit(static_cast<int32_t>(std::clamp<int64_t>(int64_t{own} + extra, INT32_MIN, INT32_MAX)),
                                effect);
}

// Changes nothing, so it can be asked ahead of take_hit. Severities 1, 2 and 3 wound, incapacitate
// and kill a fit man; a wounded man is incapacitated by 1 and killed by 2. In any other health
// that still counts as not dead, severity 1 is enough to kill.
int32_t soldier::wound_outcome(int32_t severity) const {
    if (severity <= 0 || !not_dead(health)) return OutcomeNone;
    if (severity >= 3) return OutcomeKilled;
    if (health == HealthFit) return severity == 1 ? OutcomeWounded : OutcomeIncapacitated;
    if (health == HealthWounded) return severity == 1 ? OutcomeIncapacitated : OutcomeKilled;
    return OutcomeKilled;
}

// For harm with no known source: no enemy is credited, and a charge that goes off has no shooter.
void soldier::take_hit(int32_t severity) { take_hit(3, severity, nullptr); }

void soldier::take_hit(int32_t location, int32_t severity, soldier* attacker) {
    (void)location;
    const int32_t outcome = wound_outcome(severity);
    if (outcome == OutcomeNone) return;
    // A hit from his own side does the same harm but neither sets killed_by nor counts as a kill.
    soldier* enemy = attacker && attacker->side != side ? attacker : nullptr;
    if (outcome == OutcomeWounded) {
        ++wounds;
        health = HealthWounded;
        anim.inserted_animation = WoundAnimation;
        queue_action(-1, WoundWaitRequest, WoundWaitMs, 0);
        post_soldier_event(WoundedEvent, *this);
        const full_group* g = group_at(group);
        // Two steps worse, held at WorstMorale. A man of a berserk group keeps his morale; a man
        // without a group does not.
        if (!g || g->orders.morale.state != group_morale::Berserk) set_morale_state(std::min(morale_state + 2, WorstMorale));
        report_event(WoundReport);
    } else if (outcome == OutcomeIncapacitated) {
        if (enemy) killed_by = enemy;
        die();
        // Written after die(), so this health stands whatever die() set. Incapacitating a man sets
        // killed_by but adds no kill to the statistics.
        health = HealthIncapacitated;
        casualty_state = 3;
        post_soldier_event(IncapacitatedEvent, *this);
        set_morale_state(WorstMorale);
        report_event(DownReport);
    } else {
        if (enemy) {
            killed_by = enemy;
            count_kill(enemy, *this);
        }
        if (TheSectorMap) {
            // Taken before die(), so the casualty is recorded with the man's state from before his
            // death.
            const sector_unit view = sector_view(*this);
            TheSectorMap->add_casualty(&view);
        }
        die();
        casualty_state = 4;
        post_soldier_event(DeadEvent, *this);
        set_morale_state(WorstMorale);
        report_event(DownReport);
    }

    // Reached after a wound as well as a death, but only for a man on foot; vehicle units and men
    // aboard set off no charge.
    if (vehicle_kind != 0 || aboard_vehicle != 0) return;
    weapon_slot* charge = carried_charge(*this);
    if (!charge) return;
    // The draw comes first, so it is taken even for a charge that has already gone off. Draws
    // 0-499 set it off, one in two.
    if (draw_1000() >= 500 || (charge->flags & SlotChargeWentOff)) return;
    // It starts and lands at the man's own position. The attacker is passed as the shooter even
    // when he is of the same side; the flag then keeps this record from going off again here.
    launch_round(charge->weapon, position, position, ChargeAmmo, attacker ? attacker->index : -1);
    charge->flags |= SlotChargeWentOff;
}

namespace {

// The firer's hit on its target with the weapon, type and effect of the round.
void hit_unit_with(soldier& firer, int32_t weapon, int32_t ammo_type, int32_t effect) {
    soldier* target = unit_at(firer.fire.target_unit);
    // A target that has died since the shot costs no draws. Otherwise the order is location,
    // protection (if there is any), then severity.
    if (!target || !not_dead(*target)) return;
    const int32_t location = roll_hit_location();
    if (target->protection_stops(location, effect, firer.fire.target_cover)) return;
    hit_report report = direct_report(firer, weapon);
    report.ammo_type = ammo_type;
    report.effect = effect;
    wound(*target, location, roll_wound_severity(location, 1), &firer, report);
}

void hit_vehicle_with(soldier& firer, int32_t weapon, int32_t ammo_type, int32_t effect) {
    vehicle* v = vehicle_at(firer.fire.target_vehicle);
    // A wreck takes no further damage, and no draw is made for it.
    if (!v || v->destroyed) return;
    hit_report report = direct_report(firer, weapon);
    report.ammo_type = ammo_type;
    damage_vehicle(*v, firer.fire.to_target, firer.fire.bearing, ammo_type, effect, firer.fire.target_cover, &firer,
                   report);
}

}  // namespace

// Uses the weapon now in the firing slot and the firer's current type and effect, while
// resolve_round_impact passes those of the round that landed.
void soldier::hit_target_unit() { hit_unit_with(*this, weapon_in_slot(fire.fire_slot), fire.ammo_type, fire.effect); }

void soldier::hit_target_vehicle() {
    hit_vehicle_with(*this, weapon_in_slot(fire.fire_slot), fire.ammo_type, fire.effect);
}


void resolve_round_impact(const Vec3& point, int32_t shooter, int32_t weapon, int32_t ammo_type, bool carries_hit,
                          bool makes_craters) {
    soldier* firer = unit_at(shooter);
    if (firer && carries_hit) {
        // The round that lands is the one fired: the firer's state may
        // have loaded the next type since (a gun's magazine is one round).
        const int32_t effect = weapon_effect_at_range(weapon, ammo_type, firer->fire.range);
        // A vehicle target comes first. The man is tried only when target_vehicle is negative, so
        // a vehicle number that no longer resolves makes the hit fall on nobody.
        if (vehicle_at(firer->fire.target_vehicle))
            hit_vehicle_with(*firer, weapon, ammo_type, effect);
        else if (firer->fire.target_vehicle < 0 && unit_at(firer->fire.target_unit))
            hit_unit_with(*firer, weapon, ammo_type, effect);
    }

    // An unknown weapon has radius 0, and then the loop below neither alarms nor harms anyone.
    const WeaponRow* row = weapon_table_row(weapon);
    const int32_t radius = row ? weapon_stats(*row).area_radius(ammo_type) : 0;
    // The battle's unit count of units, however the table's slots lie.
    const int32_t units = TheBattleRecord ? TheBattleRecord->unit_count : 0;
    // Empty slots are skipped without being counted, and the walk ends once unit_count units, dead
    // ones included, have been seen. Without a battle record nobody is visited.
    for (int32_t k = 0, seen = 0; k < MaxUnits && seen < units; ++k) {
        soldier* u = unit_table[k];
        if (!u) continue;
        ++seen;
        if (u->aboard_vehicle == 1 || !not_dead(*u)) continue;
        const int32_t d = chebyshev_distance_int(point, u->position);
        // Being under fire reaches twice as far as the harm: with a radius of 20, a man at 30 only
        // gets the event, while one at 15 goes on to the damage below.
        if (d < 2 * radius) u->report_event(UnderFireEvent);
        if (d >= radius) continue;
        if (full_group* g = group_at(u->group)) {
            // An under_fire value already set is kept, but the period and the watch start afresh
            // with each close blast.
            if (g->under_fire == 0) g->under_fire = UnderFireCloseBlast;
            g->under_fire_period = UnderFirePeriodMs;
            g->under_fire_watch.Start();
        }
        const int32_t effect = weapon_area_effect_at(weapon, ammo_type, d);
        hit_report report = new_report("blast", weapon, ammo_type, effect, 0);
        report.blast_distance = d;
        report.area_radius = radius;
        if (u->is_vehicle_unit()) {
            vehicle* v = vehicle_at(u->own_vehicle);
            if (!v || v->destroyed) continue;
            const Vec3 direction = u->position - point;
            const int32_t cover =
                element_value(*u, element_value(*u, ElementHullCover) ? ElementCoverProne : ElementCoverStanding);
            // The armour is tested against ammunition type 1 whatever the round's type; the report
            // still carries the real one. The direction runs from the blast to the vehicle.
            damage_vehicle(*v, direction, VectorHeading(direction), 1, effect, cover, firer, report);
        } else {
            const int32_t band = area_wound_band(d, radius);
            const int32_t location = roll_hit_location();
            report.cover = u->cover_b;
            if (u->protection_stops(location, effect, u->cover_b)) continue;
            wound(*u, location, roll_wound_severity(location, band), firer, report);
        }
    }

    // Comes after the wounds and before the craters; both of these draw, so the order fixes which
    // draws each gets.
    apply_round_area_effect(point, weapon, ammo_type);
    if (makes_craters) make_blast_craters(point, weapon, ammo_type);
}

void apply_round_area_effect(const Vec3& point, int32_t weapon, int32_t ammo_type) {
    const WeaponRow* row = weapon_table_row(weapon);
    if (!row) return;
    const weapon_stats w(*row);
    const int32_t radius = w.area_radius(ammo_type);
    // A chance in 1000 for each cell. Weapons or smoke rounds that ignite go on even with a radius
    // of 0 and then test the point's own cell; other rounds need a radius of at least 1.
    int32_t chance = 200;
    if (weapon_blast_ignites(w.class_code()))
        chance = 800;
    else if (ammo_type == SmokeAmmo && w.smoke_ignites())
        chance = 400;
    else if (radius < 1)
        return;

    const terrain_map* m = TheTerrainMap;
    if (!m || !m->cells) return;
    const CellWindow c = blast_window(*m, point, radius);
    int32_t visited = 0, ignited = 0;
    for (int i = c.i0; i <= c.i1; ++i)
        for (int j = c.j0; j <= c.j1; ++j) {
            const uint32_t word = m->cell(i, j);
            // Drawn for each cell of the window, burnable or not, so the number of draws depends
            // only on the window's size.
            const int32_t d = draw_1000();
            ++visited;
            // A cell already burning counts as visited but not as ignited, so ground that is
            // already alight makes a new fire less likely.
            if ((element_flags_of(word) & ElementBurns) && !(word & kCellBurning) && d < chance) ++ignited;
        }
    // In a window of 9 cells, 3 ignited are enough (9 < 9 is false) and 2 are not (6 < 9).
    if (ignited * 3 < visited) return;
    // The third is cut to a whole number: a radius of 20 gives 6, and so sizes of 4.5 and 11.
    const float h = static_cast<float>(radius / 3);
    const float size1 = h * 0.5f + 1.5f;
    const float size2 = h * 1.0f + 5.0f;
    CombatEffects.add_smoke(40, point, 60.0f, 40, size1, size2, 0);
    CombatEffects.add_smoke(15, point, 60.0f, 15, size1, size2, 3);
}

void make_blast_craters(const Vec3& point, int32_t weapon, int32_t ammo_type) {
    const WeaponRow* row = weapon_table_row(weapon);
    terrain_map* m = TheTerrainMap;
    if (!row || !m || !m->cells) return;
    const CellWindow c = blast_window(*m, point, weapon_stats(*row).area_radius(ammo_type));
    for (int i = c.i0; i <= c.i1; ++i)
        for (int j = c.j0; j <= c.j1; ++j) {
            // Tested before the draw, so unlike the fire test only cells that can take a crater
            // use one; three in four of those get it.
            if (!(element_flags_of(m->cell(i, j)) & ElementCraters)) continue;
            if (draw_1000() < 750) m->make_crater_at_cell(i, j);
        }
}

void run_over(soldier& victim, const soldier& vehicle_unit) {
    hit_report report = new_report("crush", -1, -1, 0, 0);
    report.vehicle = vehicle_unit.own_vehicle;
    // Asked before the hit, as in wound(). That helper is not used because the trace names the
    // vehicle's unit as firer while the hit itself has no attacker, so no kill is credited.
    report.outcome = victim.wound_outcome(CrushSeverity);
    victim.take_hit(CrushSeverity);
    if (UnitHitTrace && report.outcome > 0) tell_trace(report, victim, &vehicle_unit);
}

void apply_area_damage(const Vec3& point, float radius) {
    if (!TheBattleRecord) return;
    // The clamp keeps the conversion to a whole number in range. A radius of 4 reaches men at
    // distances below 4 and, with the 3 added on the next line, guns below 7.
    const int32_t infantry_reach = static_cast<int32_t>(std::clamp(radius + 0.5f, -1.0e9f, 1.0e9f));
    const int32_t gun_reach = static_cast<int32_t>(std::clamp(radius + 3.0f, -1.0e9f, 1.0e9f));
    int32_t walked = 0;
    // The count bounds the walk, so a list that loops back on itself still ends.
    for (soldier* u = TheBattleRecord->first_unit; u && walked < MaxUnits; u = u->next_in_battle, ++walked) {
        // Passes over any nonzero aboard_vehicle, where the blast in resolve_round_impact passes
        // over only the value 1.
        if (u->aboard_vehicle != 0 || !not_dead(*u)) continue;
        const int32_t d = chebyshev_distance_int(point, u->position);
        if (u->vehicle_kind == 0) {
            // No protection test and no roll for location or severity: severity 3 kills any living
            // man in reach.
            if (d < infantry_reach) wound(*u, 3, 3, nullptr, new_report("flame", -1, -1, 0, 0));
            continue;
        }
        // Kind 1 has the longer reach and kind 2 the same as men; other kinds are left alone.
        const bool reached = (u->vehicle_kind == 1 && d < gun_reach) || (u->vehicle_kind == 2 && d < infantry_reach);
        if (!reached) continue;
        vehicle* v = vehicle_at(u->own_vehicle);
        if (!v || v->destroyed) continue;
        // Goes straight to the damage, with no hit location or armour test.
        v->apply_damage(FlameCrewLoss, FlameResult, nullptr);
        if (!UnitHitTrace) continue;
        hit_report report = new_report("flame", -1, -1, 0, 0);
        report.crew_loss = FlameCrewLoss;
        report.result = FlameResult;
        tell_trace(report, *u, nullptr);
    }
}

bool resolve_shell_impact(int32_t weapon, int32_t ammo_type, const Vec3& point, soldier* unit) {
    if (unit) {
        // The effect is read at a fixed range of 500, since no firer is there to measure from.
        const int32_t effect = weapon_effect_at_range(weapon, ammo_type, 500);
        const int32_t cover = element_value(*unit, ElementCoverFourth);
        if (unit->aboard_vehicle == 1) return false;
        const hit_report report = new_report("support", weapon, ammo_type, effect, cover);
        if (unit->is_vehicle_unit()) {
            vehicle* v = vehicle_at(unit->own_vehicle);
            if (!v) return false;
            // The shell strikes straight down with a heading of 0. A wreck is not damaged again,
            // but the explosion below still follows.
            if (!v->destroyed)
                damage_vehicle(*v, Vec3{0.0f, -50.0f, 0.0f}, 0.0f, ammo_type, effect, cover, nullptr, report);
        } else if (not_dead(*unit)) {
            const int32_t location = roll_hit_location();
            if (!unit->protection_stops(location, effect, cover))
                wound(*unit, location, roll_wound_severity(location, 1), nullptr, report);
        }
    }
    const WeaponRow* row = weapon_table_row(weapon);
    // A round with an area goes off as a real one, launched from 1 above the point with no
    // shooter. Anything smaller, or an unknown weapon, is only entered as a blast on the sector
    // map if there is one; the result is true either way.
    if (row && weapon_stats(*row).area_radius(ammo_type) >= 1)
        launch_round(weapon, Vec3{point.x, point.y + 1.0f, point.z}, point, ammo_type, -1);
    else if (TheSectorMap)
        TheSectorMap->add_blast(&point, weapon_blast_value(weapon, ammo_type),
                                row ? weapon_stats(*row).blast_radius(ammo_type) : 0);
    return true;
}
