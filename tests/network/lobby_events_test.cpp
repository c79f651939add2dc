// The lobby events: their wire form, and what each does on the host and on
// the client when it executes on both, over two net managers in one process.
#include "network/lobby_events.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/counted_ref.h"
#include "network/chat.h"
#include "network/flow_events.h"
#include "network/link_seam.h"
#include "network/net_manager.h"
#include "network/packet_bytes.h"
#include "network/plain_event_wire.h"
#include "network/wire_round_trip.h"

namespace {

using net_test::ByteQueue;
using net_test::LinkSeam;
using packet_bytes::Bytes;
using QV_Net::Event;
using QV_Net::NetManager;
using QV_Util::Ref;

// The expected texts are compared whole, so any change of wording or spacing, such as the two
// spaces after the full stop here, fails the tests.
const std::string kHostMovedOn = "The host has entered the game scenario screen.  Please wait.";
const std::string kHostLeft = "The host has left the game.";
const std::string kClientLeft = "The client has left the game.";

// The chat lines one machine executed for its own player, and every
// class it executed.
class Ran : public QV_Net::NetObserver {
public:
    explicit Ran(LinkSeam& seam) : seam_(seam) {}
    // The class name is recorded for every event, but a chat line only when it is addressed to
    // everybody or to this machine's own player, 0 on the host and 1 on the client. A line is kept
    // as the player number, a space and the text, so one from player -1 starts with "-1 ".
    void OnEventExecuted(const Event& event) override {
        classes.push_back(event.GetClassInfo()->GetClassName().GetNarrow());
        const auto* chat = dynamic_cast<const QV_Net::Chat*>(&event);
        if (chat && (chat->GetTarget() == QV_Net::Chat::kEverybody ||
                     chat->GetTarget() == seam_.GetLocalPlayerIndex()))
            lines.push_back(std::to_string(chat->GetPlayer()) + " " + chat->GetText().GetNarrow());
    }
    void OnFrameExecuted(int64_t) override {}
    // The list is never cleared, so this is true for an event run at any time since the observer
    // was set, not just since the last Send.
    bool Executed(const std::string& name) const {
        for (const std::string& c : classes)
            if (c == name) return true;
        return false;
    }
    std::vector<std::string> classes, lines;

private:
    LinkSeam& seam_;
};

// A host and a client in the lobby phase with a session up.
class LobbyEvents : public ::testing::Test {
protected:
    LobbyEvents() : hostRan(hostSeam), clientRan(clientSeam) {
        // There is no joining here: both managers are simply told that a session is up and that
        // the frame they already hold is ready, so neither stalls on it.
        for (NetManager* m : {&host, &client}) {
            m->SetSessionActive(true);
            m->SetFrameReady(true);
            m->StartTurnClock();
            // A frame takes events of phase 0 and of the current phase only, so the tests stamp
            // their events 0 or 1; another phase would stay queued and never run.
            m->SetPhase(1);
        }
        for (LinkSeam* s : {&hostSeam, &clientSeam}) {
            // Both machines know both names by index, so a test can tell whether a machine asked
            // for its own player or the other one.
            s->names[0] = "Anna";
            s->names[1] = "Ben";
        }
        host.SetObserver(&hostRan);
        client.SetObserver(&clientRan);
        // 25 updates go past turn 10, whose frame each machine fills for itself, and turn 20, the
        // first frame exchanged over the link. Tests therefore start with the lock-step already
        // going.
        Step(25);
    }

