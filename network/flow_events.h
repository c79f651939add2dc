#pragma once
// The game-flow events of a battle: start it, pause and unpause it, record
// a surrender, start the opening fades, switch the lock-step phase, end it.
// None but the mismatch carries anything beyond the event part: what one
// means is its class,
// its stamp and the player who sent it. Senders build one with the event
// base's stamp, enqueue it with the net manager and drop their reference;
// it executes on both machines when its frame does (on the one machine in
// single play).
//
// Start, data loaded, phase change, end of battle and continue are
// hand-shakes (hand_shakes.h):
// a pair event whose player is not 0 or 1 does nothing, since only those
// may index the pairs.
//
// Wire form: the event part alone (class name, empty object name, phase,
// turn low and high words, player).
#include <cstdint>

#include "core/string.h"
#include "network/event.h"

namespace QV_Net {

// What they share: built from the stamp alone (made by name: phase -1,
// turn -2, player -3), and a client may send them unless said otherwise.
class FlowEvent : public Event {
public:
    FlowEvent() = default;
    FlowEvent(int32_t phase, int64_t turn, int32_t player) : Event(phase, turn, player) {}
    bool IsClientSendable() const override { return true; }
};

// Sent from the HUD's start button at the end of deployment, frame stamp,
// local player. Once both players' have run: the message window closes,
// phase 4 is requested, the computer players start, the battle begins with
// its clock, the ownership outlines go. Until then the machine whose own
// event waits shows the wait-for-deployment message.
class EventStartGame : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventStartGame)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// Sets the paused flag, pauses the battle, stops the music and every sound.
class EventPauseGame : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventPauseGame)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// While paused: clears the flag, unpauses the battle, stops the music and
// starts the options' ambient loop. Not paused: nothing, so the second of
// the two a surrender brings does nothing.
class EventUnpauseGame : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventUnpauseGame)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// Sends an unpause, makes the surrendering player's side the beaten side
// and tells the in-battle screen; for a player that does not exist, only
// the unpause.
class EventSurrender : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventSurrender)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// The host side's alone (player -1), so both machines start the in-battle
// screen's and the briefing's fade-ins at the same frame; a client frame
// loses it at the host.
class EventStartInGameFade : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventStartInGameFade)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
    bool IsClientSendable() const override { return false; }
};

// Phase 0, turn -1, local player. Carries no phase: once both players'
// have run, each machine switches to the phase it requested itself and
// restarts its turn counter.
class EventPhaseChange : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventPhaseChange)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// Sent once per battle when it is over. Once both players' have run, the
// host side tells the in-battle screen; the client keeps both flags set and
// learns the end from the host's data sync instead.
class EventEndBattle : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventEndBattle)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// Sent by the task-force selection once this machine has made the battle,
// frame stamp, local player. Once both players' have run, the screen is
// told that both machines have loaded.
class EventDataLoaded : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventDataLoaded)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// The debriefing's Next battle while the campaign goes on: frame stamp,
// local player. Once both players' have run, the debriefing is told that
// it may go on to the strategic map.
class EventContinueOp : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventContinueOp)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// The host's, when the client's data checksum differs from its own (frame
// stamp, the system), and a client's, when the host's scenario would
// replace a battle the player made (frame stamp, the client). Ends the
// session and shows the data-mismatch message, whose OK leads back to the
// lost-session state. It names the first file that differs, where the
// host's check could tell it: both logs and the message say it. Wire form:
// the event part, then that name (int32 count, the bytes; empty for none).
class EventFileMismatch : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventFileMismatch)
public:
    using FlowEvent::FlowEvent;
    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;
    void Execute() override;

    void SetFile(const QV_Util::String& file) { file_ = file; }
    const QV_Util::String& GetFile() const { return file_; }

private:
    QV_Util::String file_;
};

QV_REGISTER_CLASS(EventStartGame)
QV_REGISTER_CLASS(EventPauseGame)
QV_REGISTER_CLASS(EventUnpauseGame)
QV_REGISTER_CLASS(EventSurrender)
QV_REGISTER_CLASS(EventStartInGameFade)
QV_REGISTER_CLASS(EventPhaseChange)
QV_REGISTER_CLASS(EventEndBattle)
QV_REGISTER_CLASS(EventDataLoaded)
QV_REGISTER_CLASS(EventContinueOp)
QV_REGISTER_CLASS(EventFileMismatch)

// The ambient loop of the options' ambience setting: 0 birds, 1 distant
// gunfire; null for none (-1) and any other value.
const char* AmbientLoopFile(int32_t ambience);

}  // namespace QV_Net
