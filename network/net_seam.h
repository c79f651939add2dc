#pragma once
// What the net manager asks of the world outside it: the session transport,
// the player manager's two-player flag and local index, the lost-connection
// message, and what the game-flow events steer above the network (players,
// message window, in-battle screen). The game's seam forwards to the real
// functions; a test gives each manager its own, so two managers can talk in
// one process. Observers watch what a manager executes.
#include <cstdint>
#include <string>
#include <vector>

#include "network/dplay/directplay.h"

namespace QAI {
class GroupList;
}

namespace QV_Net {

class Event;

class NetSeam {
public:
    virtual ~NetSeam() = default;

    // Transport (the session layer).
    virtual void ProcessMessages() = 0;
    virtual bool IsHost() = 0;
    virtual bool IsNetworkGame() = 0;
    virtual void ShutdownTransport() = 0;
    virtual bool ServerSendAll(const uint8_t* bytes, int32_t length) = 0;
    virtual bool ClientSend(const uint8_t* bytes, int32_t length) = 0;
    // The oldest received message into bytes; false when none waits.
    virtual bool ServerReceive(std::vector<uint8_t>& bytes) = 0;
    virtual bool ClientReceive(std::vector<uint8_t>& bytes) = 0;

    // Player manager.
    virtual bool IsMultiplayer() = 0;
    virtual int32_t GetLocalPlayerIndex() = 0;
    virtual void SetupSinglePlayer() = 0;

    // The modal message window: close any open one; show a text that ends
    // a session (the lost connection, the data mismatch) with an OK button
    // that leads back to the lost-session state.
    virtual void CloseMessageBox() = 0;
    virtual void ShowLostConnection(const char* text) = 0;

    // Sessions: hosting and joining through the session layer, the player
    // manager's set-up and names, the options' name and game mode. A seam
    // that has none of these hosts and joins nothing.
    virtual bool HostTransport(const char* /*playerName*/, const DpSettings& /*settings*/, int32_t /*maxPlayers*/,
                               DpNotifyCallback /*notify*/) {
        return false;
    }
    virtual bool JoinTransport(const char* /*playerName*/, const char* /*address*/, int32_t /*port*/) { return false; }
    virtual void SetClientNotifyCallback(DpNotifyCallback /*notify*/) {}
    virtual int32_t LastJoinError() { return 0; }
    // Host: closes the connection of the last message's sender, whose
    // player leaves.
    virtual void DropLastSender() {}
    // Why the transport last let a connection go, for the log; empty when
    // it does not say.
    virtual std::string LinkEnd() { return {}; }
    virtual std::string GetPlayerName(int32_t /*index*/) { return {}; }
    virtual std::string GetOptionsPlayerName() { return {}; }
    virtual int32_t GetGameMode() { return 0; }
    virtual void SetupHost() {}
    virtual void SetupClient() {}
    virtual void SetGuestPlayer(const char* /*name*/) {}
    virtual void SetHostPlayer(const char* /*name*/, int32_t /*side*/) {}
    // The host lobby is the current screen: a client leaving it may come
    // again.
    virtual bool IsHostLobbyCurrent() { return false; }

    // The game-flow events. A seam without them has no players' sides, no
    // computer players, no message window and no in-battle screen.
    virtual int32_t GetPlayerSide(int32_t /*index*/) { return -1; }
    virtual void StartComputerPlayers() {}
    // The message window with text, mode 0 none, 1 OK, 2 Cancel; no
    // callbacks.
    virtual void ShowMessage(const char* /*text*/, int32_t /*mode*/) {}
    // The in-battle screen's hooks.
    virtual void OnSurrender() {}
    // Both players' end events have run: the same turn on both machines.
    virtual void OnEndBattle() {}
    // The debriefing's: both players chose Next battle.
    virtual void OnContinueReady() {}
    enum class BattleWindow { InGame, InGameBriefing };
    virtual bool IsOnWindowStack(BattleWindow /*window*/) { return false; }
    virtual void OnStartInGameFade(BattleWindow /*window*/) {}
    // The task-force selection: both machines have loaded the battle.
    virtual void OnDataLoaded() {}

    // The lobby events. A seam without them has no lobbies.
    // The debriefing is the current screen.
    virtual bool IsDebriefingCurrent() { return false; }
    // The client's wait for the host, with a Cancel that cancels the client.
    virtual void ShowWaitWithCancel(const char* /*text*/) {}
    // The lost-session state at once, without a message.
    virtual void HandleLostSession() {}
    // The join lobby may move on to the scenario selection.
    virtual void RequestNextScreen() {}
    // Every window closed and the join lobby opened.
    virtual void ReturnToJoinLobby() {}
    // The host lobby's client is back and ready.
    virtual void SetClientReady() {}

    // The two-player set-up. The scenario-received flag the join lobby
    // waits for; every player's group lists emptied; the other player's
    // task force handed to the task-force selection, and the exchange
    // complete.
    virtual void SetScenarioReceived(bool /*received*/) {}
    virtual void ClearGroupLists() {}
    virtual void SetRemoteTaskForce(const QAI::GroupList& /*reserve*/, const QAI::GroupList& /*force*/,
                                    int32_t /*points*/) {}
    virtual void SetTaskForcesExchanged() {}
};

// Single play with nothing attached: the host side of no network game, where
// a send to nobody succeeds and nothing arrives.
class SinglePlaySeam : public NetSeam {
public:
    void ProcessMessages() override {}
    bool IsHost() override { return true; }
    bool IsNetworkGame() override { return false; }
    void ShutdownTransport() override {}
    bool ServerSendAll(const uint8_t*, int32_t) override { return true; }
    bool ClientSend(const uint8_t*, int32_t) override { return false; }
    bool ServerReceive(std::vector<uint8_t>&) override { return false; }
    bool ClientReceive(std::vector<uint8_t>&) override { return false; }
    bool IsMultiplayer() override { return false; }
    int32_t GetLocalPlayerIndex() override { return 0; }
    void SetupSinglePlayer() override {}
    void CloseMessageBox() override {}
    void ShowLostConnection(const char*) override {}
};

// Sees every event a manager executes, in order, and every frame it
// completes with the frame's turn (headless runs compare machines here).
class NetObserver {
public:
    virtual ~NetObserver() = default;
    virtual void OnEventExecuted(const Event& event) = 0;
    virtual void OnFrameExecuted(int64_t frameTurn) = 0;
};

}  // namespace QV_Net
