// Support fire on a flat 400 x 400 battlefield: the calls each player
// holds, the rounds, messages and sounds a request queues, their landing in
// due-time order, and the requests and entries refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/support_fire.h"
#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "core/random.h"
#include "core/stopwatch.h"
#include "shell/battle_seam.h"
#include "simulation/battle_tables.h"
#include "simulation/combat_effects.h"
#include "simulation/display_seam.h"
#include "simulation/order_record.h"
#include "simulation/soldier.h"
#include "simulation/unit_hits.h"
#include "tests/simulation/empty_battle.h"

namespace {

// A player's support call of the kind (0 artillery, 1 air, 2 naval).
order_record SupportCall(int32_t player, int32_t kind, const Vec3& target) {
    order_record order;
    order.kind = order_kind::support;
    order.player = player;
    // Only the family goes into the order. Which of its kinds is spent is the battle's choice: the
    // lowest one the player still has.
    order.mode = kind;
    order.point = target;
    return order;
}

// The C run-time generator, kept apart from the game's copy.
struct CrtModel {
    // Set by CrtModel m{seed} to the value Request gives SeedCrtRand, so model and game start on
    // the same sequence.
    uint32_t state;
    int Next() {
        // The arithmetic is unsigned and wraps at 32 bits, which the sequence depends on. The
        // result is bits 16 to 30, so 0 to 32767: seed 1 gives state 2745024 and the number 41.
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7fff);
    }
    // One draw, cut to thousandths from 0.000 to 0.999; a draw of 17422 gives 0.422.
    float Fraction() { return float(Next() % 1000) * 0.001f; }
    // The scattered point on the flat map, with whether it lies on it.
    Vec3 Scatter(const Vec3& c, float r, bool* inside = nullptr) {
        // Six draws, taken one after another in their own initialisers so that the order is fixed.
        // Calls placed straight into the sum below could be evaluated in another order and give
        // another point.
        const float a = Fraction(), b = Fraction(), cc = Fraction(), d = Fraction(), e = Fraction(), f = Fraction();
        // Per axis the first term stays within a quarter of r and the second within r, so a point
        // lies less than 1.25 r from c: under 50 for r = 40.
        const Vec3 p = {c.x + (a - 0.5f) * r / 2.0f + (cc - b) * r, 0.0f, c.z + (d - 0.5f) * r / 2.0f + (f - e) * r};
        // The bounds are half open: 0 is on the map, 400 is not.
        if (inside) *inside = p.x >= 0 && p.x < 400 && p.z >= 0 && p.z < 400;
        return p;
    }
};

// The arguments of one add_smoke call, kept as they came.
struct Smoke {
    int32_t particles;
    Vec3 at;
    float duration;
    int32_t count;
    float size1, size2;
    int32_t kind;
};
// RecordSmoke is a free function without access to the fixture, so its list stands at namespace
// level and SetUp empties it for each test.
std::vector<Smoke> g_smoke;
int32_t RecordSmoke(int32_t particles, const Vec3& at, float duration, int32_t count, float size1, float size2,
                    int32_t kind) {
    g_smoke.push_back({particles, at, duration, count, size1, size2, kind});
    return 0;
}

// One round that landed. The clock is read at the moment of the call, which lets a test compare
// the landing with the due time.
struct Impact {
    int32_t weapon, ammo_type;
    Vec3 point;
    soldier* unit;
    uint32_t clock;
};
std::vector<Impact> g_impacts;
bool RecordImpact(int32_t weapon, int32_t ammo_type, const Vec3& point, soldier* unit) {
    g_impacts.push_back({weapon, ammo_type, point, unit, GetGameClock()});
    return true;
}

struct Voice {
    int32_t id;
    Vec3 at;
    uint32_t clock;
};
// Notes each voice with its place and the game clock, and reports that no voice slot was taken.
class RecordingDisplay : public DisplaySeam {
public:
    int32_t PlayVoice(int32_t id, const Vec3& at, bool, bool, int32_t) override {
        voices.push_back({id, at, GetGameClock()});
        return NoVoiceSlot;
    }
    // The aircraft sounds among the voices (the message cues play too).
    std::vector<Voice> Aircraft() const {
        std::vector<Voice> out;
        for (const Voice& v : voices)
            if (v.id == 601 || v.id == 602) out.push_back(v);
        return out;
    }
    std::vector<Voice> voices;
};

