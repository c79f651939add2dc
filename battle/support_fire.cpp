// Support fire: the calls a player holds, the requests that schedule their
// messages, sounds and rounds, and the landing of what falls due.
#include "battle/support_fire.h"

#include <algorithm>
#include <cmath>

#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "core/angles.h"
#include "core/random.h"
#include "simulation/battle_tables.h"
#include "simulation/combat_effects.h"
#include "simulation/display_seam.h"
#include "simulation/distances.h"
#include "simulation/order_record.h"
#include "simulation/soldier.h"
#include "simulation/unit_fire.h"
#include "simulation/unit_hits.h"

// Turns a player's support order into timed queue entries for messages, sounds and rounds, and
// delivers them as their timers run out. Each request checks the order, picks a kind from the
// player's remaining counts, marks the target with smoke, queues its entries and then spends one
// call. The queue stays sorted by time left, so process_support_fire only looks at the front.
// Points, run directions and start times come from DrawCrtRand, so adding, dropping or reordering
// a draw changes everything drawn after it.
bool (*SupportRoundImpact)(int32_t weapon, int32_t ammo_type, const Vec3& point, soldier* unit) = resolve_shell_impact;

namespace {

// Artillery kinds run from here to just below NavalSupportKind and index the four columns of
// ArtilleryCodes, so the two must change together.
constexpr int32_t FirstArtilleryKind = 0;
constexpr int32_t FirstAirKind = 5;
constexpr int32_t LastAirKind = 8;
// Weapon class codes by side: artillery kinds 0-3, naval, air patterns A
// and B, and the bomb of patterns C and D.
constexpr int32_t ArtilleryCodes[2][4] = {{1040, 1041, 1042, 1043}, {12075, 12076, 12077, 12078}};
constexpr int32_t NavalCodes[2] = {1044, 12079};
constexpr int32_t PatternACodes[2] = {1038, 12065};
constexpr int32_t PatternBCodes[2] = {1039, 12066};
constexpr int32_t BombCode = 1004;
constexpr int32_t AlertReach = 50;
constexpr int32_t SupportFireEvent = 1;
constexpr float NearestUnitReach = 1.25f;

// Costs one draw and gives 0.000 to 0.999 in steps of 0.001, never 1.
float draw_fraction() { return float(DrawCrtRand() % 1000) * 0.001f; }

// The first weapon row whose class code is the code; -1 for none.
int32_t support_weapon(int32_t code) {
    // A missing data base looks the same to callers as an unknown code: the request fails, yet the
    // call is still spent.
    if (!Weapon_data_base) return -1;
    for (int32_t w = 0; w < Weapon_data_base->count; ++w)
        if (Weapon_data_base->rows[w][9] == code) return w;
    return -1;
}

// The point on the ground when it lies on the battlefield.
bool on_ground(Vec3& p) {
    // On false p is left untouched, so scatter_point can hand back an off-field point with its
    // height still 0.
    if (!point_on_battlefield(p)) return false;
    p.y = unit_fire::ground_height(p.x, p.z);
    return true;
}

// Caps the unsigned option at the largest int32_t, since a greater value would turn negative in
// the conversion.
int32_t option_delay(uint32_t ms) { return int32_t(std::min<uint32_t>(ms, 0x7fffffff)); }

int32_t artillery_delay() { return TheOptions ? option_delay(TheOptions->artillery_delay) : 0; }
int32_t naval_delay() { return TheOptions ? option_delay(TheOptions->naval_delay) : 0; }
int32_t air_delay() { return TheOptions ? option_delay(TheOptions->air_delay) : 0; }

int32_t battle_event_of(int32_t code) {
    switch (code) {
        case AirCallCode: return 9;
        case NavalCallCode: return 10;
        // Artillery calls take this branch, having no case of their own.
        default: return 8;
    }
}

// The smoke that marks a support call's target.
void mark_target(const Vec3& target) { CombatEffects.add_smoke(20, target, 15.0f, 20, 5.0f, 10.0f, 4); }

// The salvos of a barrage: counts and spacing of artillery and naval fire.
struct barrage {
    int32_t call_code;
    float salvo_scatter, round_scatter;
    // Milliseconds. The round step is added after every round, the last included, so artillery
    // salvos start 4 * 500 + 2000 = 4000 apart and naval ones 4 * 200 + 2500 = 3300 apart.
    int32_t round_step, salvo_step;
};
constexpr barrage ArtilleryBarrage = {ArtilleryCallCode, 40.0f, 10.0f, 500, 2000};
constexpr barrage NavalBarrage = {NavalCallCode, 60.0f, 6.0f, 200, 2500};

}  // namespace

