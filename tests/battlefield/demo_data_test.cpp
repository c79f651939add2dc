// The demo installation's data bases load whole through the real loaders,
// and qova-db dumps them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "battle/data_bases.h"
#include "battle/game_data.h"
#include "battle/options.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "core/file_helpers.h"
#include "data_base_fixture.h"
#include "demo_installation.h"
#include "shell/battle_seam.h"
#include "win/debug.h"
#include "win/message_box.h"
#include "win/paths.h"

namespace {

// The installation the build lays out.
class BuiltInstallation : public AtInstallation {
protected:
    BuiltInstallation() : AtInstallation(GameDir()) {}
};

}  // namespace

TEST_F(DemoData, LoadsWithoutAnyBox) {
    EXPECT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes().front().text;
    EXPECT_GE(Unit_data_base->count, 20);
    EXPECT_GE(Weapon_data_base->count, 20);
    EXPECT_EQ(Vehicle_data_base->count, 4);
    EXPECT_GE(Group_data_base->count, 12);
    EXPECT_GE(ElementCount, 60);
}

TEST_F(DemoData, EveryIdResolves) {
    for (int i = 0; i < Unit_data_base->count; ++i) {
        const UnitTypeRecord& u = Unit_data_base->rows[i];
        for (int slot = 0; slot < 4; ++slot) {
            bool hasAmmo = false;
            for (int t = 0; t < 5; ++t) hasAmmo |= u[21 + 5 * slot + t] > 0;
            EXPECT_EQ(u[17 + slot] >= 0, hasAmmo) << u.text(0) << " slot " << slot;
        }
    }
    for (int i = 0; i < Group_data_base->count; ++i) {
        GroupTypeRecord& g = Group_data_base->rows[i];
        EXPECT_GT(g[180], 0) << g.text(0);
        for (int m = 0; m < g[180]; ++m) EXPECT_GE(g[24 + m], 0) << g.text(0) << " member " << m;
        if (g[178] != 0) {
            EXPECT_GE(g[23], 0) << g.text(0);
        }
        EXPECT_TRUE(Group_data_base->derive_type_indices(i)) << g.text(0);
    }
    for (int i = 0; i < Vehicle_data_base->count; ++i) {
        const VehicleTypeRecord& v = Vehicle_data_base->rows[i];
        EXPECT_GE(v[40], 0) << v.text(0);
        EXPECT_GT(v.real(29), 0.0f) << v.text(0);
    }
}

