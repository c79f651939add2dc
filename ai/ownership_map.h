#pragma once
// The ownership map: a coarse grid over the battlefield, one cell per
// 10-unit sector, that records which side holds which ground and where the
// victory locations are. The battle file's control locations set the
// territory; while the map is active the controllers of the victory
// locations follow the sector grid's owner bytes once a second of game
// time. Scoring, the own-territory test of order plotting, the maps of the
// in-battle interface and the computer player's planning all read it.
//
// Coordinates: x is the column along world x, y the row along world z; the
// cell of (x, y) sits at index x * height + y. Lookups by coordinates clamp
// into the grid. A grid without cells (before Build, or a size below 1)
// answers every lookup with an empty cell (coordinates -1), owner -1 and
// world or map positions of 0. A cell whose sector lies outside the sector
// grid or the cover records has no owner byte (controller -1, held by
// nobody) and no cover (0).
//
// Lock-step: every machine builds the same grid from the same battle, and
// every query walks the cells in vector order.
#include <cstdint>
#include <utility>
#include <vector>

#include "battle/campaign.h"
#include "core/stopwatch.h"
#include "environment/geometry.h"

class LineBatch;
class StateFieldVisitor;

// Names the fields the battle's state list leaves out (its every-byte test).
struct StateListAccess;

namespace QAI {

// One side's influence in a cell, and a control location of a battle file.
struct CSideRecord {
    int32_t x = -1;
    int32_t y = -1;
    int32_t value = 0;
    int32_t side = 0;
};

// What a battle file says of a victory location: {controller, control,
// points}.
using VictoryLocationData = QV_GameSystem::LocationValue;

// One cell, handed out by value (a copy has its own assigned-group list).
class CMapCell {
public:
    // An empty cell: coordinates -1.
    CMapCell() { SetPosition(-1, -1); }
    CMapCell(int32_t x, int32_t y) { SetPosition(x, y); }

    // Victory values, influence and owner back to their construction values;
    // the coordinates and assigned groups stay.
    void Reset();
    void SetPosition(int32_t x, int32_t y);
    // The owner record becomes side record 2 when sides 0 and 1 have equal
    // values, else the record of the side with the larger value.
    void UpdateOwner();
    // The cell's centre as orders use it: corner A plus half the corners'
    // distance truncated to whole units, on the ground.
    Vec3 GetWorldPosition() const;
    // Removes every occurrence of the group; the rest keeps its order.
    void RemoveGroup(int32_t group);
    void ClearGroups() { assignedGroups.clear(); }

    int32_t victoryController = -1;  // 0, 1, 2 nobody; -1 not a victory location
    int32_t victoryControl = -1;     // the side it scores for, 2 either; -1 not one
    int32_t victoryPoints = 0;
    Vec3 cornerA{0, 0, 0};
    Vec3 cornerB{0, 0, 0};
    std::vector<int32_t> assignedGroups;  // groups the computer player sent here
    // The owner record: a copy of one of the side records.
    int32_t x = -1;
    int32_t y = -1;
    int32_t value = 0;
    int32_t owner = -1;  // 0, 1, 2 neither; -1 not computed
    CSideRecord sides[3];
};

// The grid's size, cells and coordinate transforms.
class CMap {
public:
    CMap() = default;
    virtual ~CMap() = default;
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    virtual void Update() {}
    virtual bool Build() {
        SetSize(10, 10);
        return true;
    }
    virtual void Clear() { cells_.clear(); }

    // Stores the size; Build makes the cells.
    void SetSize(int32_t width, int32_t height);
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }

    // x * height + y after clamping both into the grid; -1 for a size below 1.
    int32_t GetCellIndex(int32_t x, int32_t y) const;
    // Grid to world (x, z) and back, on the battle's world extents minus 2.
    void MapToWorld(float& x, float& y) const;
    void WorldToMap(float worldX, float worldZ, float& x, float& y) const;
    // True when the point lay outside the grid; it is moved to the border.
    bool ClampToMap(float& x, float& y) const;

protected:
    // The cell at the index; null outside the vector.
    const CMapCell* CellAtIndex(int32_t index) const;
    CMapCell* CellAtIndex(int32_t index);

    int32_t width_ = 0;
    int32_t height_ = 0;
    bool active_ = false;
    std::vector<CMapCell> cells_;  // column-major
};

// Grid distance, single precision.
float CellDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

class COwnershipMap : public CMap {
public:
    COwnershipMap();
    ~COwnershipMap() override;

    // While active: refreshes the victory controllers once more than 1000 ms
    // of game time have passed since the last refresh.
    void Update() override;
    // Clear, then one cell a grid point; owners stay -1.
    bool Build() override;
    // Inactive, no victory locations, no outlines, no cells. The chosen
    // objectives and the front lines stay.
    void Clear() override;
    // Both corners of every cell on the ground.
    void ComputeCellCorners();

