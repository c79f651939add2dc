// Task forces: their machines, behaviours and orders.
#include "ai/task_force.h"

#include <cmath>
#include <deque>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "ai/player.h"
#include "ai/player_manager.h"
#include "ai/state_machine.h"
#include "battle/state_fields.h"
#include "core/counted_ref.h"
#include "core/random.h"
#include "network/order_events.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"

namespace QAI {

namespace {

// Both waits are tested with a strict "greater than", so a strategic check or a mission comes no
// sooner than just over ten seconds after the last.
constexpr uint32_t kStrategicMs = 10000;
constexpr uint32_t kActionMs = 10000;
// How long a busy task force waits after its last mission run before it counts as ready again,
// even if its groups were never all reported idle.
constexpr uint32_t kBusyFallbackMs = 120000;
constexpr uint32_t kObjectiveMs = 600000;
constexpr uint32_t kFireDelayMs = 120000;
// The starting best distance of the enemy search: a group at this distance or beyond is not found.
constexpr int32_t kFarAway = 1000000;
constexpr int32_t kAssault = 0;
constexpr int32_t kMarch = 1;

struct Transition {
    int32_t state, input, next;
};

// Builds a record for each id from first to last, with the table's rows in table order. A state
// without rows still needs its record, because a machine whose current state has none falls to 0;
// its single free slot matches no input, so the machine stays there.
std::unique_ptr<CStateMachine> MakeMachine(int32_t initial, int32_t first, int32_t last, const Transition* table,
                                           size_t count) {
    auto machine = std::make_unique<CStateMachine>(initial);
    for (int32_t id = first; id <= last; ++id) {
        int32_t slots = 0;
        // A state's slot count is fixed when it is made and a full state stores nothing more, so
        // the rows are counted before any is added.
        for (size_t i = 0; i < count; ++i) slots += table[i].state == id ? 1 : 0;
        auto state = std::make_unique<CState>(id, slots);
        for (size_t i = 0; i < count; ++i)
            if (table[i].state == id) state->AddTransition(table[i].input, table[i].next);
        machine->AddState(std::move(state));
    }
    return machine;
}

// 0 to 99,900 ms in steps of 100.
int32_t DrawDelay() { return static_cast<int32_t>(static_cast<uint32_t>(DrawCrtRand()) % 1000u) * 100; }

// Category 17 lies between the two ranges and is not preferred.
bool IsPreferredTarget(int32_t category) {
    return (category >= 9 && category <= 16) || (category >= 18 && category <= 20);
}

COwnershipMap* Map() { return CMapManager::GetCurrentMap(); }

}  // namespace


// The stopwatches run from construction and Init does not restart them, so the ten-minute wait for
// objectives is counted from here.
CTaskForce::CTaskForce(int32_t id) : id_(id) {
    orderTimer_.Start();
    actionTimer_.Start();
    strategicTimer_.Start();
    delayTimer_.Start();
    objectiveTimer_.Start();
}

CTaskForce::~CTaskForce() { Shutdown(); }

// Init must set the initial mission before this runs. The cached states are copied from the
// machines at once, so they are right before the first Update.
void CTaskForce::BuildMachines() {
    static constexpr Transition kLife[] = {
        {LifeActivated, InputRun, LifeRunning},
        {LifeRunning, InputStop, LifeStopped},
        {LifeStopped, InputActivate, LifeActivated},
        {LifeCreated, InputActivate, LifeActivated},
    };
    // Inputs 6 to 10 lead to states 1 to 5, input minus 5: in state 1, input 9 gives state 4. A
    // state has no row for its own input, so an input left standing changes nothing. State 5 has
    // no rows: once sent to an objective, the task force keeps that mission until the machines are
    // rebuilt.
    static constexpr Transition kMission[] = {
        {1, 7, 2}, {1, 8, 3}, {1, 9, 4}, {1, 10, 5},  //
        {2, 6, 1}, {2, 8, 3}, {2, 9, 4}, {2, 10, 5},  //
        {3, 7, 2}, {3, 6, 1}, {3, 9, 4}, {3, 10, 5},  //
        {4, 7, 2}, {4, 6, 1}, {4, 8, 3}, {4, 10, 5},
    };
    static constexpr Transition kReadiness[] = {
        {ReadinessReady, InputBusy, ReadinessBusy},
        {ReadinessBusy, InputReady, ReadinessReady},
    };
    life_ = MakeMachine(LifeCreated, 1, 4, kLife, std::size(kLife));
    mission_ = MakeMachine(initialMission_, 1, 5, kMission, std::size(kMission));
    // Readiness starts busy, so no mission runs before activation gives the ready input.
    readiness_ = MakeMachine(ReadinessBusy, 1, 2, kReadiness, std::size(kReadiness));
    lifeState_ = life_->GetCurrentState();
    missionState_ = mission_->GetCurrentState();
    readinessState_ = readiness_->GetCurrentState();
}

void CTaskForce::Init(int32_t id, int32_t initialMission, int32_t player, int32_t side) {
    id_ = id;
    player_ = player;
    side_ = side;
    initialMission_ = initialMission;
    BuildMachines();
    active_ = true;
    target_ = secondTarget_ = objectiveCell_ = -1;
    delay_ = DrawDelay();
}

// The active flag makes a second call do nothing, so the destructor may follow an explicit
// shutdown. An Update after this finds no machines and sets the three states to 0.
void CTaskForce::Shutdown() {
    if (!active_) return;
    life_.reset();
    mission_.reset();
    readiness_.reset();
    lifeInput_ = InputStop;
    active_ = false;
}

// Looks at all members, not just the new one: one group of category 14 to 16 or 20 is enough to
// ask for the attack mission. Only the input is set; the mission changes at the next Update.
void CTaskForce::AddGroup(int32_t group) {
    members_.insert(group);
    for (int32_t member : members_) {
        const full_group* g = group_at(member);
        const int32_t c = g ? g->category() : -1;
        if ((c >= 14 && c <= 16) || c == 20) {
            missionInput_ = InputAttack;
            return;
        }
    }
}

CPlayer* CTaskForce::Owner() const { return CPlayerManager::GetPlayer(player_); }

// One member that is not idle keeps the input as it was. With no members nothing objects, and the
// task force becomes ready.
void CTaskForce::CheckReady() {
    const CPlayer* owner = Owner();
    if (!owner) return;
    for (int32_t member : members_)
        if (owner->IsGroupIdle(member) != 1) return;
    readinessInput_ = InputReady;
}

// The orders go out now, without waiting for readiness, while the mission state follows at the
// next Update. CloseOnTarget is virtual, so indirect fire and commander task forces answer in
// their own way.
void CTaskForce::SupportGroup(int32_t group) {
    missionInput_ = InputClose;
    secondTarget_ = group;
    CloseOnTarget();
}

// The position is the centre of the lowest-numbered member still in the group table, not an
// average. With none left, the old position stands.
void CTaskForce::RefreshPosition() {
    for (int32_t member : members_) {
        full_group* g = group_at(member);
        if (!g) continue;
        g->update_centre();
        position_ = g->centre;
        return;
    }
}

// The strategic check comes before the machines, so a mission input it sets takes effect in the
// same tick. Inputs are not cleared after use. From creation, input 5 gives state 1 and leaves the
// run and ready inputs behind; the next tick gives running and ready.
void CTaskForce::Update() {
    if (lifeState_ == LifeRunning) StrategicCheck();
    lifeState_ = life_ ? life_->StateTransition(lifeInput_) : 0;
    missionState_ = mission_ ? mission_->StateTransition(missionInput_) : 0;
    readinessState_ = readiness_ ? readiness_->StateTransition(readinessInput_) : 0;
    if (lifeState_ == LifeActivated) {
        readinessInput_ = InputReady;
        lifeInput_ = InputRun;
        OnActivate();
    }
    if (readinessState_ == ReadinessReady) {
        if (actionTimer_.GetElapsed() > kActionMs) {
            RunMission();
            actionTimer_.Start();
        }
    } else if (readinessState_ == ReadinessBusy && lifeState_ == LifeRunning) {
        // RunMission restarts this timer, so the fallback counts from the last mission run.
        if (orderTimer_.GetElapsed() > kBusyFallbackMs) readinessInput_ = InputReady;
    }
}

// A behaviour that queues no order still makes the task force busy and restarts the order timer.
// State 0 does neither.
void CTaskForce::RunMission() {
    switch (missionState_) {
    case MissionDefend: Defend(); break;
    case MissionAttackNearest: AttackNearest(); break;
    case MissionAdvance: Advance(); break;
    case MissionCloseOnTarget: CloseOnTarget(); break;
    case MissionGoToObjective: GoToObjective(); break;
    default: return;
    }
    orderTimer_.Start();
    readinessInput_ = InputBusy;
}

// Two independent clocks: the fixed ten-second one for threat and support, and the drawn delay for
// objectives.
void CTaskForce::StrategicCheck() {
    CPlayer* owner = Owner();
    if (strategicTimer_.GetElapsed() > kStrategicMs) {
        RefreshPosition();
        if (owner && owner->GetPosture() == 1) ThreatCheck();
        SupportCheck();
        strategicTimer_.Start();
    }
    // The delay is drawn again whenever it runs out, whether or not an objective was sought. The
    // draws are counted in lock-step, so making one conditional on local knowledge would part the
    // machines.
    if (delayTimer_.GetElapsed() <= static_cast<uint32_t>(delay_)) return;
    // Objectives wait for the ten minutes or a broken enemy: until then the
    // task forces fight from the positions their planning gave them.
    if (objectiveCell_ == -1 &&
        (objectiveTimer_.GetElapsed() > kObjectiveMs || (owner && owner->IsEnemyBroken()))) {
        COwnershipMap* map = Map();
        const int32_t cell = map ? map->ChooseObjectiveCell(side_, position_) : -1;
        // Without a cell the search is repeated after the next delay. Once found, the cell is
        // kept, and its input replaces whatever the threat check set in this pass.
        if (cell != -1) {
            objectiveCell_ = cell;
            missionInput_ = InputObjective;
        }
    }
    delayTimer_.Start();
    // Later delays run from 20 to 99,920 ms, so unlike the first they are never 0.
    delay_ = DrawDelay() + 20;
}

// The first member with a condition from 1 to 899 becomes the point the others close on. With
// conditions 950 and 600, the first sets the no-threat input and the second replaces it with the
// closing one. If none qualifies, the mission goes back to defending, whatever the initial one
// was.
void CTaskForce::ThreatCheck() {
    for (int32_t member : members_) {
        const full_group* g = group_at(member);
        if (!g) continue;
        if (g->condition > 899 || g->condition < 1) {
            missionInput_ = InputNoThreat;
            continue;
        }
        secondTarget_ = member;
        missionInput_ = InputClose;
        CloseOnTarget();
        return;
    }
}

// Support is asked for strictly between the two limits: 30 left of 40 gives 0.75 and asks, 10 of
// 40 gives 0.25 and does not. No initial strength counts as 0. The set is ordered, so the first
// live member has the lowest index.
void CTaskForce::SupportCheck() {
    int32_t strength = 0, initial = 0, lowest = -1;
    for (int32_t member : members_) {
        const full_group* g = group_at(member);
        if (!g) continue;
        strength += g->strength;
        initial += g->initial_strength;
        if (lowest < 0) lowest = member;
    }
    const float ratio = initial > 0 ? static_cast<float>(strength) / static_cast<float>(initial) : 0.0f;
    if (ratio > 0.25f && ratio < 0.99f)
        if (CPlayer* owner = Owner()) owner->RequestSupport(id_, lowest);
}

// The result also stays in target_, replacing the previous target even when nothing is found.
// Distances are measured from the task force's position, not from a single member given by the
// caller.
int32_t CTaskForce::FindEnemy(bool preferred) {
    target_ = -1;
    RefreshPosition();
    std::deque<CPlayer*> enemies = CPlayerManager::GetEnemyPlayers(side_);
    int32_t best = kFarAway;
    for (CPlayer* enemy : enemies) {
        for (int32_t index : enemy->GetGroupIndices()) {
            full_group* g = group_at(index);
            if (!g || (preferred && !IsPreferredTarget(g->category()))) continue;
            g->update_centre();
            const float dx = g->centre.x - position_.x, dy = g->centre.y - position_.y,
                        dz = g->centre.z - position_.z;
            // The fraction is dropped, so 12.9 and 12.1 both count as 12 and the group met first
            // is kept.
            const int32_t distance = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy + dz * dz));
            if (g->status == GroupInPlay && distance < best) {
                best = distance;
                target_ = index;
            }
        }
        // The list's players are released here one by one, so the loop must not be left early.
        enemy->Release();
    }
    return target_;
}

