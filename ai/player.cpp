// The player record.
#include "ai/player.h"

#include <algorithm>
#include <cmath>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "ai/player_manager.h"
#include "battle/scenario.h"
#include "battle/state_fields.h"
#include "core/random.h"
#include "network/net_manager.h"
#include "core/counted_ref.h"
#include "network/order_events.h"
#include "simulation/display_seam.h"
#include "battlefield/data_base.h"
#include "core/archive.h"
#include "network/event.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"

// A save game names the record by this string, so it must stay the same for saves to be read back.
QV_DEFINE_FACTORY_CLASS(QAI::CPlayer, "CPlayer", QV_Util::Object)

namespace QAI {

namespace {

// The type a computer player falls back on when buying leaves its force
// empty, named by group-type id.
constexpr int32_t kFallbackTypeSide0 = 1001;
constexpr int32_t kFallbackTypeSide1 = 12001;

constexpr uint32_t kStartDelayMs = 3000;
constexpr uint32_t kOrderSpacingMs = 10;
constexpr uint32_t kFirstSupportMs = 120000;
constexpr uint32_t kLaterSupportMs = 60000;

// The category buckets.
constexpr int kInfantry = 0, kTank = 1, kHeavy = 2, kLight = 3, kIndirectFire = 4, kCommand = 5;

}  // namespace

CPlayer::CPlayer() {
    startTimer_.Start();
    orderTimer_.Start();
    supportTimer_.Start();
}

// The orders are released whether or not the player is active, because the queue holds a reference
// to each of them.
CPlayer::~CPlayer() {
    if (active_) {
        pendingInput_ = InputStop;
        taskForces_.clear();
        machine_.reset();
        active_ = false;
    }
    ReleasePendingOrders();
}

// Gives back the reference QueueOrder took for each order, then empties the list so no released
// pointer stays behind.
void CPlayer::ReleasePendingOrders() {
    for (QV_Net::Event* order : pendingOrders_) order->Release();
    pendingOrders_.clear();
}

// Two paths leave the idle state. InputPlan leads to planning, and InputPlanned back to idle.
// InputStart leads to starting, and InputRun on to running. InputStop ends the run, and a stopped
// player can be started again.
void CPlayer::BuildMachine() {
    struct Transition {
        int32_t state, input, next;
    };
    static constexpr Transition kTable[] = {
        {StateStarting, InputRun, StateRunning},   {StateRunning, InputStop, StateStopped},
        {StateStopped, InputStart, StateStarting}, {StateIdle, InputStart, StateStarting},
        {StateIdle, InputPlan, StatePlanning},     {StatePlanning, InputPlanned, StateIdle},
        {StatePlanning, InputStart, StateStarting},
    };
    machine_ = std::make_unique<CStateMachine>(StateIdle);
    // Relies on the state values running without a gap from StateStarting to StatePlanning.
    for (int32_t id = StateStarting; id <= StatePlanning; ++id) {
        // The second argument matches the state's number of rows in kTable: one for starting,
        // running and stopped, two for idle and planning. A row added to the table needs this
        // number changed as well.
        auto state = std::make_unique<CState>(id, id >= StateIdle ? 2 : 1);
        for (const Transition& t : kTable)
            if (t.state == id) state->AddTransition(t.input, t.next);
        machine_->AddState(std::move(state));
    }
    currentState_ = machine_->GetCurrentState();
}

// Sets the fields below and nothing else: group lists, timers, task forces and waiting orders stay
// as they were.
void CPlayer::Init(int32_t index) {
    index_ = index;
    name_ = QV_Util::String("PLAYER");
    side_ = -1;
    army_ = -1;
    BuildMachine();
    // The table has no row for this input in the idle state; it only leads out of planning.
    pendingInput_ = InputPlanned;
    active_ = true;
    points_ = 0;
}

// The input goes in first, then the state it leads to acts. An input set by that action is fed at
// the next update, so planning runs in one tick and the return to idle comes in the following one.
// Without a machine the state is 0, for which RunStateAction does nothing.
void CPlayer::Update() {
    currentState_ = machine_ ? machine_->StateTransition(pendingInput_) : 0;
    RunStateAction(currentState_);
}

void CPlayer::RunStateAction(int32_t state) {
    switch (state) {
    case StateStarting:
        if (startTimer_.GetElapsed() > kStartDelayMs) {
            ReadyTaskForces();
            pendingInput_ = InputRun;
        }
        // The first support call counts from the moment the player runs.
        supportTimer_.Start();
        break;
    case StateRunning:
        // The task forces run before the sending, so an order they queue in this tick can go out
        // in the same tick.
        for (const auto& taskForce : taskForces_) taskForce->Update();
        SendPendingOrder();
        break;
    case StatePlanning:
        // Has to come before Plan, which compares the strength of the collected groups and runs
        // the task forces built here.
        CollectGroups();
        Plan();
        BattleDisplay().ShowOwnershipOutlines();
        // Feeds the transition back to idle at the next update, so that one request gives one
        // plan.
        pendingInput_ = InputPlanned;
        BattleDisplay().JumpToNextOwnUnit();
        break;
    default:
        break;
    }
}

// Builds one task force from up to the given number of groups of a bucket, plus one infantry group
// if asked. A bucket that runs empty just gives fewer: three infantry groups taken in twos make
// one force of two and one of one.
template <class TaskForce>
void CPlayer::NewTaskForce(int bucket, int takes, bool withInfantry) {
    taskForces_.push_back(std::make_unique<TaskForce>());
    CTaskForce& taskForce = *taskForces_.back();
    // The set is ordered, so the group with the lowest index goes first. Erasing it keeps a group
    // out of a second task force and lets the loops in CollectGroups end.
    auto take = [&taskForce](std::set<int32_t>& from) {
        if (from.empty()) return;
        taskForce.AddGroup(*from.begin());
        from.erase(from.begin());
    };
    for (int i = 0; i < takes; ++i) take(buckets_[bucket]);
    if (withInfantry) take(buckets_[kInfantry]);
    // The id is the list's size after the append, so the first task force gets 1. Init comes after
    // the groups have been added.
    taskForce.Init(static_cast<int32_t>(taskForces_.size()), CTaskForce::MissionDefend, index_, side_);
}

void CPlayer::CollectGroups() {
    int32_t count = MaxGroups;
    // The scenario's count only shortens the scan; the cap at MaxGroups keeps it inside the table.
    // Without a scenario, or with a negative count, the whole table is read.
    if (TheScenario && TheScenario->group_count >= 0) count = std::min(TheScenario->group_count, count);
    for (int32_t i = 0; i < count; ++i) {
        const full_group* g = group_table[i];
        if (g && g->side == side_) AddOwnGroup(i);
    }
    for (int32_t i : ownGroups_) {
        const full_group* g = group_at(i);
        if (!g) continue;
        const int32_t c = g->category();
        // The default for every category not tested below, so a group of an unlisted category
        // still gets a task force.
        int bucket = kInfantry;
        if (c == 7 || c == 20)
            bucket = kIndirectFire;
        else if (c >= 17 && c <= 19)
            bucket = kCommand;
        else if (c >= 11 && c <= 13)
            bucket = kTank;
        else if (c >= 14 && c <= 16)
            bucket = kHeavy;
        else if (c >= 8 && c <= 10)
            bucket = kLight;
        // The order of the loops below decides who gets infantry: tanks first, then the light
        // bucket, and the rest pairs up. With two tank groups, one light and five infantry, three
        // infantry groups go along with the vehicles and the last two form one infantry task
        // force.
        buckets_[bucket].insert(i);
    }
    while (!buckets_[kTank].empty()) NewTaskForce<CTankTF>(kTank, 1, true);
    while (!buckets_[kCommand].empty()) NewTaskForce<CCommanderTF>(kCommand, 1, false);
    while (!buckets_[kIndirectFire].empty()) NewTaskForce<CIndirectFireTF>(kIndirectFire, 2, false);
    while (!buckets_[kLight].empty()) NewTaskForce<CTankTF>(kLight, 1, true);
    while (!buckets_[kHeavy].empty()) NewTaskForce<CTankTF>(kHeavy, 1, false);
    while (!buckets_[kInfantry].empty()) NewTaskForce<CInfantryTF>(kInfantry, 2, false);
}

// Hold (1) only when the own strength is below that of all enemy players together; equal strength
// advances (0).
void CPlayer::DecidePosture() {
    int32_t enemy = 0;
    for (CPlayer* other : CPlayerManager::GetEnemyPlayers(side_)) {
        int32_t strength = other->GetStrength();
        // An enemy that has not collected its groups yet is counted from the
        // battle's table.
        if (strength < 1) {
            strength = 0;
            for (const full_group* g : group_table)
                if (g && g->side == other->GetSide() && g->status == GroupInPlay) strength += g->strength;
        }
        enemy += strength;
        // GetEnemyPlayers hands out each player with a reference that the caller must release,
        // here and in the other methods that use it.
        other->Release();
    }
    posture_ = GetStrength() < enemy ? 1 : 0;
}

// The side's general direction is set first and stays unless a closest pair is found. With the own
// cell at (10, 4) and the enemy's at (13, 8), the anchor is (10, 4) and the direction (3, 4),
// which is not scaled to length one.
void CPlayer::FindAnchor() {
    CPlayerManager::GetSideFrontDirection(side_, frontDirection_[0], frontDirection_[1]);
    const COwnershipMap* map = CMapManager::GetCurrentMap();
    if (!map) return;
    // Without a pair (a side owning no cell) the grid's centre, facing the
    // side's way; the plans then find no cell to place on.
    anchorCell_[0] = static_cast<float>(map->GetWidth() / 2);
    anchorCell_[1] = static_cast<float>(map->GetHeight() / 2);
    const std::vector<CMapCell> pair = map->GetClosestCellPair();
    // The pair holds side 0's cell first, so the side serves as index below. Any other side keeps
    // the grid's centre.
    if (pair.size() != 2 || (side_ != 0 && side_ != 1)) return;
    const CMapCell& own = pair[size_t(side_)];
    const CMapCell& other = pair[size_t(1 - side_)];
    anchorCell_[0] = static_cast<float>(own.x);
    anchorCell_[1] = static_cast<float>(own.y);
    frontDirection_[0] = static_cast<float>(other.x - own.x);
    frontDirection_[1] = static_cast<float>(other.y - own.y);
}

// Posture, anchor and direction are settled before any task force plans, so each plan can read the
// final values.
void CPlayer::Plan() {
    DecidePosture();
    FindAnchor();
    planned_ = true;
    // Shuffles the order in which the task forces plan. Slot k changes places with an earlier one,
    // so k = 3 draws a slot from 0 to 2. Fewer than two task forces draw no random number.
    for (size_t k = 1; k < taskForces_.size(); ++k) {
        const int32_t j = DrawCrtRand() % static_cast<int32_t>(k);
        std::swap(taskForces_[k], taskForces_[size_t(j)]);
    }
    for (const auto& taskForce : taskForces_) taskForce->Plan();
    // Cleared only after the last plan, so cells assigned by one task force still count as taken
    // while the next ones plan.
    if (COwnershipMap* map = CMapManager::GetCurrentMap()) map->ClearAssignedGroups();
}

// All flags are set before the first check, so a task force with several groups doesn't find some
// of them still unreported.
void CPlayer::ReadyTaskForces() {
    for (auto& [group, flag] : idleFlags_) flag = 1;
    for (const auto& taskForce : taskForces_) {
        taskForce->ActivateLife();
        taskForce->CheckReady();
    }
}

void CPlayer::SendPendingOrder() {
    // An empty queue leaves the timer running, so the first order after a lull need not wait.
    if (pendingOrders_.empty()) return;
    if (orderTimer_.GetElapsed() > kOrderSpacingMs) {
        QV_Net::Event* order = pendingOrders_.front();
        // Taken off the list, the order still carries the queue's reference, which is released
        // below once it has been issued.
        pendingOrders_.pop_front();
        // Stamped on sending and not on queueing, because an order may wait several ticks and
        // would then carry a turn already past. Without a net manager the turn stays as it was.
        if (QV_Net::NetManager* net = QV_Net::ExecutingManager()) order->SetTurn(net->GetNextFrameTurn());
        CPlayerManager::IssueOrder(order, index_);
        order->Release();
    }
    orderTimer_.Start();
}

// Two separate answers to one request. In hold posture the first suitable task force is sent to
// the group; support fire follows its own timer in either posture.
void CPlayer::RequestSupport(int32_t taskForceId, int32_t group) {
    if (posture_ == 1)
        for (const auto& taskForce : taskForces_) {
            // Passes over the task force that asks and those whose first mission was already to
            // close on a target.
            if (taskForce->GetId() == taskForceId || taskForce->GetInitialMission() == CTaskForce::MissionCloseOnTarget)
                continue;
            taskForce->SupportGroup(group);
            break;
        }
    const uint32_t wait = firstSupportDone_ ? kLaterSupportMs : kFirstSupportMs;
    // The wait must be exceeded, not just reached. A request that comes too early leaves the timer
    // alone, so repeated asking doesn't push the next call back.
    if (supportTimer_.GetElapsed() <= wait) return;
    ChooseSupportTarget();
    OrderSupportFire();
    // Restarts even if no target or no kind of support was found, so the next attempt also waits
    // the full time.
    supportTimer_.Start();
    firstSupportDone_ = true;
}

// Works in two passes: the first enemy group in play of a preferred category, and only if there is
// none, the nearest one in play. The result stays in supportTarget_, where OrderSupportFire picks
// it up, so this has to be called first.
int32_t CPlayer::ChooseSupportTarget() {
    supportTarget_ = -1;
    std::deque<CPlayer*> enemies = CPlayerManager::GetEnemyPlayers(side_);
    for (CPlayer* enemy : enemies) {
        for (int32_t i : enemy->ownGroups_) {
            const full_group* g = group_at(i);
            // An empty slot gives -1, which lies in none of the ranges below.
            const int32_t c = g ? g->category() : -1;
            if (supportTarget_ == -1 && g && g->status == GroupInPlay &&
                ((c >= 9 && c <= 16) || (c >= 18 && c <= 20)))
                supportTarget_ = i;
        }
    }
    if (supportTarget_ == -1) {
        // Without a map, distances are measured from the world's origin.
        Vec3 anchor = {0, 0, 0};
        if (const COwnershipMap* map = CMapManager::GetCurrentMap())
            anchor = map->GetCell(static_cast<int32_t>(anchorCell_[0]), static_cast<int32_t>(anchorCell_[1]))
                         .GetWorldPosition();
        int32_t best = 1000000;
        for (CPlayer* enemy : enemies)
            for (int32_t i : enemy->ownGroups_) {
                full_group* g = group_at(i);
                if (!g || g->status != GroupInPlay) continue;
                g->update_centre();
                const float dx = g->centre.x - anchor.x, dy = g->centre.y - anchor.y, dz = g->centre.z - anchor.z;
                // Cut to whole units before comparing: after a group at 250.9, one at 250.2 also
                // counts as 250 and doesn't replace it.
                const int32_t d = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy + dz * dz));
                if (d < best) {
                    best = d;
                    supportTarget_ = i;
                }
            }
    }
    // Released only here because both passes walk the same list of players.
    for (CPlayer* enemy : enemies) enemy->Release();
    return supportTarget_;
}