void AISupportFireQueueC::Push(const AISupportFireC& entry) {
    // Compares time left, not the original delay, so entries queued at different moments sort
    // correctly. The strict comparison puts a new entry behind equal ones: 3000 pushed into 1000,
    // 3000, 5000 becomes third, and ties land in the order they were queued.
    const int64_t due = entry.ms_to_due();
    const auto at = std::find_if(entries_.begin(), entries_.end(),
                                 [due](const AISupportFireC& e) { return e.ms_to_due() > due; });
    entries_.insert(at, entry);
}

// The queue must not be empty. The entry is copied out first because the erase invalidates
// references into the list.
AISupportFireC AISupportFireQueueC::PopFront() {
    AISupportFireC first = entries_.front();
    entries_.erase(entries_.begin());
    return first;
}

bool point_on_battlefield(const Vec3& point) {
    const terrain_map* m = TheTerrainMap;
    if (!m || m->width <= 0 || m->depth <= 0) return false;
    // A cell is 2.5 units wide, so a point 10 units past the origin has i = 4. The lower edge
    // belongs to the field and the upper edge does not.
    const float i = (point.x - m->origin_x) * 0.4f;
    const float j = (point.z - m->origin_z) * 0.4f;
    // NaN fails every comparison.
    return i >= 0.0f && i < float(m->width) && j >= 0.0f && j < float(m->depth);
}

Vec3 scatter_point(const Vec3& centre, float r) {
    // Six draws in a fixed order. Folding them into the expression below would leave their order
    // to the compiler and could give different points from the same generator state.
    const float a = draw_fraction(), b = draw_fraction(), c = draw_fraction();
    const float d = draw_fraction(), e = draw_fraction(), f = draw_fraction();
    // The difference of two draws crowds points towards the centre. Each axis strays by less than
    // 1.25 r, so r = 40 stays within 50 units.
    Vec3 p = {centre.x + (a - 0.5f) * r / 2.0f + (c - b) * r, 0.0f, centre.z + (d - 0.5f) * r / 2.0f + (f - e) * r};
    on_ground(p);
    return p;
}

// Counts and kinds.

namespace {

// Players whose counts the battle keeps: 0 to the player count - 1, at most two.
bool valid_player(int32_t player) {
    return player >= 0 && player < std::min<int32_t>(LockStep().PlayerCount(), 2);
}

}  // namespace

int32_t scenario::support_count(int32_t player, int32_t kind) const {
    // -1 marks a bad player or kind, as distinct from 0 for none left; the tests for a count above
    // zero treat both as unavailable.
    if (!valid_player(player) || kind < 0 || kind >= SupportKinds) return -1;
    return support_counts[player][kind];
}

int32_t scenario::artillery_kind(int32_t player) const {
    // The lowest kind with calls left wins, so kind 1 is not used until kind 0 runs out.
    for (int32_t kind = FirstArtilleryKind; kind < NavalSupportKind; ++kind)
        if (support_count(player, kind) > 0) return kind;
    return -1;
}

int32_t scenario::air_support_kind(int32_t player) const {
    for (int32_t kind = FirstAirKind; kind <= LastAirKind; ++kind)
        if (support_count(player, kind) > 0) return kind;
    return -1;
}

int32_t scenario::naval_support_kind(int32_t player) const {
    return support_count(player, NavalSupportKind) >= 1 ? NavalSupportKind : -1;
}

