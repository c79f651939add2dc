// Two net managers in one process over the real session layer on
// 127.0.0.1: one hosts, the other joins, and both execute the same frames
// at the same turns.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <fstream>
#include <limits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive.h"
#include "core/counted_ref.h"
#include "net/net.h"
#include "network/dplay/directplay.h"
#include "network/event.h"
#include "network/layer_seam.h"
#include "network/net_manager.h"
#include "network/net_seam.h"
#include "network/packet_bytes.h"
#include "network/seed_and_ping.h"
#include "network/test_order.h"
#include "support/polling.h"
#include "support/work_folder.h"

namespace {

using QV_Net::Event;
using QV_Net::NetManager;
using net_test::TestOrder;
using packet_bytes::Bytes;

// The layer's seam with the player names a session asks for.
class LayerSeam : public net_test::LayerSeam {
public:
    using net_test::LayerSeam::LayerSeam;
    std::string GetPlayerName(int32_t index) override { return index == 0 ? "Host" : guest; }
    std::string GetOptionsPlayerName() override { return "Ann"; }
    void SetupHost() override { multiplayer = true; }
    void SetupClient() override { multiplayer = true; }
    void SetGuestPlayer(const char* name) override { guest = name; }

    std::string guest;
};

// Each event a manager executed, as bytes, with the turn it ran at.
class Recorder : public QV_Net::NetObserver {
public:
    explicit Recorder(const NetManager& manager) : manager_(manager) {}
    void OnEventExecuted(const Event& event) override {
        QV_Util::Archive archive;
        event.Write(archive);
        std::vector<uint8_t> bytes;
        archive.ToBytes(bytes);
        const auto* order = dynamic_cast<const TestOrder*>(&event);
        events.push_back(
            {manager_.GetCurrentTurn(), order ? order->GetTag() : -1, manager_.GetPhase(), std::move(bytes)});
    }
    void OnFrameExecuted(int64_t) override {}

    struct Executed {
        int64_t turn;
        int32_t tag;
        int32_t phase;  // after the event ran
        std::vector<uint8_t> bytes;
        bool operator==(const Executed&) const = default;
    };
    // In the lobby phase both reach together when a session forms, which
    // restarts both turn counters.
    std::vector<Executed> From(int64_t turn) const {
        std::vector<Executed> out;
        for (const Executed& e : events)
            if (e.phase == 1 && e.turn >= turn) out.push_back(e);
        return out;
    }
    std::vector<Executed> events;

private:
    const NetManager& manager_;
};

class TwoManagersOverTheLayer : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = polling::FreeUdpPort();
        ASSERT_NE(port_, 0);
        host.GetDpSettings().port = port_;
        client.GetDpSettings().port = port_;
        host.SetObserver(&hostRecorder);
        client.SetObserver(&clientRecorder);
        ASSERT_TRUE(dp_startup());
    }
    void TearDown() override {
        dp_shutdown();
        client_set_notify_callback(nullptr);
    }

    WorkFolder folder_{"session"};
    uint16_t port_ = 0;
    LayerSeam hostSeam{true};
    LayerSeam clientSeam{false};
    NetManager host{&hostSeam};
    NetManager client{&clientSeam};
    Recorder hostRecorder{host};
    Recorder clientRecorder{client};
};

}  // namespace

