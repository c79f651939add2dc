#pragma once
// The lock-step scheduler. Every battle, single play included, runs in turns
// of a fixed length; every 10 turns a frame of queued events executes on
// both machines at the same turn, and no machine advances past a frame turn
// whose frame has not arrived (it is then "stalled"). The manager also keeps
// the game clock (core's, which stopwatches read) and the pause state the
// tick obeys.
//
// This file holds the turn and clock machinery; events, queues, frames,
// packets and sessions join it as the network code grows.
#include <cstdint>

#include "core/stopwatch.h"

namespace QV_Net {

class NetManager {
public:
    // Both start the game clock at 0: without a manager it reads 0.
    NetManager();
    ~NetManager();
    NetManager(const NetManager&) = delete;
    NetManager& operator=(const NetManager&) = delete;

    // Once per tick, after the tick and before the frame is drawn: executes
    // the frame due at this turn, works out the stall and advances the turn.
    void Update();

    // Turn 0, next frame turn = the frame interval, game clock 0. The
    // frame-ready flag and the elapsed time stay as they are.
    void ResetTurnCounter();
    // One turn: turn + 1, elapsed time + one turn length, and the game clock
    // + one turn length while the battle clock runs and the game is unpaused.
    void AdvanceTurn();
    // At the next frame turn, moves it on by the frame interval.
    void AdvanceFrameTurn();

    int GetPhase() const { return phase_; }
    void SetPhase(int phase) { phase_ = phase; }

    // Set while the current turn has reached the next frame turn and no
    // frame is ready: no tick may run game logic then.
    bool IsStalled() const { return stalled_ != 0; }
    // Single play never waits for a frame; tests stall it with this.
    void SetStalledForTest(bool stalled) { stalled_ = stalled ? 1 : 0; }
    bool IsFrameReady() const { return frameReady_ != 0; }

    // Length of one turn and of one game tick: 67, or 100 at the slow speed.
    int GetMsPerTurn() const { return msPerTurn_; }
    void SetMsPerTurn(int ms) { msPerTurn_ = ms; }

    // Milliseconds of battle time (wraps as unsigned 32-bit).
    uint32_t GetGameClock() const { return ::GetGameClock(); }
    // Milliseconds of every turn run, paused or not (chat time stamps).
    int32_t GetElapsedTime() const { return elapsedTime_; }

    int64_t GetCurrentTurn() const { return currentTurn_; }
    int64_t GetFrameInterval() const { return frameInterval_; }
    int64_t GetNextFrameTurn() const { return nextFrameTurn_; }

    // Turns advance only while the turn clock runs; it is never stopped.
    bool IsTurnClockRunning() const { return turnClockRunning_ != 0; }
    void StartTurnClock() { turnClockRunning_ = 1; }

    // The game clock grows only while the battle clock runs, unpaused.
    bool IsBattleClockRunning() const { return battleClockRunning_ != 0; }
    void SetBattleClockRunning(bool running) { battleClockRunning_ = running ? 1 : 0; }

    bool IsPaused() const { return paused_ != 0; }
    void SetPaused(bool paused) { paused_ = paused ? 1 : 0; }

    // Milliseconds of game clock after which the battle ends; -1 for none.
    int32_t GetBattleTimeLimit() const { return battleTimeLimit_; }
    void SetBattleTimeLimit(int32_t ms) { battleTimeLimit_ = ms; }

    bool IsPingEnabled() const { return pingEnabled_ != 0; }
    void SetPingEnabled(bool enabled) { pingEnabled_ = enabled ? 1 : 0; }

private:
    int32_t phase_ = 2;
    uint8_t stalled_ = 0;
    uint8_t frameReady_ = 0;
    int32_t msPerTurn_ = 67;
    int32_t elapsedTime_ = 0;
    int64_t currentTurn_ = 0;
    int64_t frameInterval_ = 10;
    int64_t nextFrameTurn_ = 10;
    uint8_t turnClockRunning_ = 0;
    uint8_t battleClockRunning_ = 0;
    uint8_t paused_ = 0;
    int32_t battleTimeLimit_ = 0;
    uint8_t pingEnabled_ = 1;
};

// Creates the one manager; true.
bool Init();
// Destroys the manager and clears TheNetManager; true.
bool Shutdown();
// NetManager::Update on the one manager (nothing without one); true.
bool Update();

// Real-time milliseconds (win::GetTimeMs) since the previous call; the first
// call after Init returns 0 and only remembers the clock. The main loop adds
// the result to its step accumulator, and a screen that has just loaded calls
// it once so the loading time is not replayed as ticks.
int TakeElapsedTime();

}  // namespace QV_Net

// The one scheduler; null before QV_Net::Init and after QV_Net::Shutdown.
extern QV_Net::NetManager* TheNetManager;
