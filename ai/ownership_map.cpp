// The ownership map: its grid, territory, victory locations and outlines.
#include "ai/ownership_map.h"

#include <algorithm>
#include <cmath>

#include "ai/player_manager.h"
#include "battle/scenario.h"
#include "battle/state_fields.h"
#include "battlefield/cover_map.h"
#include "battlefield/map_bounds.h"
#include "battlefield/sector_map.h"
#include "environment/environment.h"
#include "environment/lines.h"

namespace QAI {

namespace {

// Milliseconds; Update compares with "greater than", so exactly 1000 is not yet enough.
constexpr uint32_t kRefreshMs = 1000;

// The owner byte of the sector at (x, y), read as a signed 8-bit number;
// false for a point outside the sector grid.
bool SectorOwner(int32_t x, int32_t y, int32_t& owner) {
    const sector_map* sectors = TheSectorMap;
    if (!sectors || x < 0 || y < 0 || x >= sectors->width || y >= sectors->height) return false;
    const int64_t index = int64_t(x) * sectors->width + y;
    if (index >= sectors->count || index >= int64_t(sectors->cells.size())) return false;
    // The signed reading turns byte 255 into -1, the form RefreshVictoryControllers compares with.
    // On a false return the caller's variable is left untouched.
    owner = static_cast<int8_t>(sectors->cells[size_t(index)].owner);
    return true;
}

Vec3 OnGround(float x, float z) {
    Vec3 point{x, 0.0f, z};
    SnapToGround(&point);
    return point;
}

}  // namespace

// Corners stay as well. Each side record gets its index back as its side, because UpdateOwner
// copies that number into owner.
void CMapCell::Reset() {
    victoryController = -1;
    victoryControl = -1;
    victoryPoints = 0;
    value = 0;
    owner = -1;
    for (int32_t s = 0; s < 3; ++s) {
        sides[s].value = 0;
        sides[s].side = s;
    }
}

// The side records need the coordinates too: UpdateOwner copies x and y from the chosen record and
// would otherwise overwrite the cell's position with a stale one.
void CMapCell::SetPosition(int32_t cellX, int32_t cellY) {
    x = cellX;
    y = cellY;
    for (int32_t s = 0; s < 3; ++s) {
        sides[s].x = cellX;
        sides[s].y = cellY;
        sides[s].side = s;
    }
}

void CMapCell::UpdateOwner() {
    // Only sides 0 and 1 compete. Values 1 and 0 give side 0, and 0 and 0 give record 2. A value
    // in record 2 does not outweigh a difference between the other two.
    const CSideRecord& chosen = sides[1].value == sides[0].value ? sides[2]
                                : sides[1].value < sides[0].value ? sides[0]
                                                                  : sides[1];
    x = chosen.x;
    y = chosen.y;
    value = chosen.value;
    owner = chosen.side;
}

// Truncates twice, first the distance and then its half: corners 9.8 apart give 9, then 4. The
// corners must have been set by ComputeCellCorners; before that both are zero and every cell
// answers with the same point.
Vec3 CMapCell::GetWorldPosition() const {
    const int32_t h = static_cast<int32_t>(std::fabs(cornerB.x - cornerA.x)) / 2;
    const int32_t k = static_cast<int32_t>(std::fabs(cornerB.z - cornerA.z)) / 2;
    return OnGround(cornerA.x + static_cast<float>(h), cornerA.z + static_cast<float>(k));
}

void CMapCell::RemoveGroup(int32_t group) { std::erase(assignedGroups, group); }

void CMap::SetSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

int32_t CMap::GetCellIndex(int32_t x, int32_t y) const {
    // Comes before the clamping, since std::clamp needs an upper bound that is not below the lower
    // one. The -1 makes CellAtIndex return null.
    if (width_ < 1 || height_ < 1) return -1;
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // With width 4 and height 3, (2, 1) gives 7, and (9, -1) is clamped to (3, 0) and gives 9.
    // Build must append the cells in this same order.
    return x * height_ + y;
}

// Converts in place, with y becoming world z. With an extent of 102 and width 10, grid x 3 becomes
// 100 * 3 / 10 = 30, and x 10, one past the last column, becomes the far edge at 100.
void CMap::MapToWorld(float& x, float& y) const {
    const MapBoundsRecord& b = MapBounds::Get();
    x = width_ > 0 ? (b.landExtentX - 2.0f) * x / static_cast<float>(width_) : 0.0f;
    y = height_ > 0 ? (b.landExtentZ - 2.0f) * y / static_cast<float>(height_) : 0.0f;
}

// The inverse of MapToWorld: world x 30 on that grid gives 3 again. The result keeps its fraction
// and is not limited to the grid. The zero tests guard the divisions.
void CMap::WorldToMap(float worldX, float worldZ, float& x, float& y) const {
    const MapBoundsRecord& b = MapBounds::Get();
    const float usableX = b.landExtentX - 2.0f, usableZ = b.landExtentZ - 2.0f;
    x = width_ > 0 && usableX != 0.0f ? static_cast<float>(width_) * worldX / usableX : 0.0f;
    y = height_ > 0 && usableZ != 0.0f ? static_cast<float>(height_) * worldZ / usableZ : 0.0f;
}

bool CMap::ClampToMap(float& x, float& y) const {
    bool outside = false;
    auto clamp = [&outside](float& v, int32_t size) {
        if (v < 0.0f) {
            v = 0.0f;
            outside = true;
        } else if (v >= static_cast<float>(size)) {
            // The border is the last whole coordinate: on size 10, 12.5 becomes 9, while 9.9 is
            // inside and stays 9.9.
            v = static_cast<float>(size - 1);
            outside = true;
        }
    };
    // Two separate calls, so the second axis is corrected even when the first was already outside.
    clamp(x, width_);
    clamp(y, height_);
    return outside;
}

const CMapCell* CMap::CellAtIndex(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(cells_.size()) ? &cells_[size_t(index)] : nullptr;
}

CMapCell* CMap::CellAtIndex(int32_t index) {
    // Casting const away is sound because this overload is only reached on a non-const map.
    return const_cast<CMapCell*>(static_cast<const CMap*>(this)->CellAtIndex(index));
}

float CellDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const float dx = static_cast<float>(x2 - x1), dy = static_cast<float>(y2 - y1);
    return std::sqrt(dx * dx + dy * dy);
}

