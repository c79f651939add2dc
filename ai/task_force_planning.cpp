// Task-force planning: placing the member groups on cells of the ownership
// map at the start of a battle, one deployment move each.
#include <vector>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "ai/player.h"
#include "ai/player_manager.h"
#include "ai/task_force.h"
#include "core/counted_ref.h"
#include "network/order_events.h"
#include "simulation/battle_tables.h"

namespace QAI {

namespace {

// The reference every list is sorted from: the owner's anchor cell.
CMapCell AnchorCell(const COwnershipMap& map, const CPlayer* owner) {
    float x = 0.0f, y = 0.0f;
    if (owner) owner->GetAnchorCell(x, y);
    return map.GetCell(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

bool IsFree(COwnershipMap& map, const CMapCell& cell) { return map.GetCellAt(cell.x, cell.y).assignedGroups.empty(); }

// Sends the group to the cell's world position as a deployment move.
void Deploy(int32_t player, int32_t group, const CMapCell& cell) {
    QV_Util::Ref<QV_Net::Event> order(
        new QV_Net::OrderMove(player, QV_AI::SelectList(group), QV_Net::OrderMove::kDeploy, 0, cell.GetWorldPosition()));
    CPlayerManager::IssueOrder(order.Get(), player);
}

}  // namespace

void CTaskForce::Place(std::set<int32_t>& work, int32_t x, int32_t y) {
    COwnershipMap* map = CMapManager::GetCurrentMap();
    if (!map || work.empty()) return;
    const int32_t group = *work.begin();
    CMapCell& cell = map->GetCellAt(x, y);
    cell.assignedGroups.push_back(group);
    Deploy(player_, group, cell);
    work.erase(group);
}

bool CTaskForce::PlaceOnFreeNeighbour(std::set<int32_t>& work, int32_t x, int32_t y) {
    COwnershipMap* map = CMapManager::GetCurrentMap();
    if (!map) return false;
    for (const CMapCell& n : map->GetNeighbourCells(x, y)) {
        if (n.owner != side_ || !IsFree(*map, n)) continue;
        Place(work, n.x, n.y);
        return true;
    }
    return false;
}

void CTaskForce::SpreadAndRemaining(std::set<int32_t>& work) {
    COwnershipMap* map = CMapManager::GetCurrentMap();
    const CMapCell anchor = AnchorCell(*map, Owner());
    // Each member on the nearest cell no group was sent near; one that finds
    // none waits for the last step.
    const std::vector<CMapCell> own = COwnershipMap::SortCellsByDistance(map->GetCellsOwnedBy(side_), anchor);
    const std::set<int32_t> members = work;
    for (int32_t group : members)
        for (const CMapCell& cell : own) {
            if (map->IsCellTaken(cell)) continue;
            std::set<int32_t> one{group};
            Place(one, cell.x, cell.y);
            work.erase(group);
            break;
        }
    const std::vector<CMapCell> again = COwnershipMap::SortCellsByDistance(map->GetCellsOwnedBy(side_), anchor);
    if (again.empty()) return;
    while (!work.empty()) Place(work, again.front().x, again.front().y);
}

// The working set: the members whose slot still holds a group.
static std::set<int32_t> WorkingSet(const std::set<int32_t>& members) {
    std::set<int32_t> work;
    for (int32_t m : members)
        if (group_at(m)) work.insert(m);
    return work;
}

void CTaskForce::PlanAdvance() {
    COwnershipMap* map = CMapManager::GetCurrentMap();
    if (!map) return;
    std::set<int32_t> work = WorkingSet(members_);
    const CMapCell anchor = AnchorCell(*map, Owner());
    const std::vector<CMapCell> front = COwnershipMap::SortCellsByDistance(map->GetFrontLine(side_), anchor);
    for (const CMapCell& cell : front) {
        if (map->IsCellTaken(cell)) continue;
        Place(work, cell.x, cell.y);
        if (!work.empty()) PlaceOnFreeNeighbour(work, cell.x, cell.y);
        break;
    }
    if (!work.empty())
        for (const CMapCell& cell : front) {
            if (!IsFree(*map, cell)) continue;
            Place(work, cell.x, cell.y);
            if (!work.empty()) PlaceOnFreeNeighbour(work, cell.x, cell.y);
            break;
        }
    SpreadAndRemaining(work);
}

void CTaskForce::PlanHold() {
    COwnershipMap* map = CMapManager::GetCurrentMap();
    if (!map) return;
    std::set<int32_t> work = WorkingSet(members_);
    for (int32_t index : map->GetOwnObjectiveCells(side_)) {
        const CMapCell cell = map->GetCellByIndex(index);
        if (map->IsCellTaken(cell)) continue;
        if (work.empty()) return;
        Place(work, cell.x, cell.y);
    }
    const CMapCell anchor = AnchorCell(*map, Owner());
    const std::vector<CMapCell> front = COwnershipMap::SortCellsByDistance(map->GetFrontLine(side_), anchor);
    bool placed = true;
    while (!work.empty() && placed) {
        placed = false;
        for (const CMapCell& cell : front) {
            if (map->IsCellTaken(cell)) continue;
            Place(work, cell.x, cell.y);
            if (!work.empty()) PlaceOnFreeNeighbour(work, cell.x, cell.y);
            placed = true;
            break;
        }
    }
    SpreadAndRemaining(work);
    // Every group placed on the side's cells so far, earlier task forces'
    // too, moves to the best cover beside its cell; the last move stands.
    for (const CMapCell& owned : map->GetCellsOwnedBy(side_)) {
        const std::vector<int32_t> groups = map->GetCellAt(owned.x, owned.y).assignedGroups;
        for (int32_t group : groups) {
            map->GetCellAt(owned.x, owned.y).RemoveGroup(group);
            const CMapCell target = map->GetCellByIndex(map->ChooseCoverCell(map->GetCell(owned.x, owned.y)));
            map->GetCellAt(target.x, target.y).assignedGroups.push_back(group);
            Deploy(player_, group, target);
        }
    }
}

}  // namespace QAI
