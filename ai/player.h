#pragma once
// The player record: one player of a battle, human or computer, with its
// name, side, army, force and reserve lists and purchase points, and the
// state machine and task forces through which a computer player thinks.
//
// The record travels in save games only: "CPlayer" is a factory class so a
// save game can name it, but it is no event, so no packet, frame or replay
// log builds one. Stream form after the object part: int32 index (0 or 1,
// else the read fails), the name (cut to 255 characters), int32 side, int32
// army, the force list and the reserve list (each with its class name), and
// int32 purchase points. A player read back is initialised afresh: its
// machine stands in the idle state with the planned input pending.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ai/state_machine.h"
#include "ai/task_force.h"
#include "battle/group_list.h"
#include "core/object.h"
#include "core/stopwatch.h"
#include "core/string.h"

class full_group;
class StateFieldVisitor;
namespace QV_Net {
class Event;
}

// Names the fields the battle's state list leaves out (its every-byte test).
struct StateListAccess;

namespace QAI {

class CPlayer : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(CPlayer)

public:
    // The player machine's states and inputs.
    enum State : int32_t { StateStarting = 1, StateRunning = 2, StateStopped = 3, StateIdle = 4, StatePlanning = 5 };
    enum Input : int32_t { InputStart = 6, InputRun = 7, InputStop = 8, InputPlanned = 9, InputPlan = 10 };
    static constexpr int32_t kMaxForceGroups = 20;
    static constexpr int32_t kMaxNameChars = 255;

    // Timers started, lists empty, no machine, not active.
    CPlayer();
    // An active player is torn down: its task forces, machine and unsent
    // orders go.
    ~CPlayer() override;

    // Index set, name "PLAYER", side and army -1, a fresh machine in the
    // idle state with the planned input pending, active, no points.
    void Init(int32_t index);
    // Once a game tick: feeds the pending input and acts on the state.
    void Update();
    // The battle's start: the start stopwatch restarts and the start input
    // is pending (the 3-second countdown to running).
    void StartCountdown();
    // The lock-step fields. The name, side, army, lists and points are the
    // battle's set-up and are not listed; the task forces are their own
    // part.
    void VisitState(StateFieldVisitor& visitor);

    // The list takes a reference; returns the number of orders waiting.
    int32_t QueueOrder(QV_Net::Event* order);
    // The group's orders ran out: it becomes idle and the first task force
    // holding it checks whether it is ready. Nothing for a group the player
    // never collected.
    void MarkGroupIdle(int32_t group);

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

    int32_t GetIndex() const { return index_; }
    // The player's display name; the object name (GetName) is another field.
    const QV_Util::String& GetPlayerName() const { return name_; }
    void SetName(const QV_Util::String& name) { name_ = name; }
    int32_t GetSide() const { return side_; }
    void SetSide(int32_t side) { side_ = side; }
    int32_t GetArmy() const { return army_; }
    // The army of the force's cheapest group type, else the reserve's; with
    // both empty 0 for side 0 and 4 for side 1 (another side keeps it).
    int32_t ComputeArmy();
    // The army code of the battle's first group on the player's side; -1.
    int32_t GetGroupArmy() const;

    const GroupList& GetForceList() const { return force_; }
    const GroupList& GetReserveList() const { return reserve_; }
    // Copies; the second counts become 0.
    void SetForceList(const GroupList& list) { force_ = list; }
    void SetReserveList(const GroupList& list) { reserve_ = list; }
    // Nothing when the force would pass kMaxForceGroups (counts only).
    void MergeForceList(const GroupList& list);
    void MergeReserveList(const GroupList& list) { reserve_.Merge(list); }
    void ClearGroupLists();

    int32_t GetPoints() const { return points_; }
    void SetPoints(int32_t points) { points_ = points; }
    void AddPoints(int32_t amount) { points_ += amount; }
    // Buys reserve groups into the force while the points last and the
    // force holds fewer than kMaxForceGroups.
    void BuyReinforcements();

    // The player's groups by index, filled when it collects them; each is
    // looked up in the group table when used, an emptied slot skipped.
    void AddOwnGroup(int32_t index);
    const std::set<int32_t>& GetGroupIndices() const { return ownGroups_; }
    std::map<int32_t, full_group*> GetGroups() const;
    // Sum of the own groups' current strength, whatever their status.
    int32_t GetStrength() const;
    // -1 not reported yet, 1 idle; 0 for a group that is not the player's.
    int32_t GetIdleFlag(int32_t group) const;
    int32_t IsGroupIdle(int32_t group) const { return GetIdleFlag(group); }

