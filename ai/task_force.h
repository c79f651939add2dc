#pragma once
// Task forces: one or two groups of a player that plan, move and fight
// together. Each runs a life machine (created, activated, running), a
// mission machine (which behaviour it carries out) and a readiness machine
// (whether its groups are free for the next order). Its orders go to the
// owning player's pending list, which sends one per tick; its deployment
// moves at planning go straight to the scheduler and the replay log.
//
// Members are kept by group index and looked up in the group table when
// used, so a slot emptied meanwhile is skipped. Every stopwatch reads the
// game clock and every draw is counted: the task forces are lock-step state
// (the battle's "task_forces" part).
#include <cstdint>
#include <memory>
#include <set>

#include "core/stopwatch.h"
#include "environment/geometry.h"

class full_group;
class StateFieldVisitor;
namespace QV_Net {
class Event;
}

// Names the fields the battle's state list leaves out (its every-byte test).
struct StateListAccess;

namespace QAI {

class CPlayer;
class CStateMachine;

class CTaskForce {
public:
    enum LifeState : int32_t { LifeActivated = 1, LifeRunning = 2, LifeStopped = 3, LifeCreated = 4 };
    enum LifeInput : int32_t { InputActivate = 5, InputRun = 6, InputStop = 7 };
    enum Mission : int32_t {
        MissionDefend = 1,
        MissionAttackNearest = 2,
        MissionAdvance = 3,
        MissionCloseOnTarget = 4,
        MissionGoToObjective = 5
    };
    enum MissionInput : int32_t {
        InputNoThreat = 6,
        InputAttack = 7,
        InputAdvance = 8,
        InputClose = 9,
        InputObjective = 10
    };
    enum Readiness : int32_t { ReadinessReady = 1, ReadinessBusy = 2 };
    enum ReadinessInput : int32_t { InputReady = 3, InputBusy = 4 };

    // Timers started, no members, no machines, not active.
    explicit CTaskForce(int32_t id = 0);
    virtual ~CTaskForce();
    CTaskForce(const CTaskForce&) = delete;
    CTaskForce& operator=(const CTaskForce&) = delete;

    // Id, initial mission, owner and side; fresh machines; no targets; a
    // first delay of 0 to 99,900 ms.
    void Init(int32_t id, int32_t initialMission, int32_t player, int32_t side);
    // The machines go; life input 7.
    void Shutdown();
    // Once a tick while the owner runs: strategic check, machines, action.
    void Update();
    // The owner readies it: life input 5.
    void ActivateLife() { lifeInput_ = InputActivate; }
    // Once, at the owner's planning: the hold plan unless the owner advances.
    virtual void Plan();

    void AddGroup(int32_t group);
    bool HasGroup(int32_t group) const { return members_.count(group) != 0; }
    const std::set<int32_t>& GetGroups() const { return members_; }
    // Ready once every member is idle at the owner.
    virtual void CheckReady();
    // Mission input 9, the group becomes the second target, closing at once.
    void SupportGroup(int32_t group);

    // The nearest enemy group in play (-1 none); the preferred search keeps
    // to categories 9-16 and 18-20 and falls back on the nearest.
    int32_t FindNearestEnemy();
    int32_t FindNearestPreferredEnemy();

    // The two plans, each placement a deployment move to a cell.
    void PlanAdvance();
    void PlanHold();

    virtual bool IsCommander() const { return false; }
    bool IsEscorted() const { return escorted_; }
    void SetEscorted(bool escorted) { escorted_ = escorted; }

    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    int32_t GetSide() const { return side_; }
    int32_t GetPlayerIndex() const { return player_; }
    int32_t GetInitialMission() const { return initialMission_; }
    int32_t GetLifeState() const { return lifeState_; }
    int32_t GetMissionState() const { return missionState_; }
    int32_t GetMissionInput() const { return missionInput_; }
    int32_t GetDelay() const { return delay_; }
    int32_t GetTarget() const { return target_; }
    int32_t GetSecondTarget() const { return secondTarget_; }
    int32_t GetObjectiveCell() const { return objectiveCell_; }
    const Vec3& GetPosition() const { return position_; }
    void GetHoldPoint(float& x, float& y) const { x = holdPoint_[0], y = holdPoint_[1]; }
    bool IsActive() const { return active_; }

