#pragma once
// The battle's message log: what the player is told of the battle. Each
// poster turns an event type (0-38) and its subject (a side, a group, a unit
// or a vehicle) into a text line and a voice cue. The line is queued only
// for the player it concerns (the local side, or the other side for an
// incoming barrage); the in-battle message panel drains the queue. The cue
// plays at once on every machine, shown or not: its counted draw is
// lock-step state.
//
// Event types: 0-10 side events (post_battle_event), 11-30 group events
// with 24-30 the order replies (post_group_event), 31-35 unit events
// (post_soldier_event), 36-38 vehicle events (post_vehicle_event).
#include <cstdint>
#include <deque>
#include <memory>

#include "core/string.h"
#include "environment/geometry.h"

// Texts 222-262 of the string table, loaded once at start-up.
constexpr int FirstBattleTextId = 222;
constexpr int LastBattleTextId = 262;
extern QV_Util::String BattleTexts[LastBattleTextId - FirstBattleTextId + 1];
// Loads the texts (a missing one stays empty); start-up calls it. The
// texts are loaded on first use when start-up has not run (tools, tests).
void load_battle_message_texts();
// Text id 222-262, loaded when needed; empty for any other id.
const QV_Util::String& battle_text(int id);

struct battle_message {
    QV_Util::String text;
    int32_t serial = 0;    // process-wide count of messages made, never reset
    int32_t subject = -1;  // the group the line is about, -1 the battle or a side
    int32_t priority = 0;  // 0-4
};

class battle_message_log {
public:
    battle_message_log() = default;
    battle_message_log(const battle_message_log&) = delete;
    battle_message_log& operator=(const battle_message_log&) = delete;
    ~battle_message_log() { clear_messages(); }

    // Posters: false (nothing queued, no cue) for a type outside the
    // poster's range or a subject outside its table or not in it; else true,
    // also when the line is not shown (type 4 with its option off included).
    bool post_battle_event(int32_t type, int32_t side);            // 0-10
    bool post_group_event(int32_t type, int32_t group_index);      // 11-30
    bool post_soldier_event(int32_t type, int32_t unit_index);     // 31-35
    bool post_vehicle_event(int32_t type, int32_t vehicle_index);  // 36-38
    // The ordering player's own announcement of an order batch: the line
    // as the poster makes it, but its cue plays the kind's first variant
    // without a draw. Only the machine that ordered announces, and the kit
    // generator must stay in step on both machines (and in a replay).
    bool announce_battle_event(int32_t type, int32_t side);
    bool announce_group_event(int32_t type, int32_t group_index);

    // False for a subject neither -1 nor a group-table index, or a priority
    // outside 0-4; otherwise appends a copy with the next serial. No cap:
    // the panel and the headless tool drain it.
    bool queue_message(const QV_Util::String& text, int32_t subject, int32_t priority);
    // The oldest line, removed; false (out values untouched) when empty.
    bool pop_message(QV_Util::String& text, int32_t& subject, int32_t& priority);
    // The oldest line without removing it; null when empty.
    const battle_message* peek_message() const;
    int32_t message_count() const { return static_cast<int32_t>(messages_.size()); }
    // False for an army code outside 0-4; otherwise plays one variant of the
    // cue (a counted kit draw while the battle runs) in that army's voice.
    // During an announcement the first variant plays, with no draw.
    bool play_cue(int32_t cue, int32_t army_code, const Vec3& position);

    void clear_messages() { messages_.clear(); }
    // Cues play at once and are never queued, so there is nothing to clear.
    void clear_cues() {}

private:
    std::deque<std::unique_ptr<battle_message>> messages_;  // oldest first
    bool announcing_ = false;
};

// The local player's side from the options (0 without them).
int32_t local_side();