// Values the simulation reads by table row or by class code, not by name.
TEST_F(DemoData, RowsAndCodesTheSimulationReliesOn) {
    const weapon_data_base& w = *Weapon_data_base;
    // Slot 4 fights with row 0 and slot 3 throws row 1; a knocked-out
    // vehicle's blast is row 4. The German side shows its own rows.
    EXPECT_EQ(w.rows[0][9], 1000);
    EXPECT_EQ(w.rows[1][9], 1001);
    EXPECT_GT(w.rows[1][127], 0);
    EXPECT_GT(w.rows[4][127], 0);
    EXPECT_GT(w.rows[4][132], 0);
    bool germanHands = false, germanGrenade = false;
    for (int i = 0; i < w.count; ++i) {
        germanHands |= w.rows[i][9] == 12000;
        germanGrenade |= w.rows[i][9] == 12001;
        // Range bands stop at 19: longer ranges would read past the table.
        for (int t = 0; t < 5; ++t) EXPECT_LT(w.rows[i][55 + t], 1950) << w.rows[i].text(0);
        // Shaped charges fire type 2, whose one effect holds at every range.
        const int code = w.rows[i][9];
        if (code == 1017 || (code >= 12027 && code <= 12029)) {
            EXPECT_GT(w.rows[i][125], 0) << w.rows[i].text(0);
            EXPECT_GT(w.rows[i][57], 0) << w.rows[i].text(0);
        }
    }
    EXPECT_TRUE(germanHands);
    EXPECT_TRUE(germanGrenade);

    // Vehicle units copy unit type 0, which carries no weapon.
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(Unit_data_base->rows[0][17 + slot], -1);
    for (int i = 0; i < Unit_data_base->count; ++i) {
        const UnitTypeRecord& u = Unit_data_base->rows[i];
        for (int slot = 0; slot < 3; ++slot) {
            if (u[17 + slot] < 0) continue;
            const WeaponRow& weapon = w.rows[u[17 + slot]];
            const int code = weapon[9];
            // Indirect weapons belong to the mortar class set.
            if (weapon[20] == 1) {
                EXPECT_TRUE(code == 1018 || code == 1019 || code == 12031 || code == 12032) << u.text(0);
            }
            // The ready special weapons sit in slot 1 or 2 with type-2 rounds.
            if (code >= 12027 && code <= 12029) {
                EXPECT_NE(slot, 0) << u.text(0);
                EXPECT_GT(u[21 + 5 * slot + 2], 0) << u.text(0);
            }
        }
    }

    for (int i = 0; i < Group_data_base->count; ++i) {
        const GroupTypeRecord& g = Group_data_base->rows[i];
        // The initial strength counts the men, so losses show in the condition.
        EXPECT_EQ(g[15], g[180]) << g.text(0);
        if (g[178] == 0) continue;
        const VehicleTypeRecord& v = Vehicle_data_base->rows[g[23]];
        EXPECT_EQ(v[35], g[180]) << g.text(0);  // every crewman rides aboard
        if (v[24] > 3) {
            // Guns hold their ground: 10. The computer moves a group of
            // category 14-16 at the nearest tank every ten seconds, and a gun
            // pushed along by its crew never fired at the Sherman it crawled
            // toward; 8 and 9 sound tracks and 8 is no preferred target.
            EXPECT_EQ(g[21], 10) << g.text(0);
        } else {
            EXPECT_TRUE(g[21] >= 11 && g[21] <= 13) << g.text(0);  // tanks: hatches, kill tally
        }
    }
}

// A round that explodes craters up to (2k + 1)^2 cells round its point, k =
// (radius / 3) x 10 / 25, and every crater is a round of the crater row
// marking its own danger. Those marks must stay inside the round's own: a
// crater row marking like a 105 mm shell over 3 sectors turned each mortar
// bomb into a barrage, and the men round it broke without a shot at them.
TEST_F(DemoData, CratersMarkLessDangerThanTheRoundThatMadeThem) {
    const weapon_data_base& w = *Weapon_data_base;
    const WeaponRow* crater = nullptr;
    for (int i = 0; i < w.count; ++i)
        if (w.rows[i][9] == 1018) crater = &w.rows[i];
    ASSERT_NE(crater, nullptr);
    const auto sectors = [](int radius) { return (radius + 5) / 10; };
    const auto value = [](int v) { return v < 1 ? 1 : v > 999 ? 999 : v; };
    // Craters are launched as type 1 rounds.
    const int craterValue = value((*crater)[45 + 1]);
    const int craterSectors = sectors((*crater)[50 + 1]);
    for (int i = 0; i < w.count; ++i) {
        for (int t = 0; t < 5; ++t) {
            const int area = w.rows[i][127 + t];
            // Smoke marks no danger of its own.
            if (area < 1 || t == 3 || &w.rows[i] == crater) continue;
            const int k = (area / 3) * 10 / 25;
            const int cells = (2 * k + 1) * (2 * k + 1);
            EXPECT_LE(craterSectors, sectors(w.rows[i][50 + t])) << w.rows[i].text(0) << " type " << t;
            // The share of the way to 1,000 that all its craters together
            // move the centre sector, against the round's own.
            double left = 1.0;
            for (int c = 0; c < cells; ++c) left *= 1.0 - craterValue / 1000.0;
            EXPECT_LE(1.0 - left, value(w.rows[i][45 + t]) / 1000.0) << w.rows[i].text(0) << " type " << t;
        }
    }
}

