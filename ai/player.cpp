// The player record.
#include "ai/player.h"

#include "ai/state_fields.h"
#include "battlefield/data_base.h"
#include "core/archive.h"
#include "network/event.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"

QV_DEFINE_FACTORY_CLASS(QAI::CPlayer, "CPlayer", QV_Util::Object)

namespace QAI {

namespace {

// The type a computer player falls back on when buying leaves its force
// empty, named by group-type id.
constexpr int32_t kFallbackTypeSide0 = 1001;
constexpr int32_t kFallbackTypeSide1 = 12001;

}  // namespace

CPlayer::CPlayer() {
    startTimer_.Start();
    orderTimer_.Start();
    supportTimer_.Start();
}

CPlayer::~CPlayer() {
    if (active_) {
        pendingInput_ = InputStop;
        taskForces_.clear();
        machine_.reset();
        active_ = false;
    }
    ReleasePendingOrders();
}

void CPlayer::ReleasePendingOrders() {
    for (QV_Net::Event* order : pendingOrders_) order->Release();
    pendingOrders_.clear();
}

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
    for (int32_t id = StateStarting; id <= StatePlanning; ++id) {
        auto state = std::make_unique<CState>(id, id >= StateIdle ? 2 : 1);
        for (const Transition& t : kTable)
            if (t.state == id) state->AddTransition(t.input, t.next);
        machine_->AddState(std::move(state));
    }
    currentState_ = machine_->GetCurrentState();
}

void CPlayer::Init(int32_t index) {
    index_ = index;
    name_ = QV_Util::String("PLAYER");
    side_ = -1;
    army_ = -1;
    BuildMachine();
    pendingInput_ = InputPlanned;
    active_ = true;
    points_ = 0;
}

void CPlayer::Update() {
    currentState_ = machine_ ? machine_->StateTransition(pendingInput_) : 0;
    RunStateAction(currentState_);
}

void CPlayer::RunStateAction(int32_t) {
    // stand-in: no state has its action yet; the player only follows its machine.
}

void CPlayer::StartCountdown() {
    startTimer_.Start();
    pendingInput_ = InputStart;
}

void CPlayer::VisitState(StateFieldVisitor& visitor) {
    StateFields f(visitor);
    f("index", index_);
    f.value("own_groups", int64_t(ownGroups_.size()));
    int32_t i = 0;
    for (const auto& [group, record] : ownGroups_) f.value("own_group", group, i++);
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
}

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
    flag->second = 1;
    for (const auto& taskForce : taskForces_) {
        if (!taskForce->HasGroup(group)) continue;
        taskForce->CheckReady();
        return;
    }
}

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
    QV_Util::String className;  // the lists' class names say nothing new
    archive.ReadString(className);
    force_.Read(archive);
    archive.ReadString(className);
    reserve_.Read(archive);
    points_ = archive.ReadInt32();
}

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

int32_t CPlayer::GetGroupArmy() const {
    for (const full_group* g : group_table)
        if (g && g->side == side_) return g->army_code;
    return -1;
}

void CPlayer::MergeForceList(const GroupList& list) {
    if (force_.GetTotalCount() + list.GetTotalCount() > kMaxForceGroups) return;
    force_.Merge(list);
}

void CPlayer::ClearGroupLists() {
    force_.Clear();
    reserve_.Clear();
}

void CPlayer::BuyReinforcements() {
    int32_t n = force_.GetTotalCount();
    while (points_ > 0 && !reserve_.IsEmpty() && n < kMaxForceGroups) {
        // The entries at the start of the pass, so one erased on the way
        // does not shift the walk.
        std::vector<int32_t> types;
        for (int32_t i = 0; i < reserve_.GetNumEntries(); ++i) types.push_back(reserve_.GetEntry(i).type);
        for (int32_t type : types) {
            const int32_t cost = GroupTypeCost(type);
            if (points_ <= 0 || points_ < cost || n >= kMaxForceGroups) continue;
            force_.Add(type);
            reserve_.Remove(type);
            points_ -= cost;
            ++n;
        }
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

void CPlayer::AddOwnGroup(int32_t index, full_group* group) {
    if (!group || ownGroups_.count(index) != 0) return;
    ownGroups_.emplace(index, group);
    idleFlags_.emplace(index, -1);
}

int32_t CPlayer::GetStrength() const {
    int32_t total = 0;
    for (const auto& [index, group] : ownGroups_) total += group->strength;
    return total;
}

int32_t CPlayer::GetIdleFlag(int32_t group) const {
    auto flag = idleFlags_.find(group);
    return flag == idleFlags_.end() ? 0 : flag->second;
}

void CPlayer::AddTaskForce(std::unique_ptr<CTaskForce> taskForce) {
    if (taskForce) taskForces_.push_back(std::move(taskForce));
}

CTaskForce* CPlayer::FindTaskForce(int32_t id) const {
    for (const auto& taskForce : taskForces_)
        if (taskForce->GetId() == id) return taskForce.get();
    return nullptr;
}

}  // namespace QAI