TEST_F(TwoManagersOverTheLayer, AJoinedSessionExecutesTheSameFramesOnBoth) {
    ASSERT_TRUE(host.HostSession());
    EXPECT_FALSE(host.IsSessionActive());  // until a client joins
    // Before it joins, the other machine has its own frame ready.
    client.Update();
    ASSERT_TRUE(client.IsFrameReady());
    ASSERT_TRUE(client.JoinSession("127.0.0.1"));
    EXPECT_TRUE(client.IsSessionActive());
    EXPECT_TRUE(client.IsTurnClockRunning());
    EXPECT_TRUE(clientSeam.IsMultiplayer());

    // The host hears of the client on its next updates.
    ASSERT_TRUE(polling::WaitUntil([&] {
        host.Update();
        return host.IsSessionActive();
    }));
    EXPECT_EQ(hostSeam.guest, "Ann");
    EXPECT_TRUE(hostSeam.IsMultiplayer());
    EXPECT_TRUE(host.IsTurnClockRunning());
    // Both switch to the lobby phase together.
    ASSERT_TRUE(polling::WaitUntil([&] {
        host.Update();
        client.Update();
        return host.GetPhase() == 1 && client.GetPhase() == 1;
    }));

    int32_t hostTag = 1000, hostAnyTag = 5000, clientTag = 9000;
    std::vector<int32_t> clientQueued;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (host.GetCurrentTurn() < 300 || client.GetCurrentTurn() < 300) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        if (!host.IsStalled() && host.GetCurrentTurn() % 3 == 0)
            host.Enqueue(new TestOrder(1, host.GetNextFrameTurn(), 0, hostTag++));
        if (!host.IsStalled() && host.GetCurrentTurn() % 7 == 0)
            host.Enqueue(new TestOrder(0, -1, 0, hostAnyTag++));
        if (!client.IsStalled() && client.GetCurrentTurn() % 4 == 1 && client.GetCurrentTurn() < 280) {
            clientQueued.push_back(clientTag);
            client.Enqueue(new TestOrder(1, client.GetNextFrameTurn(), 1, clientTag++));
        }
        if (host.GetCurrentTurn() < 300) host.Update();
        if (client.GetCurrentTurn() < 300) client.Update();
        ASSERT_TRUE(host.IsSessionActive() && client.IsSessionActive());
    }

    // From the first exchanged frame on, the same events in the same order
    // at the same turns, byte for byte.
    const auto hostRan = hostRecorder.From(20);
    EXPECT_EQ(hostRan, clientRecorder.From(20));
    std::vector<int32_t> clientRan;
    for (const Recorder::Executed& e : clientRecorder.events)
        if (e.tag >= 9000) clientRan.push_back(e.tag);
    EXPECT_EQ(clientRan, clientQueued);
    EXPECT_TRUE(hostSeam.shown.empty() && clientSeam.shown.empty());

    // The client leaves: the host's session ends, and, away from the host
    // lobby (which waits on for the next), its player is told.
    client.Disconnect();
    EXPECT_FALSE(client.IsSessionActive());
    ASSERT_TRUE(polling::WaitUntil([&] {
        host.Update();
        return !host.IsSessionActive();
    }));
    EXPECT_EQ(hostSeam.shown.size(), 1u);
}

TEST_F(TwoManagersOverTheLayer, AJoinWithNoHostFailsWithErrorZero) {
    ASSERT_FALSE(client.JoinSession("127.0.0.1"));
    EXPECT_EQ(client.GetLastJoinError(), 0);
    EXPECT_FALSE(client.IsSessionActive());
    EXPECT_FALSE(client.IsTurnClockRunning());
    EXPECT_FALSE(clientSeam.IsMultiplayer());
}

namespace {

// A seam with a network game up until the transport is shut down.
class NoticeSeam : public QV_Net::SinglePlaySeam {
public:
    bool IsNetworkGame() override { return up; }
    void ShutdownTransport() override { up = false; }
    int32_t GetGameMode() override { return gameMode; }
    void CloseMessageBox() override { ++closes; }
    void ShowLostConnection(const char* text) override { shown.emplace_back(text); }
    void SetupHost() override { ++setups; }
    void SetGuestPlayer(const char* name) override { guest = name; }
    bool IsHostLobbyCurrent() override { return hostLobby; }

    bool up = true;
    bool hostLobby = false;
    int32_t gameMode = 1;
    int closes = 0;
    int setups = 0;
    std::string guest;
    std::vector<std::string> shown;
};

}  // namespace