// One kind is ordered, the first available: artillery (0) before air support (1) before naval
// support (2). With none of them nothing is queued.
void CPlayer::OrderSupportFire() {
    full_group* target = group_at(supportTarget_);
    if (!target || !TheScenario) return;
    int32_t kind = -1;
    if (TheScenario->has_artillery(index_))
        kind = 0;
    else if (TheScenario->has_air_support(index_))
        kind = 1;
    else if (TheScenario->has_naval_support(index_))
        kind = 2;
    if (kind < 0) return;
    target->update_centre();
    QV_Util::Ref<QV_Net::Event> order(new QV_Net::OrderSupport(index_, kind, 0, target->centre));
    // QueueOrder takes its own reference, so the order outlives the local one, which ends with
    // this method.
    QueueOrder(order.Get());
}

// With 9 enemy groups, 5 in play (0.56) is not broken but 4 (0.44) is. With 4 groups, 2 in play is
// exactly half, yet broken because it is fewer than 3.
bool CPlayer::IsEnemyBroken() const {
    int32_t count = 0, alive = 0;
    for (CPlayer* enemy : CPlayerManager::GetEnemyPlayers(side_)) {
        // Emptied slots are left out of both numbers, so a group gone from the table no longer
        // counts as a loss.
        for (int32_t i : enemy->ownGroups_)
            if (const full_group* g = group_at(i)) {
                ++count;
                alive += g->status == GroupInPlay ? 1 : 0;
            }
        enemy->Release();
    }
    // Enemies that have collected no groups are not broken; this also keeps the division below
    // from a zero count.
    if (count <= 0) return false;
    return static_cast<float>(alive) / static_cast<float>(count) < 0.5f || alive < 3;
}