bool scenario::has_artillery(int32_t player) const { return artillery_kind(player) != -1; }
bool scenario::has_air_support(int32_t player) const { return air_support_kind(player) != -1; }
bool scenario::has_naval_support(int32_t player) const { return naval_support_kind(player) != -1; }

void scenario::use_support(int32_t player, int32_t kind) {
    // Keeps a bad player or kind from indexing the table. The three callers below pass only kinds
    // whose count is above zero.
    if (support_count(player, kind) < 0) return;
    --support_counts[player][kind];
}

void scenario::use_artillery(int32_t player) {
    if (const int32_t kind = artillery_kind(player); kind != -1) use_support(player, kind);
}

void scenario::use_air_support(int32_t player) {
    if (const int32_t kind = air_support_kind(player); kind != -1) use_support(player, kind);
}

void scenario::use_naval_support(int32_t player) {
    if (const int32_t kind = naval_support_kind(player); kind != -1) use_support(player, kind);
}

// Queueing.

bool scenario::queue_support_fire(const Vec3& point, int32_t delay, int32_t weapon, int32_t ammo_type, int32_t side,
                                  int32_t message_code) {
    AISupportFireC entry;
    // The sign of the message code decides what the entry is. Negative means a round, which needs
    // a point on the field and a valid weapon row; otherwise it is a message or sound, and weapon
    // and ammunition are reset to -1.
    if (message_code < 0) {
        const int32_t weapons = Weapon_data_base ? Weapon_data_base->count : 0;
        if (!point_on_battlefield(point) || weapon < 0 || weapon >= weapons || ammo_type < -1) return false;
        side = -1;
    } else {
        if (side < -1 || side > 1) return false;
        weapon = -1;
        ammo_type = -1;
    }
    entry.active = 1;
    entry.weapon = weapon;
    entry.ammo_type = ammo_type;
    entry.side = side;
    entry.message_code = message_code;
    entry.point = point;
    entry.delay = delay;
    // A negative delay starts the timer at zero, while entry.delay keeps the value as given. The
    // air request can pass one: with no option delay and a draw of 1200, its sound is asked for at
    // -1800.
    entry.due_timer.Restart(uint32_t(std::max(delay, 0)));
    support_fire.Push(entry);
    return true;
}

// Requests.

namespace {

// What every request starts from: the ordering player, the side and the
// target. False when the player has no side or the target is not on the
// battlefield: such a request does nothing.
struct support_call {
    int32_t player = -1;
    int32_t side = -1;
    Vec3 target = {0, 0, 0};
};

// The side must be 0 or 1 because it indexes the weapon code tables. Height needs its own finite
// test, since the battlefield check looks only at x and z. The player is validated before its side
// is looked up.
bool read_call(const order_record& order, support_call& call) {
    call.player = order.player;
    call.target = order.point;
    if (!valid_player(call.player)) return false;
    call.side = LockStep().PlayerSide(call.player);
    return (call.side == 0 || call.side == 1) && std::isfinite(call.target.x) && std::isfinite(call.target.y) &&
           std::isfinite(call.target.z) && point_on_battlefield(call.target);
}

// The salvos of an artillery or naval call, queued from the draws.
bool queue_barrage(scenario& s, const support_call& call, const barrage& b, int32_t weapon, int32_t delay) {
    // Three to five salvos of four rounds, so 12 to 20 rounds before off-field ones are dropped.
    const int32_t salvos = DrawCrtRand() % 3 + 3;
    // The first round falls 0 to 4999 ms after the call message.
    int32_t t = delay + DrawCrtRand() % 5000;
    bool ok = s.queue_support_fire(call.target, delay, -1, -1, call.side, b.call_code);
    for (int32_t salvo = 0; salvo < salvos; ++salvo) {
        const Vec3 centre = scatter_point(call.target, b.salvo_scatter);
        for (int32_t round = 0; round < 4; ++round) {
            Vec3 p = scatter_point(centre, b.round_scatter);
            // An off-field round is dropped without failing the request, and its time slot still
            // passes. The queue call stands before "&& ok" so that one failure does not skip the
            // rounds after it.
            if (on_ground(p)) ok = s.queue_support_fire(p, t, weapon, 1, -1, -1) && ok;
            t += b.round_step;
        }
        t += b.salvo_step;
    }
    return ok;
}

// One air pattern point: c + s u + k q, on the ground.
bool queue_pattern_point(scenario& s, const Vec3& c, float step, const Vec3& u, float side_offset, const Vec3& q,
                         int32_t delay, int32_t weapon, int32_t ammo_type) {
    Vec3 p = {c.x + step * u.x + side_offset * q.x, 0.0f, c.z + step * u.z + side_offset * q.z};
    // A point off the field counts as success: a run that crosses the map edge loses those points
    // only.
    if (!on_ground(p)) return true;
    return s.queue_support_fire(p, delay, weapon, ammo_type, -1, -1);
}

}  // namespace

