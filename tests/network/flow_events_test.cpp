// The battle's game-flow events: their wire form, what they do in single
// play, and their hand-shakes between two net managers in one process.
#include "network/flow_events.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/options.h"
#include "battle/scenario.h"
#include "core/archive.h"
#include "core/command_run.h"
#include "core/counted_ref.h"
#include "core/demo_installation.h"
#include "core/temp_folder.h"
#include "network/chat.h"
#include "network/data_sync.h"
#include "network/dplay/directplay.h"
#include "network/link_seam.h"
#include "network/net_manager.h"
#include "network/packet.h"
#include "network/packet_bytes.h"
#include "network/plain_event_wire.h"
#include "network/wire_round_trip.h"
#include "simulation/display_seam.h"
#include "simulation/empty_battle.h"
#include "support/recording_display.h"

namespace {

using net_test::ByteQueue;
using net_test::LinkSeam;
using packet_bytes::Bytes;
using QV_Net::Event;
using QV_Net::NetManager;
using QV_Util::Ref;

// Drives game-flow events through real net managers and checks what each one changes once its
// frame has run. A test queues an event, updates the managers until a frame carries it, then reads
// the results from an observer of executed events, from the link seam's call list and from the
// recording display. In single play an event acts as soon as its frame executes. With two machines
// the start, phase-change, end, loaded and continue events each mark one byte of a pair, and only
// the second player's event completes the pair, acts and clears it. The battle and the display
// seam are shared by the process, so each fixture sets them up and releases them again.
const char kWaitText[] = "Waiting for other player to finish deployment...";

// Every event one machine executed, with its turn and the phase after it.
class Executed : public QV_Net::NetObserver {
public:
    explicit Executed(const NetManager& manager) : manager_(manager) {}
    void OnEventExecuted(const Event& event) override {
        // The phase is read when the observer is called, which is after the event has acted. A
        // phase change that completes is therefore recorded with the new phase and the restarted
        // turn 0, not with the turn its frame was due at.
        events.push_back({event.GetClassInfo()->GetClassName().GetNarrow(), event.GetPlayer(), manager_.GetCurrentTurn(),
                          manager_.GetPhase()});
    }
    // RunFrame watches this count to know that a frame has gone by, even one that carried no
    // events.
    void OnFrameExecuted(int64_t) override { ++frames; }

    struct Entry {
        std::string className;
        int32_t player;
        int64_t turn;
        int32_t phaseAfter;
    };
    // The turn the n-th event of the class and player ran at; -1 if none.
    int64_t TurnOf(const std::string& className, int32_t player, int n = 0) const {
        // The countdown is the last operand, so n drops only on entries whose class and player
        // both match. With n = 1 the first match makes it 0 and is passed over, and the second
        // match is returned.
        for (const Entry& e : events)
            if (e.className == className && e.player == player && n-- == 0) return e.turn;
        return -1;
    }
    std::vector<Entry> events;
    int frames = 0;

private:
    // Only a reference is kept, so the manager has to be constructed before its observer; both
    // fixtures declare their members in that order.
    const NetManager& manager_;
};

}  // namespace

TEST(FlowEventWire, EveryClassIsTheEventPartAloneAndReadsBackByName) {
    // The end-of-battle turn is 2^33 + 5 = 8589934597 because a turn is 64 bits wide on the wire.
    // Written or read as 32 bits it would come back as 5.
    const net_test::PlainEventCase cases[] = {
        {"EventStartGame", new QV_Net::EventStartGame(3, 20, 1), new QV_Net::EventStartGame(), true},
        {"EventPauseGame", new QV_Net::EventPauseGame(4, 30, 0), new QV_Net::EventPauseGame(), true},
        {"EventUnpauseGame", new QV_Net::EventUnpauseGame(4, 40, 1), new QV_Net::EventUnpauseGame(), true},
        {"EventSurrender", new QV_Net::EventSurrender(4, 50, 0), new QV_Net::EventSurrender(), true},
        {"EventStartInGameFade", new QV_Net::EventStartInGameFade(3, 60, -1), new QV_Net::EventStartInGameFade(),
         false},
        {"EventPhaseChange", new QV_Net::EventPhaseChange(0, -1, 1), new QV_Net::EventPhaseChange(), true},
        {"EventEndBattle", new QV_Net::EventEndBattle(4, (int64_t{1} << 33) + 5, 1), new QV_Net::EventEndBattle(), true},
        {"EventDataLoaded", new QV_Net::EventDataLoaded(1, 70, 1), new QV_Net::EventDataLoaded(), true},
        {"EventContinueOp", new QV_Net::EventContinueOp(5, 70, 1), new QV_Net::EventContinueOp(), true},
    };
    for (const net_test::PlainEventCase& c : cases) net_test::ExpectPlainEventWire(c);
}

