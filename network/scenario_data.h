#pragma once
// The two-player set-up: the host's choice of scenario and settings, the
// task force each player takes into the battle, the client's call for the
// scenario files it lacks and the host's step back from the strategic map.
//
// ScenarioData, wire form after the event part: the 56-byte set-up block
// (little-endian; the unused bytes 34-35 and 41-43 are 0), the scenario
// file name (int32 length and bytes), one checksum byte, then the XXH3 of
// the scenario's files (8 bytes, little-endian; Campaign::GetFileHash).
//
//   0 game mode         4 time-limit index   8 game speed
//  12 handicap 0       16 handicap 1        20 no morale, fixed qualities,
//  24 sender's side    28 fire level           enemy visible, all locations
//  32 saved games      33 auto pause        36 auto-pause interval (s)
//  40 camera paused    44 air delay (ms)    48 artillery delay
//  52 naval delay
//
// TaskForceData, after the event part: the force list and the reserve list,
// each a nested "GroupList", then int32 points and int32 owner.
//
// The scenario name becomes a path on the receiving machine and the task
// force becomes the other player's army, so both are checked before use:
// see the Execute of each.
#include <cstdint>
#include <string>

#include "battle/group_list.h"
#include "core/archive.h"
#include "core/string.h"
#include "network/flow_events.h"

namespace QV_AI {
class AIOptionsC;
}

namespace QV_Net {

class NetManager;

// The set-up block's fields; the block's bytes are built from and read into
// this, never copied from memory.
struct ScenarioSetUp {
    static constexpr int32_t kBytes = 56;

    int32_t game_mode = 0;
    int32_t time_limit = 0;
    int32_t game_speed = 0;
    int32_t handicap[2] = {0, 0};
    uint8_t no_morale = 0;
    uint8_t fixed_qualities = 0;
    uint8_t enemy_always_visible = 0;
    uint8_t all_locations_win = 0;
    int32_t side = 0;
    int32_t fire_level = 0;
    uint8_t saved_games = 0;
    uint8_t auto_pause = 0;
    int32_t auto_pause_interval = 0;
    uint8_t camera_while_paused = 0;
    uint32_t air_delay = 0;
    uint32_t artillery_delay = 0;
    uint32_t naval_delay = 0;

    void ToBytes(uint8_t bytes[kBytes]) const;
    void FromBytes(const uint8_t bytes[kBytes]);
};

// What a scenario path another machine may name is, by folder and
// extension: "game\battles\" with ".btl", "game\save\custombattles\"
// with ".btl" (the player's own battles), "game\operations\" with ".op"
// and "game\campaigns\" with ".cpn", folders and extension in any letter
// case as the path resolver matches them, around a plain file name:
// printable characters that Windows allows in names, a stem, not hidden (no
// leading dot or space) and no trailing dot or space. None for any other
// path.
enum class ScenarioFileKind { None, Battle, CustomBattle, Operation, Campaign };
ScenarioFileKind ScenarioFileKindOf(const std::string& path);

// Whether a file of that kind is what the game mode loads: a battle (stock
// or the player's own) for 0, an operation for 1, a campaign for 2.
bool IsScenarioOfMode(ScenarioFileKind kind, int32_t mode);

// The path in lower case: the installation matches names without regard
// to case, so two names that differ only so are one file.
std::string ScenarioPathKey(const std::string& path);

// The text that ends a client's session when the host's scenario cannot be
// had: "Error! Unable to open or locate file: " and the name.
std::string ScenarioErrorText(const std::string& name);

// The host's Next on the scenario selection (and its answer to a file
// request): phase 1, turn -1, the system.
class ScenarioData : public Event {
    QV_DECLARE_FACTORY_CLASS(ScenarioData)
public:
    // What the factory reads into: phase -1, turn -2, player -3, no name.
    ScenarioData() = default;
    // The options' set-up, TheCampaign's file name, checksum and hash (empty
    // and 0 without a campaign).
    explicit ScenarioData(const QV_AI::AIOptionsC& options);
    // A block and name as given (tests and tools).
    ScenarioData(const ScenarioSetUp& setUp, const QV_Util::String& name, uint8_t checksum, uint64_t hash);
    ScenarioData(const ScenarioData& other) = default;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + 69 + the name's length.
    int32_t GetStreamSize() const override;

    // Applies the set-up to the options and the net manager, then loads the
    // named file as the current campaign when its checksum and hash match
    // and sets
    // the scenario-received flag. Otherwise the flag is cleared and a client
    // asks the host for the files, once per name: a second mismatch of the
    // same name, a name that is not a scenario path or a game mode outside
    // 0-2 end the client's session with ScenarioErrorText.
    void Execute() override;

    const ScenarioSetUp& GetSetUp() const { return setUp_; }
    const QV_Util::String& GetName() const { return name_; }
    uint8_t GetFileChecksum() const { return checksum_; }
    uint64_t GetFileHash() const { return hash_; }

private:
    ScenarioSetUp setUp_;
    QV_Util::String name_;
    uint8_t checksum_ = 0;
    uint64_t hash_ = 0;
};

// The task-force selection's Next in two-player play: phase 1, turn -1, the
// sending player, who is also the owner.
class TaskForceData : public Event {
    QV_DECLARE_FACTORY_CLASS(TaskForceData)
public:
    static constexpr int32_t kMaxForceGroups = 20;

    TaskForceData() = default;
    TaskForceData(int32_t player, const QAI::GroupList& reserve, const QAI::GroupList& force, int32_t points,
                  int32_t owner);
    TaskForceData(const TaskForceData& other);

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + both lists + 8.
    int32_t GetStreamSize() const override;

    // The own copy marks the own force out; the other's goes to the
    // task-force selection and marks it arrived; with both marks the
    // exchange is complete. A force whose owner is not its sender, that
    // holds not 1 to 20 groups, or whose points are below 0 ends the
    // session as a lost connection on every machine that runs it.
    void Execute() override;
    bool IsClientSendable() const override { return true; }

    const QAI::GroupList& GetReserve() const { return reserve_; }
    const QAI::GroupList& GetForce() const { return force_; }
    int32_t GetPoints() const { return points_; }
    int32_t GetOwner() const { return owner_; }

private:
    QAI::GroupList reserve_;
    QAI::GroupList force_;
    int32_t points_ = 0;
    int32_t owner_ = -1;
};

// A client lacks the host's scenario files: frame stamp, the client. The
// host answers with one FileXfer per file of its campaign and a fresh
// ScenarioData; the client's own copy does nothing.
class EventFileMissing : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventFileMissing)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// The strategic map's Back on the host: phase 0, turn -1, local player.
// Every player's lists are emptied; the client goes back to its join lobby
// and waits behind the host-moved-on message.
class EventScenarioChange : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventScenarioChange)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
    bool IsClientSendable() const override { return false; }
};

QV_REGISTER_CLASS(ScenarioData)
QV_REGISTER_CLASS(TaskForceData)
QV_REGISTER_CLASS(EventFileMissing)
QV_REGISTER_CLASS(EventScenarioChange)

// Ends this machine's session as a lost connection (the message of string
// 64, whose OK leads to the lost-session state).
void EndSessionAsLost(NetManager& manager);
// Ends it with the text given, the same way.
void EndSessionWithText(NetManager& manager, const std::string& text);

}  // namespace QV_Net
