#pragma once
// The group fixture's battle, running, on a flat 16 x 16 map whose element
// rows carry the burn and crater flags, with recorders in place of the
// explosions, building damage and smoke, and a recording display seam for
// the sounds, flashes and thrown grenades.
//   elements: 0 open, 1 burnable (flag bit 17), 2 can be cratered (bit 11),
//   3 open with hull cover (position 23) and covers 13 = 5, 15 = 50, 16 = 70;
//   weapons as the unit fixture gives them, plus: row 1 the grenade (class
//   1002, area radius 9 for type 1), row 2 the rifle (no blast), row 3 a
//   shell of kind 4 (area radius 9 for types 1 and 4, effect by ring 40, 30,
//   20, 10, explosion size 2 for type 3, impact sound 333), row 4 the
//   vehicle blast (area radius 6 for type 1), row 5 a carried charge (class
//   1021, area radius 3 for type 4);
//   the lorry's type (row 0) and the gun's type (row 1) get armour, weights
//   and no-effect chances from SetArmour.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battlefield/sector_map.h"
#include "battlefield/small_map.h"
#include "core/random.h"
#include "group_fixture.h"
#include "simulation/combat_effects.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/unit_hits.h"
#include "support/recording_display.h"

inline bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

struct RecordedExplosion {
    int32_t weapon;
    Vec3 at;
    float size;
    int32_t kind;
    float heading;
};
struct RecordedSmoke {
    int32_t particles;
    Vec3 at;
    float duration;
    int32_t count;
    float size1, size2;
    int32_t kind;
};

class HitsFixture : public GroupFixture {
protected:
    static constexpr int kShell = 3;
    static constexpr int kBlastRow = 4;
    static constexpr int kCharge = 5;
    enum : int { kOpen = 0, kBurnable = 1, kCraterable = 2, kHullCover = 3 };

    static inline std::vector<RecordedExplosion> explosions;
    static inline std::vector<RecordedSmoke> smokes;
    static inline std::vector<float> building_damage;
    RecordingDisplay display;
    DisplaySeamScope display_scope{&display};
    std::vector<RecordedSound>& sounds = display.sounds;
    std::vector<int32_t>& stopped = display.stopped;
    std::vector<int32_t>& updated = display.updated;
    bool& playing = display.playing;

    void SetUp() override {
        GroupFixture::SetUp();
        AddType(3005, "Single", 1, 1, 0, {101101});
        const int weapons = Weapon_data_base->count;
        map = std::make_unique<SmallMap>(16);
        Weapon_data_base->count = weapons;  // the small map empties the weapon table
        elements_data_base[kBurnable][34] = 1 << 17;
        elements_data_base[kCraterable][34] = 1 << 11;
        ElementRecord& hull = elements_data_base[kHullCover];
        hull[13] = 5;
        hull[15] = 50;
        hull[16] = 70;
        hull[23] = 1;

        WeaponRow& grenade = Weapon_data_base->rows[1];
        grenade[9] = 1002;
        grenade[127 + 1] = 9;
        WeaponRow& shell = Weapon_data_base->rows[kShell];
        shell[11] = 4;
        shell[14] = 333;
        shell[40 + 3] = 2;
        for (int t : {1, 4}) {
            shell[127 + t] = 9;
            for (int ring = 0; ring < 4; ++ring) shell[132 + 5 * ring + t] = 40 - 10 * ring;
        }
        Weapon_data_base->rows[kBlastRow][127 + 1] = 6;
        WeaponRow& charge = Weapon_data_base->rows[kCharge];
        charge[9] = 1021;
        charge[127 + 4] = 3;

        explosions.clear();
        smokes.clear();
        building_damage.clear();
        CombatEffects.add_explosion = [](int32_t w, const Vec3& at, float size, int32_t kind, float heading) {
            explosions.push_back({w, at, size, kind, heading});
        };
        CombatEffects.damage_building = [](const Vec3&, float amount) { building_damage.push_back(amount); };
        CombatEffects.add_smoke = [](int32_t p, const Vec3& at, float d, int32_t c, float s1, float s2, int32_t k) {
            smokes.push_back({p, at, d, c, s1, s2, k});
            return 0;
        };
        UnitStepMs = 50;
        battle->running = true;
    }

    void TearDown() override {
        clear_rounds_in_flight();
        CombatEffects = default_combat_effects();
        TheTerrainMap = nullptr;
        TheSectorMap = nullptr;
        map.reset();
        UnitStepMs = 67;
        GroupFixture::TearDown();
    }

    // Builds the map (after any Element calls) and makes it the battle's.
    void BuildMap() {
        map->Build();
        TheTerrainMap = &map->map;
    }

    // A man of `side`, alone in his group, with no protection, standing at
    // the middle of cell (i, j).
    soldier& Man(int i, int j, int side = 0) {
        full_group* g = Build(3005, side);
        soldier& u = *g->first_unit;
        Place(u, i, j);
        for (int32_t& p : u.protection) p = 0;
        u.cover_b = 0;
        return u;
    }
    static void Place(soldier& u, int i, int j) {
        u.position = SmallMap::At(i, j, 0.0f);
        u.cell = i * 16 + j;
    }

    // Armour a on every location and facing, all weights on location `where`
    // (front, rear and side, and on top), no-effect chance `no_effect`.
    static void SetArmour(VehicleTypeRecord& t, int armour, int where, int no_effect) {
        for (int p = 104; p <= 119; ++p) t[p] = armour;
        for (int p = 120; p <= 133; ++p) t[p] = 0;
        if (where < 5) {
            t[120 + where] = 10;
            t[125 + where] = 10;
        } else {
            t[130] = 10;
        }
        t[131] = where == 0 ? 10 : 0;
        t[132] = where == 3 ? 10 : 0;
        t[133] = where == 2 ? 10 : 0;
        for (int p = 134; p <= 139; ++p) t[p] = no_effect;
    }

    // The first `n` raw draws of the generator after seeding with `seed`.
    static std::vector<int> Draws(uint32_t seed, int n) {
        CrtSrand(seed);
        std::vector<int> d;
        for (int k = 0; k < n; ++k) d.push_back(CrtRand());
        return d;
    }
    // The first seed from 1 whose first draws satisfy `want`; the generator is
    // then seeded with it.
    template <class Want>
    static uint32_t SeedWhere(int n, Want want) {
        for (uint32_t seed = 1; seed < 50000000; ++seed)
            if (want(Draws(seed, n))) {
                SeedCrtRand(seed);
                return seed;
            }
        ADD_FAILURE() << "no seed";
        return 0;
    }
    // Seeds so that the next draw modulo `mod` is `value`.
    static void NextDraw(int value, int mod = 1000) {
        SeedWhere(1, [&](const std::vector<int>& d) { return d[0] % mod == value; });
    }

    std::unique_ptr<SmallMap> map;
};