    // The grid points within Chebyshev distance r + 1 but (x, y), column by
    // column, inside the grid.
    std::vector<std::pair<int32_t, int32_t>> GetNeighbourhood(int32_t x, int32_t y, int32_t r) const;
    std::vector<CMapCell> GetCellsAround(int32_t x, int32_t y, int32_t r) const;
    std::vector<CMapCell> GetNeighbourCells(int32_t x, int32_t y) const { return GetCellsAround(x, y, 0); }

    // The cell carries this side's influence only, then every owner is
    // recomputed.
    void SetControlValue(const CSideRecord& record);
    // Refused when the location would touch, also diagonally, a cell the
    // other side owns; side 2 is always admitted.
    bool CanAddControl(const CSideRecord& record) const;
    // -1 for coordinates outside the grid.
    int32_t GetCellOwner(int32_t x, int32_t y) const;

    void SetVictoryLocation(int32_t x, int32_t y, const VictoryLocationData& data);
    // The cell's entry becomes {-1, -1, 0} and it leaves the victory-location
    // list, so it no longer counts or gets a controller.
    void ClearVictoryLocation(int32_t x, int32_t y);
    const std::vector<int32_t>& GetVictoryLocations() const { return victoryLocations_; }
    // Each victory location's controller from its sector's owner byte.
    void RefreshVictoryControllers();
    // True for an empty list.
    bool AllVictoryLocationsHeldBy(int32_t side) const;
    // 0 for the beaten side of a stopped battle.
    int32_t GetVictoryPoints(int32_t side) const;
    int32_t GetVictoryScore(int32_t side) const { return 50 * GetVictoryPoints(side); }

    // Outlines of the owned cells in the owner's colour, for deployment.
    void DrawDebugLines();
    void ClearDebugLines();
    const std::vector<int32_t>& GetDebugLineIds() const { return debugLineIds_; }
    // The batch the outlines go to; null (the default) is the environment's.
    void UseLineBatch(LineBatch* batch) { lineBatch_ = batch; }

    // Copies of cells; GetCellAt gives the cell itself, for its groups.
    CMapCell GetCell(int32_t x, int32_t y) const;
    CMapCell GetCellByIndex(int32_t index) const;
    CMapCell& GetCellAt(int32_t x, int32_t y);
    // Every cell, in vector order; valid until the grid is made again.
    const std::vector<CMapCell>& GetCells() const { return cells_; }
    void ClearAssignedGroups();

    std::vector<CMapCell> GetCellsOwnedBy(int32_t side) const;
    // Each side's owned cells with a neighbour it does not own; side 1 first.
    void BuildFrontLines();
    std::vector<CMapCell> GetFrontLine(int32_t side) const;
    // Side 0's cell, then side 1's, at the smallest distance; empty when a
    // side owns nothing.
    std::vector<CMapCell> GetClosestCellPair() const;
    // The point's cell (the nearest border cell off the grid) belongs to the
    // local side.
    bool IsInOwnTerritory(float worldX, float worldY, float worldZ) const;
    // Nearest first; equal distances keep the list's order.
    static std::vector<CMapCell> SortCellsByDistance(const std::vector<CMapCell>& cells, const CMapCell& from);
    // The victory locations in the side's territory that count for it.
    std::vector<int32_t> GetOwnObjectiveCells(int32_t side) const;
    // The nearest victory location within 400 world units held by the enemy
    // or nobody and not handed out before; -1 none.
    int32_t ChooseObjectiveCell(int32_t side, const Vec3& position);
    // The free neighbour of the same owner with the most cover, else the cell.
    int32_t ChooseCoverCell(const CMapCell& cell) const;
    // A group was sent to the cell, or to a cell of the same owner within 2.
    bool IsCellTaken(const CMapCell& cell) const;

    // A sector's cover: the sum of the first 20 bytes of its record.
    static int32_t CoverTotal(int32_t x, int32_t y);

    // The lock-step fields in a fixed order: size, active flag, refresh
    // stopwatch, every cell, the victory-location list, the chosen
    // objectives and the front lines. The outline ids and the line batch
    // are the local drawing's.
    void VisitState(StateFieldVisitor& visitor);

private:
    friend struct ::StateListAccess;
    LineBatch* Lines() const;
    void DrawOutline(LineBatch& lines, const CMapCell& cell, const float colour[4]);

    std::vector<int32_t> chosenObjectives_;
    std::vector<CMapCell> frontLines_[2];
    std::vector<int32_t> debugLineIds_;
    Stopwatch refreshWatch_;
    std::vector<int32_t> victoryLocations_;
    LineBatch* lineBatch_ = nullptr;
    CMapCell scratch_;  // what GetCellAt gives on a grid without cells
};

}  // namespace QAI
