#pragma once
// Weapon rows as combat reads them: the named positions of a row of
// Weapon_data_base, the class codes with special handling, and the small
// stateless functions the fire, hit and round code share (effect by range,
// range margin, area effect by ring, engagement test, rating, blast value).
//
// Combat reads a weapon row only through these names, never by position
// number. Nothing here keeps state or draws a random number, so both machines
// of a lock-step game get the same answers from the same table.
//
// Ammunition types are 0 to 4 (3 is smoke); ranges and distances are whole
// world units. A row index outside the table or an ammunition type outside
// 0 to 4 reads nothing: the functions answer 0 or false (the rating -2 for a
// bad row, the blast value 1).
#include <cstdint>

#include "battlefield/data_base.h"

constexpr int AmmoTypes = 5;
constexpr int SmokeAmmo = 3;
constexpr int RangeBands = 20;
constexpr int AreaRings = 4;

// Target kinds of weapon_rating.
constexpr int TargetInfantry = 0;
constexpr int TargetVehicle = 1;
constexpr int TargetPoint = 2;

// Engagement modes of weapon_can_engage.
constexpr int EngageDirect = 0;     // fire type 2 or 3
constexpr int EngageIndirect = 1;   // fire type 1 or 3
constexpr int EngageAny = 5000;     // fire type 1 to 3; -1 means the same

// The positions of a weapon row that combat reads.
namespace weapon_pos {
constexpr int class_code = 9;
constexpr int display_code = 10;
constexpr int weapon_kind = 11;
constexpr int rating_flags = 13;
constexpr int impact_sound = 14;
constexpr int shot_sound = 15;
constexpr int traverse_limit = 18;  // degrees a vehicle mount turns each side
constexpr int min_range = 19;
constexpr int fire_type = 20;
constexpr int rounds_per_magazine = 21;
constexpr int rounds_per_shot = 22;
constexpr int reload_tenths = 26;
constexpr int close_combat = 34;
constexpr int smoke_ignites = 36;
constexpr int explosion_size = 40;   // [t]
constexpr int blast_value = 45;      // [t]
constexpr int blast_radius = 50;     // [t]
constexpr int max_range = 55;        // [t]
constexpr int flash_size = 60;
constexpr int effect_band_0 = 65;    // [band]
constexpr int effect_band_1 = 85;    // [band]
constexpr int effect_band_4 = 105;   // [band]
constexpr int effect_2 = 125;
constexpr int effect_3 = 126;
constexpr int area_radius = 127;     // [t]
constexpr int area_effect = 132;     // [ring][t]: 132 + 5 x ring + t
}  // namespace weapon_pos

// rating_flags bits.
constexpr int RateByEffect = 1 << 0;
constexpr int RateByAreaOnly = 1 << 2;

// Read-only view of one weapon row by name. An index outside its table
// (ammunition type, range band, ring) reads 0 rather than a neighbouring
// field.
class weapon_stats {
public:
    explicit weapon_stats(const WeaponRow& row) : row_(row) {}

