#pragma once
// Two-player hand-shakes: points of the game flow both machines pass
// together (the battle loaded, the end of deployment, a change of the
// lock-step phase, the end of the battle, going on after the debriefing).
// Every machine sends one event there; since both machines
// execute every event, each sees both players' events and acts once it has
// seen both. In single play the event acts at once.
//
// The flags are a net manager's own, so that two managers in one process
// keep their own hand-shakes. The manager clears them whenever a session
// starts or ends: a flag left by a hand-shake that never completed must not
// complete one of a later session.
#include <cstdint>
#include <string>
#include <vector>

namespace QV_Net {

struct HandShakes {
    // Index: the player (0 host or single player, 1 client). 1 once that
    // player's event has executed here and the hand-shake is not complete.
    uint8_t StartGameReady[2] = {};
    uint8_t DataLoadedReady[2] = {};
    uint8_t EndBattleReady[2] = {};
    uint8_t PhaseChangeReady[2] = {};
    uint8_t ContinueOpReady[2] = {};
    // Players back from the debriefing: 0, 1, and back to 0 with the second.
    int32_t ReadyAgainCount = 0;
    // The task-force exchange: this machine's own force has executed, the
    // other player's has.
    uint8_t TaskForceOwnArrived = 0;
    uint8_t TaskForceOtherArrived = 0;
    // A client's call for scenario files: set from its file request until
    // the host's fresh set-up arrives (only then is a file transfer
    // written); the name asked for, so that each name is asked once.
    uint8_t FilesRequested = 0;
    std::string FilesRequestedName;
    // Within that call, by ScenarioPathKey: the files it asks for (the
    // scenario, then the operations of each campaign taken and the battles
    // of each operation taken) and those taken.
    std::vector<std::string> FilesAsked;
    std::vector<std::string> FilesTaken;
};

}  // namespace QV_Net