    // Both machines update in turn, the host first.
    void Step(int updates) {
        // What the host sends in a round can be read by the client in that same round; what the
        // client sends waits for the host's next update.
        for (int i = 0; i < updates; ++i) {
            host.Update();
            client.Update();
        }
    }
    void Send(NetManager& from, Event* made) {
        // The Ref holds the new event across Enqueue and lets go when Send returns, so callers
        // must not touch the pointer afterwards.
        Ref<Event> event(made);
        from.Enqueue(event.Get());
        // Frames come every 10 turns, so 40 updates leave room for an event that just missed a
        // filled frame to wait for the next one, cross the link and run on both machines.
        Step(40);
    }
    // Sends with a box open on both machines: each machine with a text
    // (empty: none) closed its box once and showed that text.
    void EndWithBoxesOpen(NetManager& from, Event* made, const std::string& hostText, const std::string& clientText) {
        // The name is read before Send, since the event may be gone once Send has dropped its
        // reference.
        const std::string name = made->GetClassInfo()->GetClassName().GetNarrow();
        for (LinkSeam* s : {&hostSeam, &clientSeam})
            s->message = "The host has entered the game scenario screen.  Please wait.";
        // The boxes were opened by setting the text directly, so the close counters still stand at
        // 0 and a count of 1 below comes from the event alone.
        Send(from, made);
        ASSERT_TRUE(hostRan.Executed(name));
        ASSERT_TRUE(clientRan.Executed(name));
        for (auto [seam, text] : {std::pair{&hostSeam, hostText}, std::pair{&clientSeam, clientText}}) {
            SCOPED_TRACE(seam == &hostSeam ? "host" : "client");
            // With an empty text only the absence of a shown message is checked; whether that
            // machine closed its box is left open.
            if (text.empty()) {
                EXPECT_TRUE(seam->shown.empty());
                continue;
            }
            EXPECT_EQ(seam->closes, 1);
            EXPECT_EQ(seam->shown, std::vector<std::string>{text});
        }
    }

    // Each queue is one machine's output and the other's input. The seams keep references to the
    // queues and the managers point to the seams, so this declaration order must stay.
    ByteQueue toClient, toHost;
    LinkSeam hostSeam{true, toClient, toHost};
    LinkSeam clientSeam{false, toHost, toClient};
    NetManager host{&hostSeam};
    NetManager client{&clientSeam};
    Ran hostRan;
    Ran clientRan;
};

}  // namespace

TEST(LobbyEventWire, EveryClassIsTheEventPartAloneAndOnlyQuitCancelAndReadyAgainComeFromAClient) {
    // The last value is true for just the three events a client may send. EventClientCanceled
    // carries a turn of 2^32 + 7, which would come back as 7 if the turn were cut to 32 bits.
    const net_test::PlainEventCase cases[] = {
        {"EventHostToScenario", new QV_Net::EventHostToScenario(1, 30, 0), new QV_Net::EventHostToScenario(), false},
        {"EventJoinToNextScreen", new QV_Net::EventJoinToNextScreen(1, 40, -1), new QV_Net::EventJoinToNextScreen(),
         false},
        {"EventEndGame", new QV_Net::EventEndGame(2, 50, 0), new QV_Net::EventEndGame(), false},
        {"EventPlayerQuit", new QV_Net::EventPlayerQuit(0, -1, 1), new QV_Net::EventPlayerQuit(), true},
        {"EventClientCanceled", new QV_Net::EventClientCanceled(1, (int64_t{1} << 32) + 7, 1),
         new QV_Net::EventClientCanceled(), true},
        {"EventVersionMismatch", new QV_Net::EventVersionMismatch(0, -1, 0), new QV_Net::EventVersionMismatch(),
         false},
        {"EventScenarioBack", new QV_Net::EventScenarioBack(0, -1, 0), new QV_Net::EventScenarioBack(), false},
        {"EventPlayerReadyAgain", new QV_Net::EventPlayerReadyAgain(1, -1, 1), new QV_Net::EventPlayerReadyAgain(),
         true},
    };
    for (const net_test::PlainEventCase& c : cases) net_test::ExpectPlainEventWire(c);
    // One spelled out byte by byte: "EventPlayerQuit", no object name,
    // phase 0, turn -1, player 1.
    const Bytes quit = {15,  0,   0,   0,   'E', 'v', 'e', 'n', 't', 'P', 'l', 'a', 'y', 'e', 'r', 'Q', 'u',
                        'i', 't', 0,   0,   0,   0,   0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0xFF, 0xFF, 1, 0,   0,   0};
    Ref<Event> quitEvent(new QV_Net::EventPlayerQuit(0, -1, 1));
    // 39 bytes in all: a 4-byte length of 15 and the 15 letters, 4 zero bytes for the empty name,
    // 4 for the phase, eight 0xFF for the 64-bit turn -1, and 4 for the player, low byte first.
    EXPECT_EQ(net_test::WireBytes(quitEvent.Get()), quit);
}

