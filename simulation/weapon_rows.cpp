// Weapon rows as combat reads them: class codes, effect by range and the
// weapon rating.
#include "simulation/weapon_rows.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "simulation/weapon_slot.h"

namespace {

// The rows hold whatever the data files said; sums and products are taken
// wide and brought back into range so that no value overflows. Within range
// the results are those of plain int arithmetic.
int saturate(int64_t v) {
    // The clamp runs in 64 bits, before the narrowing cast.
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

bool valid_ammo(int t) { return t >= 0 && t < AmmoTypes; }

// Both ends count as in range here, whereas weapon_can_engage refuses the maximum itself.
bool within_range(const weapon_stats& s, int t, int r) {
    return r >= s.min_range() && r <= s.max_range(t);
}

}  // namespace

// The count is capped at MaxWeapons, so a larger number in the data cannot lead past the rows. The
// result points into the shared table and is null for a bad index or before the table exists, so
// callers must test it.
const WeaponRow* weapon_table_row(int w) {
    if (Weapon_data_base == nullptr) return nullptr;
    const int count = std::min(Weapon_data_base->count, MaxWeapons);
    if (w < 0 || w >= count) return nullptr;
    return &Weapon_data_base->rows[w];
}

int weapon_class_code(int w) {
    const WeaponRow* row = weapon_table_row(w);
    // Code 0 belongs to none of the class sets below, so an unknown weapon fails each of those
    // tests.
    return row ? weapon_stats(*row).class_code() : 0;
}

int weapon_slot_rounds_per_shot(const weapon_slot* slot) {
    const WeaponRow* row = slot ? weapon_table_row(slot->weapon) : nullptr;
    return row ? weapon_stats(*row).rounds_per_shot() : 0;
}

bool weapon_blast_ignites(int code) {
    return code == 1002 || code == 12002 || weapon_is_carried_charge(code);
}

bool weapon_is_carried_charge(int code) {
    return code == 1021 || (code >= 12034 && code <= 12036);
}

// Covers the same codes as class sets d and e together; a change to either set has to be made here
// too.
bool weapon_never_against_infantry(int code) {
    return code == 1017 || (code >= 12023 && code <= 12025) || (code >= 12027 && code <= 12030);
}

bool weapon_is_ready_special(int code) { return code >= 12027 && code <= 12029; }

bool weapon_is_crater_weapon(int code) { return code == 1018; }

bool weapon_in_class_set_b(int code) { return code == 1014 || (code >= 12015 && code <= 12020); }

bool weapon_in_class_set_c(int code) {
    return code == 1015 || code == 1016 || code == 12021 || code == 12022;
}

bool weapon_in_class_set_d(int code) { return code == 1017 || (code >= 12027 && code <= 12030); }

bool weapon_in_class_set_e(int code) { return code >= 12023 && code <= 12025; }

bool weapon_in_class_set_f(int code) {
    return code == 1018 || code == 1019 || code == 12031 || code == 12032;
}

// The share of the range still left, in percent: 100 out of 400 gives 75, and the maximum itself
// gives 0, the same as out of range.
int weapon_range_margin(int w, int t, int r) {
    const WeaponRow* row = weapon_table_row(w);
    if (row == nullptr || !valid_ammo(t)) return 0;
    const weapon_stats s(*row);
    if (!within_range(s, t, r)) return 0;
    const int maxRange = s.max_range(t);
    // A flat 500 for kind 0, and also for a maximum of zero or less, which could not be divided
    // by.
    if (s.weapon_kind() == 0 || maxRange <= 0) return 500;
    return saturate((static_cast<int64_t>(maxRange) - r) * 100 / maxRange);
}

int weapon_effect_at_range(int w, int t, int r) {
    const WeaponRow* row = weapon_table_row(w);
    if (row == nullptr || !valid_ammo(t)) return 0;
    const weapon_stats s(*row);
    if (!within_range(s, t, r)) return 0;
    // Kind 0 has one effect whatever the ammunition or range.
    if (s.weapon_kind() == 0) return s.effect_band_0(0);
    // A range of 1950 or more would be band 20, one past the table.
    const int band = std::min(r / 100 + (r % 100 > 49 ? 1 : 0), RangeBands - 1);
    // Bands are hundreds rounded to the nearest: 149 falls in band 1 and 150 in band 2. Types 2
    // and 3 have a single effect without bands.
    switch (t) {
        case 0: return s.effect_band_0(band);
        case 1: return s.effect_band_1(band);
        case 2: return s.effect_2();
        case 3: return s.effect_3();
        default: return s.effect_band_4(band);
    }
}

int weapon_area_effect_at(int w, int t, int d) {
    const WeaponRow* row = weapon_table_row(w);
    if (row == nullptr || !valid_ammo(t)) return 0;
    const weapon_stats s(*row);
    // A direct hit takes ring 0 even when the radius is zero.
    if (d == 0) return s.area_effect(0, t);
    const int radius = s.area_radius(t);
    if (d > radius) return 0;
    for (int ring = 0; ring < AreaRings; ++ring) {
        // Rings end at successive quarters of the radius, but not before twice the ring number,
        // which matters for small radii. With radius 10 the first two end at 2 and 5, so a
        // distance of 4 reads ring 1.
        const int64_t limit = std::max<int64_t>(static_cast<int64_t>(ring + 1) * radius / 4, 2 * ring);
        if (limit >= d) return s.area_effect(ring, t);
    }
    return 0;
}

bool weapon_can_engage(int w, int mode, int t, int r) {
    const WeaponRow* row = weapon_table_row(w);
    if (row == nullptr || !valid_ammo(t)) return false;
    const weapon_stats s(*row);
    // Type 1 serves indirect fire, 2 direct fire and 3 both.
    const int fire = s.fire_type();
    bool fits;
    switch (mode) {
        case EngageDirect: fits = fire == 2 || fire == 3; break;
        case EngageIndirect: fits = fire == 1 || fire == 3; break;
        case EngageAny:
        case -1: fits = fire >= 1 && fire <= 3; break;
        default: fits = false; break;
    }
    if (!fits) return false;
    if (r >= s.max_range(t) || r < s.min_range()) return false;
    // Smoke passes without an area effect; other ammunition needs at least 1 in ring 0.
    return t == SmokeAmmo || s.area_effect(0, t) >= 1;
}

// An unknown weapon gives -2, which callers can tell from the 0 given for smoke or a bad
// ammunition type.
int weapon_rating(int w, int r, int target_kind, int t) {
    const WeaponRow* row = weapon_table_row(w);
    if (row == nullptr) return -2;
    if (!valid_ammo(t) || t == SmokeAmmo) return 0;
    const weapon_stats s(*row);
    const int64_t e = weapon_effect_at_range(w, t, r);
    const int64_t m = weapon_range_margin(w, t, r);
    // Out of range, e and m are 0 but area is not, so infantry and point ratings can still be
    // above zero. Saturating it first keeps the later sums within 64 bits.
    const int64_t area = saturate(static_cast<int64_t>(s.area_effect(0, t)) * s.blast_radius(t));
    int64_t rating = 0;
    switch (target_kind) {
        // With RateByEffect, an effect of 60, a margin of 48 and 2 rounds per shot give (30 + 3) *
        // 2 = 66 plus the area. That flag wins if both are set; with neither the rating stays 0.
        case TargetInfantry:
            // Shifts, not divisions: a negative effect rounds down.
            if (s.rating_flags() & RateByEffect)
                rating = ((e >> 1) + (m >> 4)) * s.rounds_per_shot() + area;
            else if (s.rating_flags() & RateByAreaOnly)
                rating = (e >> 6) + (m >> 6) + 2 * area;
            break;
        // An effect of 20 rates 150 in the indirect branch and 12 in the power branch. Effects up
        // to 5 and up to 10 respectively rate 0, which also keeps a negative base out of pow.
        case TargetVehicle:
            // The indirect mode, not the direct one: weapons that can only
            // fire direct take the power branch.
            if (weapon_can_engage(w, EngageIndirect, t, r))
                rating = std::max<int64_t>(0, 10 * e - 50);
            else
                rating = static_cast<int64_t>(std::pow(static_cast<double>(std::max<int64_t>(0, e - 10)), 1.1));
            break;
        case TargetPoint:
            rating = (m / 32 + e / 4) * s.rounds_per_shot() + area;
            break;
        default:
            break;
    }
    // Exploding rounds are rated down, except the carried charges.
    if (s.area_radius(t) > 0 && !weapon_is_carried_charge(s.class_code())) {
        // Ammunition type 1 is halved against vehicles and left whole against other targets, where
        // the remaining types are quartered: 200 becomes 50.
        if (target_kind == TargetVehicle) {
            if (t == 1) rating /= 2;
        } else if (t != 1) {
            rating /= 4;
        }
    }
    return saturate(rating);
}

// The result stays within 1 to 999 and is 1 for an unknown weapon or type, so callers never
// receive zero.
int weapon_blast_value(int w, int t) {
    const WeaponRow* row = weapon_table_row(w);
    if (row == nullptr || !valid_ammo(t)) return 1;
    return std::clamp(weapon_stats(*row).blast_value(t), 1, 999);
}
