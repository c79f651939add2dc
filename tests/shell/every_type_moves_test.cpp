// Every man type and every vehicle type of the demo data bases walks or
// drives where it is sent: alone in a group of its own on the test field's
// open ground, marched 60 units, then moved 60 with caution, then assaulted
// 60 (three waypoints given at once), each unit ends every leg within 5 of
// the leg's point or of its place there (the cell its move chose, within
// the cover search's reach of the point), and the group follows its orders
// to the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "battle/battle_script.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "network/net_manager.h"
#include "shell/scripted_battle.h"
#include "shell/windowless_battle_fixture.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"

namespace {

// Group type positions as the loaded data bases hold them.
constexpr int TypeCode = 14;
constexpr int Strength = 15;
constexpr int VehicleRow = 23;
constexpr int MemberRows = 24;     // 12 unit rows, -1 none
constexpr int MemberCodes = 165;   // 12 codes: team x 100000 + unit id
constexpr int VehicleId = 178;
constexpr int ArmyCode = 181;
// Unit and vehicle type ids.
constexpr int UnitId = 41;
constexpr int VehicleTypeId = 9;
// The group types made here for one man each.
constexpr int FirstLoneType = 90000;

// Open ground of the field, clear of the hedge (z 90) and the rise.
const Vec3 kStart = {25, 0, 15};
const Vec3 kLegs[3] = {{25, 0, 75}, {85, 0, 75}, {85, 0, 15}};
const int kModes[3] = {1, 2, 0};  // march, caution, assault
constexpr float kNear = 5.0f;
// The cover search looks 5 cells of 2.5 about the point.
constexpr float kPlaceReach = 12.5f;

struct Mover {
    std::string name;
    int group_type = -1;
};

float Across(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class EveryTypeMoves : public WindowlessBattleTest {
protected:
    EveryTypeMoves() : WindowlessBattleTest("battle_field.wld") {}
    void SetUp() override {
        WindowlessBattleTest::SetUp();
        if (Group_data_base) types_ = Group_data_base->count;
    }
    // The data bases as loaded for whatever runs next in the process.
    void TearDown() override {
        battle_.Destroy();
        if (Group_data_base && types_ >= 0) Group_data_base->count = types_;
        WindowlessBattleTest::TearDown();
    }

    // A group type of one man of unit row `unit`, copied from a group type
    // without a vehicle of the man's army.
    static int LoneManType(int unit, int army) {
        const int id = Unit_data_base->rows[unit][UnitId];
        for (int r = 0; r < Group_data_base->count; ++r) {
            const GroupTypeRecord& from = Group_data_base->rows[r];
            if (from[VehicleId] != 0 || from[ArmyCode] != army) continue;
            GroupTypeRecord& row = Group_data_base->rows[Group_data_base->count];
            row = from;
            const int code = FirstLoneType + id;
            row[TypeCode] = code;
            row[Strength] = 1;
            row[VehicleRow] = 0;
            for (int k = 0; k < 12; ++k) row[MemberRows + k] = row[MemberCodes + k] = -1;
            row[MemberRows] = unit;
            row[MemberCodes] = 100000 + id;
            ++Group_data_base->count;
            return code;
        }
        return -1;
    }

    // Every man type some group type fields, alone, and every vehicle type
    // in the first group type that fields it.
    static std::vector<Mover> Movers(bool vehicles) {
        std::vector<Mover> movers;
        if (vehicles) {
            for (int v = 0; v < Vehicle_data_base->count; ++v) {
                const int id = Vehicle_data_base->rows[v][VehicleTypeId];
                for (int r = 0; r < Group_data_base->count; ++r)
                    if (Group_data_base->rows[r][VehicleId] == id) {
                        movers.push_back({Vehicle_data_base->rows[v].text(0), Group_data_base->rows[r][TypeCode]});
                        break;
                    }
            }
            return movers;
        }
        const int types = Group_data_base->count;
        for (int u = 0; u < Unit_data_base->count; ++u) {
            const int id = Unit_data_base->rows[u][UnitId];
            int army = -1;
            for (int r = 0; r < types && army < 0; ++r)
                for (int k = 0; k < 12; ++k)
                    if (Group_data_base->rows[r][MemberCodes + k] % 100000 == id &&
                        Group_data_base->rows[r][MemberCodes + k] != -1)
                        army = Group_data_base->rows[r][ArmyCode];
            if (army < 0) continue;  // a vehicle's own record
            movers.push_back({Unit_data_base->rows[u].text(0), LoneManType(u, army)});
        }
        return movers;
    }

    // The group sent along the three legs at once; each leg's end is taken
    // when the group moves on to the next (or, after the last, drops its
    // list), and every unit on the ground must stand within 5 of the leg's
    // point then.
    void Move(const Mover& mover, int max_ticks) {
        SCOPED_TRACE(mover.name);
        ASSERT_GE(mover.group_type, 0);
        battle_script script;
        script.world = "battle_field.wld";
        script.groups.push_back({0, 0, mover.group_type, kStart.x, kStart.z});
        for (int k = 0; k < 3; ++k) {
            battle_script_order o;
            o.turn = 5;
            o.groups = {0};
            o.primary = 0;
            o.mode = kModes[k];
            o.append = k > 0 ? 1 : 0;
            o.point = kLegs[k];
            script.orders.push_back(o);
        }
        std::string error;
        ASSERT_TRUE(battle_.Build(script, error)) << error;
        const full_group* g = group_table[0];
        ASSERT_NE(g, nullptr);
        int leg = -1;
        // Each unit's place on the leg as the last tick before it ended
        // left it: the next leg's start chooses the next place at once.
        std::map<int32_t, Vec3> places;
        for (int tick = 0; tick < max_ticks && leg < 3; ++tick) {
            std::map<int32_t, Vec3> before = places;
            battle_.Tick();
            ASSERT_FALSE(TheScenario->stopped) << "the battle ended at tick " << tick;
            for (const soldier* u = g->first_unit; u; u = u->next_in_group) places[u->index] = u->reserved_position;
            if (leg < 0) {
                if (g->orders.count == 3) leg = 0;
                continue;
            }
            ASSERT_EQ(g->status, GroupInPlay);
            const bool left = g->orders.count == 0 || g->orders.current != leg;
            if (!left) continue;
            for (const soldier* u = g->first_unit; u; u = u->next_in_group) {
                if (u->aboard_vehicle) continue;
                const Vec3 place = before[u->index];
                EXPECT_LE(Across(place, kLegs[leg]), kPlaceReach) << "leg " << leg << " place " << place.x << " "
                                                                  << place.z;
                // The group halts its men once its centre is at the point;
                // a man who walked on to his cell stands there.
                EXPECT_LE(std::min(Across(u->position, kLegs[leg]), Across(u->position, place)), kNear)
                    << "leg " << leg << " unit type " << u->unit_type_code << " at " << u->position.x << " "
                    << u->position.z << " place " << place.x << " " << place.z << " tick " << tick;
            }
            if (g->orders.count != 0) {
                ASSERT_EQ(g->orders.current, leg + 1) << "tick " << tick;
                ASSERT_EQ(g->orders.follow_player_orders, 1) << "tick " << tick;
            }
            leg = g->orders.count == 0 ? 3 : leg + 1;
        }
        EXPECT_EQ(leg, 3) << "still on leg " << leg << " after " << max_ticks << " ticks, at "
                          << g->first_unit->position.x << " " << g->first_unit->position.z;
        battle_.Destroy();
    }

    int types_ = -1;
};

}  // namespace

TEST_F(EveryTypeMoves, EveryManTypeEndsEachLegAtItsPoint) {
    const std::vector<Mover> men = Movers(false);
    ASSERT_GE(men.size(), 20u);
    for (const Mover& m : men) Move(m, 6000);
}

TEST_F(EveryTypeMoves, EveryVehicleTypeEndsEachLegAtItsPoint) {
    const std::vector<Mover> vehicles = Movers(true);
    ASSERT_EQ(vehicles.size(), 4u);
    for (const Mover& v : vehicles) Move(v, 12000);
}
