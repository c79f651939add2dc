// The battle's message log.
#include "simulation/battle_messages.h"

bool battle_message_log::post_battle_event(int32_t type, int32_t) {
    // stand-in: every side sees the texts; no priorities, serials or cues.
    const char* text = type == 0 ? "The battle has begun!" : type == 1 ? "The battle has ended!" : nullptr;
    if (!text) return false;
    auto message = std::make_unique<battle_message>();
    message->text = text;
    messages_.push_back(std::move(message));
    return true;
}

bool battle_message_log::pop_message(QV_Util::String& text, int32_t& subject, int32_t& priority) {
    // stand-in: the queue as the posters filled it.
    if (messages_.empty()) return false;
    text = messages_.front()->text;
    subject = messages_.front()->subject;
    priority = messages_.front()->priority;
    messages_.pop_front();
    return true;
}
