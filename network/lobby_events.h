#pragma once
// The events that move two machines between the lobbies and the scenario
// selection, and that end a session from either side: the host moving on or
// back, a player leaving or cancelling, the version and end-of-game notices,
// and a player back from the debriefing. None carries anything beyond the
// event part.
//
// Wire form: the event part alone (class name, empty object name, phase,
// turn low and high words, player).
//
// Who may send them: quit, cancel and ready-again come from either machine;
// the others are the host's alone, so a client frame that holds one loses
// it at the host. Nothing in the game sends EventEndGame or
// EventVersionMismatch: they act only when a packet names them.
#include <cstdint>

#include "network/flow_events.h"

namespace QV_Net {

// The host lobby's Next: frame stamp, local player. On the client the wait
// message with Cancel, which sends EventClientCanceled.
class EventHostToScenario : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventHostToScenario)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
    bool IsClientSendable() const override { return false; }
};

// The scenario selection's OK on the host, after the scenario data: frame
// stamp, the system. On the client the join lobby moves on.
class EventJoinToNextScreen : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventJoinToNextScreen)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
    bool IsClientSendable() const override { return false; }
};

// Ends any session.
class EventEndGame : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventEndGame)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
    bool IsClientSendable() const override { return false; }
};

// Phase 0, turn -1, local player. On the other machine of a two-player game
// the other player has left: any message closed, the host's or the client's
// leaving text (none on the debriefing), and the session ends.
class EventPlayerQuit : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventPlayerQuit)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// The client's Cancel on the wait message: frame stamp, local player. The
// machine that cancelled goes straight to the lost-session state, the other
// is told the client has left; the session ends on both.
class EventClientCanceled : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventClientCanceled)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

// The versions differ: the message whose OK ends the session.
class EventVersionMismatch : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventVersionMismatch)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
    bool IsClientSendable() const override { return false; }
};

// The scenario selection's Back on the host: phase 0, turn -1, local
// player. The client goes back to its join lobby.
class EventScenarioBack : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventScenarioBack)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
    bool IsClientSendable() const override { return false; }
};

// The debriefing's leave in a two-player game: phase 1, turn -1, local
// player. Counted on each machine: the host lobby learns the client is
// back; the first, when it is this machine's own, gives the local line
// "Waiting for other player", the second the other's name with " has
// joined the game.".
class EventPlayerReadyAgain : public FlowEvent {
    QV_DECLARE_FACTORY_CLASS(EventPlayerReadyAgain)
public:
    using FlowEvent::FlowEvent;
    void Execute() override;
};

QV_REGISTER_CLASS(EventHostToScenario)
QV_REGISTER_CLASS(EventJoinToNextScreen)
QV_REGISTER_CLASS(EventEndGame)
QV_REGISTER_CLASS(EventPlayerQuit)
QV_REGISTER_CLASS(EventClientCanceled)
QV_REGISTER_CLASS(EventVersionMismatch)
QV_REGISTER_CLASS(EventScenarioBack)
QV_REGISTER_CLASS(EventPlayerReadyAgain)

}  // namespace QV_Net