int32_t CTaskForce::FindNearestEnemy() { return FindEnemy(false); }

int32_t CTaskForce::FindNearestPreferredEnemy() {
    if (FindEnemy(true) == -1) FindEnemy(false);
    return target_;
}

// The reference is taken before the owner is looked up, so an order that no owner takes is let go
// when this returns.
void CTaskForce::Queue(QV_Net::Event* order) {
    QV_Util::Ref<QV_Net::Event> held(order);
    if (CPlayer* owner = Owner()) owner->QueueOrder(order);
}

// Nothing is ordered when either slot is empty. The target's centre is refreshed first because the
// defend order faces it.
void CTaskForce::OrderToward(int32_t member, int32_t targetGroup) {
    const full_group* g = group_at(member);
    full_group* target = group_at(targetGroup);
    if (!g || !target) return;
    target->update_centre();
    Vec3 point;
    if (g->point_toward_group(targetGroup, point))
        Queue(new QV_Net::OrderMove(player_, QV_AI::SelectList(member), kMarch, 0, point));
    else
        // Too near to step toward: the group defends facing the enemy.
        Queue(new QV_Net::OrderDefend(player_, QV_AI::SelectList(member), 0, 0, target->centre));
}

// The search starts from the shared position, so the members head for the same enemy rather than
// each for its own nearest.
void CTaskForce::MoveToTarget() {
    for (int32_t member : members_) {
        if (!group_at(member)) continue;
        // The initial mission decides, as the player made it.
        const int32_t found = initialMission_ == MissionDefend ? FindNearestPreferredEnemy() : FindNearestEnemy();
        if (found != -1) OrderToward(member, found);
    }
}

