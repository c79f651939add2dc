// Chat lines and the chat history.
#include "network/chat.h"

#include <deque>

#include "network/net_manager.h"

QV_DEFINE_FACTORY_CLASS(QV_Net::Chat, "Chat", QV_Net::Event)

namespace QV_Net {
namespace {

// The count and the target.
constexpr int32_t kChatBytes = 8;

// Owns one reference to each line. The capacity starts at 0, so until SetCapacity raises it,
// Append drops each line it is given.
struct History {
    std::deque<Chat*> lines;
    uint32_t capacity = 0;
    ~History() {
        for (Chat* line : lines)
            line->Release();
    }
};

History& TheHistory() {
    static History history;
    return history;
}

// The history must not be empty, as front() needs an element.
void DropOldest(History& history) {
    Chat* oldest = history.lines.front();
    history.lines.pop_front();
    oldest->Release();
}

}  // namespace

Chat::Chat(int32_t sender, const QV_Util::String& text, int32_t target)
    : Event(PhaseAny, kAnyTurn, sender), text_(text), target_(target) {}

void Chat::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    archive.ReadString(text_);
    target_ = archive.ReadInt32();
    // The sender must be in range because Execute later looks up a player name by it.
    if (text_.Length() > kMaxTextLength || GetPlayer() < kSystemPlayer || GetPlayer() > 1)
        archive.Fail();
}

void Chat::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    archive.WriteString(text_);
    archive.WriteInt32(target_);
}

int32_t Chat::GetMemorySize() const {
    return Event::GetMemorySize() + text_.Length() +
           static_cast<int32_t>(sizeof(text_) + sizeof(target_) + sizeof(time_) + sizeof(senderName_) +
                                senderName_.size());
}

int32_t Chat::GetStreamSize() const { return Event::GetStreamSize() + text_.Length() + kChatBytes; }

void Chat::Execute() {
    NetManager* manager = ExecutingManager();
    // An object of a class derived from Chat stops here too, as its class info differs.
    if (GetClassInfo() != &StaticClassInfo() || !manager)
        return;
    // A line for player 1 ends here on the machine whose local index is 0; one for -2 passes on
    // both.
    if (target_ != kEverybody && target_ != manager->GetSeam().GetLocalPlayerIndex())
        return;
    time_ = manager->GetElapsedTime();
    // The system's -1 is no player index, so no name is looked up for it.
    if (GetPlayer() != kSystemPlayer)
        senderName_ = manager->GetSeam().GetPlayerName(GetPlayer());
    ChatHistory::Append(this);
}

uint32_t ChatHistory::Count() { return static_cast<uint32_t>(TheHistory().lines.size()); }

// The pointer is borrowed: a later Append or Clear may release the line, so a caller that keeps it
// needs its own reference.
Chat* ChatHistory::Get(uint32_t index) {
    const History& history = TheHistory();
    return index < history.lines.size() ? history.lines[index] : nullptr;
}

// Empties the history but leaves the capacity as it was.
void ChatHistory::Clear() {
    History& history = TheHistory();
    while (!history.lines.empty())
        DropOldest(history);
}

void ChatHistory::SetCapacity(uint32_t capacity) { TheHistory().capacity = capacity; }

uint32_t ChatHistory::GetCapacity() { return TheHistory().capacity; }

void ChatHistory::Append(Chat* line) {
    if (!line)
        return;
    History& history = TheHistory();
    line->AddRef();
    history.lines.push_back(line);
    // With capacity 2 a third line pushes out the first; with capacity 0 the line just added goes
    // again, giving back the reference taken above.
    while (history.lines.size() > history.capacity)
        DropOldest(history);
}

}  // namespace QV_Net
