#pragma once
// The lock-step scheduler. Every battle, single play included, runs in turns
// of a fixed length; every 10 turns a frame of queued events executes on
// both machines at the same turn, and no machine advances past a frame turn
// whose frame has not arrived (it is then "stalled"). The manager also keeps
// the game clock (core's, which stopwatches read) and the pause state the
// tick obeys.
//
// Every event enters one of six queues, one per phase. A frame takes the
// queue of phase 0 and the queue of the current phase. In single play (and
// on a host with no client yet) the host frame is refilled on the update
// after each execution; in a session the client sends its events in a
// client frame, the host puts them behind its own and a fresh seed, and
// sends the host frame back, which both execute at the same turn.
#include <cstdint>
#include <string>

#include "core/counted_ref.h"
#include "core/stopwatch.h"
#include "network/event.h"
#include "network/frame.h"
#include "network/hand_shakes.h"
#include "network/net_seam.h"
#include "network/packet.h"
#include "network/replay_log.h"
#include "network/seed_and_ping.h"

namespace QV_Net {

constexpr int kPhaseQueueCount = 6;
// A machine that hears nothing while it waits asks after this long, and
// gives the connection up after twice this long.
constexpr int32_t kKeepAliveMs = 30000;
// A machine that waits this long for a frame gives the connection up, even
// while its pings are answered: a peer that answers but sends no frame
// would hold both machines for ever.
constexpr int32_t kFrameWaitMs = 3 * kKeepAliveMs;
// More events than this in one client frame is no player's doing: the
// interface issues a few orders a second, and a frame spans ten turns.
constexpr int32_t kMaxClientFrameEvents = 1000;
// Why a session ends when this machine's player ends it (Back, the menus).
inline const std::string kEndedHere = "this player left it";

class NetManager {
public:
    // Both start the game clock at 0: without a manager it reads 0. Null
    // seam: the game's seam (SetGameSeam), else single play.
    explicit NetManager(NetSeam* seam = nullptr);
    ~NetManager();
    NetManager(const NetManager&) = delete;
    NetManager& operator=(const NetManager&) = delete;

    // Once per tick, after the tick and before the frame is drawn: handles
    // the session's messages, fills or receives the next frame, executes the
    // frame due at this turn, works out the stall and advances the turn.
    void Update();

    // The one way to send an event: queued (with a reference) for its
    // phase. Null, phase -1 and phases outside the six queues are ignored.
    void Enqueue(Event* event);
    // How an order is issued: enqueued as above and recorded in the replay
    // log, the same object in both.
    void EnqueueAndRecord(Event* event);
    // Empties frame, stamps it with the phase and the next frame turn, and
    // moves queue 0 then the current phase's queue into it, oldest first.
    void FillFrame(Frame* frame);
    // Executes and drops the host frame's events in order.
    void ExecuteFrame();
    // Each wraps the object in a packet and sends it, in a two-player game
    // only.
    void SendFrame(Frame* frame);
    void SendEvent(Event* event);
    // Host side (or no network game) to every player, client to the host.
    bool SendPacket(Packet* packet);
    // The oldest message received, or null.
    QV_Util::Ref<Packet> ReceivePacket();
    // Shuts the transport down, ends the session, back to single play; the
    // log says why (the session ending line). Turns, phase, queues and
    // frames stay as they are.
    void Disconnect(const std::string& why = kEndedHere);
    // Hosts a two-player session under the local player's name with the
    // settings below; pings on. The session is active once a client joins.
    bool HostSession();
    // Joins the host at the address (the settings' port) under the options'
    // name; the client's notifications come here whatever the outcome. On
    // failure the last join error is the layer's.
    bool JoinSession(const char* address);
    // The session layer's notifications (types of DpNotification).
    void OnHostSystemMessage(int32_t type, const void* data);
    void OnClientSystemMessage(int32_t type);

    // What HostSession hosts with: TCP/IP, adapter 1, port 1944.
    DpSettings& GetDpSettings() { return dpSettings_; }
    int32_t GetLastJoinError() const { return lastJoinError_; }

    // Host side: no network game, or this machine hosts it.
    bool IsHostSide();

    int GetRequestedPhase() const { return requestedPhase_; }
    void SetRequestedPhase(int phase) { requestedPhase_ = phase; }
    bool IsSessionActive() const { return sessionActive_ != 0; }
    // A session starting or ending also clears the hand-shakes and the
    // keep-alive; a session starting takes its first frame whatever turn it
    // bears. One that ends says why in the log: "Session ended: " + why.
    void SetSessionActive(bool active, const std::string& why = kEndedHere);

    // The game-flow events for the local player, stamped for the next frame
    // of the current phase.
    void SendStartGame();
    void SendPauseGame();
    void SendUnpauseGame();
    // Records the phase as requested and sends the phase change (phase 0,
    // any turn); the phase switches when that hand-shake completes.
    void SendPhaseChange(int phase);