void CTaskForce::AttackNearest() {
    for (int32_t member : members_) {
        if (!group_at(member)) continue;
        const int32_t found = FindNearestEnemy();
        const full_group* target = group_at(found);
        // An enemy that is nearest but not at visibility 3 gets no attack, and no farther one is
        // tried in its place.
        if (target && target->visibility == 3)
            Queue(new QV_Net::OrderAttackGroup(player_, QV_AI::SelectList(member), 0, 0, found));
    }
}

void CTaskForce::Advance() {
    const CPlayer* owner = Owner();
    if (owner && owner->GetPosture() == 0) MoveToTarget();
}

// Posture 0 moves at the enemy. Posture 1 does so too unless the initial mission is to defend;
// then the groups hold. Other postures order nothing.
void CTaskForce::Defend() {
    const CPlayer* owner = Owner();
    COwnershipMap* map = Map();
    if (!owner || !map) return;
    if (owner->GetPosture() == 0) {
        MoveToTarget();
        return;
    }
    if (owner->GetPosture() != 1) return;
    if (initialMission_ != MissionDefend) {
        MoveToTarget();
        return;
    }
    const std::vector<int32_t> objectives = map->GetOwnObjectiveCells(side_);
    if (!objectives.empty()) {
        // Only the first of the side's objective cells is held. The hold point is in cell
        // coordinates, while the move below needs the world position.
        const CMapCell cell = map->GetCellByIndex(objectives.front());
        holdPoint_[0] = static_cast<float>(cell.x);
        holdPoint_[1] = static_cast<float>(cell.y);
        map->ClampToMap(holdPoint_[0], holdPoint_[1]);
        // The hold plan has already deployed the groups: they stay while the
        // location is ours, and go back for it once it is not.
        if (cell.victoryController == side_) return;
        const Vec3 at = cell.GetWorldPosition();
        for (int32_t member : members_)
            if (group_at(member)) Queue(new QV_Net::OrderMove(player_, QV_AI::SelectList(member), kAssault, 0, at));
        return;
    }
    float ax, ay, dx, dy;
    owner->GetAnchorCell(ax, ay);
    owner->GetFrontDirection(dx, dy);
    // Three cells back from the anchor, against the front direction: anchor (40, 20) with
    // direction (0, 1) gives (40, 17). The clamp keeps a point near the edge on the map.
    holdPoint_[0] = ax - 3.0f * dx;
    holdPoint_[1] = ay - 3.0f * dy;
    // No location of ours to hold: the groups stay where the plan put them.
    map->ClampToMap(holdPoint_[0], holdPoint_[1]);
}

