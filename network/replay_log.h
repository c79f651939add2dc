#pragma once
// The replay log: every order issued during a battle, kept so that a
// developer can save them, load them again and feed them back into the
// lock-step queues. It lives in the net manager.
//
// Replay file: an archive file (int32 1, int32 0, then every recorded
// object's wire form back to back, in the order recorded; no count, no
// terminator).
#include <cstdint>

#include "core/archive.h"
#include "core/string.h"
#include "network/event.h"

namespace QV_Net {

class ReplayLog {
public:
    ReplayLog() = default;
    ReplayLog(const ReplayLog&) = delete;
    ReplayLog& operator=(const ReplayLog&) = delete;

    // Records the event with a reference of its own; false for null and for
    // an event already recorded.
    bool Add(Event* event);
    // Writes the replay file beside its target and renames it over it;
    // false when it cannot be written.
    bool Save(const QV_Util::String& fileName);
    // Replaces the log by the objects of a replay file, read until its end
    // or the first object that does not read (an unknown class, a corrupt
    // or refused order). True once the header is accepted: at least 8
    // bytes, first byte below 10, fifth below 100; a refused file leaves
    // the log as it was. Only orders are built: a file naming another
    // class is refused, logged once, and leaves the log empty. allRead,
    // when given, tells whether every object of the file was read (false
    // for a damaged or cut log).
    bool Load(const QV_Util::String& fileName, bool* allRead = nullptr);
    // Empties the queue, then pushes the recorded orders in recorded order
    // with their recorded stamps. Only orders: a file may name any class,
    // and the game records nothing else. True.
    bool FillQueue(EventQueue& queue) const;
    // Load, and when it succeeds, FillQueue; the result of Load.
    bool LoadAndFill(const QV_Util::String& fileName, EventQueue& queue);

    void Clear() { archive_.Clear(); }
    int32_t GetCount() const { return archive_.GetCount(); }
    // The recorded object at index, or null; no reference is taken.
    QV_Util::Object* Get(int32_t index) const;

private:
    QV_Util::Archive archive_;
};

}  // namespace QV_Net