TEST(SessionNotices, ALostConnectionEndsTheSessionAndSpeaksUnlessAfterTheBattle) {
    QV_Net::Init();  // the lost-connection text
    struct Case {
        int32_t phase;
        int32_t gameMode;
        bool shown;
    };
    // A two-player battle is a single battle (mode 0): its player is told,
    // in the lobby, on the set-up screens and in the battle.
    for (const Case& c : {Case{4, 1, true}, Case{3, 2, true}, Case{5, 1, false}, Case{4, 0, true}, Case{1, 0, true},
                          Case{3, 0, true}, Case{5, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " mode " << c.gameMode);
        for (bool onHost : {true, false}) {
            NoticeSeam seam;
            seam.gameMode = c.gameMode;
            NetManager manager(&seam);
            manager.SetPhase(c.phase);
            manager.SetSessionActive(true);
            if (onHost)
                manager.OnHostSystemMessage(kDpConnectionLost, nullptr);
            else
                manager.OnClientSystemMessage(kDpConnectionLost);
            EXPECT_EQ(seam.closes, 1);
            EXPECT_FALSE(seam.up);
            EXPECT_FALSE(manager.IsSessionActive());
            EXPECT_EQ(seam.shown, c.shown ? std::vector<std::string>{"Connection lost. Press OK to abort."}
                                          : std::vector<std::string>{});
        }
    }
    QV_Net::Shutdown();
}

TEST(SessionNotices, AClientJoiningReadiesTheHostAndQueuesTheLastSeed) {
    NoticeSeam seam;
    NetManager manager(&seam);
    manager.OnHostSystemMessage(kDpClientJoined, nullptr);  // no data: nothing
    EXPECT_EQ(seam.setups, 0);
    EXPECT_FALSE(manager.IsSessionActive());

    DpPlayer ann;
    ann.id = 3;
    std::snprintf(ann.name, sizeof(ann.name), "Ann");
    QV_Net::LastSeed = 4242;
    manager.OnHostSystemMessage(kDpClientJoined, &ann);
    EXPECT_EQ(seam.setups, 1);
    EXPECT_EQ(seam.guest, "Ann");
    EXPECT_TRUE(manager.IsSessionActive());
    EXPECT_TRUE(manager.IsFrameReady());
    EXPECT_TRUE(manager.IsTurnClockRunning());
    // The phase change, the welcome and the join line come first; the seed
    // is the last.
    ASSERT_EQ(manager.GetQueue(0).Count(), 4);
    const auto* seed = dynamic_cast<const QV_Net::SeedRandom*>(manager.GetQueue(0).Get(3));
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->GetSeed(), 4242);
    EXPECT_EQ(seed->GetPhase(), 0);
    EXPECT_EQ(seed->GetTurn(), -1);
    EXPECT_EQ(seed->GetPlayer(), -1);

    // The client leaving the host lobby ends the session; no message on
    // the host.
    seam.hostLobby = true;
    manager.OnHostSystemMessage(kDpPlayerLeft, nullptr);
    EXPECT_TRUE(manager.IsSessionActive());
    manager.OnHostSystemMessage(kDpPlayerLeft, &ann);
    EXPECT_FALSE(manager.IsSessionActive());
    EXPECT_TRUE(seam.shown.empty());
    EXPECT_TRUE(seam.up);
    // One that went without a word (the layer tells it lost too): the host
    // is told, and its session ends.
    QV_Net::Init();  // the lost-connection text
    manager.OnHostSystemMessage(kDpConnectionLost, nullptr);
    EXPECT_EQ(seam.shown, std::vector<std::string>{"Connection lost. Press OK to abort."});
    EXPECT_FALSE(seam.up);
    QV_Net::Shutdown();
}

namespace {

// FNV-1a over what a machine executed from turn 20 on.
uint64_t HashOf(const std::vector<Recorder::Executed>& events) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint8_t b) { hash = (hash ^ b) * 1099511628211ull; };
    for (const Recorder::Executed& e : events) {
        for (int shift = 0; shift < 64; shift += 8) mix(static_cast<uint8_t>(e.turn >> shift));
        for (uint8_t b : e.bytes) mix(b);
    }
    return hash;
}

// One machine alone: runs to turn 300, queueing orders of its own player.
void RunTo300(NetManager& manager, int32_t player, int32_t firstTag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int32_t tag = firstTag;
    while (manager.GetCurrentTurn() < 300 && std::chrono::steady_clock::now() < deadline) {
        if (!manager.IsStalled() && manager.GetCurrentTurn() % 3 == player)
            manager.Enqueue(new TestOrder(manager.GetPhase(), manager.GetNextFrameTurn(), player, tag++));
        manager.Update();
    }
}

bool WriteAll(int fd, const void* data, size_t size) { return write(fd, data, size) == static_cast<ssize_t>(size); }
bool ReadAll(int fd, void* data, size_t size) { return read(fd, data, size) == static_cast<ssize_t>(size); }

}  // namespace