// Marks the task force in the same step, so the next call gives a different one. Commanders are
// passed over. The player keeps ownership of what is returned.
CTaskForce* CPlayer::AssignEscort() {
    for (const auto& taskForce : taskForces_)
        if (!taskForce->IsCommander() && !taskForce->IsEscorted()) {
            taskForce->SetEscorted(true);
            return taskForce.get();
        }
    return nullptr;
}

// The timer has been running since construction and may be well past 3 seconds, so without the
// restart the countdown could end at once.
void CPlayer::StartCountdown() {
    startTimer_.Start();
    pendingInput_ = InputStart;
}

// Groups and flags come from ordered containers, so they are listed by group index whatever order
// they were added in.
void CPlayer::VisitState(StateFieldVisitor& visitor) {
    StateFields f(visitor);
    f("index", index_);
    f.value("own_groups", int64_t(ownGroups_.size()));
    int32_t i = 0;
    for (int32_t group : ownGroups_) f.value("own_group", group, i++);
    i = 0;
    for (auto& [group, flag] : idleFlags_) {
        f.enter("idle", i++);
        f.value("group", group);
        f("flag", flag);
        f.leave();
    }
    f.watch("start_timer", startTimer_);
    f.value("pending_orders", int64_t(pendingOrders_.size()));
    f.watch("order_timer", orderTimer_);
    f.value("machine_state", machine_ ? machine_->GetCurrentState() : 0);
    f("current_state", currentState_);
    f("pending_input", pendingInput_);
    f("active", active_);
    f.watch("support_timer", supportTimer_);
    f("first_support_done", firstSupportDone_);
    f("support_target", supportTarget_);
    f("posture", posture_);
    f("front_direction", frontDirection_[0], 0);
    f("front_direction", frontDirection_[1], 1);
    f("anchor_cell", anchorCell_[0], 0);
    f("anchor_cell", anchorCell_[1], 1);
    f("planned", planned_);
}

