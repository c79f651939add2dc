// The lock-step scheduler's turns, frame turns and game clock.
#include "network/net_manager.h"

#include "environment/clump.h"
#include "win/clock.h"

QV_Net::NetManager* TheNetManager = nullptr;

namespace QV_Net {
namespace {

bool g_elapsedStarted = false;
int g_lastElapsedMs = 0;

// Wrapping add: the clocks are allowed to run over.
int32_t AddWrapping(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Placed models keep their placement while the game waits for a frame or
// is paused.
bool ModelsHeld() { return TheNetManager && (TheNetManager->IsStalled() || TheNetManager->IsPaused()); }

}  // namespace

NetManager::NetManager() { SetGameClock(0); }
NetManager::~NetManager() { SetGameClock(0); }

void NetManager::Update() {
    // In single play the host frame is refilled right after each execution,
    // so a frame is always ready and the manager never stalls.
    if (!frameReady_)
        frameReady_ = 1;
    if (currentTurn_ == nextFrameTurn_ && frameReady_) {
        AdvanceFrameTurn();
        frameReady_ = 0;
    }
    stalled_ = (currentTurn_ >= nextFrameTurn_ && !frameReady_) ? 1 : 0;
    if (!stalled_ && turnClockRunning_)
        AdvanceTurn();
}

void NetManager::ResetTurnCounter() {
    currentTurn_ = 0;
    nextFrameTurn_ = frameInterval_;
    SetGameClock(0);
}

void NetManager::AdvanceTurn() {
    ++currentTurn_;
    elapsedTime_ = AddWrapping(elapsedTime_, msPerTurn_);
    if (battleClockRunning_ && !paused_)
        SetGameClock(::GetGameClock() + static_cast<uint32_t>(msPerTurn_));
}

void NetManager::AdvanceFrameTurn() {
    if (currentTurn_ == nextFrameTurn_)
        nextFrameTurn_ += frameInterval_;
}

bool Init() {
    delete TheNetManager;
    TheNetManager = new NetManager();
    g_elapsedStarted = false;
    SetClumpHoldCheck(ModelsHeld);
    return true;
}

bool Shutdown() {
    delete TheNetManager;
    TheNetManager = nullptr;
    SetClumpHoldCheck(nullptr);
    return true;
}

bool Update() {
    if (TheNetManager)
        TheNetManager->Update();
    return true;
}

int TakeElapsedTime() {
    int now = win::GetTimeMs();
    if (!g_elapsedStarted) {
        g_elapsedStarted = true;
        g_lastElapsedMs = now;
        return 0;
    }
    int elapsed = static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(g_lastElapsedMs));
    g_lastElapsedMs = now;
    return elapsed;
}

}  // namespace QV_Net
