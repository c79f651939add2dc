// What the computer player and order plotting ask of the ownership map:
// cells, territory, front lines, distances, objectives, cover and taken
// cells. Every list is a new vector of copies in the map's cell order.
#include <algorithm>
#include <cmath>

#include "ai/ownership_map.h"
#include "ai/player_manager.h"

namespace QAI {

namespace {

// A map coordinate truncated toward zero; NaN and values beyond the int32
// range, which no grid has, become 0 or the range's ends before the cast.
int32_t Truncated(float v) {
    // NaN is the one value unequal to itself. It has to be caught first, because std::clamp would
    // pass it through and casting NaN to an integer is undefined.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31. The int32 maximum itself would round up to
    // 2147483648 as a float and overflow the cast.
    return static_cast<int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

bool HasGroups(const CMapCell& cell) { return !cell.assignedGroups.empty(); }

}  // namespace

CMapCell COwnershipMap::GetCell(int32_t x, int32_t y) const { return GetCellByIndex(GetCellIndex(x, y)); }

// A miss gives a default cell. The result is a copy either way, so changing it leaves the map as
// it is.
CMapCell COwnershipMap::GetCellByIndex(int32_t index) const {
    const CMapCell* cell = CellAtIndex(index);
    return cell ? *cell : CMapCell();
}

// Gives the map's own cell, so writes through the reference change the map. A miss gives scratch_,
// which is reset each time so that nothing written after an earlier miss shows through. Two misses
// share that one cell, so don't hold the reference across another call.
CMapCell& COwnershipMap::GetCellAt(int32_t x, int32_t y) {
    if (CMapCell* cell = CellAtIndex(GetCellIndex(x, y))) return *cell;
    scratch_ = CMapCell();
    return scratch_;
}

// ChooseCoverCell and IsCellTaken read these marks. After this call neither finds a cell occupied
// until groups are assigned again.
void COwnershipMap::ClearAssignedGroups() {
    for (CMapCell& cell : cells_) cell.ClearGroups();
}

std::vector<CMapCell> COwnershipMap::GetCellsOwnedBy(int32_t side) const {
    std::vector<CMapCell> owned;
    for (const CMapCell& cell : cells_)
        if (cell.owner == side) owned.push_back(cell);
    return owned;
}

// The lists are snapshots: a change of owner shows in GetFrontLine only after this has run again.
void COwnershipMap::BuildFrontLines() {
    for (int32_t side : {1, 0}) {
        std::vector<CMapCell> border;
        for (const CMapCell& cell : GetCellsOwnedBy(side)) {
            // One neighbour with a different owner is enough, whatever that owner's value is.
            const std::vector<CMapCell> around = GetNeighbourCells(cell.x, cell.y);
            if (std::any_of(around.begin(), around.end(), [side](const CMapCell& n) { return n.owner != side; }))
                border.push_back(cell);
        }
        frontLines_[side] = std::move(border);
    }
}

std::vector<CMapCell> COwnershipMap::GetFrontLine(int32_t side) const {
    return side == 0 || side == 1 ? frontLines_[side] : std::vector<CMapCell>();
}

// Compares every cell of side 1 with every cell of side 0. The result holds side 0's cell first
// and side 1's second, so a caller can index it by side, as CPlayer::FindAnchor does. It is empty
// when either side owns no cell.
std::vector<CMapCell> COwnershipMap::GetClosestCellPair() const {
    const std::vector<CMapCell> ones = GetCellsOwnedBy(1), zeros = GetCellsOwnedBy(0);
    // The best is kept whole: a later pair wins only below its integer part.
    int32_t best = 1000000;
    const CMapCell* pair[2] = {nullptr, nullptr};
    for (const CMapCell& a : ones)
        for (const CMapCell& b : zeros) {
            const float d = CellDistance(a.x, a.y, b.x, b.y);
            // For example, a first pair at 5.8 sets best to 5. A later pair at 5.3 is not below 5
            // and loses, while one at 4.9 wins and sets best to 4.
            if (d < static_cast<float>(best)) {
                best = static_cast<int32_t>(d);
                // The pointers lead into the two local lists, which stay unchanged until the cells
                // are copied out at the return.
                pair[0] = &b;
                pair[1] = &a;
            }
        }
    if (!pair[0]) return {};
    return {*pair[0], *pair[1]};
}

// The height is ignored, and a point outside the map counts as not own.
bool COwnershipMap::IsInOwnTerritory(float worldX, float, float worldZ) const {
    float x = 0.0f, y = 0.0f;
    WorldToMap(worldX, worldZ, x, y);
    const CMapCell* cell = CellAtIndex(GetCellIndex(Truncated(x), Truncated(y)));
    return cell && cell->owner == CPlayerManager::GetLocalSide();
}

std::vector<CMapCell> COwnershipMap::SortCellsByDistance(const std::vector<CMapCell>& cells, const CMapCell& from) {
    std::vector<CMapCell> sorted = cells;
    // Stable, so cells at equal distance keep their order from the input; std::sort would leave
    // that order open.
    std::stable_sort(sorted.begin(), sorted.end(), [&from](const CMapCell& a, const CMapCell& b) {
        return CellDistance(a.x, a.y, from.x, from.y) < CellDistance(b.x, b.y, from.x, from.y);
    });
    return sorted;
}

// Gives cell indices, not copies. A victoryControl of 2 counts for either side, but the cell must
// also be owned by the side asking.
std::vector<int32_t> COwnershipMap::GetOwnObjectiveCells(int32_t side) const {
    std::vector<int32_t> indices;
    for (const CMapCell& cell : cells_)
        if (cell.owner == side && (cell.victoryControl == side || cell.victoryControl == 2))
            indices.push_back(GetCellIndex(cell.x, cell.y));
    return indices;
}

// Takes the nearest objective and records it in chosenObjectives_, so the next call skips it and
// callers get different cells. The result therefore depends on the order of calls. It is -1, with
// nothing recorded, when no cell qualifies.
int32_t COwnershipMap::ChooseObjectiveCell(int32_t side, const Vec3& position) {
    // Measured in world units, from each cell's centre, so the limit keeps
    // objectives within 400 units of the task force.
    const float px = std::trunc(position.x), pz = std::trunc(position.z);
    // The comparison below is strict: a cell at exactly 400 is refused, and of two equally near
    // cells the lower index wins.
    float best = 400.0f;
    int32_t chosen = -1;
    for (int32_t index = 0; index < static_cast<int32_t>(cells_.size()); ++index) {
        const CMapCell& cell = cells_[size_t(index)];
        if (cell.victoryController != 2 && cell.victoryController != OpposingSide(side)) continue;
        if (std::find(chosenObjectives_.begin(), chosenObjectives_.end(), index) != chosenObjectives_.end()) continue;
        const Vec3 at = cell.GetWorldPosition();
        const float dx = at.x - px, dz = at.z - pz;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d < best) {
            best = d;
            chosen = index;
        }
    }
    if (chosen != -1) chosenObjectives_.push_back(chosen);
    return chosen;
}

// The search starts from the cell itself, so a neighbour must offer strictly more cover to replace
// it. With 3 here and neighbours of 3 and 5, the one with 5 is chosen. The cell's own index comes
// back when no neighbour is better, even if groups stand on it.
int32_t COwnershipMap::ChooseCoverCell(const CMapCell& cell) const {
    int32_t bestIndex = GetCellIndex(cell.x, cell.y);
    int32_t bestCover = CoverTotal(cell.x, cell.y);
    for (const CMapCell& n : GetNeighbourCells(cell.x, cell.y)) {
        if (n.owner != cell.owner || HasGroups(n)) continue;
        const int32_t cover = CoverTotal(n.x, n.y);
        if (cover > bestCover) {
            bestCover = cover;
            bestIndex = GetCellIndex(n.x, n.y);
        }
    }
    return bestIndex;
}

bool COwnershipMap::IsCellTaken(const CMapCell& cell) const {
    // Groups are looked up in the map, since the cell passed in may be a copy older than the
    // latest assignments.
    const CMapCell* own = CellAtIndex(GetCellIndex(cell.x, cell.y));
    if (own && HasGroups(*own)) return true;
    const std::vector<CMapCell> around = GetCellsAround(cell.x, cell.y, 1);
    return std::any_of(around.begin(), around.end(),
                       [&cell](const CMapCell& n) { return n.owner == cell.owner && HasGroups(n); });
}

}  // namespace QAI
