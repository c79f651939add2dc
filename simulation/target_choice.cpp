// Whom a unit shoots at and how it holds itself while it waits: the target
// search and its score, the sector a unit engages in by its order, the
// default defence, smoke toward the enemy, and the five-second stance and
// hatch choices.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "battlefield/data_base.h"
#include "core/angles.h"
#include "core/random.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/distances.h"
#include "simulation/full_group.h"
#include "simulation/net_turns.h"
#include "simulation/side_unit_lists.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/unit_think.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"

using namespace order_rules;

namespace {

// The same column of a group type row that team::finish_setup reads as quality_class; here it
// picks the row and column of ClassBonus.
constexpr int GroupClassPosition = 20;
constexpr int WeaponLongRange = 32;
constexpr int32_t HatchSound = 704;
// Serves both as the starting limit of the nearest-group search and as the answer when there is no
// such group. It lies far above the 49 that choose_stance tests against, so a unit with no enemy
// group does not count as in danger on that ground.
constexpr int32_t NoGroupDistance = 99999;

// Class bonus by [own class][target class]; last-target bonus by own class.
constexpr int32_t ClassBonus[4][4] = {{5, 7, 5, 3}, {3, 5, 7, 10}, {3, 7, 7, 7}, {5, 8, 5, 7}};
// Added when the candidate is the unit's last target, so that a unit tends to stay with it. Own
// class 0 adds 5, little more than the random 0 to 4 of target_score, while class 3 adds 55.
constexpr int32_t LastTargetBonus[4] = {5, 45, 35, 55};

// The class (0-3) of the unit's group type; -1 without one.
int32_t group_class(const soldier& u) {
    const full_group* g = group_of_unit(u);
    if (!g || !Group_data_base || g->type_row < 0 || g->type_row >= Group_data_base->count) return -1;
    // A stored value outside 0 to 3 is turned into -1 as well, because callers index the four-wide
    // bonus tables with the result and test only for a negative.
    const int32_t c = Group_data_base->rows[g->type_row][GroupClassPosition];
    return c >= 0 && c <= 3 ? c : -1;
}

bool spotting_off() { return TheBattleRecord && TheBattleRecord->basic_training; }

// Cuts toward zero, so both 0.9 and -0.9 degrees give 0; the sector test has to allow for that
// loss. The clamp keeps the conversion to an integer defined for huge angles, and a non-finite
// angle gives 0.
int32_t whole_degrees(float radians) {
    const float d = radians * DegreesPerRadian;
    return std::isfinite(d) ? static_cast<int32_t>(std::clamp(d, -1.0e6f, 1.0e6f)) : 0;
}

// The limits lie just inside the range of int32_t, so the cast is defined. Infinity and NaN both
// come out as 0, which a distance test then reads as very near.
int32_t truncated(float d) { return std::isfinite(d) ? static_cast<int32_t>(std::clamp(d, -2.0e9f, 2.0e9f)) : 0; }

// team::board_vehicle sets this flag on the members who ride, not on the unit that is the vehicle
// itself. The vehicle's unit can therefore be a target while its crew cannot.
bool is_crewman(const soldier& u) { return u.aboard_vehicle == 1; }

// Aiming, firing or in hand-to-hand, now or queued.
bool busy_firing(const soldier& u) {
    // The queue is searched as well as the current action, because a queued shot would otherwise
    // be mixed with smoke that consider_smoke is about to order.
    for (const int32_t a : {UNIT_ACT_AIM, UNIT_ACT_FIRE, UNIT_ACT_H2H})
        if (u.action == a || u.find_action(a) >= 0) return true;
    return false;
}

// Besides being live, the focus group must have the status GroupInPlay; callers get null otherwise
// and go on to their next choice.
full_group* focus_in_play(const full_group& g) {
    full_group* f = live_group(g.focus_group);
    return f && f->status == GroupInPlay ? f : nullptr;
}

vehicle* own_vehicle_record(const soldier& u) {
    return vehicle_at(u.own_vehicle);
}

// A usable mount of set 0 or 1 holding smoke.
bool vehicle_holds_smoke(const soldier& u) {
    const vehicle* v = own_vehicle_record(u);
    if (!v) return false;
    for (int32_t set = 0; set < MountSets; ++set)
        for (int32_t m = 0; m < MountsPerSet; ++m)
            if (v->mount_present(set, m) && !v->mount_disabled(set, m) &&
                (v->ammo(set, m, SmokeAmmo) > 0 || v->mount_holds_ammo(set, m, SmokeAmmo)))
                return true;
    return false;
}

// Class codes that make choose_stance want stance 0. It is asked before crouch_weapon; the two
// sets do not overlap, and a code in neither leaves the choice to the danger test.
bool prone_weapon(int32_t c) { return c == 1014 || (c >= 12015 && c <= 12020) || (c >= 12023 && c <= 12025); }

bool crouch_weapon(int32_t c) {
    return c == 1015 || c == 1016 || c == 1017 || c == 1018 || c == 1019 || c == 1021 || c == 12021 || c == 12022 ||
           (c >= 12027 && c <= 12032) || (c >= 12034 && c <= 12036);
}

}  // namespace