    int class_code() const { return row_[weapon_pos::class_code]; }
    int display_code() const { return row_[weapon_pos::display_code]; }
    int weapon_kind() const { return row_[weapon_pos::weapon_kind]; }
    int rating_flags() const { return row_[weapon_pos::rating_flags]; }
    int impact_sound() const { return row_[weapon_pos::impact_sound]; }
    int shot_sound() const { return row_[weapon_pos::shot_sound]; }
    int traverse_limit() const { return row_[weapon_pos::traverse_limit]; }
    int min_range() const { return row_[weapon_pos::min_range]; }
    int fire_type() const { return row_[weapon_pos::fire_type]; }
    int rounds_per_magazine() const { return row_[weapon_pos::rounds_per_magazine]; }
    int rounds_per_shot() const { return row_[weapon_pos::rounds_per_shot]; }
    int reload_tenths() const { return row_[weapon_pos::reload_tenths]; }
    int close_combat() const { return row_[weapon_pos::close_combat]; }
    int smoke_ignites() const { return row_[weapon_pos::smoke_ignites]; }
    int explosion_size(int t) const { return by_type(weapon_pos::explosion_size, t); }
    int blast_value(int t) const { return by_type(weapon_pos::blast_value, t); }
    int blast_radius(int t) const { return by_type(weapon_pos::blast_radius, t); }
    int max_range(int t) const { return by_type(weapon_pos::max_range, t); }
    int flash_size() const { return row_[weapon_pos::flash_size]; }
    int effect_band_0(int band) const { return by_band(weapon_pos::effect_band_0, band); }
    int effect_band_1(int band) const { return by_band(weapon_pos::effect_band_1, band); }
    int effect_band_4(int band) const { return by_band(weapon_pos::effect_band_4, band); }
    int effect_2() const { return row_[weapon_pos::effect_2]; }
    int effect_3() const { return row_[weapon_pos::effect_3]; }
    int area_radius(int t) const { return by_type(weapon_pos::area_radius, t); }
    int area_effect(int ring, int t) const {
        if (ring < 0 || ring >= AreaRings) return 0;
        return by_type(weapon_pos::area_effect + AmmoTypes * ring, t);
    }

private:
    int by_type(int first, int t) const { return t >= 0 && t < AmmoTypes ? row_[first + t] : 0; }
    int by_band(int first, int band) const {
        return band >= 0 && band < RangeBands ? row_[first + band] : 0;
    }

    const WeaponRow& row_;
};

// Row w of Weapon_data_base; null when there is no table or w lies outside
// 0 to count - 1.
const WeaponRow* weapon_table_row(int w);
// The class code of weapon w; 0 (no special handling) for a bad row.
int weapon_class_code(int w);
// Rounds per shot of the slot's weapon; 0 without a slot or a good row.
struct weapon_slot;
int weapon_slot_rounds_per_shot(const weapon_slot* slot);

// Class codes with special handling (position 9).
bool weapon_blast_ignites(int class_code);          // burnable cells catch fire, 800 in 1000
bool weapon_is_carried_charge(int class_code);      // may go off when its carrier is hit
bool weapon_never_against_infantry(int class_code);
bool weapon_is_ready_special(int class_code);       // reported ready by the interface
bool weapon_is_crater_weapon(int class_code);       // its explosion is the one a crater plays
// The classes the unit behaviour tells apart.
bool weapon_in_class_set_b(int class_code);
bool weapon_in_class_set_c(int class_code);
bool weapon_in_class_set_d(int class_code);
bool weapon_in_class_set_e(int class_code);
bool weapon_in_class_set_f(int class_code);

// Remaining-range margin: 0 outside min_range to max_range[t] (both ends
// inside); 500 for weapon_kind 0 or a max_range[t] that is not positive;
// else (max_range[t] - r) x 100 / max_range[t].
int weapon_range_margin(int w, int t, int r);

// Effect at range r: 0 outside min_range to max_range[t]; weapon_kind 0 has
// the first band of type 0 throughout; else band r / 100, one more when the
// rest exceeds 49, of the type's table (types 2 and 3 have one value).
// Bands past 19 read band 19.
int weapon_effect_at_range(int w, int t, int r);

// Effect of an explosion at Chebyshev distance d from its centre, by ring.
int weapon_area_effect_at(int w, int t, int d);

// Whether the weapon can fire type t at range r in the mode (EngageDirect,
// EngageIndirect, EngageAny or -1). Unlike the margin and the effect, the
// maximum range itself is out of reach here.
bool weapon_can_engage(int w, int mode, int t, int r);

// The number weapon and ammunition choice maximise, against target kind
// TargetInfantry, TargetVehicle or TargetPoint. -2 for a bad row.
int weapon_rating(int w, int r, int target_kind, int t);

// blast_value[t] bounded to 1..999, for the sector danger grid.
int weapon_blast_value(int w, int t);
