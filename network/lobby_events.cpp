// The lobby events' classes and executions.
#include "network/lobby_events.h"

#include <string>

#include "network/chat.h"
#include "network/net_manager.h"
#include "win/debug.h"

// Runs the events that move two machines through the lobby and that handle a player leaving or
// coming back. Each execution gets its manager from Running, then decides by the machine it is on:
// host, client, or the one whose player sent the event. Screens and messages go through the
// manager's seam, and a session is ended through Disconnect. The ready-again count in the
// manager's hand-shakes carries over from one event to the next.
QV_DEFINE_FACTORY_CLASS(QV_Net::EventHostToScenario, "EventHostToScenario", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventJoinToNextScreen, "EventJoinToNextScreen", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventEndGame, "EventEndGame", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventPlayerQuit, "EventPlayerQuit", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventClientCanceled, "EventClientCanceled", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventVersionMismatch, "EventVersionMismatch", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventScenarioBack, "EventScenarioBack", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventPlayerReadyAgain, "EventPlayerReadyAgain", QV_Net::Event)

namespace QV_Net {
namespace {

constexpr int kHostMovedOnTextId = 60;
constexpr int kHostLeftTextId = 61;
constexpr int kClientLeftTextId = 62;
constexpr int kVersionMismatchTextId = 65;
constexpr int kJoinedTextId = 66;
constexpr int kWaitingTextId = 69;

// The manager running this event when it is of the class given; null for
// anything else.
NetManager* Running(const Event& event, const QV_Util::ClassInfo& info) {
    // Compares the exact class, so an object of a derived class gets null. ExecutingManager can
    // give null too, which is why every caller tests the result.
    return event.GetClassInfo() == &info ? ExecutingManager() : nullptr;
}

// Both tests are needed: a game off the network has no client side, whatever IsHost says.
bool IsClientSide(NetSeam& seam) { return seam.IsNetworkGame() && !seam.IsHost(); }

// A system line for this machine's player alone.
void PostLocalLine(NetManager& manager, const std::string& text) {
    QV_Util::Ref<Event> line(
        new Chat(kSystemPlayer, QV_Util::String(text.c_str()), manager.GetSeam().GetLocalPlayerIndex()));
    manager.Enqueue(line.Get());
}

}  // namespace

void EventHostToScenario::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    // The host executes this event as well and must not get the waiting box, hence the side test.
    if (manager && IsClientSide(manager->GetSeam()))
        manager->GetSeam().ShowWaitWithCancel(StringTableText(kHostMovedOnTextId).c_str());
}

void EventJoinToNextScreen::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (manager && IsClientSide(manager->GetSeam()))
        manager->GetSeam().RequestNextScreen();
}

void EventEndGame::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (manager && manager->GetSeam().IsNetworkGame())
        manager->Disconnect("the game ended");
}

void EventPlayerQuit::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (!manager)
        return;
    NetSeam& seam = manager->GetSeam();
    // The quitting player's own machine stops here, so below this line it is always the other
    // player who left.
    if (GetPlayer() == seam.GetLocalPlayerIndex() || !seam.IsMultiplayer())
        return;
    // During the debriefing the message is left out, but the session still ends below.
    if (!seam.IsDebriefingCurrent()) {
        seam.CloseMessageBox();
        // Chosen by this machine's side, not by the event's player: a client can only have lost
        // the host, and the host only the client.
        const int text = IsClientSide(seam) ? kHostLeftTextId : kClientLeftTextId;
        seam.ShowLostConnection(StringTableText(text).c_str());
    }
    if (seam.IsNetworkGame())
        manager->Disconnect(IsClientSide(seam) ? "the host left the game" : "the client left the game");
}

void EventClientCanceled::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (!manager)
        return;
    NetSeam& seam = manager->GetSeam();
    // The machine that cancelled goes straight to the lost-session handling; the other one is told
    // by a message. Both then disconnect.
    if (GetPlayer() == seam.GetLocalPlayerIndex()) {
        seam.HandleLostSession();
    } else {
        seam.CloseMessageBox();
        seam.ShowLostConnection(StringTableText(kClientLeftTextId).c_str());
    }
    if (seam.IsNetworkGame())
        manager->Disconnect("the client cancelled");
}

void EventVersionMismatch::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (!manager)
        return;
    // Looked up at the first mismatch and kept for later ones.
    static const std::string text = StringTableText(kVersionMismatchTextId);
    win::DebugOutput("Program versions do not match: the session ends with the message's OK.\n");
    manager->GetSeam().CloseMessageBox();
    manager->GetSeam().ShowLostConnection(text.c_str());
}

void EventScenarioBack::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (manager && IsClientSide(manager->GetSeam()))
        manager->GetSeam().ReturnToJoinLobby();
}

void EventPlayerReadyAgain::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (!manager)
        return;
    NetSeam& seam = manager->GetSeam();
    const int32_t local = seam.GetLocalPlayerIndex();
    // Only the host side notes the client as ready, and its own event must not count as the
    // client's.
    if (manager->IsHostSide() && GetPlayer() != local)
        seam.SetClientReady();
    // A reference, so the count outlives this event and the second arrival finds the first.
    int32_t& count = manager->GetHandShakes().ReadyAgainCount;
    ++count;
    // If the other player is back first, no waiting line appears here, since this machine's player
    // is not waiting yet.
    if (count == 1 && GetPlayer() == local)
        PostLocalLine(*manager, StringTableText(kWaitingTextId));
    if (count == 2) {
        // With local 0 this names player 1, and with local 1 player 0. The reset after it lets the
        // next debriefing count from 0 again.
        PostLocalLine(*manager, seam.GetPlayerName(1 - local) + StringTableText(kJoinedTextId));
        count = 0;
    }
}

}  // namespace QV_Net