COwnershipMap::COwnershipMap() { refreshWatch_.Start(); }

COwnershipMap::~COwnershipMap() = default;

void COwnershipMap::Update() {
    // An inactive map leaves its stopwatch running, so the first Update after activation may
    // refresh at once.
    if (active_ && refreshWatch_.GetElapsed() > kRefreshMs) RefreshVictoryControllers();
}

bool COwnershipMap::Build() {
    // Drops the old cells first, so building again replaces the grid and does not append to it.
    Clear();
    if (width_ < 1 || height_ < 1) return true;
    // Each factor is widened before the multiplication, so the product is not computed in 32 bits.
    cells_.reserve(size_t(width_) * size_t(height_));
    // Columns outside, rows inside: a 2 by 3 grid is stored as (0,0), (0,1), (0,2), (1,0) and so
    // on, which is what x * height + y expects.
    for (int32_t x = 0; x < width_; ++x)
        for (int32_t y = 0; y < height_; ++y) cells_.emplace_back(x, y);
    return true;
}

void COwnershipMap::Clear() {
    active_ = false;
    // The list holds indices into cells_, so it must not outlive them.
    victoryLocations_.clear();
    ClearDebugLines();
    cells_.clear();
}

// Needs the final size and the built cells. Corner B is the grid point (x + 1, y + 1), so
// neighbouring cells share their corner points.
void COwnershipMap::ComputeCellCorners() {
    for (CMapCell& cell : cells_) {
        float ax = static_cast<float>(cell.x), ay = static_cast<float>(cell.y);
        float bx = static_cast<float>(cell.x + 1), by = static_cast<float>(cell.y + 1);
        MapToWorld(ax, ay);
        MapToWorld(bx, by);
        cell.cornerA = OnGround(ax, ay);
        cell.cornerB = OnGround(bx, by);
    }
}

