#pragma once
// Events: every message that passes through the lock-step scheduler, and the
// first-in first-out queues that hold them until a frame carries them.
//
// An event is one shared, counted object: its creator, a queue, a frame, the
// replay log and the code executing it each hold a reference, none a copy.
//
// Wire form after the object part (class name, empty object name): int32
// phase, int32 turn low word, int32 turn high word, int32 player, then the
// derived class's payload.
#include <cstdint>
#include <deque>

#include "core/archive.h"
#include "core/object.h"
#include "core/string.h"

namespace QV_Net {

// Phases an event may run in; they also index the net manager's queues.
enum EventPhase : int32_t {
    PhaseNone = -1,      // never queued
    PhaseAny = 0,        // drained into every frame
    PhaseLobby = 1,
    PhaseNoSession = 2,  // the multiplayer menu; the manager starts here
    PhaseLoading = 3,
    PhaseBattle = 4,
    PhaseDebriefing = 5,
};

// Values of an event made by name before its fields are read.
constexpr int32_t kUnsetPhase = PhaseNone;
constexpr int64_t kUnsetTurn = -2;
constexpr int32_t kUnsetPlayer = -3;
// Turn of system events, which run at whatever turn they arrive.
constexpr int64_t kAnyTurn = -1;
constexpr int32_t kSystemPlayer = -1;

class Event : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(Event)
public:
    Event(int32_t phase, int64_t turn, int32_t player);
    Event(const Event& other);
    ~Event() override = 0;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // The object's bytes + 16.
    int32_t GetStreamSize() const override;

    // Applies the event on this machine; only frame execution calls it.
    virtual void Execute() {}
    // Whether a client may send events of this class in its frame; the
    // host drops every other class a client frame carries.
    virtual bool IsClientSendable() const { return false; }

    int32_t GetPhase() const { return phase_; }
    int64_t GetTurn() const { return turn_; }
    int32_t GetPlayer() const { return player_; }
    void SetPhase(int32_t phase) { phase_ = phase; }
    void SetTurn(int64_t turn) { turn_ = turn; }
    void SetPlayer(int32_t player) { player_ = player; }

protected:
    // What the factory starts from before Read.
    Event();

private:
    int32_t phase_;
    int64_t turn_;
    int32_t player_;
};

QV_REGISTER_CLASS(Event)

// Strictly first in, first out: events enter at the back and leave at the
// front (or all at once). Holds one reference per queued event.
class EventQueue {
public:
    EventQueue() = default;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;
    ~EventQueue() { Clear(); }

    // Null changes nothing and gives null; else the event is queued with a
    // reference and returned.
    Event* Push(Event* event);
    // The first event or null; no reference is taken, so take one before
    // Pop when the event is still needed.
    Event* Front() const { return events_.empty() ? nullptr : events_.front(); }
    // False when empty; else drops the first event and its reference (which
    // may delete it).
    bool Pop();
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(events_.size()); }
    // Null when index is not below the count; no reference is taken.
    Event* Get(int32_t index) const;
    // "Event queue contents:" and per event its class and turn; diagnostics
    // only, written nowhere.
    QV_Util::String Dump() const;
    // The per-event part of Dump.
    QV_Util::String DumpEvents() const;

private:
    std::deque<Event*> events_;
};

}  // namespace QV_Net