// The target is checked again for each member. Once it is gone or out of play it is forgotten and
// the remaining members get no order; the mission state itself does not change.
void CTaskForce::CloseOnTarget() {
    for (int32_t member : members_) {
        if (secondTarget_ == -1) return;
        const full_group* target = group_at(secondTarget_);
        if (!target || target->status != GroupInPlay) {
            secondTarget_ = -1;
            return;
        }
        OrderToward(member, secondTarget_);
    }
}

void CTaskForce::GoToObjective() {
    COwnershipMap* map = Map();
    if (objectiveCell_ == -1 || !map) return;
    const Vec3 at = map->GetCellByIndex(objectiveCell_).GetWorldPosition();
    for (int32_t member : members_)
        if (group_at(member)) Queue(new QV_Net::OrderMove(player_, QV_AI::SelectList(member), kMarch, 0, at));
}

// The timer starts at activation and is not restarted here, so after the first 120 seconds each
// run may fire. The order names the target's present centre, not the group, so the fire does not
// follow it.
void CIndirectFireTF::FireAtNearest() {
    if (fireTimer_.GetElapsed() <= kFireDelayMs) return;
    for (int32_t member : GetGroups()) {
        if (!group_at(member)) continue;
        full_group* target = group_at(FindNearestEnemy());
        if (!target || target->visibility != 3) continue;
        target->update_centre();
        Queue(new QV_Net::OrderAttackLocation(GetPlayerIndex(), QV_AI::SelectList(member), 0, 0, target->centre));
    }
}