// Which machine acts on each of the host's events, and how.
TEST_F(LobbyEvents, TheHostsMovesActOnTheClientAlone) {
    // All the events are made before the first is sent, so the second one's turn stamp is already
    // past when it goes out. That does no harm: an event runs with the frame that takes it,
    // whatever its stamp.
    struct Case {
        const char* name;
        Event* made;
        std::string clientCall;
    } cases[] = {
        {"EventHostToScenario", new QV_Net::EventHostToScenario(1, host.GetNextFrameTurn(), 0),
         "ShowWaitWithCancel " + kHostMovedOn},
        {"EventJoinToNextScreen", new QV_Net::EventJoinToNextScreen(1, host.GetNextFrameTurn(), -1),
         "RequestNextScreen"},
        {"EventScenarioBack", new QV_Net::EventScenarioBack(0, -1, 0), "ReturnToJoinLobby"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The calls are cleared for each case so that the exact comparison below sees one event's
        // effect. The executed classes are not, but each case has its own name.
        hostSeam.calls.clear();
        clientSeam.calls.clear();
        Send(host, c.made);
        ASSERT_TRUE(hostRan.Executed(c.name));
        ASSERT_TRUE(clientRan.Executed(c.name));
        // The host has executed the event too, as asserted above, so an empty list means it chose
        // not to act.
        EXPECT_TRUE(hostSeam.calls.empty());
        EXPECT_EQ(clientSeam.calls, std::vector<std::string>{c.clientCall});
        // These moves must leave the session up, and the next case needs it to reach the client.
        EXPECT_TRUE(client.IsSessionActive());
    }
}

TEST_F(LobbyEvents, TheHostsBackShowsTheClientTextSixtyOneAndEndsBothSessions) {
    clientSeam.message = "a message open before";
    // Phase 0 goes out in whatever phase the sender is, so the quit needs no matching phase and
    // its turn stays -1.
    Send(host, new QV_Net::EventPlayerQuit(0, -1, 0));
    ASSERT_TRUE(clientRan.Executed("EventPlayerQuit"));
    EXPECT_EQ(clientSeam.closes, 1);
    EXPECT_EQ(clientSeam.shown, std::vector<std::string>{kHostLeft});
    EXPECT_EQ(clientSeam.shutdowns, 1);
    EXPECT_FALSE(client.IsSessionActive());
    // The sender's own machine does nothing with it.
    EXPECT_TRUE(hostSeam.shown.empty());
    EXPECT_EQ(hostSeam.shutdowns, 0);
}

TEST_F(LobbyEvents, AClientQuittingOnTheDebriefingShowsNothingButStillEndsTheSession) {
    // The host's seam now reports the debriefing as the current screen. That suppresses both the
    // text and the closing of a box, but not the shutdown.
    hostSeam.debriefingCurrent = true;
    Send(client, new QV_Net::EventPlayerQuit(0, -1, 1));
    ASSERT_TRUE(hostRan.Executed("EventPlayerQuit"));
    EXPECT_TRUE(hostSeam.shown.empty());
    EXPECT_EQ(hostSeam.closes, 0);
    EXPECT_EQ(hostSeam.shutdowns, 1);
    EXPECT_FALSE(host.IsSessionActive());
}

TEST_F(LobbyEvents, AClientQuittingElsewhereShowsTheHostTextSixtyTwo) {
    // The same event as in the debriefing test, with the flag left false, so the text appears.
    Send(client, new QV_Net::EventPlayerQuit(0, -1, 1));
    EXPECT_EQ(hostSeam.shown, std::vector<std::string>{kClientLeft});
    EXPECT_EQ(hostSeam.shutdowns, 1);
}

TEST_F(LobbyEvents, ACancelTakesTheClientBackAtOnceAndTellsTheHostTextSixtyTwo) {
    // The client does not act when it queues the event: it goes to the host in a client frame and
    // runs on both machines when it returns in the host's frame.
    Send(client, new QV_Net::EventClientCanceled(1, client.GetNextFrameTurn(), 1));
    ASSERT_TRUE(hostRan.Executed("EventClientCanceled"));
    ASSERT_TRUE(clientRan.Executed("EventClientCanceled"));
    EXPECT_EQ(clientSeam.calls, std::vector<std::string>{"HandleLostSession"});
    EXPECT_TRUE(clientSeam.shown.empty());
    EXPECT_EQ(hostSeam.shown, std::vector<std::string>{kClientLeft});
    EXPECT_TRUE(hostSeam.calls.empty());
    EXPECT_EQ(hostSeam.shutdowns, 1);
    // HandleLostSession is only recorded by the seam, so the client's count of 1 comes from a
    // separate call to shut the transport down.
    EXPECT_EQ(clientSeam.shutdowns, 1);
}

// Each end of a session is told whatever box is open there (the client's
// wait for the host, with its Cancel): the box is closed before the text
// is shown, on every machine that shows one.
TEST_F(LobbyEvents, TheDataMismatchClosesTheOpenBoxOnBothMachines) {
    const std::string mismatch = "Data files do not match.  The game will abort.";
    // Although the client alone reports the mismatch, both machines must show the same text.
    EndWithBoxesOpen(client, new QV_Net::EventFileMismatch(1, client.GetNextFrameTurn(), 1), mismatch, mismatch);
}

TEST_F(LobbyEvents, TheVersionMismatchClosesTheOpenBoxOnBothMachines) {
    const std::string versions =
        "The local and remote versions were not the same. Run the latest patch and try again.";
    EndWithBoxesOpen(host, new QV_Net::EventVersionMismatch(0, -1, 0), versions, versions);
}

TEST_F(LobbyEvents, AClientsCancelClosesTheHostsOpenBox) {
    // The empty client text means the one who cancelled is shown nothing.
    EndWithBoxesOpen(client, new QV_Net::EventClientCanceled(1, client.GetNextFrameTurn(), 1), kClientLeft, "");
}

TEST_F(LobbyEvents, EndGameAndVersionMismatchActOnlyWhenAPacketNamesThem) {
    Send(host, new QV_Net::EventVersionMismatch(0, -1, 0));
    const std::string versions =
        "The local and remote versions were not the same. Run the latest patch and try again.";
    EXPECT_EQ(hostSeam.shown, std::vector<std::string>{versions});
    EXPECT_EQ(clientSeam.shown, std::vector<std::string>{versions});
    // The session has to survive the message, or the EventEndGame sent next could not cross to the
    // client.
    EXPECT_TRUE(host.IsSessionActive()) << "the message's OK ends it";
    Send(host, new QV_Net::EventEndGame(0, -1, 0));
    // One shutdown on each side, the host included: unlike a quit, this event also acts on the
    // machine that sent it.
    EXPECT_EQ(hostSeam.shutdowns, 1);
    EXPECT_EQ(clientSeam.shutdowns, 1);
}

TEST_F(LobbyEvents, ReadyAgainGivesTheWaitingLineFirstThenTheOthersNameOnEachMachine) {
    for (NetManager* m : {&host, &client}) m->SetSessionActive(true);
    Send(host, new QV_Net::EventPlayerReadyAgain(1, -1, 0));
    // The waiting line goes to the player who is ready first, here the host's player 0.
    EXPECT_EQ(hostRan.lines, std::vector<std::string>{"-1 Waiting for other player"});
    EXPECT_TRUE(clientRan.lines.empty()) << "not the client's own";
    EXPECT_TRUE(hostSeam.calls.empty());
    // One of the two players is ready; the count is kept by the manager between events.
    EXPECT_EQ(host.GetHandShakes().ReadyAgainCount, 1);

    Send(client, new QV_Net::EventPlayerReadyAgain(1, -1, 1));
    // Lines add up over both sends, so this also checks the order. Each machine names the other
    // player: the host index 1, Ben, and the client index 0, Anna.
    EXPECT_EQ(hostRan.lines,
              (std::vector<std::string>{"-1 Waiting for other player", "-1 Ben has joined the game."}));
    EXPECT_EQ(clientRan.lines, std::vector<std::string>{"-1 Anna has joined the game."});
    // The host's lobby learns the client is back; the client's is not told.
    EXPECT_EQ(hostSeam.calls, std::vector<std::string>{"SetClientReady"});
    EXPECT_TRUE(clientSeam.calls.empty());
    // The second ready event completes the pair and puts the count back to 0 on both machines, so
    // a later round starts again with the waiting line.
    EXPECT_EQ(host.GetHandShakes().ReadyAgainCount, 0);
    EXPECT_EQ(client.GetHandShakes().ReadyAgainCount, 0);
}
