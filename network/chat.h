#pragma once
// Chat: one line of text between the players of a two-player game, or a
// notice of the system's to one player (who joined, who left, who is being
// waited for). Like every event it executes on both machines; a line
// addressed to one player is kept only on that player's machine, in the
// chat history the chat panel and the lobbies show.
//
// Wire form after the event part (player = the sender: 0 or 1, -1 the
// system): the text (int32 count n, then n code-page-1252 bytes), int32
// target (a player index, -2 everybody). The time is not sent. A peer's
// text above 255 characters or a sender outside -1 to 1 fails the read:
// the game sends at most 40 typed characters, or a name and a notice.
#include <cstdint>
#include <string>

#include "core/archive.h"
#include "core/string.h"
#include "network/event.h"

namespace QV_Net {

class Chat : public Event {
    QV_DECLARE_FACTORY_CLASS(Chat)
public:
    static constexpr int32_t kEverybody = -2;
    static constexpr int32_t kMaxTextLength = 255;

    // What the factory reads into: an empty line from the system, so that
    // even an unread line is one a peer may send.
    Chat() : Event(kUnsetPhase, kUnsetTurn, kSystemPlayer) {}
    // Phase 0, any turn, player = the sender; time -1 until executed.
    Chat(int32_t sender, const QV_Util::String& text, int32_t target);
    // Every field, the time included.
    Chat(const Chat& other) = default;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + n + 8.
    int32_t GetStreamSize() const override;

    // For this machine (the target is everybody or the local player): time
    // stamped with the net manager's elapsed time and kept in the history.
    void Execute() override;
    bool IsClientSendable() const override { return true; }

    const QV_Util::String& GetText() const { return text_; }
    int32_t GetTarget() const { return target_; }
    // The elapsed time in milliseconds when the line executed; -1 before.
    int32_t GetTime() const { return time_; }
    // The sender's name on this machine when the line executed (not sent):
    // the line keeps it after the session, whose players' names go back to
    // single play's. Empty for the system's lines and before.
    const std::string& GetSenderName() const { return senderName_; }

private:
    QV_Util::String text_;
    int32_t target_ = kEverybody;
    int32_t time_ = -1;
    std::string senderName_;
};

QV_REGISTER_CLASS(Chat)

// The executed lines kept for this machine, oldest first, one reference
// each. Process-wide, for the whole run; the chat panel and the lobbies
// clear it and set the capacity when they open.
class ChatHistory {
public:
    static uint32_t Count();
    // Null when the index is not below the count; no reference is taken.
    static Chat* Get(uint32_t index);
    static void Clear();
    // Lines above the capacity go at the next append, not at once.
    static void SetCapacity(uint32_t capacity);
    static uint32_t GetCapacity();
    // Keeps the line with a reference and drops the oldest lines above the
    // capacity.
    static void Append(Chat* line);
};

}  // namespace QV_Net