bool scenario::request_artillery_support(const order_record& order) {
    support_call call;
    if (!read_call(order, call)) return false;
    const int32_t kind = artillery_kind(call.player);
    if (kind == -1) return false;
    mark_target(call.target);
    const int32_t weapon = support_weapon(ArtilleryCodes[call.side][kind]);
    // Without a weapon row the barrage is skipped whole, its message and draws included.
    const bool ok = weapon >= 0 && queue_barrage(*this, call, ArtilleryBarrage, weapon, artillery_delay());
    // Picks the kind again from the counts, which nothing has changed since the choice above, so
    // it spends the kind that was fired. It is spent even when ok is false.
    use_artillery(call.player);
    return ok;
}

bool scenario::request_naval_support(const order_record& order) {
    support_call call;
    if (!read_call(order, call)) return false;
    if (naval_support_kind(call.player) == -1) return false;
    mark_target(call.target);
    const int32_t weapon = support_weapon(NavalCodes[call.side]);
    const bool ok = weapon >= 0 && queue_barrage(*this, call, NavalBarrage, weapon, naval_delay());
    use_naval_support(call.player);
    return ok;
}

bool scenario::request_air_support(const order_record& order) {
    support_call call;
    if (!read_call(order, call)) return false;
    const int32_t kind = air_support_kind(call.player);
    if (kind == -1) return false;
    mark_target(call.target);
    const Vec3 c = scatter_point(call.target, 15.0f);
    float theta = float(DrawCrtRand() % 1000) * 0.001f * Pi;
    // A draw of 500 gives exactly a right angle, where the tangent has its pole; the nudge steps
    // off it.
    if (theta == Pi / 2.0f) theta = Pi / 2.0f + 0.01f;
    // Squaring drops the sign, so theta and Pi - theta give the same run. At Pi / 4 tan2 is 1 and
    // both parts of u are about 0.707.
    const float tan2 = std::tan(theta) * std::tan(theta);
    // The run direction, both parts non-negative; the side offsets go
    // across it.
    const Vec3 u = {std::sqrt(1.0f / (1.0f + tan2)), 0.0f, std::sqrt(tan2 / (1.0f + tan2))};
    // u turned by a right angle: (0.6, 0, 0.8) gives (-0.8, 0, 0.6).
    const Vec3 q = {-u.z, 0.0f, u.x};
    const int32_t delay = air_delay();
    const int32_t t = delay + DrawCrtRand() % 5000;
    bool ok = queue_support_fire(call.target, delay, -1, -1, call.side, AirCallCode);
    // Side -1 makes this a sound at the target instead of a side's message, timed 3 seconds ahead
    // of the pattern's base time t.
    ok = queue_support_fire(call.target, t - 3000, -1, -1, -1, kind == LastAirKind ? DiveSoundCode : PassSoundCode) &&
         ok;
    // Kind 5 flies A alone, 6 adds the single bomb, 7 adds B, and 8 flies only D.
    const bool pattern_a = kind >= 5 && kind <= 7, pattern_b = kind == 7, pattern_c = kind == 6,
               pattern_d = kind == LastAirKind;
    if (pattern_a) {
        const int32_t weapon = support_weapon(PatternACodes[call.side]);
        ok = weapon >= 0 && ok;
        // Sixteen steps with a point on either side of the line, 32 in all. At 125 ms per unit
        // they sweep along u from t + 125 to t + 3875.
        for (int32_t s = -15; weapon >= 0 && s <= 15; s += 2)
            for (float offset : {1.5f, -1.5f})
                ok = queue_pattern_point(*this, c, float(s), u, offset, q, t + 125 * s + 2000, weapon, 0) && ok;
    }
    if (pattern_b) {
        const int32_t weapon = support_weapon(PatternBCodes[call.side]);
        ok = weapon >= 0 && ok;
        const int32_t ammo = call.side == 0 ? 2 : 0;
        // Four points on alternating sides of the line, landing at t + 3250, 3750, 4250 and 4750.
        const int32_t steps[4] = {-6, -2, 2, 6};
        for (int32_t i = 0; weapon >= 0 && i < 4; ++i) {
            const float g = i % 2 == 0 ? -1.0f : 1.0f;
            ok = queue_pattern_point(*this, c, float(steps[i]), u, 2.5f * g, q, t + 125 * steps[i] + 4000, weapon,
                                     ammo) &&
                 ok;
        }
    }
    if (pattern_c || pattern_d) {
        const int32_t weapon = support_weapon(BombCode);
        ok = weapon >= 0 && ok;
        // The scattered centre may lie off the field; testing it here keeps that from counting as
        // a failure.
        if (weapon >= 0 && pattern_c && point_on_battlefield(c))
            ok = queue_support_fire(c, t + 6000, weapon, 1, -1, -1) && ok;
        // Eleven bombs 10 units apart, alternating 5 units to each side, from t + 375 to t +
        // 12875.
        for (int32_t s = -45, i = 0; weapon >= 0 && pattern_d && s <= 55; s += 10, ++i) {
            const float g = i % 2 == 0 ? -1.0f : 1.0f;
            ok = queue_pattern_point(*this, c, float(s), u, 5.0f * g, q, t + 125 * s + 6000, weapon, 1) && ok;
        }
    }
    use_air_support(call.player);
    return ok;
}