namespace {

// One machine in single play: a host-side seam with no network game and no
// two-player flag, the recording display and an empty battle.
class SinglePlayFlow : public ::testing::Test {
protected:
    SinglePlayFlow() : executed(manager) {
        seam.networkGame = false;
        seam.multiplayer = false;
        manager.SetObserver(&executed);
        manager.StartTurnClock();
        SetDisplaySeam(&display);
        // The options are a process-wide pointer, so the earlier one is kept and put back by the
        // destructor; otherwise later tests would read the options of a destroyed fixture.
        savedOptions = TheOptions;
        TheOptions = &options;
        battle = StartEmptyBattle();
    }
    ~SinglePlayFlow() override {
        // Teardown runs the setup backwards: the battle goes first, while this fixture's options
        // and display are still in place.
        release_battle_scenario();
        TheOptions = savedOptions;
        SetDisplaySeam(nullptr);
    }

    // Updates until the next frame has executed.
    void RunFrame() {
        const int before = executed.frames;
        // One update need not execute a frame, so this loops until the count moves. The limit of
        // 100 turns a stalled manager into a failure instead of a hang. A failed ASSERT here
        // leaves only this helper, and the calling test goes on.
        for (int i = 0; i < 100 && executed.frames == before; ++i) manager.Update();
        ASSERT_GT(executed.frames, before);
    }
    // Queues the event and runs the next frame, which carries it: each
    // frame is filled on the update after the one before executed.
    void Run(Event* event) {
        // This reference lasts until the frame has run, so the event stays alive here whatever the
        // manager does with its own. A null event is passed too, by a test that only wants a frame
        // to go by.
        Ref<Event> held(event);
        manager.Enqueue(event);
        RunFrame();
    }

    ByteQueue out, in;
    // The first argument says whether this side is the host, then come the queue it writes to and
    // the queue it reads from. The members are initialised in the order they are declared: the
    // seam needs the queues, the manager needs the seam and the observer needs the manager.
    LinkSeam seam{true, out, in};
    NetManager manager{&seam};
    Executed executed;
    RecordingDisplay display;
    QV_AI::AIOptionsC options;
    QV_AI::AIOptionsC* savedOptions = nullptr;
    scenario* battle = nullptr;
};

}  // namespace

TEST_F(SinglePlayFlow, PauseHoldsTheBattleAndSilencesEverySound) {
    manager.SetPhase(4);
    battle->begin();
    manager.SendPauseGame();
    // Sending only queues the event, under phase 4 and stamped with the turn of the next frame.
    // The queue has to be looked at before RunFrame, which takes the event out and executes it.
    ASSERT_EQ(manager.GetQueue(4).Count(), 1);
    const Event* sent = manager.GetQueue(4).Get(0);
    EXPECT_EQ(sent->GetClassInfo()->GetClassName(), QV_Util::String("EventPauseGame"));
    EXPECT_EQ(sent->GetTurn(), manager.GetNextFrameTurn());
    EXPECT_EQ(sent->GetPlayer(), 0);
    RunFrame();
    EXPECT_TRUE(manager.IsPaused());
    EXPECT_FALSE(battle->running);
    // The whole list is compared, so the order of the two calls and the absence of further ones
    // are checked too.
    EXPECT_EQ(display.flow, (std::vector<std::string>{"StopMusic", "StopAllSegments"}));
}