TEST_F(DemoData, AnimationSetsAndElementRoles) {
    // Each infantry set the defaults borrow from, and each vehicle's crew set.
    for (int base : {0, 500, 1500, 4000})
        for (int n : {1, 2, 10, 19, 200, 208, 211}) EXPECT_TRUE(AnimRecordRead[base + n]) << base + n;
    for (int i = 0; i < Vehicle_data_base->count; ++i)
        EXPECT_TRUE(AnimRecordRead[Vehicle_data_base->rows[i][10] - 1 + 10]) << Vehicle_data_base->rows[i].text(0);
    EXPECT_STREQ(elements_data_base[59].text(0), "crater");
    EXPECT_TRUE(elements_data_base[18][34] & 8);  // building floor
    EXPECT_EQ(elements_data_base[19][34] & 1, 1);  // walls stop sight
    // Flag bit 2 marks water (elements 11 and 12): a man wades it at a fixed
    // cost and is never sent to stand in it. Ground that gives cover is
    // where a man is sent to stand, so it never carries the flag.
    for (int water : {11, 12}) EXPECT_TRUE(elements_data_base[water][34] & 4) << elements_data_base[water].text(0);
    for (int e = 0; e < 60; ++e) {
        if (e == 11 || e == 12) continue;
        EXPECT_FALSE(elements_data_base[e][34] & 4) << e << " " << elements_data_base[e].text(0);
    }
    // Flag bit 4 lays a mine in the cell: the marked minefield carries it,
    // and no hedge, wall, fence, wire or tank obstacle does (a man crossing
    // a hedge set off a mine in it).
    for (int e = 0; e < 60; ++e)
        EXPECT_EQ((elements_data_base[e][34] & 16) != 0, std::string(elements_data_base[e].text(0)) == "minefield_marked")
            << e << " " << elements_data_base[e].text(0);
    EXPECT_EQ(WeatherSightCosts[3], 20);
    EXPECT_EQ(BuildingDamageTriggers[2][4], 540);
    EXPECT_EQ(BuildingDamageTriggers[3][4], 0);
}

TEST_F(DemoData, EveryTreeKindInUseSways) {
    // A kind without an "_ON" key follows the kind before it: when that one
    // took its own values, the kind needs its own keys too.
    load_tree_and_ground_data();
    for (int k = 0; k < TreeKinds; ++k) {
        if (!TreeKindUsed[k]) continue;
        EXPECT_GT(TreeKindSway[k].x_max, 0.0f) << TreeKindPrefix[k];
        EXPECT_GT(TreeKindSway[k].y_max, 0.0f) << TreeKindPrefix[k];
    }
}

TEST_F(DemoData, SoldierNamesForBothSides) {
    char name[26];
    for (int nation : {0, 1, 2, 3, 4}) {
        pick_soldier_name(nation, name);
        EXPECT_STRNE(name, "Unknown") << nation;
    }
}

// Start-up's data loading: every file opens (a missing one shows "Unable to
// open") and the tuning file holds every key its readers look up (a missing
// one writes "Could not find value").
TEST_F(BuiltInstallation, StartUpDataLoadingFindsEveryFileAndKey) {
    win::DebugOutputCapture notes;
    win::MessageBoxCapture boxes;
    GameBattleLockStep steps;
    SetBattleLockStep(&steps);
    load_tree_and_ground_data();
    init_game_data();
    release_game_data();
    SetBattleLockStep(nullptr);
    EXPECT_EQ(notes.Text(), "");
    for (const win::MessageBoxRecord& box : boxes.Boxes()) ADD_FAILURE() << box.text;
}