// Landing.

void scenario::process_support_fire() {
    while (!support_fire.Empty()) {
        const AISupportFireC& next = support_fire.At(0);
        // The queue is sorted, so when the front is not due nothing behind it is either.
        if (!next.active || !next.due_timer.Due()) return;
        // Taken as a copy, because the reference above points into the queue and is no longer
        // valid after the pop.
        const AISupportFireC entry = support_fire.PopFront();
        if (entry.message_code < 0) {
            // The unit is looked up at landing time, so it is whoever stands near the point then,
            // not when the call was made.
            SupportRoundImpact(entry.weapon, entry.ammo_type, entry.point, unit_near_point(entry.point, NearestUnitReach));
            continue;
        }
        if (entry.side == -1) {
            BattleDisplay().PlayVoice(entry.message_code, entry.point, false, false, 0);
            continue;
        }
        messages.post_battle_event(battle_event_of(entry.message_code), entry.side);
        const int32_t units = std::clamp<int32_t>(unit_count, 0, MaxUnits);
        // Warns units of both sides, as no side is compared here. Empty slots, units aboard a
        // vehicle and those not fit or wounded are passed over.
        for (int32_t slot = 0; slot < units; ++slot) {
            soldier* u = unit_table[slot];
            if (!u || u->aboard_vehicle != 0 || !fit_or_wounded(*u)) continue;
            // The reach is exclusive: a unit at 49 is warned, one at 50 is not.
            if (chebyshev_distance_int(entry.point, u->position) >= AlertReach) continue;
            u->report_event(SupportFireEvent);
            u->support_warning_timer.restart(0);
        }
    }
}