// Player 0 on side 0, player 1 on side 1.
class Seats : public GameBattleLockStep {
public:
    int32_t PlayerCount() override { return players; }
    // Player 1 keeps side 1 even when players is lowered to 1, so a refusal in that case comes
    // from the player count and not from a missing side.
    int32_t PlayerSide(int32_t player) override { return player == 0 || player == 1 ? player : -1; }
    int32_t players = 2;
};

// Weapon rows by class code; side 1 has no row for artillery kind 3.
constexpr int32_t kCodes[] = {1001, 1040, 1041, 1042, 1043, 1044, 1038, 1039, 1004,
                              12075, 12076, 12077, 12079, 12065, 12066};
// SetUp appends the codes in this order to the weapon table, so an index here is also the row
// number: 1042 is row 3. A code that is not listed gives -1. Reordering the array moves both
// together.
int32_t RowOf(int32_t code) {
    for (int32_t i = 0; i < int32_t(std::size(kCodes)); ++i)
        if (kCodes[i] == code) return i;
    return -1;
}

// The three delays differ so that a request reading another family's option shows up in the queued
// times.
constexpr uint32_t kArtilleryDelay = 10000;
constexpr uint32_t kNavalDelay = 20000;
constexpr uint32_t kAirDelay = 30000;

class SupportFire : public ::testing::Test {
protected:
    void SetUp() override {
        create_data_base_tables();
        // Column 9 carries the class code a request looks its weapon up by. The count serves as
        // the next free row and is raised as the row is filled.
        for (int32_t code : kCodes) Weapon_data_base->rows[Weapon_data_base->count++][9] = code;
        battle = StartEmptyBattle();
        map = new terrain_map;
        // The limit of 400 in CrtModel::Scatter belongs to this size, 2.5 to each of the 160. If
        // one changes, the other has to follow.
        map->width = map->depth = 160;
        map->width_f = map->depth_f = 160.0f;
        TheTerrainMap = map;
        SetBattleLockStep(&seats);
        SetDisplaySeam(&display);
        CombatEffects.add_smoke = RecordSmoke;
        // Takes the place of resolve_shell_impact, so a landing round is written down with its
        // unit and goes no further.
        SupportRoundImpact = RecordImpact;
        g_smoke.clear();
        g_impacts.clear();
        options.artillery_delay = kArtilleryDelay;
        options.naval_delay = kNavalDelay;
        options.air_delay = kAirDelay;
        options.side = 0;
        TheOptions = &options;
        // From clock 0 a queued delay is also the due time.
        SetGameClock(0);
    }
    // The seats, display and options are members of the fixture, so the global pointers to them
    // are cleared here, before the fixture goes. The map is deleted once nothing global points to
    // it, and the units go before their battle.
    void TearDown() override {
        TheOptions = nullptr;
        SupportRoundImpact = resolve_shell_impact;
        CombatEffects = default_combat_effects();
        SetDisplaySeam(nullptr);
        SetBattleLockStep(nullptr);
        TheTerrainMap = nullptr;
        delete map;
        battle->delete_all_units();
        release_battle_scenario();
        clear_battle_tables();
        free_data_base_tables();
        SetGameClock(0);
    }

    bool Request(int32_t family, int32_t player, const Vec3& target, uint32_t seed) {
        // Seeding directly before the request makes its draws the first of the sequence, as in a
        // fresh CrtModel with that seed.
        SeedCrtRand(seed);
        const order_record order = SupportCall(player, family, target);
        switch (family) {
            case 0: return battle->request_artillery_support(order);
            case 1: return battle->request_air_support(order);
            default: return battle->request_naval_support(order);
        }
    }
    // Sets the counts from kind 0 upwards. In these tests kinds 0 to 3 are artillery, 4 is naval
    // and 5 to 8 are air. The list must not hold more than nine values, the length of a player's
    // row.
    void Counts(int32_t player, std::initializer_list<int32_t> nine) {
        int32_t k = 0;
        for (int32_t n : nine) battle->support_counts[player][k++] = n;
    }
    // Copies the entries in queue order, so they can be examined whatever the queue does next.
    std::vector<AISupportFireC> Queue() {
        std::vector<AISupportFireC> out;
        for (int32_t i = 0; i < battle->support_fire.Count(); ++i) out.push_back(battle->support_fire.At(i));
        return out;
    }
    soldier& Man(const Vec3& at, int32_t health = 1) {
        soldier& u = *unit_table[battle->new_unit(1101, false)];
        u.position = at;
        u.health = health;
        // 12345 is a marker: an alert sets the period to 0, so a man still showing 12345 was not
        // alerted.
        u.support_warning_timer.restart(12345);
        return u;
    }