// Only the index is passed on. If that index has no entry in the group table, the search is not
// narrowed at all.
soldier* soldier::pick_target(full_group& target_group) { return pick_target(target_group.index); }

namespace {

// One candidate of best_enemy's search.
template <class Passes>
[[gnu::always_inline]] inline void consider(soldier& u, const sight_view& view, soldier* c, Passes& passes,
                                            int32_t& best) {
    // The cheap flag tests go first. can_see and target_score come last, and since target_score
    // draws a random number, letting a different set of candidates through would shift the draws
    // that follow.
    if (!fit_or_wounded(*c) || c->surrendered || !c->spotted || is_crewman(*c)) return;
    if (!passes(*c) || !u.can_see(*c, view)) return;
    const int32_t s = u.target_score(c);
    // The first candidate to get this far is taken whatever its score, even a negative one: a
    // first score of -10 sets best to -10, and a later -12 does not replace it. Without the null
    // test a lone candidate scoring 0 or less would be passed over.
    if (!u.chosen_target || s > best) u.chosen_target = c, best = s;
}

// The best-scoring fit, spotted, visible enemy that passes the test, in
// side-list order (a later one must score strictly higher); it becomes the
// unit's chosen target.
template <class Passes>
soldier* best_enemy(soldier& u, Passes passes) {
    // Cleared before the side is checked, so a failed search leaves no old target behind. The
    // last-target bonus is not lost, as it reads fire.last_target.
    u.chosen_target = nullptr;
    if (u.side != 0 && u.side != 1) return nullptr;
    const side_unit_list& enemies = SideUnitLists[1 - u.side];
    int32_t best = 0;
    // Taken once for the whole search and handed to can_see for each candidate that reaches it.
    const sight_view view = u.sight_view_of();
    constexpr int32_t Ahead = 4;
    const int32_t count = enemies.count;  // no check changes the lists
    for (int32_t i = 0; i < count; ++i) {
        // The records lie far apart: ask for the next ones while this one
        // is checked.
        if (i + Ahead < count) __builtin_prefetch(&enemies.units[i + Ahead]->health);
        consider(u, view, enemies.units[i], passes, best);
    }
    return u.chosen_target;
}

// best_enemy over a tracked list, passing over the candidates that the
// tracked positions put at `beyond_squared` or further: the test would
// reject them before anything with an effect (can_see, the score's draw).
template <class Passes>
soldier* best_enemy_near(soldier& u, const side_unit_list& enemies, const Vec3& from, float beyond_squared,
                         Passes passes) {
    // Same contract as best_enemy: an old choice must not survive a search that finds nobody, and
    // consider relies on null to recognise the first candidate.
    u.chosen_target = nullptr;
    const int32_t count = enemies.count;
    // One byte a candidate, 1 for surely out of range, in words of eight.
    constexpr int32_t Word = 8;
    // The extra word gives room for the padding written below, so that the last eight-byte read
    // stays inside the array even with a full list.
    alignas(Word) uint8_t beyond[MaxUnits + Word];
    for (int32_t i = 0; i < count; ++i) {
        const float dx = enemies.xs[i] - from.x, dy = enemies.ys[i] - from.y, dz = enemies.zs[i] - from.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        // A square that is infinite or NaN gets 0 here and so goes through the full test, which
        // keeps this shortcut from deciding cases that within_sector treats in its own way.
        beyond[i] = (squared >= beyond_squared) & (squared <= FLT_MAX);
    }
    // Padding counts as out of range, so a partly filled last word can still be skipped whole.
    // With 13 candidates the second word covers 8 to 15; bytes 13 to 15 are padding, and it is
    // skipped when 8 to 12 are all beyond.
    std::fill(beyond + count, beyond + count + Word, uint8_t(1));
    constexpr uint64_t AllBeyond = 0x0101010101010101ull;
    int32_t best = 0;
    const sight_view view = u.sight_view_of();
    for (int32_t w = 0; w < count; w += Word) {
        uint64_t word;
        // Copying avoids reading the byte array through a pointer of another type. The pattern it
        // is compared with has eight equal bytes, so the byte order of the machine makes no
        // difference.
        std::memcpy(&word, beyond + w, Word);
        if (word == AllBeyond) continue;
        // The survivors are visited in list order, as in best_enemy, so equal scores have the same
        // winner and the random draws fall to the same candidates.
        for (int32_t i = w; i < w + Word && i < count; ++i)
            if (!beyond[i]) consider(u, view, enemies.units[i], passes, best);
    }
    return u.chosen_target;
}

// What the sector test takes from the searching unit: the same for every
// candidate, so taken once per search.
struct engagement_sector {
    bool vehicles_only;  // a tank's assault
    // The arc is measured to each side of the facing, so 90 covers the whole front half. The range
    // is compared with a distance cut to whole units.
    int32_t range, arc;
    int32_t facing_degrees;
    // The arc told from a dot product, where the facing and the arc allow:
    // the facing's sine and cosine, and the cosines of the arc narrowed and
    // widened by a margin that covers both whole-degree truncations. Worth
    // it only for a search over many candidates.
    bool by_cosine = false;
    double sine = 0.0, cosine = 1.0, inside = 1.0, outside = -1.0;
    // A finite squared distance from here on is surely outside, the square
    // root and its truncation unasked: the square of the first whole
    // distance both beyond the range and not below 11, exact in a float.
    float beyond_squared = INFINITY;
};

// Turns an order kind into range and arc, starting from 15 and 90 for kinds not named below. The
// searching flag only decides whether the cosine shortcut is prepared; it does not change which
// targets pass.
engagement_sector sector_of(const soldier& u, int32_t kind, bool searching) {
    // The vehicles-only rule looks at the unit's own current kind, not at the kind passed in, so
    // it holds even when the caller asks about another kind.
    engagement_sector s{u.vehicle_kind == 2 && u.current_kind() == OrderAssault, 15, 90, whole_degrees(u.facing)};
    if (kind >= OrderDefend && kind <= OrderHide) {
        const AIGroupOrder order = u.get_current_order();
        s.range = order.range;
        s.arc = order.arc;
    } else if (kind == OrderAssault) {
        // Less than the 11 within which facing and range are ignored, so an assaulting unit takes
        // targets at a whole distance of 0 to 10 on every side and none further off.
        s.range = 5;
    } else if (kind == OrderMarch) {
        s.range = 50;
    } else if (kind == OrderCautiousMove) {
        s.range = 25;
    }
    // Above this range the square could no longer be trusted to be exact in a float: 4095 squared
    // is 16769025, just under 2 to the 24th. For a defence range of 150 the limit is 151 squared,
    // 22801; for an assault it is 11 squared, 121.
    if (s.range <= 4094) {
        const int32_t beyond = std::max(s.range + 1, 11);
        s.beyond_squared = float(beyond * beyond);
    }
    // Bearing and facing each lose less than one degree when cut, so their difference is off by
    // less than two. With an arc of 90, up to 87 degrees is surely inside and past 93 surely
    // outside; only the band between needs the arc tangent.
    constexpr int32_t MarginDegrees = 3;
    // The bounds on the arc keep both the narrowed and the widened angle between 0 and 180, where
    // the cosine falls steadily and a comparison of cosines orders the angles correctly.
    if (searching && u.facing >= 0.0f && u.facing < TwoPi && s.arc > MarginDegrees && s.arc < 180 - MarginDegrees) {
        s.by_cosine = true;
        s.sine = std::sin(double(u.facing));
        s.cosine = std::cos(double(u.facing));
        s.inside = std::cos(double(s.arc - MarginDegrees) * RadiansPerDegreeExact);
        s.outside = std::cos(double(s.arc + MarginDegrees) * RadiansPerDegreeExact);
    }
    return s;
}

// Inside the arc: 1 surely, -1 surely not, 0 where only the bearing's whole
// degrees can tell.
int clearly_in_arc(const engagement_sector& s, const Vec3& v) {
    if (!s.by_cosine) return 0;
    const double planar = std::sqrt(double(v.x) * v.x + double(v.z) * v.z);
    // A target almost straight above or below has no usable direction in the plane, and the
    // division would blow up, so the whole-degree test decides.
    if (planar < 1e-3) return 0;
    // The cosine of the angle between the facing and the target, with heading 0 pointing along
    // negative z. Facing 0 and an offset of (10, -10) give about 0.71, or 45 degrees, which is
    // well inside an arc of 90.
    const double c = (double(v.x) * s.sine - double(v.z) * s.cosine) / planar;
    return c > s.inside ? 1 : c < s.outside ? -1 : 0;
}

// The bearing's part of the sector test, for the few candidates in range.
bool in_arc(const Vec3& from, const soldier& target, const engagement_sector& s) {
    const Vec3 v = target.position - from;
    if (const int clear = clearly_in_arc(s, v)) return clear > 0;
    // The difference is brought back into -180 to 180, since the two angles may lie on either side
    // of the wrap: a bearing of 350 with a facing of 10 gives 340, which becomes -20.
    int32_t off = whole_degrees(VectorHeading(v)) - s.facing_degrees;
    if (off > 180) off -= 360;
    else if (off < -180) off += 360;
    // Both ends are excluded: with an arc of 90, an offset of 89 passes and one of 90 does not.
    return off > -s.arc && off < s.arc;
}

// The sector test of a target already known fit and no crewman. The
// distance first: most candidates are out of range, and the bearing costs an
// arc tangent.
[[gnu::always_inline]] inline bool within_sector(const Vec3& from, const soldier& target, const engagement_sector& s) {
    if (s.vehicles_only && !target.is_vehicle_unit()) return false;
    const float squared = squared_distance(from, target.position);
    // Gives the same answer as the root and the range test below, only sooner. Non-finite squares
    // are kept out of it, because truncated makes their distance 0 and they count as near.
    if (squared >= s.beyond_squared && squared <= FLT_MAX) return false;
    const int32_t d = truncated(std::sqrt(squared));
    // Close targets are taken whatever the unit's facing and range. This must stay ahead of the
    // range test, or an assault's range of 5 would cut them off.
    if (d < 11) return true;
    // The whole distance is compared, so a range of 15 still admits a target at 15.9.
    if (d > s.range) return false;
    return in_arc(from, target, s);
}

bool in_sector(const soldier& u, const soldier& target, const engagement_sector& s) {
    return fit_or_wounded(target) && !is_crewman(target) && within_sector(u.position, target, s);
}

}  // namespace