// Orders leave in the order they came. A null order adds nothing, but the count is still returned.
int32_t CPlayer::QueueOrder(QV_Net::Event* order) {
    if (order) {
        order->AddRef();
        pendingOrders_.push_back(order);
    }
    return GetPendingOrderCount();
}

void CPlayer::MarkGroupIdle(int32_t group) {
    auto flag = idleFlags_.find(group);
    if (flag == idleFlags_.end()) return;
    // Set before the check, so that CheckReady can already see this group as idle.
    flag->second = 1;
    for (const auto& taskForce : taskForces_) {
        if (!taskForce->HasGroup(group)) continue;
        taskForce->CheckReady();
        return;
    }
}

// Reads the fields in the order Write puts them out. Index, name and side wait in locals until the
// index has been checked, because Init resets name, side and army and would wipe anything stored
// earlier.
void CPlayer::Read(QV_Util::Archive& archive) {
    Object::Read(archive);
    const int32_t index = archive.ReadInt32();
    QV_Util::String name;
    archive.ReadString(name);
    const int32_t side = archive.ReadInt32();
    if (archive.Failed()) return;
    // The index becomes a position in the manager's list of two.
    if (index != 0 && index != 1) {
        archive.Fail();
        return;
    }
    Init(index);
    name_ = name.Length() > kMaxNameChars ? name.Substring(0, kMaxNameChars) : name;
    side_ = side;
    army_ = archive.ReadInt32();
    // Each list is preceded by its class name, which must be read past for the list's own Read to
    // start in the right place.
    QV_Util::String className;  // the lists' class names say nothing new
    archive.ReadString(className);
    force_.Read(archive);
    archive.ReadString(className);
    reserve_.Read(archive);
    points_ = archive.ReadInt32();
}

