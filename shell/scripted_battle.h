#pragma once
// A scripted battle (battle/battle_script.h) run on the game's own code:
// by tools/qova-battle windowless, and by the game for its QOVA_BATTLE
// switch.
//
// Building follows the battle's start event: a fresh turn counter, both
// generators seeded from the script, the world loaded, the script's groups
// as the forces of create_battle, phase 4, the turn and battle clocks
// running and the battle begun. Each tick then issues the orders due at the
// current turn as the interface does (order events stamped, enqueued and
// recorded), runs the game tick and the net manager's update.
//
// An order due at the first turn of a frame's window (turn 0, 11, 21, ...)
// is issued one turn later: its turn stamp then tells which frame runs it,
// so a replay of the recorded orders runs each in the same frame.
#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle_script.h"
#include "core/counted_ref.h"
#include "network/order_events.h"

// The game's windowless services for a tool or a bench: kit world and
// camera on a recording drawing device, the environment library (no sky:
// it needs the window), the game's seams, the net manager on the game's
// seam, and the game data read from the installation folder.
bool StartWindowless(const std::string& install, std::string& error);
void StopWindowless();

class ScriptedBattle {
public:
    ScriptedBattle() = default;
    ~ScriptedBattle();
    ScriptedBattle(const ScriptedBattle&) = delete;
    ScriptedBattle& operator=(const ScriptedBattle&) = delete;

    // Builds and begins the battle; false with a one-line error when the
    // world cannot be loaded. With fresh_turns false the net manager's turn
    // counter, queues and replay log are left to the caller (a session).
    bool Build(const battle_script& script, std::string& error, bool fresh_turns = true);
    // The log's orders replace the script's; false with an error when the
    // file does not read whole.
    bool UseReplayLog(const std::string& path, std::string& error);
    // Only this player's orders are issued (-1: all).
    void SetPlayer(int32_t player) { player_ = player; }
    // The game opens every battle in deployment, as the task-force screen
    // hands one over; a script without START_TURN then waits for the
    // player's start. Before Build.
    void SetOpensInDeployment(bool on) { opens_in_deployment_ = on; }
    // A replay starts the battle so that its start event runs at the turn
    // the recorded run's ran (-1: at the script's START_TURN).
    void SetReplayStartTurn(int64_t executed) { replay_start_ = executed; }
    // Whether the start event sent was the script's (or the replay's).
    bool StartedByScript() const { return started_by_script_; }
    bool OpensInDeployment() const { return script_.start_turn >= 0 || opens_in_deployment_; }

    // Orders due at the current turn, then the game tick, then the net
    // manager's update.
    void Tick();
    // Orders due at the current turn (the game calls it within its tick).
    void IssueDueOrders();
    // After the net manager's update: the orders logged since the log held
    // logged entries that the frame just filled took at their own turn are
    // stamped a frame earlier (the game calls it after its tick). Not in a
    // session, where the frame has already gone to the other machine.
    void RestampFramedOrders(int32_t logged);
    int64_t Ticks() const { return ticks_; }
    const battle_script& Script() const { return script_; }

    // Tears the battle down; harmless twice.
    void Destroy();

private:
    QV_Net::Order* MakeOrder(const battle_script_order& order) const;
    void ReadReplayAgainstTheBattle();

    battle_script script_;
    bool built_ = false;
    int32_t player_ = -1;
    size_t next_order_ = 0;
    int64_t ticks_ = 0;
    bool replaying_ = false;
    bool start_sent_ = false;
    bool started_by_script_ = false;
    bool opens_in_deployment_ = false;
    int64_t replay_start_ = -1;
    std::vector<QV_Util::Ref<QV_Net::Order>> replay_;
    std::string replay_path_;
};

// One text line of the run's casualties per side: units by health and
// vehicles knocked out and destroyed.
std::vector<std::string> scripted_battle_casualties();

// The side file that ties a replay log to its battle, LOG.battle: one line
// naming the state hash of the built battle before its first tick (world,
// seed, forces), which a replay checks; and, when the run's start event
// came from the player rather than the script, a line "start T" with the
// turn that event ran at (-1: none).
std::string replay_stamp_path(const std::string& log);
std::string replay_stamp(uint64_t start_hash, int64_t start_turn = -1);
// Reads a stamp file's text: its battle line, and the start turn (-1 when
// it has none); false when the text is not a stamp.
bool read_replay_stamp(const std::string& text, std::string& battle_line, int64_t& start_turn);
// The log and its stamp, through the safe writer; false when either fails.
bool save_replay_with_stamp(const std::string& log, uint64_t start_hash, int64_t start_turn = -1);
