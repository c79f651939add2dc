#pragma once
// The battle's message log: the lines the in-battle message panel drains,
// and the voice cues.
#include <cstdint>
#include <deque>
#include <memory>

#include "core/string.h"

struct battle_message {
    QV_Util::String text;
    int32_t serial = 0;
    int32_t subject = -1;  // the group the line is about, -1 the battle or a side
    int32_t priority = 0;
};

class battle_message_log {
public:
    void clear_messages() { messages_.clear(); }
    void clear_cues() { cues_.clear(); }
    bool empty() const { return messages_.empty() && cues_.empty(); }
    // Battle-wide messages (0 begun, 1 ended, 8-10 support arriving) for a
    // side, -1 for no side.
    bool post_battle_event(int32_t type, int32_t side);
    // Takes the oldest waiting message; false when none waits.
    bool pop_message(QV_Util::String& text, int32_t& subject, int32_t& priority);

private:
    std::deque<std::unique_ptr<battle_message>> messages_;  // oldest first
    std::deque<int32_t> cues_;
};