    // The battle's start: the groups of the player's side into task forces
    // by category (ids 1, 2, 3 ... in creation order).
    void CollectGroups();
    // Posture, anchor and front, the shuffled task forces' plans, then the
    // map's assigned groups cleared.
    void Plan();
    // After the 3-second countdown: every group idle, every task force
    // activated and checking whether it is ready.
    void ReadyTaskForces();
    // At most one pending order a tick, stamped for the next frame.
    void SendPendingOrder();
    // A task force at 25 to 99 % strength asks: in hold posture another task
    // force closes on the group; support fire at most every 60 s (120 s
    // before the first call).
    void RequestSupport(int32_t taskForceId, int32_t group);
    // The enemy group support fire is aimed at: the first of categories
    // 9-16 or 18-20 in play, else the one nearest the anchor; -1 none.
    int32_t ChooseSupportTarget();
    void OrderSupportFire();
    // Fewer than half, or fewer than 3, of the enemy groups in play.
    bool IsEnemyBroken() const;
    // The first task force no commander follows yet, now followed; null.
    CTaskForce* AssignEscort();
    const std::vector<std::unique_ptr<CTaskForce>>& GetTaskForces() const { return taskForces_; }
    // Planned since it was made: its front direction is the one found.
    bool HasPlanned() const { return planned_; }

    // Appends a task force (the player owns it).
    void AddTaskForce(std::unique_ptr<CTaskForce> taskForce);
    CTaskForce* FindTaskForce(int32_t id) const;

    int32_t GetCurrentState() const { return currentState_; }
    int32_t GetPendingInput() const { return pendingInput_; }
    // The input fed at every update from now on (it is not cleared by use).
    void SetPendingInput(int32_t input) { pendingInput_ = input; }
    bool IsActive() const { return active_; }
    int32_t GetPendingOrderCount() const { return static_cast<int32_t>(pendingOrders_.size()); }
    // What planning decides: 0 advance, 1 hold; the anchor cell and the
    // direction from it toward the enemy, in map cells; the enemy group
    // chosen for support fire (-1 none).
    int32_t GetPosture() const { return posture_; }
    void SetPosture(int32_t posture) { posture_ = posture; }
    void GetAnchorCell(float& x, float& y) const { x = anchorCell_[0], y = anchorCell_[1]; }
    void GetFrontDirection(float& dx, float& dy) const { dx = frontDirection_[0], dy = frontDirection_[1]; }
    int32_t GetSupportTarget() const { return supportTarget_; }
    bool IsFirstSupportDone() const { return firstSupportDone_; }

private:
    friend struct ::StateListAccess;
    void BuildMachine();
    void RunStateAction(int32_t state);
    void ReleasePendingOrders();
    void DecidePosture();
    void FindAnchor();
    template <class TaskForce>
    void NewTaskForce(int bucket, int takes, bool withInfantry);

    int32_t index_ = 0;
    int32_t side_ = -1;
    int32_t army_ = -1;
    QV_Util::String name_;
    std::set<int32_t> ownGroups_;
    std::map<int32_t, int32_t> idleFlags_;
    Stopwatch startTimer_;
    std::vector<std::unique_ptr<CTaskForce>> taskForces_;
    std::deque<QV_Net::Event*> pendingOrders_;  // each holds a reference
    Stopwatch orderTimer_;
    // Scratch while task forces are built: infantry, tanks (11-13), 14-16,
    // 8-10, indirect fire (7 and 20), command (17-19).
    std::set<int32_t> buckets_[6];
    std::unique_ptr<CStateMachine> machine_;
    int32_t currentState_ = 0;
    int32_t pendingInput_ = 0;
    bool active_ = false;
    Stopwatch supportTimer_;
    bool firstSupportDone_ = false;
    int32_t supportTarget_ = -1;
    GroupList force_;
    GroupList reserve_;
    int32_t points_ = 0;
    int32_t posture_ = 0;
    float frontDirection_[2] = {};
    float anchorCell_[2] = {};
    bool planned_ = false;
};

QV_REGISTER_CLASS(CPlayer)

}  // namespace QAI