std::vector<std::pair<int32_t, int32_t>> COwnershipMap::GetNeighbourhood(int32_t x, int32_t y, int32_t r) const {
    std::vector<std::pair<int32_t, int32_t>> points;
    // The loops then run only over offset 0. With r = 0 an inner cell gets its 8 neighbours and
    // the corner cell (0, 0) gets 3.
    if (r < 0) r = -1;  // nothing but (x, y) itself, which is left out
    for (int32_t dx = -(r + 1); dx <= r + 1; ++dx)
        for (int32_t dy = -(r + 1); dy <= r + 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            const int32_t px = x + dx, py = y + dy;
            if (px >= 0 && px < width_ && py >= 0 && py < height_) points.emplace_back(px, py);
        }
    return points;
}

// The cells are copies, so changing them does not change the grid.
std::vector<CMapCell> COwnershipMap::GetCellsAround(int32_t x, int32_t y, int32_t r) const {
    std::vector<CMapCell> around;
    for (const auto& [px, py] : GetNeighbourhood(x, y, r))
        if (const CMapCell* cell = CellAtIndex(GetCellIndex(px, py))) around.push_back(*cell);
    return around;
}

void COwnershipMap::SetControlValue(const CSideRecord& record) {
    CMapCell* cell = CellAtIndex(GetCellIndex(record.x, record.y));
    if (!cell || record.side < 0 || record.side > 2) return;
    // A later record for the same cell thus replaces the earlier one instead of competing with it.
    for (CSideRecord& s : cell->sides) s.value = 0;
    cell->sides[record.side].value = record.value;
    // Covers the whole grid, so the first accepted record also turns every cell without influence
    // from owner -1 to 2.
    for (CMapCell& c : cells_) c.UpdateOwner();
}

bool COwnershipMap::CanAddControl(const CSideRecord& record) const {
    if (record.side == 2) return true;
    // Keeps the side a valid index for the scratch cell's records below.
    if (record.side < 0 || record.side > 2) return false;
    CMapCell scratch;
    scratch.sides[record.side].value = record.value;
    // Lets the normal rule decide whom the record would make owner: side 0 with value 1 gives 0,
    // but with value 0 the sides tie and give 2.
    scratch.UpdateOwner();
    // Only the neighbours are tested, not the cell itself. A record for side 0 beside a cell owned
    // by side 1 is refused.
    for (const CMapCell& n : GetNeighbourCells(record.x, record.y))
        if (OpposingSide(n.owner) == scratch.owner) return false;
    return true;
}

int32_t COwnershipMap::GetCellOwner(int32_t x, int32_t y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return -1;
    // Computed directly because GetCellIndex would clamp, and the range was checked above.
    const CMapCell* cell = CellAtIndex(x * height_ + y);
    // SetSize can change the height before Build makes new cells, and then the index may land on a
    // different cell. The stored coordinates reveal that.
    if (cell && cell->x == x && cell->y == y) return cell->owner;
    // Cells built for another size: the first cell of those coordinates.
    for (const CMapCell& c : cells_)
        if (c.x == x && c.y == y) return c.owner;
    return -1;
}

void COwnershipMap::SetVictoryLocation(int32_t x, int32_t y, const VictoryLocationData& data) {
    // Clamped, so a position off the grid marks the nearest border cell.
    const int32_t index = GetCellIndex(x, y);
    CMapCell* cell = CellAtIndex(index);
    if (!cell) return;
    cell->victoryController = data.controller;
    cell->victoryControl = data.control;
    cell->victoryPoints = data.points;
    // Setting a cell twice lists its index twice, but the entry is overwritten and
    // GetVictoryPoints counts by cell, so the points are not doubled.
    victoryLocations_.push_back(index);
}