// While no task force has been assigned, each run asks the owner again. Once one is, neither it
// nor the second target is chosen again here.
void CCommanderTF::FollowTaskForce() {
    CPlayer* owner = Owner();
    if (followed_ == -1 && owner) {
        if (CTaskForce* escorted = owner->AssignEscort()) followed_ = escorted->GetId();
        const CTaskForce* followed = owner->FindTaskForce(followed_);
        int32_t second = -1;
        if (followed)
            for (int32_t member : followed->GetGroups()) {
                const full_group* g = group_at(member);
                // Takes the first followed group, in index order, that still has condition left.
                if (g && g->condition > 0) {
                    second = member;
                    break;
                }
            }
        SetSecondTarget(second);
    }
    // The qualified call is needed: a virtual one would come back to this method without end.
    CTaskForce::CloseOnTarget();
}

// Without an owner the advance plan is used.
void CTaskForce::Plan() {
    const CPlayer* owner = Owner();
    if (owner && owner->GetPosture() != 0)
        PlanHold();
    else
        PlanAdvance();
}

// The order of the fields is part of the lock-step comparison. The machines' own states are listed
// beside the cached ones because the two are separate fields, and a difference in either must
// show.
void CTaskForce::VisitState(StateFieldVisitor& visitor) {
    StateFields f(visitor);
    f("target", target_);
    f("second_target", secondTarget_);
    f("position", position_);
    f.value("life_machine", life_ ? life_->GetCurrentState() : 0);
    f("life_state", lifeState_);
    f("life_input", lifeInput_);
    f.value("mission_machine", mission_ ? mission_->GetCurrentState() : 0);
    f("initial_mission", initialMission_);
    f("mission_state", missionState_);
    f("mission_input", missionInput_);
    f.value("readiness_machine", readiness_ ? readiness_->GetCurrentState() : 0);
    f("readiness_state", readinessState_);
    f("readiness_input", readinessInput_);
    f("id", id_);
    f("side", side_);
    f("player", player_);
    f("escorted", escorted_);
    f("hold_point", holdPoint_[0], 0);
    f("hold_point", holdPoint_[1], 1);
    f("active", active_);
    f.watch("order_timer", orderTimer_);
    f.watch("action_timer", actionTimer_);
    f.watch("strategic_timer", strategicTimer_);
    f.watch("delay_timer", delayTimer_);
    f("delay", delay_);
    f.watch("objective_timer", objectiveTimer_);
    f("objective_cell", objectiveCell_);
    // The count goes before the members, which follow in ascending index order, so equal sets give
    // equal lists.
    f.value("members", int64_t(members_.size()));
    int32_t i = 0;
    for (int32_t member : members_) f.value("member", member, i++);
}

// The shared fields come first, then the one this type adds.
void CIndirectFireTF::VisitState(StateFieldVisitor& visitor) {
    CTaskForce::VisitState(visitor);
    StateFields f(visitor);
    f.watch("fire_timer", fireTimer_);
}

void CCommanderTF::VisitState(StateFieldVisitor& visitor) {
    CTaskForce::VisitState(visitor);
    StateFields f(visitor);
    f("followed", followed_);
}

}  // namespace QAI
