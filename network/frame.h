#pragma once
// Lock-step frames: the batch of events both machines execute, in order,
// when the turn counter reaches the frame's turn. The host (or the one
// machine of single play) fills a HostFrame; a client sends its own events
// to the host in a ClientFrame. A frame is an event itself but is never
// executed as one: the net manager executes the events in it.
//
// Wire form: the event part (phase = the manager's phase when filled, turn =
// the turn it executes at, player unset), int32 count, the events complete
// with their class names, and for a client frame one byte (0).
#include <cstdint>

#include "core/archive.h"
#include "network/event.h"

namespace QV_Net {

class Frame : public Event {
    QV_DECLARE_FACTORY_CLASS(Frame)
public:
    ~Frame() override = 0;

    // Reads the event part and up to count events. The peer is not trusted:
    // an unknown class name, a read past the end, or too few bytes left for
    // another event ends the list there; the events before stay. A class
    // that is not an event, or is a frame, is refused before it is built,
    // and the archive with it (Archive::Refuse).
    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + 4 + every event's stream size.
    int32_t GetStreamSize() const override;

    // The list, first in first out, one reference per event.
    Event* Push(Event* event) { return events_.Push(event); }
    Event* Front() const { return events_.Front(); }
    bool Pop() { return events_.Pop(); }
    void Clear() { events_.Clear(); }
    int32_t Count() const { return events_.Count(); }
    Event* Get(int32_t index) const { return events_.Get(index); }
    // "Frame <turn> contents: " and per event its class and turn;
    // diagnostics only, written nowhere.
    QV_Util::String Dump() const;

protected:
    Frame() = default;

private:
    EventQueue events_;
};

class HostFrame : public Frame {
    QV_DECLARE_FACTORY_CLASS(HostFrame)
public:
    HostFrame() = default;
};

class ClientFrame : public Frame {
    QV_DECLARE_FACTORY_CLASS(ClientFrame)
public:
    ClientFrame() = default;

    // The frame's events, then its byte wherever the list stopped.
    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

    uint8_t GetTrailer() const { return trailer_; }

private:
    uint8_t trailer_ = 0;
};

QV_REGISTER_CLASS(Frame)
QV_REGISTER_CLASS(HostFrame)
QV_REGISTER_CLASS(ClientFrame)

}  // namespace QV_Net
