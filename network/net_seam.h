#pragma once
// What the net manager asks of the world outside it: the session transport,
// the player manager's two-player flag and local index, and the
// lost-connection message. The game's seam forwards to the real functions;
// a test gives each manager its own, so two managers can talk in one
// process. Observers watch what a manager executes.
#include <cstdint>
#include <vector>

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

    // The modal message window: close any open one; show the lost-connection
    // text with an OK button that leads back to the lost-session state.
    virtual void CloseMessageBox() = 0;
    virtual void ShowLostConnection(const char* text) = 0;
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