    scenario* battle = nullptr;
    terrain_map* map = nullptr;
    Seats seats;
    RecordingDisplay display;
    QV_AI::AIOptionsC options;
};

const Vec3 kCentre = {200.0f, 0.0f, 200.0f};

TEST_F(SupportFire, EachFamilyTakesItsFirstKindLeftAndInvalidPlayersHaveNone) {
    // Player 0 has calls of kinds 1, 7 and 8. Artillery therefore answers 1, air 7 as the lower of
    // its two, and naval -1.
    Counts(0, {0, 2, 0, 0, 0, 0, 0, 3, 1});
    Counts(1, {1, 0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(battle->artillery_kind(0), 1);
    EXPECT_EQ(battle->air_support_kind(0), 7);
    EXPECT_EQ(battle->naval_support_kind(0), -1);
    EXPECT_EQ(battle->naval_support_kind(1), 4);
    EXPECT_EQ(battle->air_support_kind(1), -1);
    EXPECT_FALSE(battle->has_air_support(1));
    EXPECT_TRUE(battle->has_naval_support(1));
    // Two calls use up kind 1's two.
    EXPECT_TRUE(Request(0, 0, kCentre, 1));
    EXPECT_TRUE(battle->has_artillery(0));
    EXPECT_TRUE(Request(0, 0, kCentre, 2));
    EXPECT_FALSE(battle->has_artillery(0));
    EXPECT_EQ(battle->artillery_kind(0), -1);
    EXPECT_EQ(battle->support_count(0, 1), 0);

    int32_t before[2][9];
    // Taken after the two valid calls, so any difference at the end comes from the invalid ones.
    // The 18 values are the two rows of nine, which lie one after the other.
    std::copy(&battle->support_counts[0][0], &battle->support_counts[0][0] + 18, &before[0][0]);
    struct Case {
        // The values step just past both ends of the valid ranges, players 0 to 1 and kinds 0 to
        // 8, and also go well beyond them.
        int32_t player, kind;
    } invalid[] = {{-1, 0}, {2, 0}, {7, 4}, {0, -1}, {0, 9}, {1, 100}};
    for (const Case& c : invalid) {
        EXPECT_EQ(battle->support_count(c.player, c.kind), -1) << c.player << " " << c.kind;
        // Spending a call that does not exist must change no count; the comparison at the end of
        // the test checks this.
        battle->use_support(c.player, c.kind);
    }
    for (int32_t player : {-1, 2, 7}) {
        EXPECT_EQ(battle->artillery_kind(player), -1);
        EXPECT_EQ(battle->air_support_kind(player), -1);
        EXPECT_EQ(battle->naval_support_kind(player), -1);
        battle->use_artillery(player);
        battle->use_air_support(player);
        battle->use_naval_support(player);
    }
    // A battle of one player: player 1 is none.
    seats.players = 1;
    // Player 1 still has a naval call in the table, so the -1 can come only from the number of
    // players.
    EXPECT_EQ(battle->naval_support_kind(1), -1);
    EXPECT_EQ(battle->support_count(1, 0), -1);
    battle->use_support(1, 0);
    // The table is read directly because support_count now answers -1 for player 1.
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 9; ++k) EXPECT_EQ(battle->support_counts[p][k], before[p][k]) << p << " " << k;
}

// The barrage of an artillery (family 0) or naval (2) call by the model.
struct BarrageCase {
    const char* name;
    int32_t family, player, kind;
    Vec3 target;
    // call_code and call_delay belong to the entry announcing the barrage; code is the class code
    // of the weapon that every round carries.
    int32_t call_code, call_delay, code;
    float salvo_scatter, round_scatter;
    // The round step is added after each of the four rounds, the last included, and the salvo step
    // on top. Artillery salvos thus start 4 * 500 + 2000 = 4000 ms apart, naval ones 4 * 200 +
    // 2500 = 3300 ms.
    int32_t round_step, salvo_step;
};

TEST_F(SupportFire, ArtilleryAndNavalCallsQueueTheCallThenEveryRoundInside) {
    const BarrageCase cases[] = {
        {"artillery side 0", 0, 0, 2, kCentre, 37, 10000, 1042, 40.0f, 10.0f, 500, 2000},
        {"artillery side 1", 0, 1, 0, {120.0f, 0.0f, 330.0f}, 37, 10000, 12075, 40.0f, 10.0f, 500, 2000},
        {"artillery at the edge", 0, 0, 0, {1.0f, 0.0f, 398.0f}, 37, 10000, 1040, 40.0f, 10.0f, 500, 2000},
        {"naval side 0", 2, 0, 4, kCentre, 41, 20000, 1044, 60.0f, 6.0f, 200, 2500},
        {"naval side 1 at the edge", 2, 1, 4, {399.0f, 0.0f, 5.0f}, 41, 20000, 12079, 60.0f, 6.0f, 200, 2500},
    };
    for (uint32_t seed : {7u, 1234u, 99991u})
        for (const BarrageCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            // All cases share one battle, so the queue, the smoke list and the counts are reset
            // for each of them.
            battle->support_fire.Clear();
            g_smoke.clear();
            Counts(c.player, {0, 0, 0, 0, 0, 0, 0, 0, 0});
            battle->support_counts[c.player][c.kind] = 1;
            ASSERT_TRUE(Request(c.family, c.player, c.target, seed));
            EXPECT_EQ(battle->support_count(c.player, c.kind), 0);
            ASSERT_EQ(g_smoke.size(), 1u);
            // The smoke marks the target itself, without scatter, and there is one puff call for
            // the whole barrage.
            const Smoke& s = g_smoke[0];
            EXPECT_EQ(s.particles, 20);
            EXPECT_EQ(s.at.x, c.target.x);
            EXPECT_EQ(s.at.z, c.target.z);
            EXPECT_EQ(s.duration, 15.0f);
            EXPECT_EQ(s.count, 20);
            EXPECT_EQ(s.size1, 5.0f);
            EXPECT_EQ(s.size2, 10.0f);
            EXPECT_EQ(s.kind, 4);

            // The model must draw in the request's order: the number of salvos, the random delay,
            // then six draws per scattered point. One draw more or less shifts everything after
            // it.
            CrtModel m{seed};
            // Three to five salvos. Seed 7 first draws 61, and 61 % 3 + 3 makes 4.
            const int salvos = m.Next() % 3 + 3;
            // With seed 7 the second draw is 17422, which adds 2422: the first artillery round is
            // due at 12422, the second at 12922, and the second salvo starts at 16422.
            int32_t t = c.call_delay + m.Next() % 5000;
            struct Round {
                Vec3 p;
                int32_t delay;
            };
            std::vector<Round> rounds;
            for (int salvo = 0; salvo < salvos; ++salvo) {
                // Each salvo scatters its own centre around the target, and its rounds then
                // scatter around that centre, not around the target.
                const Vec3 centre = m.Scatter(c.target, c.salvo_scatter);
                for (int r = 0; r < 4; ++r) {
                    bool inside = false;
                    const Vec3 p = m.Scatter(centre, c.round_scatter, &inside);
                    // A round off the map is left out of the queue, but it has used its six draws
                    // and still takes its time step, so later rounds keep their places and times.
                    if (inside) rounds.push_back({p, t});
                    t += c.round_step;
                }
                t += c.salvo_step;
            }
            const std::vector<AISupportFireC> q = Queue();
            // The extra entry is the call, which comes first in the queue.
            ASSERT_EQ(q.size(), rounds.size() + 1);
            // Salvo and round scatter together stay under 50 + 12.5 for artillery and 75 + 7.5 for
            // naval fire, so the cases with such a target lose no round at the edge.
            if (c.target.x > 100 && c.target.x < 300) { EXPECT_EQ(rounds.size(), size_t(4 * salvos)); }
            EXPECT_GE(salvos, 3);
            EXPECT_LE(salvos, 5);
            EXPECT_EQ(q[0].message_code, c.call_code);
            EXPECT_EQ(q[0].side, c.player);
            EXPECT_EQ(q[0].delay, c.call_delay);
            EXPECT_EQ(q[0].weapon, -1);
            EXPECT_EQ(q[0].point.x, c.target.x);
            for (size_t i = 0; i < rounds.size(); ++i) {
                const AISupportFireC& e = q[i + 1];
                EXPECT_EQ(e.active, 1);
                EXPECT_EQ(e.message_code, -1);
                EXPECT_EQ(e.side, -1);
                EXPECT_EQ(e.weapon, RowOf(c.code));
                EXPECT_EQ(e.ammo_type, 1);
                EXPECT_EQ(e.delay, rounds[i].delay) << i;
                // Compared exactly, not within a tolerance, so Scatter has to do its float
                // arithmetic in the same order as the game.
                EXPECT_EQ(e.point.x, rounds[i].p.x) << i;
                EXPECT_EQ(e.point.z, rounds[i].p.z) << i;
                EXPECT_EQ(e.point.y, 0.0f);
            }
        }
}

TEST_F(SupportFire, WithoutAWeaponRowTheCallIsUsedAndMarkedButNothingQueued) {
    Counts(1, {0, 0, 0, 1, 0, 0, 0, 0, 0});  // kind 3: side 1 has no row 12078
    SeedCrtRand(5);
    EXPECT_FALSE(battle->request_artillery_support(SupportCall(1, 0, kCentre)));
    // The call is spent and the smoke laid even though the request fails, unlike a request for a
    // bad target, which leaves both alone.
    EXPECT_EQ(battle->support_count(1, 3), 0);
    EXPECT_EQ(g_smoke.size(), 1u);
    EXPECT_TRUE(battle->support_fire.Empty());
    // This path takes no random number, so the sequence is left where it was for whatever draws
    // next.
    EXPECT_EQ(RandDrawCount, 0u);
}

struct AirCase {
    int32_t player, kind;
    int32_t sound;
    // The patterns expected of the kind: 5 lays A, 6 lays A and C, 7 lays A and B, 8 lays D alone.
    bool a, b, c, d;
};

TEST_F(SupportFire, AirCallsQueueTheCallTheSoundAndTheirPatternsAcrossTheRun) {
    const AirCase cases[] = {{0, 5, 602, true, false, false, false}, {1, 5, 602, true, false, false, false},
                             {0, 6, 602, true, false, true, false},  {0, 7, 602, true, true, false, false},
                             {1, 7, 602, true, true, false, false},  {1, 8, 601, false, false, false, true}};
    for (uint32_t seed : {3u, 777u, 4242u, 31337u})
        for (const AirCase& c : cases) {
            SCOPED_TRACE("player " + std::to_string(c.player) + " kind " + std::to_string(c.kind) + " seed " +
                         std::to_string(seed));
            battle->support_fire.Clear();
            Counts(c.player, {0, 0, 0, 0, 0, 0, 0, 0, 0});
            battle->support_counts[c.player][c.kind] = 1;
            ASSERT_TRUE(Request(1, c.player, kCentre, seed));
            EXPECT_EQ(battle->support_count(c.player, c.kind), 0);

            CrtModel m{seed};
            // The whole run is scattered once. These six draws, the one for the heading and the
            // one for the delay make eight in all.
            const Vec3 centre = m.Scatter(kCentre, 15.0f);
            const float theta = float(m.Next() % 1000) * 0.001f * 3.14159265f;
            // theta runs from 0 to just under pi. Taking absolute values folds the heading into
            // the quarter where x and z both grow: an angle of 135 degrees gives 0.707 for both
            // parts.
            const double ux = std::fabs(std::cos(double(theta))), uz = std::fabs(std::sin(double(theta)));
            // One time for the whole run; the sound and the rounds are all placed relative to it.
            const int32_t t = int32_t(kAirDelay) + m.Next() % 5000;

            const std::vector<AISupportFireC> all = Queue();
            int calls = 0, sounds = 0;
            int count[4] = {};  // patterns A-D by weapon and ammunition
            for (const AISupportFireC& e : all) {
                if (e.message_code == 39) {
                    ++calls;
                    EXPECT_EQ(e.side, c.player);
                    EXPECT_EQ(e.delay, int32_t(kAirDelay));
                    continue;
                }
                if (e.message_code >= 0) {
                    ++sounds;
                    EXPECT_EQ(e.message_code, c.sound);
                    EXPECT_EQ(e.side, -1);
                    // The aircraft is heard 3000 ms ahead of the run's time, without regard to the
                    // patterns' own offsets.
                    EXPECT_EQ(e.delay, t - 3000);
                    continue;
                }
                // Offsets from the centre along and across the run.
                const double dx = e.point.x - centre.x, dz = e.point.z - centre.z;
                // Projects the offset on the unit vector (ux, uz) and on its perpendicular. As the
                // vector has length 1, both results are in map units.
                const double along = dx * ux + dz * uz, across = -dx * uz + dz * ux;
                int pattern = -1;
                double expect_across = 0;
                int32_t base = 0;
                if (e.weapon == RowOf(c.player == 0 ? 1038 : 12065) && e.ammo_type == 0) {
                    pattern = 0;
                    expect_across = 1.5;
                    base = 2000;
                } else if (e.weapon == RowOf(c.player == 0 ? 1039 : 12066)) {
                    pattern = 1;
                    EXPECT_EQ(e.ammo_type, c.player == 0 ? 2 : 0);
                    expect_across = 2.5;
                    base = 4000;
                } else if (e.weapon == RowOf(1004) && std::fabs(along) < 0.01 && std::fabs(across) < 0.01) {
                    // Patterns C and D use the same weapon for both players, so the position
                    // decides: C lies on the centre, D 5.0 to one side or the other.
                    pattern = 2;
                    base = 6000;
                } else if (e.weapon == RowOf(1004)) {
                    pattern = 3;
                    expect_across = 5.0;
                    base = 6000;
                }
                ASSERT_GE(pattern, 0) << "weapon " << e.weapon;
                if (pattern >= 2) { EXPECT_EQ(e.ammo_type, 1); }
                ++count[pattern];
                // Rounds are spaced in whole units along the run. Rounding removes the float
                // error, and the next check makes sure the error was small.
                const long step = std::lround(along);
                EXPECT_NEAR(along, double(step), 1e-3);
                // The sign is dropped because rounds may lie on either side of the line.
                EXPECT_NEAR(std::fabs(across), expect_across, 1e-3) << "across the run";
                // The run moves one unit in 125 ms. A pattern A round 4 units past the centre
                // falls at t + 500 + 2000, one 4 units short of it at t + 1500.
                EXPECT_EQ(e.delay, t + 125 * int32_t(step) + base);
            }
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(sounds, 1);
            EXPECT_EQ(count[0], c.a ? 32 : 0);
            EXPECT_EQ(count[1], c.b ? 4 : 0);
            EXPECT_EQ(count[2], c.c ? 1 : 0);
            EXPECT_EQ(count[3], c.d ? 11 : 0);
        }
}

// Two calls 5000 ms apart, the second's delays shorter: every entry lands
// on the first step at or after its due time, in due-time order, once.
TEST_F(SupportFire, EntriesLandAtTheirDueTimeInDueTimeOrder) {
    // The first call's rounds start between 9000 and 13999, the second's between 6000 and 10999.
    // Rounds queued later can therefore be due earlier, and neither queue order nor the bare delay
    // gives the right order.
    options.artillery_delay = 9000;
    options.naval_delay = 1000;
    Counts(0, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    Counts(1, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    struct Due {
        Vec3 p;
        uint32_t due;
    };
    std::vector<Due> dues;
    // Records every round without an inside test, since scatter around the centre cannot reach the
    // edge. The due time is the clock at the request plus the delay.
    auto model = [&dues](uint32_t seed, uint32_t at, int32_t delay, float salvo_scatter, float round_scatter,
                         int32_t round_step, int32_t salvo_step) {
        CrtModel m{seed};
        const int salvos = m.Next() % 3 + 3;
        int32_t t = delay + m.Next() % 5000;
        for (int s = 0; s < salvos; ++s) {
            const Vec3 c = m.Scatter(kCentre, salvo_scatter);
            for (int r = 0; r < 4; ++r) {
                dues.push_back({m.Scatter(c, round_scatter), at + uint32_t(t)});
                t += round_step;
            }
            t += salvo_step;
        }
    };
    ASSERT_TRUE(Request(0, 0, kCentre, 11));
    model(11, 0, 9000, 40.0f, 10.0f, 500, 2000);
    SetGameClock(5000);
    ASSERT_TRUE(Request(2, 1, kCentre, 12));
    model(12, 5000, 1000, 60.0f, 6.0f, 200, 2500);

    constexpr uint32_t Step = 67;
    // Stepping starts before the earliest possible due time of 6000. The last round is due before
    // 32000, so the limit of 60000 only ends the loop if an entry never leaves the queue.
    for (uint32_t clock = 5000; clock < 60000 && !battle->support_fire.Empty(); clock += Step) {
        SetGameClock(clock);
        battle->process_support_fire();
    }
    EXPECT_TRUE(battle->support_fire.Empty());
    // The two call entries leave the queue as well but cause no impact, so only rounds are
    // counted.
    ASSERT_EQ(g_impacts.size(), dues.size());
    uint32_t last_due = 0;
    std::vector<bool> landed(dues.size());
    for (const Impact& hit : g_impacts) {
        // Each impact is paired with a due round by its exact point. Rounds already paired are
        // passed over, so a second landing finds no partner and fails below.
        size_t found = dues.size();
        for (size_t i = 0; i < dues.size(); ++i)
            if (!landed[i] && dues[i].p.x == hit.point.x && dues[i].p.z == hit.point.z) found = i;
        ASSERT_LT(found, dues.size()) << "a round landed twice or was never queued";
        landed[found] = true;
        EXPECT_GE(hit.clock, dues[found].due);
        // Landing at the first step means less than one step late: a round due at 9010 lands at
        // 9020, since the step before was 8953.
        EXPECT_LT(hit.clock, dues[found].due + Step) << "landed late";
        EXPECT_GE(dues[found].due, last_due) << "out of due-time order";
        last_due = dues[found].due;
    }
    // Nothing lands again.
    const size_t before = g_impacts.size();
    SetGameClock(200000);
    battle->process_support_fire();
    EXPECT_EQ(g_impacts.size(), before);
}

TEST_F(SupportFire, AnAircraftSoundWhoseDelayCameOutNegativePlaysOnTheFirstStep) {
    // The sound's delay is 1000 plus the random part minus 3000, so it is negative when that part
    // is below 2000; 500 gives -1500.
    options.air_delay = 1000;
    // A seed whose random part of the air delay is below 2000.
    uint32_t seed = 1;
    for (;; ++seed) {
        CrtModel m{seed};
        // Skips the six draws of the scatter and the one for the heading; the eighth is the random
        // part of the delay.
        for (int i = 0; i < 7; ++i) m.Next();
        if (m.Next() % 5000 < 2000) break;
    }
    Counts(0, {0, 0, 0, 0, 0, 1, 0, 0, 0});
    ASSERT_TRUE(Request(1, 0, kCentre, seed));
    SetGameClock(67);
    // One step at 67 ms must be enough. Read as a large unsigned number, the negative delay would
    // hold the sound back.
    battle->process_support_fire();
    const std::vector<Voice> sounds = display.Aircraft();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].id, 602);
    // The sound plays at the target the player gave, not at the scattered centre of the run.
    EXPECT_EQ(sounds[0].at.x, kCentre.x);
    EXPECT_EQ(sounds[0].at.z, kCentre.z);
}

TEST_F(SupportFire, ARoundStrikesTheManNearestItsPoint) {
    soldier& near = Man({100.5f, 0.0f, 100.0f});
    Man({300.0f, 0.0f, 300.0f});
    ASSERT_TRUE(battle->queue_support_fire({100.0f, 0.0f, 100.0f}, 0, 3, 1, -1, -1));
    // Both men are about 141 away from this point. The null unit expected below shows that the
    // nearest man counts only within some reach.
    ASSERT_TRUE(battle->queue_support_fire({200.0f, 0.0f, 200.0f}, 0, 4, 0, -1, -1));
    battle->process_support_fire();
    ASSERT_EQ(g_impacts.size(), 2u);
    EXPECT_EQ(g_impacts[0].unit, &near);
    EXPECT_EQ(g_impacts[0].weapon, 3);
    EXPECT_EQ(g_impacts[0].ammo_type, 1);
    EXPECT_EQ(g_impacts[1].unit, nullptr);
    EXPECT_EQ(g_impacts[1].weapon, 4);
}

TEST_F(SupportFire, AMessageAlertsTheFitAndWoundedMenNearItsPointASoundNobody) {
    const Vec3 p = {200.0f, 0.0f, 200.0f};
    soldier& fit = Man({249.0f, 0.0f, 200.0f});
    soldier& wounded = Man({200.0f, 0.0f, 151.0f}, 2);
    // The first two men stand 49 from the point and are alerted; this one at exactly 50 is not.
    // The next three are close enough but are left out for their state.
    soldier& far = Man({250.0f, 0.0f, 200.0f});
    soldier& down = Man({201.0f, 0.0f, 200.0f}, 3);
    soldier& dead = Man({202.0f, 0.0f, 200.0f}, 4);
    soldier& mounted = Man({203.0f, 0.0f, 200.0f});
    mounted.aboard_vehicle = 1;

    // A sound: played at its point, nobody alerted.
    ASSERT_TRUE(battle->queue_support_fire(p, 0, -1, -1, -1, 601));
    battle->process_support_fire();
    ASSERT_EQ(display.voices.size(), 1u);
    EXPECT_EQ(display.voices[0].id, 601);
    EXPECT_EQ(display.voices[0].at.x, p.x);
    // Every marker is still in place, including those of the two men the message will reach.
    for (const soldier* u : {&fit, &wounded, &far, &down, &dead, &mounted})
        EXPECT_EQ(u->support_warning_timer.period, 12345);

    // Side 1's air call: the local side 0 reads the warning.
    ASSERT_TRUE(battle->queue_support_fire(p, 0, -1, -1, 1, 39));
    battle->process_support_fire();
    EXPECT_EQ(battle->messages.message_count(), 1);
    EXPECT_EQ(fit.support_warning_timer.period, 0);
    EXPECT_EQ(wounded.support_warning_timer.period, 0);
    for (const soldier* u : {&far, &down, &dead, &mounted}) EXPECT_EQ(u->support_warning_timer.period, 12345);
    // Side 0's own call is not told to side 0.
    ASSERT_TRUE(battle->queue_support_fire(p, 0, -1, -1, 0, 37));
    battle->process_support_fire();
    // The count from side 1's call is still standing, so 1 means that nothing was added.
    EXPECT_EQ(battle->messages.message_count(), 1);
}

TEST_F(SupportFire, RequestsOffTheBattlefieldOrOfNoPlayerDoNothing) {
    // Player 0 has a call in every family, so a refusal cannot be put down to an empty count.
    Counts(0, {1, 0, 0, 0, 1, 1, 0, 0, 0});
    // Comparisons with NaN are false, so a check that only refuses x below 0 or from 400 up would
    // let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t player;
        Vec3 target;
    } cases[] = {{0, {-5.0f, 0.0f, 200.0f}},  {0, {400.0f, 0.0f, 200.0f}}, {0, {200.0f, 0.0f, 1000.0f}},
                 {0, {nan, 0.0f, 200.0f}},    {7, kCentre},                {-1, kCentre}};
    for (const Case& c : cases)
        for (int32_t family : {0, 1, 2}) {
            EXPECT_FALSE(Request(family, c.player, c.target, 9)) << c.player << " " << c.target.x << " " << family;
            EXPECT_TRUE(g_smoke.empty());
            EXPECT_TRUE(battle->support_fire.Empty());
            // A refused request spends nothing; with a bad player number, player 0's calls must be
            // untouched too.
            EXPECT_EQ(battle->support_count(0, 0), 1);
            EXPECT_EQ(battle->support_count(0, 4), 1);
            EXPECT_EQ(battle->support_count(0, 5), 1);
        }
}

