// Event base and event queue.
#include "network/event.h"

// Gives events their archive form and their reference-counted queue. Read and Write must handle
// the same fields in the same order, after the object part and before a derived class's payload.
// The queue takes one reference per entry on Push and gives it up on Pop or Clear.
QV_DEFINE_ABSTRACT_FACTORY_CLASS(QV_Net::Event, "Event", QV_Util::Object)

namespace QV_Net {

namespace {
// phase, turn low and high words, player
constexpr int32_t kEventStreamBytes = 16;
constexpr int32_t kEventMemoryBytes = sizeof(int32_t) + sizeof(int64_t) + sizeof(int32_t);
}  // namespace

Event::Event() : Event(kUnsetPhase, kUnsetTurn, kUnsetPlayer) {}

Event::Event(int32_t phase, int64_t turn, int32_t player) : phase_(phase), turn_(turn), player_(player) {}

// A copy is a new object: no name, no references.
Event::Event(const Event& other) : Object(), phase_(other.phase_), turn_(other.turn_), player_(other.player_) {}

// Pure virtual in the class, yet it needs a body: each derived destructor calls it.
Event::~Event() = default;

void Event::Read(QV_Util::Archive& archive) {
    Object::Read(archive);
    phase_ = archive.ReadInt32();
    const uint32_t low = archive.ReadUInt32();
    const uint32_t high = archive.ReadUInt32();
    // The high word is widened before the shift, as shifting 32 bits by 32 is undefined. Two words
    // of 0xFFFFFFFF give turn -1, kAnyTurn.
    turn_ = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    player_ = archive.ReadInt32();
}

void Event::Write(QV_Util::Archive& archive) const {
    Object::Write(archive);
    archive.WriteInt32(phase_);
    // Made unsigned so that a negative turn splits into plain bit patterns.
    const uint64_t turn = static_cast<uint64_t>(turn_);
    archive.WriteUInt32(static_cast<uint32_t>(turn));
    archive.WriteUInt32(static_cast<uint32_t>(turn >> 32));
    archive.WriteInt32(player_);
}

int32_t Event::GetMemorySize() const { return Object::GetMemorySize() + kEventMemoryBytes; }

int32_t Event::GetStreamSize() const { return Object::GetStreamSize() + kEventStreamBytes; }

Event* EventQueue::Push(Event* event) {
    if (!event)
        return nullptr;
    event->AddRef();
    events_.push_back(event);
    return event;
}

bool EventQueue::Pop() {
    if (events_.empty())
        return false;
    Event* event = events_.front();
    // Unlinked before the release, which may delete the event and run code that looks at the
    // queue.
    events_.pop_front();
    event->Release();
    return true;
}

void EventQueue::Clear() {
    // Detach first: a destructor that runs on release must not see the list.
    std::deque<Event*> held;
    held.swap(events_);
    for (Event* event : held)
        event->Release();
}

Event* EventQueue::Get(int32_t index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return events_[static_cast<size_t>(index)];
}

QV_Util::String EventQueue::DumpEvents() const {
    QV_Util::String text;
    for (const Event* event : events_) {
        text += event->GetClassInfo()->GetClassName() + QV_Util::String(", turn ") +
                QV_Util::String(static_cast<long long>(event->GetTurn())) + QV_Util::String(".");
    }
    return text;
}

QV_Util::String EventQueue::Dump() const { return QV_Util::String("Event queue contents:") + DumpEvents(); }

}  // namespace QV_Net