namespace {

// The other process of a two-process test: whatever way the test ends, it
// is killed and reaped, and it never outlives its parent (a child left
// holding the test's output would keep CTest waiting for ever).
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ~ChildGuard() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Waits for the child to end by itself, within the bound.
    bool EndsWithin(std::chrono::milliseconds bound) {
        const bool ended = polling::WaitUntil([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, bound);
        if (ended) pid_ = -1;
        return ended;
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

private:
    pid_t pid_;
};

}  // namespace

TEST_F(TwoManagersOverTheLayer, TwoProcessesExecuteTheSameFrames) {
    int ready[2], result[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(result), 0);
    // The other process is forked before any thread starts here.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Each side keeps only its own ends, so a side that goes away is
        // seen as the end of its pipe; the child ends with its parent and
        // within a bound of its own.
        close(ready[1]);
        close(result[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == 1) _exit(1);
        alarm(180);
        char go = 0;
        uint64_t hash = 0;
        if (ReadAll(ready[0], &go, 1)) {
            client.Update();
            if (client.JoinSession("127.0.0.1")) {
                RunTo300(client, 1, 9000);
                if (client.GetCurrentTurn() >= 300) hash = HashOf(clientRecorder.From(20));
            }
        }
        WriteAll(result[1], &hash, sizeof(hash));
        ReadAll(ready[0], &go, 1);  // stay until the host is done
        _exit(0);
    }
    ChildGuard child(pid);
    close(ready[0]);
    close(result[1]);
    struct Ends {
        int write, read;
        ~Ends() {
            close(write);
            close(read);
        }
    } ends{ready[1], result[0]};
    ASSERT_TRUE(host.HostSession());
    ASSERT_TRUE(WriteAll(ends.write, "g", 1));
    ASSERT_TRUE(polling::WaitUntil([&] {
        host.Update();
        return host.IsSessionActive();
    }, std::chrono::seconds(30)));
    RunTo300(host, 0, 1000);
    uint64_t clientHash = 0;
    const bool got = ReadAll(ends.read, &clientHash, sizeof(clientHash));
    WriteAll(ends.write, "g", 1);
    EXPECT_TRUE(child.EndsWithin(std::chrono::seconds(30)));
    ASSERT_EQ(host.GetCurrentTurn(), 300);
    ASSERT_TRUE(got);
    EXPECT_NE(clientHash, 0u);
    EXPECT_EQ(clientHash, HashOf(hostRecorder.From(20)));
    // Both players' orders ran.
    bool hostOrders = false, clientOrders = false;
    for (const Recorder::Executed& e : hostRecorder.events) {
        hostOrders |= e.tag >= 1000 && e.tag < 9000;
        clientOrders |= e.tag >= 9000;
    }
    EXPECT_TRUE(hostOrders && clientOrders);
}

namespace {

// The two managers over the in-process loopback, joined, each past its
// first exchanged frame.
class JoinedOnTheLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        dp_set_network_for_test(&loopback_);
        ASSERT_TRUE(dp_startup());
        ASSERT_TRUE(host.HostSession());
        client.Update();
        ASSERT_TRUE(client.JoinSession("127.0.0.1"));
        for (int i = 0; i < 200 && (host.GetCurrentTurn() < 30 || client.GetCurrentTurn() < 30); ++i) {
            host.Update();
            client.Update();
        }
        ASSERT_TRUE(host.IsSessionActive() && client.IsSessionActive());
        ASSERT_GE(client.GetCurrentTurn(), 30);
    }
    void TearDown() override {
        dp_shutdown();
        client_set_notify_callback(nullptr);
        dp_set_network_for_test(nullptr);
    }
    // Updates both until neither is in a session; false after that many.
    bool BothEnd(int updates) {
        for (int i = 0; i < updates; ++i) {
            host.Update();
            client.Update();
            if (!host.IsSessionActive() && !client.IsSessionActive()) return true;
        }
        return false;
    }
    static std::vector<std::string> LogLines() {
        std::ifstream file("dp_log.txt", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

    WorkFolder folder_{"loopback_session"};
    net::Loopback loopback_;
    LayerSeam hostSeam{true};
    LayerSeam clientSeam{false};
    NetManager host{&hostSeam};
    NetManager client{&clientSeam};
};

}  // namespace

// A client frame whose order has a coordinate that is not a number: the
// host drops the client (its player leaves) and the client is told at once.
TEST_F(JoinedOnTheLoopback, AClientFrameTheHostCannotReadDropsTheClientWhoIsTold) {
    Bytes frame = packet_bytes::FrameHead("ClientFrame", 1, 2, 40);
    packet_bytes::Append(frame, packet_bytes::PointOrder("OrderMove", 2, 40, 1, {0}, 0, -1, 0, 1,
                                                         std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f));
    frame.push_back(0);
    ASSERT_TRUE(client_send(frame.data(), static_cast<int32_t>(frame.size())));
    ASSERT_TRUE(BothEnd(30));
    const std::vector<std::string> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DP: Ann left"), lines.end());
    // Its player gone outside the host lobby, the host's session ends as
    // on a lost connection.
    EXPECT_FALSE(server_is_active());
    EXPECT_FALSE(hostSeam.IsMultiplayer());
    EXPECT_FALSE(clientSeam.IsMultiplayer());
    // Both play on alone: neither stalls again.
    for (int i = 0; i < 50; ++i) {
        host.Update();
        client.Update();
        ASSERT_FALSE(host.IsStalled() || client.IsStalled());
    }
}

// The host's transport ending (its process killed, its machine gone) ends
// the client's session at once, whatever it was waiting for.
TEST_F(JoinedOnTheLoopback, TheHostGoingAwayEndsTheClientsSession) {
    loopback_.HoldAcknowledgements(true);  // the client's last send unconfirmed
    server_shutdown();
    for (int i = 0; i < 5 && client.IsSessionActive(); ++i) client.Update();
    EXPECT_FALSE(client.IsSessionActive());
    EXPECT_FALSE(clientSeam.IsMultiplayer());
    EXPECT_FALSE(dp_is_network_game());
    loopback_.HoldAcknowledgements(false);
}