    // The lock-step fields in a fixed order.
    virtual void VisitState(StateFieldVisitor& visitor);

protected:
    friend struct ::StateListAccess;

    virtual void OnActivate() {}
    // The mission behaviours, by mission state 1 to 5.
    virtual void Defend();
    virtual void AttackNearest();
    virtual void Advance();
    virtual void CloseOnTarget();
    virtual void GoToObjective();
    void MoveToTarget();

    CPlayer* Owner() const;
    // The member's order toward the group: a march to the point on the way,
    // else a defend order facing it.
    void OrderToward(int32_t member, int32_t targetGroup);
    void Queue(QV_Net::Event* order);
    void SetSecondTarget(int32_t group) { secondTarget_ = group; }

private:
    void BuildMachines();
    void RefreshPosition();
    void StrategicCheck();
    void ThreatCheck();
    void SupportCheck();
    void RunMission();
    int32_t FindEnemy(bool preferred);
    void Place(std::set<int32_t>& work, int32_t x, int32_t y);
    bool PlaceOnFreeNeighbour(std::set<int32_t>& work, int32_t x, int32_t y);
    void SpreadAndRemaining(std::set<int32_t>& work);

    int32_t target_ = -1;
    int32_t secondTarget_ = -1;
    Vec3 position_ = {0, 0, 0};
    std::unique_ptr<CStateMachine> life_;
    int32_t lifeState_ = 0;
    int32_t lifeInput_ = 0;
    std::unique_ptr<CStateMachine> mission_;
    int32_t initialMission_ = 0;
    int32_t missionState_ = 0;
    int32_t missionInput_ = 0;
    std::unique_ptr<CStateMachine> readiness_;
    int32_t readinessState_ = 0;
    int32_t readinessInput_ = 0;
    int32_t id_ = 0;
    int32_t side_ = -1;
    int32_t player_ = -1;
    bool escorted_ = false;
    float holdPoint_[2] = {};
    bool active_ = false;
    Stopwatch orderTimer_;
    Stopwatch actionTimer_;
    Stopwatch strategicTimer_;
    Stopwatch delayTimer_;
    int32_t delay_ = 0;
    Stopwatch objectiveTimer_;
    int32_t objectiveCell_ = -1;
    std::set<int32_t> members_;
};

class CInfantryTF : public CTaskForce {};

class CTankTF : public CTaskForce {
protected:
    // Tanks drive at the nearest preferred enemy instead.
    void AttackNearest() override { MoveToTarget(); }
};

class CIndirectFireTF : public CTaskForce {
public:
    void VisitState(StateFieldVisitor& visitor) override;

protected:
    friend struct ::StateListAccess;
    void OnActivate() override { fireTimer_.Start(); }
    void Defend() override { FireAtNearest(); }
    void AttackNearest() override { FireAtNearest(); }
    void Advance() override { FireAtNearest(); }
    void CloseOnTarget() override { FireAtNearest(); }

private:
    // After 120 s of activity, fire at the nearest enemy while it is seen.
    void FireAtNearest();
    Stopwatch fireTimer_;
};

class CCommanderTF : public CTaskForce {
public:
    bool IsCommander() const override { return true; }
    void VisitState(StateFieldVisitor& visitor) override;

protected:
    friend struct ::StateListAccess;
    void Defend() override { FollowTaskForce(); }
    void AttackNearest() override { FollowTaskForce(); }
    void Advance() override { FollowTaskForce(); }
    void CloseOnTarget() override { FollowTaskForce(); }

private:
    // Picks a task force to escort once, then closes on its first group.
    void FollowTaskForce();
    int32_t followed_ = -1;
};

}  // namespace QAI