soldier* soldier::pick_target(int32_t group_filter) {
    // An index without a group switches the filter off, and enemies of every group are considered.
    // engagement_step relies on this when it passes -1 for want of a focus group.
    const bool filtered = group_at(group_filter) != nullptr;
    return best_enemy(*this, [&](const soldier& c) { return !filtered || c.group == group_filter; });
}

soldier* soldier::pick_target_in_sector(int32_t kind) {
    const engagement_sector sector = sector_of(*this, kind, true);
    // Nothing the search calls moves the unit.
    const Vec3 from = position;
    // best_enemy has checked fitness and crew already.
    const auto passes = [&](const soldier& c) { return within_sector(from, c, sector); };
    // The quick search needs a tracked list of the other side and a finite limit; a range above
    // 4094 leaves the limit infinite. In either case the plain search below applies the same test
    // to the same kind of list.
    if (const side_unit_list* enemies = side == 0 || side == 1 ? tracked_side_list(1 - side) : nullptr;
        enemies && sector.beyond_squared <= FLT_MAX)
        return best_enemy_near(*this, *enemies, from, sector.beyond_squared, passes);
    return best_enemy(*this, passes);
}

// Skips the sine and cosine setup, which does not pay for a single target; the whole-degree test
// gives the same answer.
bool soldier::target_in_sector(const soldier& target, int32_t kind) const {
    return in_sector(*this, target, sector_of(*this, kind, false));
}

