#pragma once
// Two net managers in one process: each machine's seam sends into one
// queue of bytes and receives from the other, and records what the
// manager and the events it executes ask of the world outside.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "network/net_manager.h"
#include "network/net_seam.h"

namespace net_test {

// One direction of the in-process link.
using ByteQueue = std::deque<std::vector<uint8_t>>;

class LinkSeam : public QV_Net::NetSeam {
public:
    LinkSeam(bool host, ByteQueue& out, ByteQueue& in) : host_(host), out_(out), in_(in) {}

    void ProcessMessages() override {}
    bool IsHost() override { return host_; }
    bool IsNetworkGame() override { return networkGame; }
    void ShutdownTransport() override {
        networkGame = false;
        ++shutdowns;
    }
    bool ServerSendAll(const uint8_t* bytes, int32_t length) override { return Send(true, bytes, length); }
    bool ClientSend(const uint8_t* bytes, int32_t length) override { return Send(false, bytes, length); }
    bool ServerReceive(std::vector<uint8_t>& bytes) override { return Receive(true, bytes); }
    bool ClientReceive(std::vector<uint8_t>& bytes) override { return Receive(false, bytes); }
    bool IsMultiplayer() override { return multiplayer; }
    int32_t GetLocalPlayerIndex() override { return multiplayer && !host_ ? 1 : 0; }
    void SetupSinglePlayer() override { multiplayer = false; }
    void CloseMessageBox() override {
        ++closes;
        message.clear();
    }
    void ShowLostConnection(const char* text) override { shown.emplace_back(text); }
    void DropLastSender() override { ++drops; }

    // The game-flow events' calls, in order, as "name" or "name argument".
    int32_t GetPlayerSide(int32_t index) override { return index == 0 || index == 1 ? sides[index] : -1; }
    void StartComputerPlayers() override { calls.emplace_back("StartComputerPlayers"); }
    void ShowMessage(const char* text, int32_t mode) override {
        calls.push_back("ShowMessage " + std::to_string(mode));
        if (message.empty()) message = text;
    }
    void SetHostPlayer(const char* name, int32_t side) override {
        calls.push_back("SetHostPlayer " + std::string(name) + " " + std::to_string(side));
    }
    void OnSurrender() override { calls.emplace_back("OnSurrender"); }
    // With the turn it ran at.
    void OnEndBattle() override {
        const QV_Net::NetManager* m = QV_Net::ExecutingManager();
        calls.push_back("OnEndBattle " + std::to_string(m ? m->GetCurrentTurn() : -1));
    }
    void OnDataLoaded() override { calls.emplace_back("OnDataLoaded"); }
    void OnContinueReady() override { calls.emplace_back("OnContinueReady"); }
    bool IsOnWindowStack(BattleWindow window) override { return onStack[window == BattleWindow::InGame ? 0 : 1]; }
    void OnStartInGameFade(BattleWindow window) override {
        calls.emplace_back(window == BattleWindow::InGame ? "InGameScreen fade" : "InGameBriefingScreen fade");
    }
    bool IsDebriefingCurrent() override { return debriefingCurrent; }
    void ShowWaitWithCancel(const char* text) override { calls.push_back("ShowWaitWithCancel " + std::string(text)); }
    void HandleLostSession() override { calls.emplace_back("HandleLostSession"); }
    void RequestNextScreen() override { calls.emplace_back("RequestNextScreen"); }
    void ReturnToJoinLobby() override { calls.emplace_back("ReturnToJoinLobby"); }
    void SetClientReady() override { calls.emplace_back("SetClientReady"); }
    std::string GetPlayerName(int32_t index) override { return index == 0 || index == 1 ? names[index] : ""; }

    bool networkGame = true;
    bool multiplayer = true;
    int shutdowns = 0;
    int drops = 0;
    int closes = 0;
    std::vector<std::string> shown;
    int wrongSideCalls = 0;
    int32_t sides[2] = {0, 1};
    bool onStack[2] = {false, false};
    bool debriefingCurrent = false;
    std::string names[2];
    std::vector<std::string> calls;
    // The open message window's text; empty when closed.
    std::string message;

private:
    // The manager must use the server calls on the host, the client calls
    // on the client.
    bool Send(bool server, const uint8_t* bytes, int32_t length) {
        if (server != host_) ++wrongSideCalls;
        out_.emplace_back(bytes, bytes + length);
        return true;
    }
    bool Receive(bool server, std::vector<uint8_t>& bytes) {
        if (server != host_) ++wrongSideCalls;
        if (in_.empty()) return false;
        bytes = std::move(in_.front());
        in_.pop_front();
        return true;
    }

    bool host_;
    ByteQueue& out_;
    ByteQueue& in_;
};

// One machine on its own seam: its manager with the turn clock running, and
// the frames it has executed.
class Machine : public QV_Net::NetObserver {
public:
    explicit Machine(bool host) : seam(host, out, in) {
        manager.SetObserver(this);
        manager.StartTurnClock();
    }
    void OnEventExecuted(const QV_Net::Event&) override {}
    void OnFrameExecuted(int64_t) override { ++frames; }

    // Updates until the next frame has executed; false when none did.
    bool RunFrame() {
        const int before = frames;
        for (int i = 0; i < 100 && frames == before; ++i) manager.Update();
        return frames > before;
    }

    ByteQueue out, in;
    LinkSeam seam;
    QV_Net::NetManager manager{&seam};
    int frames = 0;
};

}  // namespace net_test