// Options 0 and 1 each choose a loop. The values on either side of them, -1 and 2, choose none,
// and then only the music is stopped.
TEST_F(SinglePlayFlow, UnpausePlaysTheAmbientLoopOfTheOptionsOnceAndOnlyWhilePaused) {
    struct Case {
        int32_t ambience;
        std::vector<std::string> calls;
    } cases[] = {
        {1, {"StopMusic", "PlayAmbience amb_gunshotsnobirds(lower).wav"}},
        {0, {"StopMusic", "PlayAmbience birds.wav"}},
        {-1, {"StopMusic"}},
        {2, {"StopMusic"}},
    };
    manager.SetPhase(4);
    battle->begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ambience);
        options.ambience = c.ambience;
        manager.SendPauseGame();
        RunFrame();
        ASSERT_TRUE(manager.IsPaused());
        // Drops the two calls the pause made, so that what is compared below comes from the
        // unpause alone.
        display.flow.clear();
        manager.SendUnpauseGame();
        RunFrame();
        EXPECT_FALSE(manager.IsPaused());
        EXPECT_TRUE(battle->running);
        EXPECT_EQ(display.flow, c.calls);

        // A second one in a row does nothing.
        display.flow.clear();
        // Serves as a probe: the game is no longer paused, so an unpause that still acted would
        // set the flag back to true. It is restored by hand afterwards for the next case.
        battle->running = false;
        manager.SendUnpauseGame();
        RunFrame();
        EXPECT_TRUE(display.flow.empty());
        EXPECT_FALSE(battle->running);
        battle->running = true;
    }
}

TEST_F(SinglePlayFlow, StartGameBeginsTheBattleAtOnceAndReachesPhaseFourOnePhaseChangeLater) {
    manager.SetPhase(3);
    Run(nullptr);  // past the first frames, so the turn counter is not 0 already
    const int64_t turnBefore = manager.GetCurrentTurn();
    // The turn must be well above 0 here, or the turn 0 expected after the phase change would not
    // prove a restart.
    ASSERT_GT(turnBefore, 10);
    manager.SendStartGame();
    RunFrame();
    const int64_t startTurn = executed.TurnOf("EventStartGame", 0);
    ASSERT_GE(startTurn, 0);
    EXPECT_EQ(seam.closes, 1);
    EXPECT_EQ(seam.calls, (std::vector<std::string>{"StartComputerPlayers"}));
    EXPECT_TRUE(battle->started);
    EXPECT_TRUE(battle->running);
    EXPECT_TRUE(manager.IsBattleClockRunning());
    EXPECT_EQ(display.flow, (std::vector<std::string>{"ClearOwnershipOutlines"}));
    // Executing the start only asks for phase 4. The phase change it queues travels in the
    // following frame, so the current phase is still 3 while the requested one is already 4.
    EXPECT_EQ(manager.GetPhase(), 3);
    EXPECT_EQ(manager.GetRequestedPhase(), 4);
    // The pair is never set in single play.
    EXPECT_EQ(manager.GetHandShakes().StartGameReady[0], 0);

    RunFrame();
    ASSERT_FALSE(executed.events.empty());
    // The phase change is the last event run, so its entry shows the state right after the switch:
    // turn 0 and phase 4, with the next frame due at turn 10.
    const Executed::Entry& change = executed.events.back();
    EXPECT_EQ(change.className, "EventPhaseChange");
    EXPECT_EQ(change.player, 0);
    EXPECT_EQ(change.turn, 0) << "the turn counter restarts with the switch";
    EXPECT_EQ(change.phaseAfter, 4);
    EXPECT_EQ(manager.GetNextFrameTurn(), 10);
}

TEST_F(SinglePlayFlow, SurrenderUnpausesBeatsTheSurrenderingSideAndTellsTheScreen) {
    manager.SetPhase(4);
    battle->begin();
    // The sides are crossed against the player indices, so the two cannot be mixed up unnoticed.
    // Player 1 has side 0, and a surrender that stored the player index would give 1 instead of 0.
    seam.sides[0] = 1;
    seam.sides[1] = 0;
    manager.SendPauseGame();
    RunFrame();
    Run(new QV_Net::EventSurrender(4, 0, 1));
    EXPECT_EQ(battle->beaten_side, 0) << "player 1's side";
    EXPECT_EQ(seam.calls, (std::vector<std::string>{"OnSurrender"}));
    // The surrender does not unpause by itself but queues an unpause event, so the game stays
    // paused until one more frame has run.
    ASSERT_EQ(manager.GetQueue(4).Count(), 1);
    EXPECT_EQ(manager.GetQueue(4).Get(0)->GetClassInfo()->GetClassName(), QV_Util::String("EventUnpauseGame"));
    RunFrame();
    EXPECT_FALSE(manager.IsPaused());

    // A player field that names no player: only the unpause.
    seam.calls.clear();
    // No case below may change this marker: -3, -1 and 2 all lie outside the two player indices 0
    // and 1.
    battle->beaten_side = -1;
    for (int32_t player : {-3, 2, -1}) {
        SCOPED_TRACE(player);
        Run(new QV_Net::EventSurrender(4, 0, player));
        EXPECT_EQ(battle->beaten_side, -1);
        EXPECT_TRUE(seam.calls.empty());
        EXPECT_EQ(manager.GetQueue(4).Count(), 1);
        // Runs the queued unpause, so that the next player value again finds exactly one event in
        // the queue.
        RunFrame();
    }
}