// Adds up nearness, weapon reach, class, earlier fire and who the target is shooting at, with a
// small random part. A target that is missing, unfit or a crewman returns -1 before any draw is
// made.
int32_t soldier::target_score(const soldier* target) {
    if (!target || !fit_or_wounded(*target) || is_crewman(*target)) return -1;
    // Summed in 64 bits and clamped at the end, so a large target_value cannot overflow on the
    // way.
    int64_t s = target->facts.target_value;
    const int d = chebyshev_distance_int(position, target->position);
    // Falls steeply close in: distance 3 adds 80 and distance 10 adds 10. From 11 to 25 the bonus
    // is a flat 5, and beyond that nothing.
    if (d <= 10) s += 110 - 10 * d;
    else if (d <= 25) s += 5;
    if (const WeaponRow* row = weapon_table_row(weapon_in_slot(current_weapon_slot()))) {
        const int32_t range = (*row)[WeaponLongRange];
        // A twentieth of the weapon's range. With a range of 200 the step is 10, so a target at 60
        // adds 10 - 6 = 4 and one at 200 takes off 10, the same as one out of range. A range below
        // 20 gives step 0, which must not reach the division.
        const int32_t step = truncated(static_cast<float>(range) * 0.05f);
        if (range < d || step < 1) s -= 10;
        else s += 10 - d / step;
    }
    const int32_t own_class = group_class(*this);
    if (group_of_unit(*this) && group_of_unit(*target)) {
        const int32_t their_class = group_class(*target);
        if (own_class >= 0 && their_class >= 0) s += ClassBonus[own_class][their_class];
    }
    // The last target is spared the deduction for incoming fire below, even when the unit has no
    // class and so gets no bonus. Otherwise a unit's own shots could drive it to another target.
    if (fire.last_target >= 0 && fire.last_target == target->index) {
        if (own_class >= 0) s += LastTargetBonus[own_class];
    } else if (target->incoming_fire != 0) {
        s -= 5;
    }
    // A target shooting at this very unit counts 15; one shooting at another of its group counts
    // 5. The two are not added together.
    if (target->fire.target_unit == index) s += 15;
    else if (group >= 0 && target->fire.target_group == group) s += 5;
    // Adds 0 to 4 and so mixes up near-equal targets. Each call that gets past the first check
    // draws once, so calling this just to look also moves the random sequence.
    s += DrawCrtRand() % 5;
    return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

// Clears a spent firing flag, looks for someone to shoot at or a place for smoke, and then marks
// the group as engaged. Later steps depend on earlier ones: the smoke choice uses the target of
// the previous search.
void soldier::engagement_step() {
    const int32_t k = current_kind();
    // The flag is dropped only with no cooldown running and no firing or turning action left in
    // the queue. If it stayed set, the check further down would keep the unit from ever engaging
    // again.
    if (fire.firing && fire.cooldown_ms < 0 && action != UNIT_ACT_AIM && action != UNIT_ACT_FIRE &&
        action != UNIT_ACT_MOVE_AVG && action != UNIT_ACT_H2H) {
        bool queued = false;
        for (const int32_t a : {UNIT_ACT_TURN, UNIT_ACT_AIM, UNIT_ACT_FIRE, UNIT_ACT_MOVE_AVG, UNIT_ACT_H2H})
            queued = queued || find_action(a) >= 0;
        if (!queued) fire.firing = 0;
    }
    // Depends on the numeric order of the kinds: everything from OrderAssault to OrderAmbush
    // engages by itself, and other kinds leave here.
    if (k < OrderAssault || k > OrderAmbush) return;
    if (is_vehicle_unit() && !timer_run(retarget_timer)) return;
    if (fire.firing || fire.cooldown_ms >= 0 || spotting_off()) return;
    full_group* g = group_of_unit(*this);
    const bool move = is_move_kind(k);
    // A unit on a move kind shoots on the way only while its group's morale is Steady. Units
    // holding a position are not held to this.
    if (move && (!g || g->orders.morale.state != group_morale::Steady)) return;

    soldier* engaged_target = nullptr;
    bool smoke = false;
    // Counts a target as engaged only if fire_at_unit accepted it, so a refused shot leaves the
    // sector search below its chance.
    const auto engage = [this, &engaged_target](soldier* t) {
        bool special = false;
        if (t && fire_at_unit(*t, t->is_vehicle_unit() || is_crewman(*t), special)) engaged_target = t;
    };
    // During an assault the group's focus is passed over and the unit goes straight to its sector.
    const bool group_engaged = g && g->engaged && k != OrderAssault;
    if (group_engaged) {
        // Must come before either search, since consider_smoke aims at chosen_target and each
        // search begins by clearing it.
        smoke = consider_smoke();
        if (!smoke) {
            const full_group* focus = focus_in_play(*g);
            engage(pick_target(focus ? focus->index : -1));
        }
    }
    if (!smoke && !engaged_target) engage(pick_target_in_sector(k));
    // On the move, a unit of an engaged group goes on to report contact even without a target of
    // its own; otherwise nothing found means nothing to report.
    if (move) {
        if (!smoke && !engaged_target && !group_engaged) return;
    } else {
        if (!smoke && !engaged_target) return;
        // Here the group's order decides, not the unit's, which may differ.
        if (g && (g->current_order_kind() == OrderDefend || g->current_order_kind() == OrderAmbush))
            g->orders.contact = 1;
    }
    if (g) {
        if (move) g->orders.contact = 1;
        // The time is written only when the group turns from not engaged to engaged, so further
        // shots do not move it.
        if (!g->engaged) {
            g->engaged = 1;
            g->last_engagement_ms = static_cast<int32_t>(GetGameClock());
        }
    }
    // Holds a vehicle's next search back for five seconds after a shot was accepted. Smoke alone
    // does not restart the timer.
    if (is_vehicle_unit() && engaged_target) retarget_timer.restart(5000);
}

// Gives the unit a defence toward the best-known enemy position: its chosen target if fit, then
// the group it fires at, then its group's focus, and failing all these the front direction of its
// side.
void soldier::take_default_defence() {
    const full_group* g = group_of_unit(*this);
    Vec3 point = position;
    int32_t range = 150;
    bool known = true;
    if (const soldier* t = live_unit(chosen_target); t && fit_or_wounded(*t)) {
        point = t->position;
    } else if (const full_group* tg = group_at(fire.target_group)) {
        point = tg->centre;
    } else if (const full_group* focus = g ? focus_in_play(*g) : nullptr) {
        point = focus->centre;
    } else {
        known = false;
    }
    if (known) {
        // The defence reaches as far as the enemy stands but at least 15: an enemy at 120 gives
        // 120, one at 8 gives 15. Without a known enemy the range stays 150.
        range = std::max(truncated(straight_distance(position, point)), 15);
    } else {
        point = position + full_group::front_direction(side);
    }
    int32_t kind = OrderDefend;
    // A group ordered to hide or to wait in ambush overrules the distance just worked out, so an
    // enemy at 120 still leaves a hiding unit with a range of 25. The facing toward the enemy is
    // kept.
    if (g && g->orders.own_order.valid && g->orders.own_order.kind == OrderHide) {
        kind = OrderHide;
        range = 25;
    } else if (g && g->orders.own_order.valid && g->orders.own_order.kind == OrderAmbush) {
        kind = OrderAmbush;
        range = 50;
    }
    orders.own_order.SetDefend(kind, static_cast<int32_t>(net_current_turn()),
                               whole_degrees(VectorHeading(point - position)), range, 90);
    turn_toward(point, 0);
    engagement_range = range;
    if (!is_crewman(*this)) queue_action(UNIT_ACT_REST_AIM, -1, 0, 0);
}

bool soldier::consider_smoke() {
    if (!timer_run(area_fire_timer)) return false;
    // Restarted before any condition is checked, so an attempt that comes to nothing also uses up
    // the ninety seconds.
    area_fire_timer.restart(90000);
    const full_group* g = group_of_unit(*this);
    const bool engaged = g && g->engaged;

    bool aimed = true;
    Vec3 aim = position;
    if (const soldier* t = live_unit(chosen_target); t && fit_or_wounded(*t)) {
        aim = t->position;
    } else if (const full_group* focus = engaged ? live_group(g->focus_group) : nullptr) {
        aim = focus->centre;
    } else if (const class team* attacker = engaged && g->attacker_team &&
                                              team_at(g->attacker_team->index) == g->attacker_team
                                          ? g->attacker_team
                                          : nullptr) {
        aim = attacker->centre;
    } else {
        aimed = false;
    }
    const float d = aimed ? straight_distance(position, aim) : 0.0f;
    Vec3 point = position;
    // At D = 0 there is no direction (and D must exceed 15 anyway).
    if (aimed && d > 0.0f) {
        // The smoke lands a third of the way to the enemy but no further than 30 from the unit: at
        // 60 that is 19.8, at 100 it is 30 instead of 33. Dividing by the distance makes it a
        // fraction of the offset.
        const float along = std::min(0.33f * d, 30.0f) / d;
        point = on_ground(clamp_to_battlefield(position + (aim - position) * along));
    }
    // A negative cooldown means none is running, the same reading as in engagement_step.
    const bool ready = aimed && d > 15.0f && fire.cooldown_ms < 0;
    if (vehicle_kind == 0 && !is_crewman(*this)) {
        int64_t smoke = 0;
        for (int32_t s = 0; s < 4; ++s) smoke += ammo[s][SmokeAmmo];
        // All refusals come before the draw, so a unit that could not lay smoke anyway does not
        // use a random number.
        if (!engaged || busy_firing(*this) || smoke <= 0 || !ready) return false;
        // A man may throw his smoke: his grenades count among his loads.
        return DrawCrtRand() % 1000 < 200 && fire_at_location(point, true, true);
    }
    if (vehicle_kind != 1 && vehicle_kind != 2) return false;
    if (!engaged || busy_firing(*this) || !vehicle_holds_smoke(*this) || !ready) return false;
    // Eight times in ten for vehicle kind 1 and five in ten for kind 2, against two in ten for a
    // man on foot. The shot is ordered only if the draw succeeds.
    return DrawCrtRand() % 1000 < (vehicle_kind == 1 ? 800 : 500) && fire_at_location(point, true);
}

bool soldier::behaviour_step() {
    if (!timer_run(behaviour_timer)) return true;
    behaviour_timer.restart(5000);
    // Vehicles of kind 1 and crewmen have nothing to choose here.
    if (vehicle_kind == 0 && !is_crewman(*this)) choose_stance();
    else if (vehicle_kind == 2 && own_vehicle_record(*this)) set_crew_hatch();
    return true;
}

void soldier::choose_stance() {
    if (vehicle_kind != 0 || is_crewman(*this)) return;
    // Moving or turning units keep their stance, queued movement included, so the change does not
    // cut into it.
    if (turning_or_moving(action) || find_action(UNIT_ACT_MOVE_AVG) >= 0 || find_action(UNIT_ACT_TURN) >= 0) return;
    for (const unit_action& a : actions)
        if (a.type == -1 && a.value == 210) return;
    // Animation ids are offset by the unit's set, so the base is taken off before comparing; while
    // one of these three plays, the stance is left alone.
    const int32_t shown = anim.animation_id - anim_set_base();
    if (anim.animation_id >= 0 && (shown == 23 || shown == 40 || shown == 42)) return;

    int32_t want = -1;
    // Close fighting only lifts a unit out of stance 0; any other stance stays, and the weapon and
    // danger tests are not reached.
    if (closing_in[0] || action == UNIT_ACT_H2H || find_action(UNIT_ACT_H2H) >= 0) {
        if (anim.stance == 0) want = 1;
    } else {
        const WeaponRow* row = weapon_table_row(weapon_in_slot(current_weapon_slot()));
        const int32_t c = row ? weapon_stats(*row).class_code() : -1;
        if (row && prone_weapon(c)) {
            want = 0;
        } else if (row && crouch_weapon(c)) {
            want = 1;
        } else {
            const full_group* g = group_of_unit(*this);
            // Any one of these is enough for stance 0. The nearest-group test walks the whole
            // group table and runs only if cover and cell danger have not already settled it.
            const bool danger = cover_a <= 199 || cell_danger > 500 || distance_to_nearest_enemy_group() <= 49 ||
                                (g && g->engaged_lately());
            want = danger ? 0 : 1;
        }
    }
    if (want >= 0 && want != anim.stance) anim.set_stance(*this, want);
}

void soldier::set_crew_hatch() {
    full_group* g = group_of_unit(*this);
    vehicle* v = own_vehicle_record(*this);
    if (vehicle_kind != 2 || !g || !v) return;
    const int32_t category = g->category();
    if (!((category >= 11 && category <= 13) || category == 19)) return;

    AIGroupOrder order;
    const bool valid = g->get_current_order(order);
    const int32_t kind = valid ? order.kind : -1;
    // Stays -1 when the order gives no distance to judge by.
    int32_t d = -1;
    if (kind >= OrderDefend && kind <= OrderHide) {
        d = order.range;
    } else if (kind == OrderSmoke || kind == OrderAttackLocation) {
        d = chebyshev_distance_int(position, order.destination);
    } else if (kind == OrderAttackGroup) {
        const full_group* tg = group_at(order.target_group);
        d = tg && tg->status == GroupInPlay ? chebyshev_distance_int(position, tg->centre) : -1;
    }
    const bool recent = g->engaged_lately();
    const bool fire_order = valid && kind >= OrderSmoke && kind <= OrderAttackLocation;
    int32_t want = -1;
    // Opens only when the group is not freshly engaged: on an assault, with a defence range over
    // 100, or with a fire target over 200 away. A fire target from 100 to 200 gives neither
    // answer, so at 150 the hatch stays as it is and does not flap.
    if (!recent && kind != OrderCautiousMove &&
        (kind == OrderAssault || (valid && kind >= OrderDefend && kind <= OrderHide && d > 100) || (fire_order && d > 200)))
        want = 1;
    else if (recent || kind == OrderCautiousMove || (fire_order && d < 100))
        want = 0;
    // Leaving when nothing changes also keeps the sound from playing again at every five-second
    // step.
    if (want < 0 || v->hatch_open == want) return;
    v->hatch_open = static_cast<uint8_t>(want);
    BattleDisplay().PlayVoice(HatchSound, position, false, true, nation);
}

int32_t soldier::nearest_enemy_group() const {
    int32_t best = -1;
    int32_t limit = NoGroupDistance;
    for (int32_t i = 0; i < MaxGroups; ++i) {
        const full_group* g = group_table[i];
        if (!g || g->status != GroupInPlay || (side != 0 && side != 1) || g->side != 1 - side) continue;
        const int32_t d = chebyshev_distance_int(position, g->centre);
        // Strictly nearer wins, so of two groups at the same distance the lower index is returned.
        if (d < limit) best = i, limit = d;
    }
    return best;
}

// Measures again from the index found, since the search returns only which group it was.
int32_t soldier::distance_to_nearest_enemy_group() const {
    const full_group* g = group_at(nearest_enemy_group());
    return g ? chebyshev_distance_int(position, g->centre) : NoGroupDistance;
}