void COwnershipMap::ClearVictoryLocation(int32_t x, int32_t y) {
    const int32_t index = GetCellIndex(x, y);
    CMapCell* cell = CellAtIndex(index);
    if (!cell) return;
    cell->victoryController = -1;
    cell->victoryControl = -1;
    cell->victoryPoints = 0;
    // Removes every occurrence, including those left by setting the cell more than once.
    std::erase(victoryLocations_, index);
}

// Works through the list only, so other cells keep controller -1. Owner byte 1 gives controller 1,
// 255 gives 2, and a value with no meaning here gives -1.
void COwnershipMap::RefreshVictoryControllers() {
    for (int32_t index : victoryLocations_) {
        CMapCell* cell = CellAtIndex(index);
        if (!cell) continue;
        int32_t b = 0;
        if (!SectorOwner(cell->x, cell->y, b))
            cell->victoryController = -1;
        else
            // The flags mark a location nobody holds with the cell owner 2, an
            // empty sector with 255: both mean nobody.
            cell->victoryController =
                b == 0 || b == 1 ? b : b == int8_t(kOwnerNone) || b == kOwnerNeither ? 2 : -1;
    }
    // Restarted here and not in Update, so a direct call also puts off the next timed refresh.
    refreshWatch_.Start();
}

// Reads the sector bytes directly instead of victoryController, so the answer does not wait for a
// refresh and holds for an inactive map too. One location without a readable sector is enough for
// false.
bool COwnershipMap::AllVictoryLocationsHeldBy(int32_t side) const {
    for (int32_t index : victoryLocations_) {
        const CMapCell* cell = CellAtIndex(index);
        int32_t b = 0;
        if (!cell || !SectorOwner(cell->x, cell->y, b) || b != side) return false;
    }
    return true;
}

int32_t COwnershipMap::GetVictoryPoints(int32_t side) const {
    // Checked first, because the cells may still name the beaten side as controller.
    if (TheScenario && TheScenario->stopped && side == TheScenario->beaten_side) return 0;
    int32_t points = 0;
    // Uses the controllers of the last refresh. A location of 100 points with control 2 and
    // controller 1 gives side 1 its 100 points, or 5000 in GetVictoryScore; with control 0 it
    // would give side 1 nothing.
    for (const CMapCell& cell : cells_)
        if (cell.victoryController == side && (cell.victoryControl == side || cell.victoryControl == 2))
            points += cell.victoryPoints;
    return points;
}

// A batch set by UseLineBatch goes first; otherwise the environment is asked on each call. The
// result can be null, which both callers test.
LineBatch* COwnershipMap::Lines() const {
    if (lineBatch_) return lineBatch_;
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects.lines;
}

void COwnershipMap::DrawOutline(LineBatch& lines, const CMapCell& cell, const float colour[4]) {
    float ax = static_cast<float>(cell.x), ay = static_cast<float>(cell.y);
    float bx = static_cast<float>(cell.x + 1), by = static_cast<float>(cell.y + 1);
    MapToWorld(ax, ay);
    MapToWorld(bx, by);
    // The corners go round the cell, so consecutive ones share an edge, and the modulo joins the
    // last to the first. Each is put on the ground separately, so the outline follows sloping land
    // at its corners.
    const Vec3 corners[4] = {OnGround(ax, ay), OnGround(bx, ay), OnGround(bx, by), OnGround(ax, by)};
    for (int32_t edge = 0; edge < 4; ++edge) {
        const int32_t slot = lines.AddLine(corners[edge], corners[(edge + 1) % 4]);
        // -1 means no line was added, so there is nothing to colour or to remove later.
        if (slot == -1) continue;
        lines.SetLineColours(slot, colour[0], colour[1], colour[2], colour[3]);
        debugLineIds_.push_back(slot);
    }
}