    NetSeam& GetSeam() { return *seam_; }
    HandShakes& GetHandShakes() { return handShakes_; }
    void SetFrameReady(bool ready) { frameReady_ = ready ? 1 : 0; }

    const EventQueue& GetQueue(int phase) const { return queues_[phase]; }
    // Empties one phase's queue (the in-battle screen's open and close).
    void ClearQueue(int phase) { queues_[phase].Clear(); }

    ReplayLog& GetReplayLog() { return replayLog_; }
    // Puts every recorded order into the queues of phases 3 and 4 (their
    // earlier contents dropped) with its recorded stamps, and resets the
    // turn counter: the whole log runs in the next frame filled. Refused
    // (false, nothing done) during a two-player game, where it would reset
    // one machine's turns only and break the lock-step.
    bool RunReplay();
    HostFrame* GetHostFrame() const { return hostFrame_.Get(); }
    ClientFrame* GetClientFrame() const { return clientFrame_.Get(); }

    // Null stops observing; the observer must outlive its use.
    void SetObserver(NetObserver* observer) { observer_ = observer; }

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
    // The scenario selection sets the next battle's turn length as soon as
    // the speed is chosen.
    void SetTurnLength(int32_t ms) { msPerTurn_ = ms; }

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
    // As chosen on the scenario selection: milliseconds, -1 none.
    void SetTimeLimit(int32_t ms) { battleTimeLimit_ = ms; }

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
    DpSettings dpSettings_;
    int32_t lastJoinError_ = 0;
    int32_t requestedPhase_ = 0;
    uint8_t sessionActive_ = 0;
    // Set until the session's first frame from the other machine: the two
    // counters meet only when that frame runs, since it carries both
    // players' phase change, which restarts them.
    uint8_t firstFrameOfSession_ = 0;
    HandShakes handShakes_;
    EventQueue queues_[kPhaseQueueCount];
    ReplayLog replayLog_;
    QV_Util::Ref<ClientFrame> clientFrame_;
    QV_Util::Ref<HostFrame> hostFrame_;

    NetSeam* seam_;
    NetObserver* observer_ = nullptr;

    // The keep-alive state. One per manager, so that two managers in one
    // process keep their own timers.
    uint8_t pingArmed_ = 0;
    int32_t pingCheckTime_ = 0;
    int32_t pingCounter_ = 0;
    // The wait for a frame: armed on the first tick this machine waits,
    // with the time it began; not while pings are off (a battle loading).
    uint8_t frameWaitArmed_ = 0;
    int32_t frameWaitStart_ = 0;

    void ReceiveFrame(bool hostSide, bool& anyPacket);
    // Whether the other machine's frame bears the turn this machine runs
    // next (any frame is, the first of a session). One of another turn
    // (sent again, or out of step) would run its events as if given now:
    // the session is at fault.
    bool IsFrameDue(const Frame& frame) const;
    // A due frame is taken: the session's first frame is past.
    void TakeFrame();
    // False, with nothing merged, for a frame past kMaxClientFrameEvents.
    bool MergeClientFrame(ClientFrame* clientFrame);
    // A peer sent what no machine of this game sends: on the host its
    // connection is closed and its player lost; on a client the connection
    // is lost.
    void RefusePeer();
    void AnswerPing(Ping* ping);
    void KeepAlive();
    // Gives the connection up once the wait for a frame has run out.
    void WaitForFrame();
    void LoseConnection(bool showMessage, const std::string& why);
    // Silent after the battle.
    void LoseConnectionUnlessOver(const std::string& why);
    // Why the link to the other machine went: this machine's refusal of
    // what it sent, else what the transport says.
    std::string WhyTheLinkWent();
    // Set while this machine ends a session for what the other sent.
    const char* refusal_ = nullptr;
    // A client whose host has gone runs the frames the host sent before it
    // left, at once, each as at its turn, up to the first out of step: what
    // they hold (a mismatch, a quit) is why it left.
    void RunLastFrames();
    void RunLastFrame();
};

// The seam new managers use; set by the game before Init. Null: single play.
void SetGameSeam(NetSeam* seam);

// A string-table text of the network's messages.
std::string StringTableText(int id);

// The lost-connection message, loaded by Init.
extern std::string LostConnectionText;
// The debug log's name; the file is never opened.
extern std::string NetDebugFileName;

// True while the one manager waits for a frame or the game is paused: what
// is drawn holds still (the game's seam installer hands this to the
// environment library's hold check).
bool ModelsHeld();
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

// The manager whose frame is executing, else TheNetManager (null with
// neither): what an executing event reaches, so that two managers in one
// process each run their own.
NetManager* ExecutingManager();

}  // namespace QV_Net

// The one scheduler; null before QV_Net::Init and after QV_Net::Shutdown.
extern QV_Net::NetManager* TheNetManager;
