// The replay log.
#include "network/replay_log.h"

#include "network/order_events.h"

namespace QV_Net {

bool ReplayLog::Add(Event* event) { return archive_.Add(event); }

bool ReplayLog::Save(const QV_Util::String& fileName) { return archive_.WriteFile(fileName); }

bool ReplayLog::Load(const QV_Util::String& fileName, bool* allRead) {
    // The objects read before a bad one stay: a log cut short still runs.
    // Only orders are built; a file naming another class is refused whole.
    static const QV_Util::ClassKinds recorded{&Order::StaticClassInfo()};
    bool headerAccepted = false;
    const bool whole = archive_.ReadFile(fileName, &headerAccepted, recorded);
    if (allRead) *allRead = whole;
    return headerAccepted && archive_.Refused().Length() == 0;
}

bool ReplayLog::FillQueue(EventQueue& queue) const {
    queue.Clear();
    for (int32_t i = 0; i < archive_.GetCount(); ++i) {
        QV_Util::Object* object = Get(i);
        if (object->IsKindOf(&Order::StaticClassInfo()))
            queue.Push(static_cast<Event*>(object));
    }
    return true;
}

bool ReplayLog::LoadAndFill(const QV_Util::String& fileName, EventQueue& queue) {
    if (!Load(fileName))
        return false;
    return FillQueue(queue);
}

QV_Util::Object* ReplayLog::Get(int32_t index) const {
    return index < 0 ? nullptr : archive_.GetObject(static_cast<uint32_t>(index));
}

}  // namespace QV_Net
