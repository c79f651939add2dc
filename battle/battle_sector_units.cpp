// The running battle as the danger grids read it: the scenario's unit table
// and chain, and the movement grid's occupants.
#include "battle/scenario.h"
#include "battlefield/sector_map.h"
#include "simulation/battle_tables.h"
#include "simulation/movement_grid.h"
#include "simulation/soldier.h"

namespace {

class BattleSectorUnits final : public sector_units {
public:
    int32_t unit_count() const override { return TheScenario ? TheScenario->unit_count : 0; }

    bool unit(int32_t index, sector_unit* out) const override {
        const soldier* u = unit_at(index);
        if (!u) return false;
        const soldier& s = *u;
        out->index = s.index;
        out->side = s.side;
        out->cell = s.cell;
        out->sector_index = s.sector_index;
        out->rank = s.facts.rank;
        out->aboard_vehicle = s.aboard_vehicle;
        out->vehicle_kind = s.vehicle_kind;
        out->health = s.health;
        out->surrendered = s.surrendered;
        return true;
    }

    void battle_units(std::vector<int32_t>& out) const override {
        out.clear();
        if (!TheScenario) return;
        // The chain is bounded by the table, so a damaged link cannot loop.
        for (const soldier* s = TheScenario->first_unit; s && out.size() < size_t(MaxUnits); s = s->next_in_battle)
            out.push_back(s->index);
    }

    int32_t occupant(int32_t cell) const override { return TheMovementGrid.occupant(cell); }
};

const BattleSectorUnits g_units;
// Installed before the entry point runs, as the class factory's entries are.
const bool g_installed = (TheSectorUnits = &g_units, true);

}  // namespace