// The order is the save format: a field added or moved here needs the same change in Read, and its
// size in GetStreamSize.
void CPlayer::Write(QV_Util::Archive& archive) const {
    Object::Write(archive);
    archive.WriteInt32(index_);
    archive.WriteString(name_);
    archive.WriteInt32(side_);
    archive.WriteInt32(army_);
    force_.Write(archive);
    reserve_.Write(archive);
    archive.WriteInt32(points_);
}

int32_t CPlayer::GetMemorySize() const { return Object::GetMemorySize() + name_.Length() + 376; }

int32_t CPlayer::GetStreamSize() const {
    return Object::GetStreamSize() + name_.Length() + force_.GetStreamSize() + reserve_.GetStreamSize() + 20;
}

int32_t CPlayer::ComputeArmy() {
    const GroupList& list = force_.IsEmpty() ? reserve_ : force_;
    if (!list.IsEmpty())
        army_ = GroupTypeTable::GetArmyCode(list.GetCheapestEntry().type);
    else if (side_ == 0)
        army_ = 0;
    else if (side_ == 1)
        army_ = 4;
    return army_;
}

// Looks in the battle's table and not in the collected groups, so it also works before
// CollectGroups has run.
int32_t CPlayer::GetGroupArmy() const {
    for (const full_group* g : group_table)
        if (g && g->side == side_) return g->army_code;
    return -1;
}

