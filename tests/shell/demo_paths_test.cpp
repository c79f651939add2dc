// Every victory location of every demo battle is ground both sides can
// reach: from where each side stands at the battle's start, a man and a
// vehicle find a path to the cell the computer and the player send their
// groups to (the location's cell centre). A side without a tank of its own
// is tried with the battle's tank, from where its man stands; St Clair
// fields no tank (the Sherman is a reserve the player may buy).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "battle/battle_script.h"
#include "battle/scenario.h"
#include "battlefield/demo_installation.h"
#include "battlefield/terrain_map.h"
#include "shell/scripted_battle.h"
#include "shell/windowless_battle_fixture.h"
#include "simulation/battle_tables.h"
#include "simulation/movement_grid.h"
#include "simulation/path_finder.h"
#include "simulation/soldier.h"

namespace {

// The node expansions a unit's move may spend on its search.
constexpr int32_t kMoveBudget = 7500;

class DemoPaths : public WindowlessBattleTest {
protected:
    DemoPaths() : WindowlessBattleTest("crossroads.wld") {}

    // The first fit unit of the side that is a man on foot (kind 0) or a
    // vehicle that drives (kind 2); null when the side has none.
    static soldier* First(int32_t side, int32_t kind) {
        for (int32_t i = 0; i < std::min<int32_t>(TheScenario->unit_count, MaxUnits); ++i) {
            soldier* u = unit_table[i];
            if (u && u->side == side && u->health == 1 && u->vehicle_kind == kind && u->aboard_vehicle == 0) return u;
        }
        return nullptr;
    }

    // The first fit man on foot of the side whose cell the vehicle may
    // stand on; null when there is none.
    static const soldier* StandingFor(int32_t side, soldier& vehicle) {
        TheMovementGrid.requester = &vehicle;
        for (int32_t i = 0; i < std::min<int32_t>(TheScenario->unit_count, MaxUnits); ++i) {
            const soldier* u = unit_table[i];
            if (u && u->side == side && u->health == 1 && u->vehicle_kind == 0 && u->aboard_vehicle == 0 &&
                TheMovementGrid.cell_cost(TheTerrainMap->cell_x(u->position.x), TheTerrainMap->cell_z(u->position.z)) >= 0)
                return u;
        }
        return nullptr;
    }

    // Where the unit's search from the cell of the point from to the cell of
    // the point to ends, as a move order searches it.
    static path_point SearchEnd(soldier& unit, const Vec3& from, const Vec3& to) {
        path_request request;
        request.unit = &unit;
        const int32_t gx = TheTerrainMap->cell_x(to.x), gz = TheTerrainMap->cell_z(to.z);
        const int32_t sx = TheTerrainMap->cell_x(from.x), sz = TheTerrainMap->cell_z(from.z);
        TheMovementGrid.release_reserved_cells(unit.reserved_cell, unit);
        path_finder::search(request, TheMovementGrid, sx, sz, gx, gz, kMoveBudget, 0);
        if (unit.reserved_cell >= 0) TheMovementGrid.reserve_cells(unit.reserved_cell, unit);
        const path_point end = request.points.empty() ? path_point{sx, sz} : request.points.front();
        path_finder::free_request(request);
        return end;
    }

    void Reach(const std::string& name);

};

void DemoPaths::Reach(const std::string& name) {
    battle_script script;
    std::string error;
    ASSERT_TRUE(read_battle_script((SourceDir() / "tests" / "data" / "battles" / "demo" / (name + ".txt")).string(),
                                   script, error))
        << error;
    ASSERT_TRUE(battle_.Build(script, error)) << error;
    // Ten seconds of deployment, then the first turns of the battle.
    for (int i = 0; i < 160; ++i) battle_.Tick();
    const QAI::COwnershipMap* map = QAI::CMapManager::GetCurrentMap();
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(map->GetVictoryLocations().empty());
    for (int32_t side = 0; side < 2; ++side) {
        soldier* man = First(side, 0);
        ASSERT_NE(man, nullptr) << "side " << side;
        // A tank sets out from where it stands: its men about it bar the
        // cells of a man's place to it. The battle's tank sets out for a
        // side without one from the first place of its men a tank can
        // stand on (not a building's floor).
        soldier* vehicle = First(side, 2);
        Vec3 vehicle_start = vehicle ? vehicle->position : man->position;
        if (!vehicle && (vehicle = First(1 - side, 2))) {
            const soldier* place = StandingFor(side, *vehicle);
            ASSERT_NE(place, nullptr) << "side " << side;
            vehicle_start = place->position;
        }
        ASSERT_EQ(vehicle != nullptr, name != "stclair") << "side " << side;
        for (int32_t cell : map->GetVictoryLocations()) {
            const Vec3 at = map->GetCellByIndex(cell).GetWorldPosition();
            const path_point goal{TheTerrainMap->cell_x(at.x), TheTerrainMap->cell_z(at.z)};
            SCOPED_TRACE("side " + std::to_string(side) + " location at " + std::to_string(at.x) + " " +
                         std::to_string(at.z));
            EXPECT_EQ(SearchEnd(*man, man->position, at), goal) << "a man";
            if (vehicle) { EXPECT_EQ(SearchEnd(*vehicle, vehicle_start, at), goal) << "a vehicle"; }
        }
    }
}

}  // namespace

TEST_F(DemoPaths, Crossroads) { Reach("crossroads"); }
TEST_F(DemoPaths, RiverCrossing) { Reach("rivercrossing"); }
TEST_F(DemoPaths, StClair) { Reach("stclair"); }
TEST_F(DemoPaths, Village) { Reach("village"); }
TEST_F(DemoPaths, VireRiver) { Reach("vireriver"); }