TEST(QovaDb, DumpsTheDemoInstallation) {
    const std::string game = GameDir().string();
    const std::string tool = (GameDir().parent_path() / "tools" / "qova-db" / "qova-db").string();
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "qova-db not built";
    FILE* out = ::popen((tool + " dump " + game + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    EXPECT_EQ(::pclose(out), 0) << text.substr(0, 200);
    EXPECT_NE(text.find("# units "), std::string::npos);
    // Positions named by the data files' headings; a derived one by its number.
    EXPECT_NE(text.find("unit 0\tName=\"Vehicle\"\t7=0\tTypeCode=1000\tProt0=0\t"), std::string::npos);
    EXPECT_NE(text.find("\tId=1000\t42=0\t"), std::string::npos);
    EXPECT_NE(text.find("vehicle 0\tName=\"M4A1 "
                        "Sherman\"\t7=0\tTypeCode=1001\tId=1101\tModelClass=8001\t"
                        "Text1=\"Sherman\"\tClass=2\tR25=12\tR26=24\t"),
              std::string::npos);
    EXPECT_NE(text.find("element 0\tName=\"open_ground\"\tV1=0\tHeight=0\tConceal0=50\t"), std::string::npos);
    EXPECT_NE(text.find("anim 1\t0=1\tFireFrame=0\tFlashFrames=0\tStride=0\tFrames=40\t"), std::string::npos);
    EXPECT_NE(text.find("# elements 60"), std::string::npos);

    out = ::popen((tool + " dump /no/such/folder 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    text.clear();
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    EXPECT_NE(::pclose(out), 0);
    EXPECT_EQ(text, "qova-db: /no/such/folder: no such folder\n");

    // An installation without data bases: one line, the first box.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / ("qova_db_empty_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    out = ::popen((tool + " dump " + empty.string() + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    text.clear();
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    EXPECT_NE(::pclose(out), 0);
    EXPECT_EQ(text, "qova-db: " + empty.string() + ": Unable to open data\\base\\3d_elements.txt\n");
    std::filesystem::remove_all(empty);
}

// Each side's group types carry their own icon number from 1 up and a cost;
// the accessors give the values of the files.
TEST_F(DemoData, GroupTypesHaveIconsAndCosts) {
    ASSERT_GE(GroupTypeTable::Count(), 2);
    std::vector<int> nextIcon(2, 1);
    for (int t = 0; t < GroupTypeTable::Count(); ++t) {
        const int side = GroupTypeTable::GetId(t) / 1000 - 1 >= 11 ? 1 : 0;
        EXPECT_EQ(GroupTypeTable::GetIconNumber(t), nextIcon[size_t(side)]++) << GroupTypeTable::GetFirstName(t);
        EXPECT_GT(GroupTypeTable::GetPurchaseCost(t), 0) << GroupTypeTable::GetFirstName(t);
    }
    const int rifles = find_group_type(1001), sherman = find_group_type(1006), panzer = find_group_type(20001);
    ASSERT_GE(rifles, 0);
    ASSERT_GE(sherman, 0);
    ASSERT_GE(panzer, 0);
    EXPECT_STREQ(GroupTypeTable::GetFirstName(rifles), "Rifle Squad");
    EXPECT_STREQ(GroupTypeTable::GetName(rifles), "US Rifle Squad");
    EXPECT_STREQ(GroupTypeTable::GetDescription(rifles), "Twelve riflemen under a sergeant, with a BAR.");
    EXPECT_EQ(GroupTypeTable::GetPurchaseCost(rifles), 100);
    EXPECT_EQ(GroupTypeTable::GetPurchaseCost(sherman), 300);
    EXPECT_EQ(GroupTypeTable::GetIconNumber(sherman), 5);
    EXPECT_EQ(GroupTypeTable::GetCategory(sherman), 11);
    EXPECT_EQ(GroupTypeTable::GetClass(rifles), 1);
    EXPECT_EQ(GroupTypeTable::GetArmyCode(rifles), 0);
    EXPECT_EQ(GroupTypeTable::GetArmyCode(panzer), 4);
    EXPECT_EQ(GroupTypeTable::GetArmyCategory(rifles), 0);
    EXPECT_EQ(GroupTypeTable::GetArmyCategory(panzer), 6);  // formation 12007
    EXPECT_EQ(GroupTypeTable::GetIconNumber(-1), -1);
    EXPECT_EQ(GroupTypeTable::GetPurchaseCost(GroupTypeTable::Count()), -1);
    EXPECT_STREQ(GroupTypeTable::GetName(GroupTypeTable::Count()), "");
}

// A man's skill, experience and further skills are per mille: the fire,
// morale and after-battle rules and the soldier page's bars all read them
// on 0-1000, so a man of the demo stands in its middle, not at its floor.
TEST_F(DemoData, CareerValuesArePerMille) {
    for (int i = 0; i < Unit_data_base->count; ++i) {
        const FactsTemplate& f = Unit_data_base->facts[i];
        // Skill, experience, marksmanship, the two further skills, close
        // combat and weapon handling.
        for (int at = 8; at <= 14; ++at) {
            EXPECT_GE(f[at], 200) << Unit_data_base->rows[i].text(0) << " position " << at;
            EXPECT_LE(f[at], 900) << Unit_data_base->rows[i].text(0) << " position " << at;
        }
    }
}

namespace {
int ElementNamed(const char* name) {
    for (int e = 0; e < ElementCount; ++e)
        if (std::string(elements_data_base[e].text(0)) == name) return e;
    return -1;
}
}  // namespace

// Sight reads a ground's concealment on 0-1000: a target lying on 250 or
// more is not seen beyond 200, on 500 beyond 100, on 750 beyond 25, and a
// man on 199 or less lies down. On 0-100 nobody was ever hidden and every
// man in the open went prone.
TEST_F(DemoData, GroundConcealsOnTheScaleSightReads) {
    struct Ground {
        const char* name;
        int prone_at_least;
    } hiding[] = {{"grass", 250},      {"field", 250},       {"tall_grass", 500},
                  {"wheat", 500},      {"light_woods", 500}, {"heavy_woods", 750},
                  {"orchard", 250},    {"hedge", 750},       {"bocage", 750}};
    for (const Ground& g : hiding) {
        const int e = ElementNamed(g.name);
        ASSERT_GE(e, 0) << g.name;
        EXPECT_GE(elements_data_base[e][9], g.prone_at_least) << g.name;
    }
    for (const char* seen : {"open_ground", "road", "dirt_road", "shallow_water", "bridge"}) {
        const int e = ElementNamed(seen);
        ASSERT_GE(e, 0) << seen;
        EXPECT_LT(elements_data_base[e][9], 250) << seen;
    }
    // Ground that hides a man lying down hides him crouching well enough
    // to stay up: below 200 he would drop, and at 200 on the ground stand
    // up again, every think.
    for (int e = 0; e < ElementCount; ++e) {
        if (elements_data_base[e][9] >= 200) {
            EXPECT_GE(elements_data_base[e][10], 200) << elements_data_base[e].text(0);
        }
    }
}

// A shell that sets the ground alight kills every man about the fire's
// start: green grass, pasture and marsh do not catch; ripe wheat, dry tall
// grass, woods and hedges do.
TEST_F(DemoData, OnlyDryGroundBurns) {
    constexpr int kBurns = 1 << 17;
    for (int e = 0; e < ElementCount; ++e) {
        const std::string name = elements_data_base[e].text(0);
        if (name.rfind("grass", 0) == 0 || name.rfind("field", 0) == 0 || name == "marsh") {
            EXPECT_FALSE(elements_data_base[e][34] & kBurns) << name;
        }
    }
    for (const char* dry : {"tall_grass", "wheat", "light_woods", "heavy_woods", "hedge"}) {
        const int e = ElementNamed(dry);
        ASSERT_GE(e, 0) << dry;
        EXPECT_TRUE(elements_data_base[e][34] & kBurns) << dry;
    }
}

// A sight line is blocked once its obscurement reaches 1,000: heavy fog
// lets men see each other only close in, within 60 cells, light fog
// within 150, while rain and snow leave the fields across in sight.
TEST_F(DemoData, FogShortensSight) {
    EXPECT_EQ(WeatherSightCosts[0], 0);
    EXPECT_LE(1000 / WeatherSightCosts[3], 60);
    EXPECT_LE(1000 / WeatherSightCosts[2], 150);
    EXPECT_GT(1000 / WeatherSightCosts[2], 60);
    for (int w : {1, 5}) EXPECT_GT(1000 / WeatherSightCosts[w], 100) << w;
}

// The screens name a group type by its second name: no two of a side's
// types may share one, or the task-force lists cannot be told apart.
TEST_F(DemoData, EachSidesGroupTypesHaveSecondNamesOfTheirOwn) {
    std::set<std::string> seen[2];
    for (int t = 0; t < GroupTypeTable::Count(); ++t) {
        const int side = GroupTypeTable::GetArmyCode(t) == 4 ? 1 : 0;
        const std::string name = GroupTypeTable::GetName(t);
        EXPECT_FALSE(name.empty()) << GroupTypeTable::GetFirstName(t);
        EXPECT_TRUE(seen[side].insert(name).second) << name;
    }
}