// All or nothing: with 15 groups in the force a list of 5 is merged, while a list of 6 leaves the
// force unchanged.
void CPlayer::MergeForceList(const GroupList& list) {
    if (force_.GetTotalCount() + list.GetTotalCount() > kMaxForceGroups) return;
    force_.Merge(list);
}

void CPlayer::ClearGroupLists() {
    force_.Clear();
    reserve_.Clear();
}

// Each pass buys at most one group of each type, which spreads the points over the types. With 100
// points, two groups of type A at 40 and one of type B at 30, the first pass buys one A and the B.
// The 30 points left don't pay for the second A, so buying stops.
void CPlayer::BuyReinforcements() {
    int32_t n = force_.GetTotalCount();
    while (points_ > 0 && !reserve_.IsEmpty() && n < kMaxForceGroups) {
        // The entries at the start of the pass, so one erased on the way
        // does not shift the walk.
        std::vector<int32_t> types;
        for (int32_t i = 0; i < reserve_.GetNumEntries(); ++i) types.push_back(reserve_.GetEntry(i).type);
        for (int32_t type : types) {
            const int32_t cost = GroupTypeCost(type);
            // Skips the type and not the rest of the pass, since a cheaper one may still follow.
            if (points_ <= 0 || points_ < cost || n >= kMaxForceGroups) continue;
            force_.Add(type);
            reserve_.Remove(type);
            points_ -= cost;
            ++n;
        }
        // Without this test the loop would never end when points remain but every group left in
        // the reserve costs more.
        bool affordable = false;
        for (int32_t i = 0; i < reserve_.GetNumEntries(); ++i)
            affordable = affordable || GroupTypeCost(reserve_.GetEntry(i).type) <= points_;
        if (!affordable) break;
    }
    // The list takes table indices, so the fallback id is looked up first;
    // without such a type the force stays empty.
    if (force_.IsEmpty() && Group_data_base)
        force_.Add(find_group_type(side_ == 1 ? kFallbackTypeSide1 : kFallbackTypeSide0));
}

// Adding a group again changes nothing, so a flag already set to idle is not put back to -1.
void CPlayer::AddOwnGroup(int32_t index) {
    if (ownGroups_.count(index) != 0) return;
    ownGroups_.insert(index);
    idleFlags_.emplace(index, -1);
}

// The map is built anew from the group table, so its pointers show the table at this moment and
// are not for keeping.
std::map<int32_t, full_group*> CPlayer::GetGroups() const {
    std::map<int32_t, full_group*> groups;
    for (int32_t i : ownGroups_)
        if (full_group* g = group_at(i)) groups.emplace(i, g);
    return groups;
}

int32_t CPlayer::GetStrength() const {
    int32_t total = 0;
    for (int32_t i : ownGroups_)
        if (const full_group* g = group_at(i)) total += g->strength;
    return total;
}

int32_t CPlayer::GetIdleFlag(int32_t group) const {
    auto flag = idleFlags_.find(group);
    return flag == idleFlags_.end() ? 0 : flag->second;
}

void CPlayer::AddTaskForce(std::unique_ptr<CTaskForce> taskForce) {
    if (taskForce) taskForces_.push_back(std::move(taskForce));
}

// The player keeps ownership, so the pointer is good only while the task force stays in the list.
CTaskForce* CPlayer::FindTaskForce(int32_t id) const {
    for (const auto& taskForce : taskForces_)
        if (taskForce->GetId() == id) return taskForce.get();
    return nullptr;
}

}  // namespace QAI