// Adds to what is already drawn; a second call without ClearDebugLines draws the outlines again
// and records those slots as well.
void COwnershipMap::DrawDebugLines() {
    LineBatch* lines = Lines();
    if (!lines) return;
    static constexpr float kOwn[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    static constexpr float kEnemy[4] = {1.0f, 0.5f, 0.5f, 1.0f};
    // Colours are relative to the local side, so the two players see the same cell in different
    // colours and the line ids can differ between machines.
    const int32_t local = CPlayerManager::GetLocalSide();
    for (const CMapCell& cell : cells_) {
        if (cell.owner == OpposingSide(local))
            DrawOutline(*lines, cell, kEnemy);
        else if (cell.owner == local)
            DrawOutline(*lines, cell, kOwn);
    }
}

// The slots belong to the batch they were added to, so the batch must not be switched between
// drawing and clearing. The ids are dropped even when there is no batch.
void COwnershipMap::ClearDebugLines() {
    if (LineBatch* lines = Lines())
        for (int32_t slot : debugLineIds_) lines->RemoveLine(slot);
    debugLineIds_.clear();
}

int32_t COwnershipMap::CoverTotal(int32_t x, int32_t y) {
    const sector_map* sectors = TheSectorMap;
    if (!CoverSectors || !sectors || x < 0 || y < 0 || x >= sectors->width || y >= sectors->height) return 0;
    // The cover records run column by column, like the sectors they summarise.
    const int64_t index = int64_t(x) * sectors->height + y;
    // The cover table has its own length, so the index is checked against it besides the sector
    // grid's size.
    if (index >= CoverSectorCount) return 0;
    int32_t total = 0;
    for (int32_t i = 0; i < 20; ++i) total += CoverSectors[index].bytes[i];
    return total;
}

namespace {

void VisitCell(StateFields& f, CMapCell& cell, const char* name, int32_t index) {
    f.enter(name, index);
    f("victory_controller", cell.victoryController);
    f("victory_control", cell.victoryControl);
    f("victory_points", cell.victoryPoints);
    f("corner_a", cell.cornerA);
    f("corner_b", cell.cornerB);
    // The count goes ahead of the entries, so lists of different length differ even where their
    // common entries match.
    f.value("assigned_groups", int64_t(cell.assignedGroups.size()));
    for (size_t k = 0; k < cell.assignedGroups.size(); ++k) f("assigned_group", cell.assignedGroups[k], int32_t(k));
    f("x", cell.x);
    f("y", cell.y);
    f("value", cell.value);
    f("owner", cell.owner);
    for (int32_t s = 0; s < 3; ++s) {
        f.enter("side", s);
        f("x", cell.sides[s].x);
        f("y", cell.sides[s].y);
        f("value", cell.sides[s].value);
        f("side", cell.sides[s].side);
        f.leave();
    }
    // Closes the enter at the top; every enter needs its leave, or later fields would be filed
    // under this cell.
    f.leave();
}

void VisitIndices(StateFields& f, const char* count, const char* name, std::vector<int32_t>& list) {
    f.value(count, int64_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i) f(name, list[i], int32_t(i));
}

}  // namespace

// The order of the calls is part of the state's layout, so it must be the same on every machine.
void COwnershipMap::VisitState(StateFieldVisitor& visitor) {
    StateFields f(visitor);
    f("width", width_);
    f("height", height_);
    f("active", active_);
    // The stopwatch belongs to the state because it decides in which tick the controllers next
    // change.
    f.watch("refresh", refreshWatch_);
    f.value("cells", int64_t(cells_.size()));
    for (size_t i = 0; i < cells_.size(); ++i) VisitCell(f, cells_[i], "cell", int32_t(i));
    VisitIndices(f, "victory_locations", "victory_location", victoryLocations_);
    VisitIndices(f, "chosen_objectives", "chosen_objective", chosenObjectives_);
    // The front lines hold copies of cells, which can differ from the grid's present ones, so they
    // are visited in full and not by index.
    for (int32_t side = 0; side < 2; ++side) {
        f.enter("front_line", side);
        f.value("cells", int64_t(frontLines_[side].size()));
        for (size_t i = 0; i < frontLines_[side].size(); ++i) VisitCell(f, frontLines_[side][i], "cell", int32_t(i));
        f.leave();
    }
}

}  // namespace QAI
