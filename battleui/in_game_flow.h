#pragma once
// The in-battle screen's logic that draws nothing: the start of a battle
// (the player manager's start input, the ownership map, the queues, the
// start-fade event, the pause points), its end conditions (victory
// countdown, time limit, side defeated, surrender), the end hand-shake
// between the machines and the reports of the close. The screen runs it
// under its window; the windowless battle runs (qova-battle and the game's
// scripted battle) watch and end their battles through it alone.
//
// Interface code of this machine: it reads the battle and changes it only
// through the events it enqueues, the scenario's stop at the end and the
// player manager's end-of-battle steps, as the screen does.
#include <cstdint>

class InGameFlow {
public:
    // What the screen does after an update.
    enum class Step { None, Debriefing };
    // What ended the battle for this machine; the first that held.
    enum class EndReason { None, TimeLimit, SideDefeated, VictoryCountdown, Surrender };

    // The build's steps without a window: flags, start input 5, map active,
    // selection empty, queues 3 and 4 emptied, turn clock on, elapsed time
    // restarted, the start-fade event (host side), pause points and the map
    // orientation of the local side.
    static void Start();
    // The end state and the pause points afresh, without the start's
    // steps: a battle watched from its first tick on.
    static void Reset();
    // One tick of the update's steps that draw nothing; first is the
    // screen's first update after its push. The debriefing step stops the
    // battle and switches its clock off; it comes once.
    static Step Update(float seconds, bool first);
    // The close's steps without a window: queues 3 and 4 emptied, the map
    // inactive, the player manager's end of battle.
    static void Close();

    // The hooks of the network events.
    static void OnSurrender();
    static void OnEndBattle();

    static bool IsBattleOver() { return battleOver_; }
    static EndReason GetEndReason() { return endReason_; }
    // "time_limit", "side_defeated", "victory_countdown", "surrender" or "none".
    static const char* EndReasonName(EndReason reason);
    // Both machines' ends have run (the same turn on both).
    static bool HasEndDataArrived() { return endDataArrived_; }
    static bool IsDeployment() { return deployment_; }
    // Seconds of turns run from the agreed end to the debriefing: the delay
    // runs on the turns, so that every machine stops its battle at the same
    // turn however long its frames take.
    static float GetDebriefingDelay() { return debriefingDelay_; }
    // Esc's surrender popup makes the move to the debriefing immediate.
    static void SetDebriefingDelay(float seconds) { debriefingDelay_ = seconds; }
    static bool IsCountdownRunning() { return countdownRunning_; }
    // Game clock ms at which a running countdown ends the battle.
    static int64_t GetCountdownEnd() { return countdownEnd_; }
    static int64_t GetLastPausePoint() { return lastPausePoint_; }
    static int64_t GetNextPausePoint() { return nextPausePoint_; }

private:
    static void EndBattleHere(EndReason reason);
    static void VictoryCountdown(int64_t clock);
    static void PeriodicPause(int64_t clock);
    static void SendEnd();

    static inline float debriefingDelay_ = 1.0f;
    static inline bool battleOver_ = false;
    static inline EndReason endReason_ = EndReason::None;
    static inline bool endDataArrived_ = false;
    static inline bool endSent_ = false;
    static inline bool deployment_ = false;
    static inline bool loading_ = false;  // the phases before deployment
    static inline bool countdownRunning_ = false;
    static inline int64_t countdownEnd_ = 0;
    static inline int64_t lastPausePoint_ = 0;
    static inline int64_t nextPausePoint_ = 0;
    static inline bool debriefed_ = false;
    // The last turn the delay has counted.
    static inline int64_t countedTurn_ = 0;
};