TEST_F(SupportFire, QueueingRefusesRoundsOffTheMapOrOfNoWeaponAndMessagesOfNoSide) {
    // Valid rows run from 0 to weapons - 1; the cases try -1, weapons itself and the last valid
    // row.
    const int32_t weapons = Weapon_data_base->count;
    struct Case {
        Vec3 p;
        int32_t weapon, ammo, side, code;
        // Of the accepted cases, the message at x = -50 shows that only rounds are held to the
        // map, and the sound shows that side -1 is allowed there although -2 is not.
        bool queued;
    } cases[] = {
        {{-0.1f, 0, 5}, 0, 1, -1, -1, false},   {{5, 0, 400.0f}, 0, 1, -1, -1, false},
        {kCentre, -1, 1, -1, -1, false},         {kCentre, weapons, 1, -1, -1, false},
        {kCentre, 0, -2, -1, -1, false},         {kCentre, -1, -1, 2, 37, false},
        {kCentre, -1, -1, -2, 39, false},        {kCentre, weapons - 1, -1, 1, -1, true},
        {{-50, 0, 5}, 4, 7, 0, 41, true},        {kCentre, -1, -1, -1, 602, true},
    };
    for (const Case& c : cases) {
        battle->support_fire.Clear();
        EXPECT_EQ(battle->queue_support_fire(c.p, 100, c.weapon, c.ammo, c.side, c.code), c.queued)
            << c.weapon << " " << c.ammo << " " << c.side << " " << c.code;
        ASSERT_EQ(battle->support_fire.Count(), c.queued ? 1 : 0);
        if (!c.queued) continue;
        const AISupportFireC& e = battle->support_fire.At(0);
        // A round has no side; a message or sound no weapon.
        EXPECT_EQ(e.side, c.code < 0 ? -1 : c.side);
        EXPECT_EQ(e.weapon, c.code < 0 ? c.weapon : -1);
        EXPECT_EQ(e.ammo_type, c.code < 0 ? c.ammo : -1);
        EXPECT_EQ(e.delay, 100);
    }
}

}  // namespace