TEST_F(SinglePlayFlow, StartFadeStartsTheFadeOfEachWindowOnTheStack) {
    struct Case {
        bool inGame, briefing;
        std::vector<std::string> calls;
    } cases[] = {
        {false, false, {}},
        {true, false, {"InGameScreen fade"}},
        {false, true, {"InGameBriefingScreen fade"}},
        {true, true, {"InGameScreen fade", "InGameBriefingScreen fade"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inGame << c.briefing);
        // Index 0 stands for the in-game screen and index 1 for the briefing. When both are on the
        // stack the in-game screen fades first, and the compared list fixes that order.
        seam.onStack[0] = c.inGame;
        seam.onStack[1] = c.briefing;
        seam.calls.clear();
        Run(new QV_Net::EventStartInGameFade(2, 0, -1));
        EXPECT_EQ(seam.calls, c.calls);
    }
}

TEST_F(SinglePlayFlow, APairEventOfNoPlayerDoesNothing) {
    manager.SetPhase(3);
    // A requested phase other than the current one is needed here: if one of the phase changes
    // below did complete, the phase would move from 3 to 5 and the check at the end would see it.
    manager.SetRequestedPhase(5);
    for (int32_t player : {-1, 2, -3}) {
        SCOPED_TRACE(player);
        Run(new QV_Net::EventStartGame(3, 0, player));
        Run(new QV_Net::EventPhaseChange(0, -1, player));
        Run(new QV_Net::EventEndBattle(3, 0, player));
        Run(new QV_Net::EventDataLoaded(3, 0, player));
    }
    EXPECT_TRUE(seam.calls.empty());
    EXPECT_EQ(seam.closes, 0);
    EXPECT_FALSE(battle->started);
    EXPECT_EQ(manager.GetPhase(), 3);
    EXPECT_TRUE(display.flow.empty());
}

TEST_F(SinglePlayFlow, EndBattleAndDataLoadedTellTheScreenAtOnce) {
    manager.SetPhase(4);
    Run(new QV_Net::EventEndBattle(4, 0, 0));
    EXPECT_EQ(seam.calls,
              (std::vector<std::string>{"OnEndBattle " + std::to_string(executed.TurnOf("EventEndBattle", 0))}));
    // The ready pair stays untouched: with no second player to wait for, the event goes straight
    // to the screen, along with the turn it ran at.
    EXPECT_EQ(manager.GetHandShakes().EndBattleReady[0], 0);

    seam.calls.clear();
    manager.SetPhase(1);
    Run(new QV_Net::EventDataLoaded(1, 0, 0));
    // The second event reports again, since single play keeps no mark that the first one has
    // already come.
    Run(new QV_Net::EventDataLoaded(1, 0, 0));
    EXPECT_EQ(seam.calls, (std::vector<std::string>{"OnDataLoaded", "OnDataLoaded"}));
    EXPECT_EQ(manager.GetHandShakes().DataLoadedReady[0], 0);
}

TEST_F(SinglePlayFlow, ContinueTellsTheDebriefingAtOnceAndAnotherPlayerIndexNothing) {
    manager.SetPhase(5);
    Run(new QV_Net::EventContinueOp(5, 0, 2));
    EXPECT_TRUE(seam.calls.empty());
    Run(new QV_Net::EventContinueOp(5, 0, 0));
    EXPECT_EQ(seam.calls, (std::vector<std::string>{"OnContinueReady"}));
    EXPECT_EQ(manager.GetHandShakes().ContinueOpReady[0], 0);
}

TEST_F(SinglePlayFlow, SessionsStartingOrEndingClearTheHandShakes) {
    QV_Net::HandShakes& h = manager.GetHandShakes();
    DpPlayer guest{};
    auto setAll = [&h] {
        // Both lambdas name the hand-shake pairs one by one. A pair added to HandShakes has to be
        // added to both lists, or this test will not notice when it is left set.
        for (uint8_t* pair : {h.StartGameReady, h.EndBattleReady, h.PhaseChangeReady, h.DataLoadedReady, h.ContinueOpReady})
            pair[0] = pair[1] = 1;
    };
    auto allClear = [&h] {
        for (const uint8_t* pair : {h.StartGameReady, h.EndBattleReady, h.PhaseChangeReady, h.DataLoadedReady, h.ContinueOpReady})
            if (pair[0] || pair[1]) return false;
        return true;
    };
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"a client joins the host", [&] { manager.OnHostSystemMessage(kDpClientJoined, &guest); }},
        {"the client leaves", [&] { manager.OnHostSystemMessage(kDpPlayerLeft, &guest); }},
        {"the host leaves the client", [&] { manager.OnClientSystemMessage(kDpPlayerLeft); }},
        {"the connection is lost", [&] { manager.OnClientSystemMessage(kDpConnectionLost); }},
        {"disconnect", [&] { manager.Disconnect(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because the case before has just cleared the pairs and a
        // leftover 0 would let an action that does nothing pass.
        setAll();
        c.act();
        EXPECT_TRUE(allClear());
    }
}

namespace {

// A host and a client with a session up, both in the loading phase with
// their battle clocks stopped.
class TwoMachineFlow : public ::testing::Test {
protected:
    TwoMachineFlow() : hostRan(host), clientRan(client) {
        // The session is switched on directly instead of going through a join, so both machines
        // start from the same state: active, ready for frames, turn clock running and in phase 3.
        for (NetManager* m : {&host, &client}) {
            m->SetSessionActive(true);
            m->SetFrameReady(true);
            m->StartTurnClock();
            m->SetPhase(3);
        }
        host.SetObserver(&hostRan);
        client.SetObserver(&clientRan);
        SetDisplaySeam(&display);
        battle = StartEmptyBattle();
    }
    ~TwoMachineFlow() override {
        release_battle_scenario();
        SetDisplaySeam(nullptr);
    }

    // Both machines update in turn, the host first.
    void Step(int updates) {
        for (int i = 0; i < updates; ++i) {
            // Because the host goes first, what it sends can be read by the client in the same
            // pass, while the client's answer waits for the host's update in the next one.
            host.Update();
            client.Update();
        }
    }

    ByteQueue toClient, toHost;
    // The queues are crossed: what one seam writes is what the other reads. Tests can also look
    // into a queue or put bytes in it to stand in for a machine.
    LinkSeam hostSeam{true, toClient, toHost};
    LinkSeam clientSeam{false, toHost, toClient};
    NetManager host{&hostSeam};
    NetManager client{&clientSeam};
    Executed hostRan;
    Executed clientRan;
    RecordingDisplay display;
    // Both managers act on this one battle, so its flags cannot tell which machine acted. The
    // battle clocks, hand-shakes and seam calls are kept per machine and can.
    scenario* battle = nullptr;
};

}  // namespace

TEST_F(TwoMachineFlow, TheFirstToStartWaitsBehindTextFiftyNineThenBothBeginTogether) {
    Step(25);
    host.SendStartGame();
    Step(40);
    // Both machines ran the host's start; only the host shows the message.
    ASSERT_GE(hostRan.TurnOf("EventStartGame", 0), 0);
    // Lock-step requires the same event to run at the same turn on both machines, so the turns are
    // compared and not merely the fact that it ran.
    ASSERT_EQ(clientRan.TurnOf("EventStartGame", 0), hostRan.TurnOf("EventStartGame", 0));
    EXPECT_EQ(hostSeam.message, kWaitText);
    EXPECT_EQ(hostSeam.calls, (std::vector<std::string>{"ShowMessage 0"}));
    EXPECT_TRUE(clientSeam.calls.empty());
    EXPECT_EQ(host.GetHandShakes().StartGameReady[0], 1);
    EXPECT_EQ(client.GetHandShakes().StartGameReady[0], 1);
    EXPECT_FALSE(battle->started);
    EXPECT_FALSE(host.IsBattleClockRunning());
    EXPECT_FALSE(client.IsBattleClockRunning());

    client.SendStartGame();
    Step(40);
    const int64_t hostTurn = hostRan.TurnOf("EventStartGame", 1);
    ASSERT_GE(hostTurn, 0);
    EXPECT_EQ(clientRan.TurnOf("EventStartGame", 1), hostTurn) << "the same frame on both";
    EXPECT_TRUE(hostSeam.message.empty());
    EXPECT_EQ(hostSeam.calls, (std::vector<std::string>{"ShowMessage 0", "StartComputerPlayers"}));
    EXPECT_EQ(clientSeam.calls, (std::vector<std::string>{"StartComputerPlayers"}));
    EXPECT_TRUE(battle->started);
    EXPECT_TRUE(host.IsBattleClockRunning());
    EXPECT_TRUE(client.IsBattleClockRunning());
    // The bytes are unsigned, so a sum of 0 means that both halves of the pair are clear.
    EXPECT_EQ(host.GetHandShakes().StartGameReady[0] + host.GetHandShakes().StartGameReady[1], 0);
    EXPECT_EQ(client.GetHandShakes().StartGameReady[0] + client.GetHandShakes().StartGameReady[1], 0);

    // Both asked for phase 4; both switch once both phase changes ran, at
    // the same frame, with their turns back at 0.
    Step(60);
    EXPECT_EQ(host.GetPhase(), 4);
    EXPECT_EQ(client.GetPhase(), 4);
    // Gives the index of the phase change that completed the pair. The first of the two leaves the
    // phase at 3 and is skipped. If there is none the result is the list size, which the
    // assertions below reject.
    auto switchedAt = [](const Executed& ran) {
        for (size_t i = 0; i < ran.events.size(); ++i)
            if (ran.events[i].className == "EventPhaseChange" && ran.events[i].phaseAfter == 4) return i;
        return ran.events.size();
    };
    const size_t h = switchedAt(hostRan), c = switchedAt(clientRan);
    ASSERT_LT(h, hostRan.events.size());
    ASSERT_LT(c, clientRan.events.size());
    EXPECT_EQ(hostRan.events[h].turn, 0);
    EXPECT_EQ(clientRan.events[c].turn, 0);
    // Everything after the switch runs at the same turns on both.
    std::vector<std::pair<std::string, int64_t>> hostAfter, clientAfter;
    for (size_t i = h; i < hostRan.events.size(); ++i) hostAfter.emplace_back(hostRan.events[i].className, hostRan.events[i].turn);
    for (size_t i = c; i < clientRan.events.size(); ++i) clientAfter.emplace_back(clientRan.events[i].className, clientRan.events[i].turn);
    // One machine may have run more events than the other when the steps end, so both lists are
    // cut to the shorter length. With 7 on the host and 5 on the client, the client keeps 5 and
    // the host is then cut to 5.
    clientAfter.resize(std::min(clientAfter.size(), hostAfter.size()));
    hostAfter.resize(clientAfter.size());
    EXPECT_EQ(hostAfter, clientAfter);
}

TEST_F(TwoMachineFlow, TwoPhaseChangesOfOnePlayerCompleteNothing) {
    Step(25);
    host.SendPhaseChange(5);
    Step(15);
    host.SendPhaseChange(5);
    // The client is given the same target phase, so a pair wrongly completed by the host's second
    // event would show as a switch to 5 on the client too.
    client.SetRequestedPhase(5);
    Step(40);
    // The count starts at 0, so 1 asks for the host's second phase change. It must have reached
    // the client before the unchanged phases below mean anything.
    ASSERT_GE(clientRan.TurnOf("EventPhaseChange", 0, 1), 0);
    EXPECT_EQ(host.GetPhase(), 3);
    EXPECT_EQ(client.GetPhase(), 3);
    EXPECT_EQ(client.GetHandShakes().PhaseChangeReady[0], 1);
    EXPECT_EQ(client.GetHandShakes().PhaseChangeReady[1], 0);

    client.SendPhaseChange(5);
    Step(40);
    EXPECT_EQ(host.GetPhase(), 5);
    EXPECT_EQ(client.GetPhase(), 5);
}

TEST_F(TwoMachineFlow, TheEndOfBattleReachesBothScreensInTheFrameOfTheSecondEnd) {
    for (NetManager* m : {&host, &client}) m->SetPhase(4);
    Step(25);
    Ref<Event> hostEnd(new QV_Net::EventEndBattle(4, host.GetNextFrameTurn(), 0));
    host.Enqueue(hostEnd.Get());
    Step(30);
    EXPECT_TRUE(hostSeam.calls.empty());
    Ref<Event> clientEnd(new QV_Net::EventEndBattle(4, client.GetNextFrameTurn(), 1));
    client.Enqueue(clientEnd.Get());
    Step(40);
    const int64_t agreed = clientRan.TurnOf("EventEndBattle", 1);
    ASSERT_GE(agreed, 0);
    EXPECT_EQ(hostRan.TurnOf("EventEndBattle", 1), agreed);
    // Both screens hear the end at the turn of the second end event, so
    // both stop their battles at the same turn; both pairs are clear.
    const std::vector<std::string> end = {"OnEndBattle " + std::to_string(agreed)};
    EXPECT_EQ(hostSeam.calls, end);
    EXPECT_EQ(clientSeam.calls, end);
    for (NetManager* m : {&host, &client})
        EXPECT_EQ(m->GetHandShakes().EndBattleReady[0] + m->GetHandShakes().EndBattleReady[1], 0);
}

TEST_F(TwoMachineFlow, BothMachinesHearTheBattleLoadedOnlyOnceBothHaveLoadedIt) {
    for (NetManager* m : {&host, &client}) m->SetPhase(1);
    Step(25);
    // The client goes first this time and marks index 1 on both machines, so the pair is shown not
    // to depend on the host being first.
    Ref<Event> clientLoaded(new QV_Net::EventDataLoaded(1, client.GetNextFrameTurn(), 1));
    client.Enqueue(clientLoaded.Get());
    Step(40);
    ASSERT_GE(hostRan.TurnOf("EventDataLoaded", 1), 0);
    ASSERT_GE(clientRan.TurnOf("EventDataLoaded", 1), 0);
    EXPECT_TRUE(hostSeam.calls.empty());
    EXPECT_TRUE(clientSeam.calls.empty());
    EXPECT_EQ(host.GetHandShakes().DataLoadedReady[1], 1);
    EXPECT_EQ(client.GetHandShakes().DataLoadedReady[1], 1);

    Ref<Event> hostLoaded(new QV_Net::EventDataLoaded(1, host.GetNextFrameTurn(), 0));
    host.Enqueue(hostLoaded.Get());
    Step(40);
    const int64_t turn = hostRan.TurnOf("EventDataLoaded", 0);
    ASSERT_GE(turn, 0);
    EXPECT_EQ(clientRan.TurnOf("EventDataLoaded", 0), turn) << "the same frame on both";
    // Two loaded events ran on each machine, yet each screen is told just once, by the one that
    // completed the pair.
    EXPECT_EQ(hostSeam.calls, (std::vector<std::string>{"OnDataLoaded"}));
    EXPECT_EQ(clientSeam.calls, (std::vector<std::string>{"OnDataLoaded"}));
    for (NetManager* m : {&host, &client})
        EXPECT_EQ(m->GetHandShakes().DataLoadedReady[0] + m->GetHandShakes().DataLoadedReady[1], 0);
}

TEST_F(TwoMachineFlow, ContinueWaitsForBothPlayersThenTellsBothDebriefingsInTheSameFrame) {
    for (NetManager* m : {&host, &client}) m->SetPhase(5);
    Step(25);
    Ref<Event> clientContinue(new QV_Net::EventContinueOp(5, client.GetNextFrameTurn(), 1));
    client.Enqueue(clientContinue.Get());
    Step(40);
    ASSERT_GE(hostRan.TurnOf("EventContinueOp", 1), 0);
    EXPECT_TRUE(hostSeam.calls.empty());
    EXPECT_TRUE(clientSeam.calls.empty());
    // The mark is set on both machines, since each executes the client's event; so each can
    // recognise the completed pair by itself when the host's event arrives.
    EXPECT_EQ(host.GetHandShakes().ContinueOpReady[1], 1);
    EXPECT_EQ(client.GetHandShakes().ContinueOpReady[1], 1);
    Ref<Event> hostContinue(new QV_Net::EventContinueOp(5, host.GetNextFrameTurn(), 0));
    host.Enqueue(hostContinue.Get());
    Step(40);
    const int64_t turn = hostRan.TurnOf("EventContinueOp", 0);
    ASSERT_GE(turn, 0);
    EXPECT_EQ(clientRan.TurnOf("EventContinueOp", 0), turn);
    EXPECT_EQ(hostSeam.calls, (std::vector<std::string>{"OnContinueReady"}));
    EXPECT_EQ(clientSeam.calls, (std::vector<std::string>{"OnContinueReady"}));
    for (NetManager* m : {&host, &client})
        EXPECT_EQ(m->GetHandShakes().ContinueOpReady[0] + m->GetHandShakes().ContinueOpReady[1], 0);
}

TEST_F(TwoMachineFlow, AClientFrameLosesTheHostsOwnEventsAtTheHost) {
    for (NetManager* m : {&host, &client}) m->SetPhase(4);
    host.Update();
    while (host.GetCurrentTurn() < 11) host.Update();
    // Discards what the host has sent so far, so the single packet found after the next update is
    // the frame that answers the hand-made one.
    toClient.clear();
    Ref<QV_Net::ClientFrame> frame(new QV_Net::ClientFrame());
    // The frame takes its own reference to each pushed event, so the new objects need no holder
    // here.
    frame->Push(new QV_Net::EventStartInGameFade(4, 20, 1));
    frame->Push(new QV_Net::EventPauseGame(4, 20, 1));
    frame->Push(new QV_Net::DataSync(4, 20, 1));
    frame->Push(new QV_Net::Chat(1, "hello", QV_Net::Chat::kEverybody));
    frame->Push(new QV_Net::EventSurrender(4, 20, 1));
    Ref<QV_Net::Packet> packet(new QV_Net::Packet(frame.Get()));
    // Puts the bytes where the client's seam would write them; the client manager itself is not
    // updated in this test.
    toHost.push_back(packet->GetBytes());
    host.Update();
    ASSERT_EQ(toClient.size(), 1u);
    Ref<QV_Net::Packet> back(new QV_Net::Packet(toClient.front().data(), static_cast<int32_t>(toClient.front().size())));
    ASSERT_NE(back->GetObject(), nullptr);
    const auto* sent = static_cast<const QV_Net::Frame*>(back->GetObject());
    std::vector<std::string> names;
    for (int32_t i = 0; i < sent->Count(); ++i) names.push_back(sent->Get(i)->GetClassInfo()->GetClassName().GetNarrow());
    // Of the five events pushed, the fade and the data sync are gone, the other three keep their
    // order, and the host's own seed comes first: 5 - 2 + 1 = 4.
    EXPECT_EQ(names, (std::vector<std::string>{"SeedRandom", "EventPauseGame", "Chat", "EventSurrender"}));
}

TEST(FlowEventWire, TheArchiveToolPrintsTheFlowEventsChatAndDataSync) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    Bytes b = packet_bytes::FrameHead("HostFrame", 3, 4, 20);
    packet_bytes::EventPart(b, "EventStartGame", 3, 20, 0);
    packet_bytes::EventPart(b, "Chat", 0, -1, 1);
    packet_bytes::Text(b, "Move up!");
    packet_bytes::Int32(b, -2);
    packet_bytes::EventPart(b, "DataSync", 4, -1, 0);
    // The table holds 280 slots of 7 bytes, 1960 in all. Slot 5 starts at byte 5 * 7 = 35 and is
    // the only one filled; the expected dump lists that slot alone and leaves out the 279 that are
    // zero.
    Bytes values(1960, 0);
    const uint8_t slot5[] = {44, 1, 2, 3, 4, 2, 1};
    std::copy(std::begin(slot5), std::end(slot5), values.begin() + 5 * 7);
    packet_bytes::Append(b, values);
    {
        // The inner scope closes the stream, which writes out its buffer, before the tool opens
        // the file.
        std::ofstream out(folder.File("end.pkt"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // The tool is looked up relative to the demo installation, so it has to be built before this
    // test can pass.
    const std::filesystem::path tool = DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive";
    const CommandRun run = RunCommand(tool.string() + " dump-stream " + folder.File("end.pkt"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "HostFrame \"\"\n  phase 4\n  turn 20\n  player -3\n  events 3\n"
              "  EventStartGame \"\"\n    phase 3\n    turn 20\n    player 0\n"
              "  Chat \"\"\n    phase 0\n    turn -1\n    player 1\n    text \"Move up!\"\n    target -2\n"
              "  DataSync \"\"\n    phase 4\n    turn -1\n    player 0\n    slot 5 44 1 2 3 4 2 1\n");
}
