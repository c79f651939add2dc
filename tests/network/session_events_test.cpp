// The events of a session forming (the host's welcome, the client's data
// checksum, the data mismatch), and what two managers over the in-process
// loopback do when a client joins, differs in its data or goes away.
#include "network/session_events.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/command_run.h"
#include "core/counted_ref.h"
#include "core/data_checksums.h"
#include "core/demo_installation.h"
#include "core/temp_folder.h"
#include "net/net.h"
#include "network/battle_files.h"
#include "network/chat.h"
#include "network/dplay/directplay.h"
#include "network/flow_events.h"
#include "network/layer_seam.h"
#include "network/link_seam.h"
#include "network/net_manager.h"
#include "network/packet_bytes.h"
#include "network/seed_and_ping.h"
#include "network/wire_round_trip.h"
#include "support/work_folder.h"
#include "win/clock.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

using packet_bytes::Bytes;
using QV_Net::ClientWelcome;
using QV_Net::DataChecksum;
using QV_Net::Event;
using QV_Net::NetManager;
using QV_Util::Ref;

const char kMismatchText[] = "Data files do not match.  The game will abort.";
const char kLostText[] = "Connection lost. Press OK to abort.";

std::string ClassOf(const Event* event) { return event ? event->GetClassInfo()->GetClassName().GetNarrow() : "null"; }

}  // namespace

TEST(SessionEventWire, TheWelcomeAndTheChecksumReadFromHandWrittenBytes) {
    // A welcome with an empty name arrives empty, not with the default.
    Bytes welcome;
    packet_bytes::EventPart(welcome, "ClientWelcome", 0, -1, -1);
    packet_bytes::Text(welcome, "");
    packet_bytes::Int32(welcome, 1);
    Ref<ClientWelcome> w = net_test::ReadBack<ClientWelcome>(welcome);
    ASSERT_TRUE(w);
    EXPECT_EQ(std::string(w->GetHostName().GetNarrow()), std::string());
    EXPECT_EQ(w->GetHostSide(), 1);
    EXPECT_EQ(w->GetStreamSize(), static_cast<int32_t>(welcome.size()));
    Ref<ClientWelcome> named(new ClientWelcome(QV_Util::String("Hans"), 0));
    Bytes expected;
    packet_bytes::EventPart(expected, "ClientWelcome", 0, -1, -1);
    packet_bytes::Text(expected, "Hans");
    packet_bytes::Int32(expected, 0);
    EXPECT_EQ(net_test::WireBytes(named.Get()), expected);
    EXPECT_EQ(named->GetStreamSize(), static_cast<int32_t>(expected.size()));

    // The client's checksum: 29 bytes after its count, the 13 of the data
    // bases, the battle files' 8 and the scenario's 8, little-endian;
    // stamped for its own player. Then its files, each with its own hash:
    // a byte of the path's length, the path, 8 bytes.
    const uint8_t table[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 255};
    const Bytes files = {5, 'a', '\\', 'b', '.', 'x', 0x21, 0x43, 0x65, 0x87, 0, 0, 0, 0x10};
    Ref<DataChecksum> sum(new DataChecksum(1, table, 0x8877665544332211ull, 0x0102030405060708ull, files));
    Bytes block;
    packet_bytes::EventPart(block, "DataChecksum", 0, -1, 1);
    packet_bytes::Int32(block, 29);
    block.insert(block.end(), table, table + 13);
    block.insert(block.end(), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    block.insert(block.end(), {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01});
    packet_bytes::Int32(block, 14);
    block.insert(block.end(), files.begin(), files.end());
    EXPECT_EQ(net_test::WireBytes(sum.Get()), block);
    EXPECT_EQ(sum->GetStreamSize(), static_cast<int32_t>(block.size()));
    Ref<DataChecksum> back = net_test::ReadBack<DataChecksum>(block);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetBytes(), Bytes(block.end() - 47, block.end() - 18));
    std::vector<QV_Net::BattleFileEntry> entries;
    ASSERT_TRUE(QV_Net::DecodeBattleFiles(back->GetFiles(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "a\\b.x");
    EXPECT_EQ(entries[0].hash, 0x1000000087654321ull);
    // A list cut inside an entry is no list.
    EXPECT_FALSE(QV_Net::DecodeBattleFiles(Bytes(files.begin(), files.end() - 1), entries));
    EXPECT_FALSE(QV_Net::DecodeBattleFiles(Bytes{9, 'a'}, entries));

    // A count the packet does not hold, or a negative one, is refused; a
    // shorter block that is all there reads. The files' count likewise.
    struct Case {
        int32_t count;
        int32_t present;
        int32_t filesCount;
        bool reads;
    };
    for (const Case& c : {Case{13, 12, -2, false}, Case{-1, 0, -2, false}, Case{1 << 30, 13, -2, false},
                          Case{5, 5, 0, true}, Case{0, 0, 0, true}, Case{0, 0, 1, false}, Case{0, 0, -1, false},
                          Case{5, 5, -2, false}}) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.filesCount));
        Bytes b;
        packet_bytes::EventPart(b, "DataChecksum", 0, -1, 1);
        packet_bytes::Int32(b, c.count);
        b.insert(b.end(), static_cast<size_t>(c.present), uint8_t{7});
        if (c.filesCount != -2) packet_bytes::Int32(b, c.filesCount);
        Ref<DataChecksum> read = net_test::ReadBack<DataChecksum>(b);
        EXPECT_EQ(static_cast<bool>(read), c.reads);
        if (read) { EXPECT_EQ(read->GetBytes().size(), static_cast<size_t>(c.count)); }
    }

    // The mismatch: the event part and the file it names.
    Bytes mismatch;
    packet_bytes::EventPart(mismatch, "EventFileMismatch", 1, 30, -1);
    packet_bytes::Text(mismatch, "models\\world\\x.wld");
    Ref<QV_Net::EventFileMismatch> m = net_test::ReadBack<QV_Net::EventFileMismatch>(mismatch);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetTurn(), 30);
    EXPECT_EQ(std::string(m->GetFile().GetNarrow()), "models\\world\\x.wld");
    EXPECT_EQ(m->GetStreamSize(), static_cast<int32_t>(mismatch.size()));
}

TEST(SessionEventWire, TheArchiveToolPrintsTheWelcomeAndTheChecksum) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    Bytes b = packet_bytes::FrameHead("HostFrame", 2, 1, 10);
    packet_bytes::EventPart(b, "ClientWelcome", 0, -1, -1);
    packet_bytes::Text(b, "Hans");
    packet_bytes::Int32(b, 1);
    packet_bytes::EventPart(b, "DataChecksum", 0, -1, 1);
    packet_bytes::Int32(b, 3);
    b.insert(b.end(), {9, 0, 200});
    packet_bytes::Int32(b, 0);
    {
        std::ofstream out(folder.File("join.pkt"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    const std::filesystem::path tool = DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive";
    const CommandRun run = RunCommand(tool.string() + " dump-stream " + folder.File("join.pkt"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "HostFrame \"\"\n  phase 1\n  turn 10\n  player -3\n  events 2\n"
              "  ClientWelcome \"\"\n    phase 0\n    turn -1\n    player -1\n    host_name \"Hans\"\n"
              "    host_side 1\n"
              "  DataChecksum \"\"\n    phase 0\n    turn -1\n    player 1\n    bytes 3 9 0 200\n    files 0\n");
}

namespace {

// One machine alone, running frames of its own (no session): as the host
// side, or as a client (a network game it does not host).
struct Alone {
    explicit Alone(bool host) : machine(host) {}
    // Runs the event in this machine's next frame.
    void Run(Event* event) {
        Ref<Event> held(event);
        machine.manager.Enqueue(event);
        ASSERT_TRUE(machine.RunFrame());
    }
    net_test::Machine machine;
};

}  // namespace

TEST(SessionEventExecution, TheWelcomeNamesTheHostOnTheClientOnlyAndOnlyForASide) {
    Alone host(true), client(false);
    host.Run(new ClientWelcome(QV_Util::String("Hans"), 1));
    EXPECT_TRUE(host.machine.seam.calls.empty());
    client.Run(new ClientWelcome(QV_Util::String("Hans"), 1));
    client.Run(new ClientWelcome(QV_Util::String("Otto"), 0));
    client.Run(new ClientWelcome(QV_Util::String("Bad"), 2));
    client.Run(new ClientWelcome(QV_Util::String("Bad"), -1));
    EXPECT_EQ(client.machine.seam.calls, (std::vector<std::string>{"SetHostPlayer Hans 1", "SetHostPlayer Otto 0"}));
}

TEST(SessionEventExecution, TheHostComparesTheBlockAndAnyDifferenceQueuesTheMismatch) {
    for (uint8_t& b : DataFileChecksums) b = 0;
    for (int i = 0; i < 13; ++i) DataFileChecksums[i] = static_cast<uint8_t>(i * 19);
    std::vector<uint8_t> bases(DataFileChecksums, DataFileChecksums + 13);
    std::vector<uint8_t> same = bases;
    for (int k = 0; k < 8; ++k) same.push_back(static_cast<uint8_t>(QV_Net::BattleFileChecksum() >> (8 * k)));
    // A scenario named on both before the join.
    QV_Net::SetJoinScenarioHash(0xA1B2C3D4E5F60718ull);
    same.insert(same.end(), {0x18, 0x07, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1});
    std::vector<uint8_t> lastDiffers = same;
    lastDiffers[12] ^= 1;
    std::vector<uint8_t> filesDiffer = same;
    filesDiffer[20] ^= 1;
    std::vector<uint8_t> scenarioDiffers = same;
    scenarioDiffers[21] ^= 1;
    std::vector<uint8_t> longer = same;
    longer.push_back(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        bool mismatch;
    };
    for (const Case& c : {Case{"same", same, false}, Case{"one byte", lastDiffers, true},
                          Case{"the battle files' last byte", filesDiffer, true},
                          Case{"the scenario's first byte", scenarioDiffers, true},
                          Case{"the data bases alone", bases, true},
                          Case{"twenty-eight", std::vector<uint8_t>(same.begin(), same.end() - 1), true},
                          Case{"without the scenario", std::vector<uint8_t>(same.begin(), same.end() - 8), true},
                          Case{"thirty", longer, true}, Case{"none", {}, true}}) {
        SCOPED_TRACE(c.name);
        Alone host(true);
        host.machine.manager.SetPhase(1);
        host.Run(new DataChecksum(0, -1, 1, c.block));
        const QV_Net::EventQueue& queue = host.machine.manager.GetQueue(1);
        ASSERT_EQ(queue.Count(), c.mismatch ? 1 : 0);
        if (!c.mismatch) continue;
        // Frame stamp of the host (the frame at turn 10 was running), from
        // the system.
        const Event* m = queue.Front();
        EXPECT_EQ(ClassOf(m), "EventFileMismatch");
        EXPECT_EQ(m->GetPhase(), 1);
        EXPECT_EQ(m->GetTurn(), 10);
        EXPECT_EQ(m->GetPlayer(), -1);
    }
    // The client side never compares.
    Alone client(false);
    client.machine.manager.SetPhase(1);
    client.Run(new DataChecksum(0, -1, 1, lastDiffers));
    EXPECT_EQ(client.machine.manager.GetQueue(1).Count(), 0);
    QV_Net::SetJoinScenarioHash(0);
}

TEST(SessionEventExecution, TheMismatchEndsANetworkGameAndSpeaksEitherWay) {
    for (bool networkGame : {true, false}) {
        SCOPED_TRACE(networkGame);
        Alone host(true);
        host.machine.seam.networkGame = networkGame;
        host.Run(new QV_Net::EventFileMismatch(2, 10, -1));
        EXPECT_EQ(host.machine.seam.shutdowns, networkGame ? 1 : 0);
        EXPECT_EQ(host.machine.seam.shown, std::vector<std::string>{kMismatchText});
        EXPECT_EQ(host.machine.seam.IsMultiplayer(), !networkGame);
    }
}

namespace {

// The layer's seam with the player manager's names and sides, and the
// closes of the message window.
class SessionSeam : public net_test::LayerSeam {
public:
    using net_test::LayerSeam::LayerSeam;
    void CloseMessageBox() override { ++closes; }
    std::string GetPlayerName(int32_t index) override { return names[index == 1 ? 1 : 0]; }
    std::string GetOptionsPlayerName() override { return optionsName; }
    int32_t GetGameMode() override { return gameMode; }
    void SetupHost() override {
        multiplayer = true;
        names[1] = "UNINITIALIZED";
    }
    void SetupClient() override {
        multiplayer = true;
        names[0] = "UNINITIALIZED";
        names[1] = optionsName;
    }
    void SetGuestPlayer(const char* name) override {
        names[1] = name;
        sides[1] = sides[0] == 0 ? 1 : 0;
    }
    void SetHostPlayer(const char* name, int32_t side) override {
        names[0] = name;
        sides[0] = side;
        sides[1] = side == 0 ? 1 : 0;
    }
    int32_t GetPlayerSide(int32_t index) override { return index == 0 || index == 1 ? sides[index] : -1; }
    bool IsHostLobbyCurrent() override { return hostLobby; }

    bool hostLobby = false;
    int32_t gameMode = 1;
    int closes = 0;
    std::string optionsName;
    std::string names[2];
    int32_t sides[2] = {-1, -1};
};

// What one machine executed: each frame's event classes and players, and
// the frame in which its phase changed with the turn right after it.
class FrameLog : public QV_Net::NetObserver {
public:
    explicit FrameLog(const NetManager& manager) : manager_(manager) {}
    void OnEventExecuted(const Event& event) override {
        current.push_back(ClassOf(&event) + " " + std::to_string(event.GetPlayer()));
    }
    void OnFrameExecuted(int64_t) override {
        if (manager_.GetPhase() != phase_ && switchFrame.empty()) {
            switchFrame = current;
            turnAfterSwitch = manager_.GetCurrentTurn();
        }
        phase_ = manager_.GetPhase();
        current.clear();
    }
    std::vector<std::string> current, switchFrame;
    int64_t turnAfterSwitch = -1;

private:
    const NetManager& manager_;
    int32_t phase_ = 2;
};

class SessionOnTheLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        QV_Net::Init();  // the lost-connection text
        QV_Net::ChatHistory::Clear();
        QV_Net::ChatHistory::SetCapacity(5);
        dp_set_network_for_test(&loopback_);
        ASSERT_TRUE(dp_startup());
        hostSeam.optionsName = hostSeam.names[0] = "Hans";
        hostSeam.sides[0] = 1;
        clientSeam.optionsName = "Ann";
        host.SetObserver(&hostLog);
        client.SetObserver(&clientLog);
    }
    void TearDown() override {
        dp_shutdown();
        client_set_notify_callback(nullptr);
        dp_set_network_for_test(nullptr);
        QV_Net::ChatHistory::Clear();
        QV_Net::Shutdown();
    }
    // Hosts, joins, and updates the host until it has heard of the client.
    void Join() {
        ASSERT_TRUE(host.HostSession());
        client.Update();
        ASSERT_TRUE(client.JoinSession("127.0.0.1"));
        for (int i = 0; i < 10 && !host.IsSessionActive(); ++i) host.Update();
        ASSERT_TRUE(host.IsSessionActive());
    }
    // Updates both until the condition holds; false after that many.
    template <class F>
    bool RunUntil(F done, int updates = 300) {
        for (int i = 0; i < updates; ++i) {
            if (done()) return true;
            host.Update();
            client.Update();
        }
        return done();
    }
    static std::vector<std::string> Queued(const NetManager& manager, int phase) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < manager.GetQueue(phase).Count(); ++i) {
            const Event* e = manager.GetQueue(phase).Get(i);
            out.push_back(ClassOf(e) + " " + std::to_string(e->GetPlayer()));
        }
        return out;
    }

    WorkFolder folder_{"session_events"};
    net::Loopback loopback_;
    SessionSeam hostSeam{true};
    SessionSeam clientSeam{false};
    NetManager host{&hostSeam};
    NetManager client{&clientSeam};
    FrameLog hostLog{host};
    FrameLog clientLog{client};
};

}  // namespace

TEST_F(SessionOnTheLoopback, AJoinQueuesEachMachinesEventsInOrderAndBothReachPhaseOneInOneFrame) {
    for (int i = 0; i < 13; ++i) DataFileChecksums[i] = static_cast<uint8_t>(100 + i);
    QV_Net::LastSeed = 777;
    ASSERT_TRUE(host.HostSession());
    client.Update();
    ASSERT_TRUE(client.JoinSession("127.0.0.1"));
    EXPECT_EQ(client.GetRequestedPhase(), 1);
    EXPECT_EQ(Queued(client, 0), (std::vector<std::string>{"EventPhaseChange 1", "DataChecksum 1"}));
    const auto* sum = static_cast<const DataChecksum*>(client.GetQueue(0).Get(1));
    std::vector<uint8_t> block(DataFileChecksums, DataFileChecksums + 13);
    for (int k = 0; k < 8; ++k) block.push_back(static_cast<uint8_t>(QV_Net::BattleFileChecksum() >> (8 * k)));
    // No scenario named before the join, as in the game.
    block.insert(block.end(), 8, uint8_t{0});
    EXPECT_EQ(sum->GetBytes(), block);

    for (int i = 0; i < 10 && !host.IsSessionActive(); ++i) host.Update();
    ASSERT_TRUE(host.IsSessionActive());
    EXPECT_EQ(host.GetRequestedPhase(), 1);
    EXPECT_EQ(Queued(host, 0),
              (std::vector<std::string>{"EventPhaseChange 0", "ClientWelcome -1", "Chat -1", "SeedRandom -1"}));
    const auto* welcome = static_cast<const ClientWelcome*>(host.GetQueue(0).Get(1));
    EXPECT_EQ(std::string(welcome->GetHostName().GetNarrow()), "Hans");
    EXPECT_EQ(welcome->GetHostSide(), 1);
    EXPECT_EQ(static_cast<const QV_Net::SeedRandom*>(host.GetQueue(0).Get(3))->GetSeed(), 777);
    EXPECT_EQ(hostSeam.names[1], "Ann");

    ASSERT_TRUE(RunUntil([&] { return host.GetPhase() == 1 && client.GetPhase() == 1; }));
    // One frame, the same on both, holds both players' phase changes and
    // leaves both at turn 0.
    EXPECT_EQ(hostLog.switchFrame, clientLog.switchFrame);
    int changes = 0;
    for (const std::string& e : hostLog.switchFrame) changes += e.rfind("EventPhaseChange", 0) == 0;
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(hostLog.turnAfterSwitch, 0);
    EXPECT_EQ(clientLog.turnAfterSwitch, 0);

    // The host's chat has the join line; the client knows the host.
    ASSERT_EQ(QV_Net::ChatHistory::Count(), 1u);
    EXPECT_EQ(std::string(QV_Net::ChatHistory::Get(0)->GetText().GetNarrow()), "Ann has joined the game.");
    EXPECT_EQ(clientSeam.names[0], "Hans");
    EXPECT_EQ(clientSeam.sides[0], 1);
    EXPECT_EQ(clientSeam.sides[1], 0);
    // The same data: nobody was told anything.
    ASSERT_TRUE(RunUntil([&] { return host.GetCurrentTurn() >= 30 && client.GetCurrentTurn() >= 30; }));
    EXPECT_TRUE(hostSeam.shown.empty() && clientSeam.shown.empty());
    EXPECT_TRUE(host.IsSessionActive() && client.IsSessionActive());
}

TEST_F(SessionOnTheLoopback, AClientWhoseNamesFileDiffersByOneByteEndsTheSessionOnBothWithTheMismatch) {
    // Each machine's data bases, the client's "GENames.txt" one byte off.
    for (const char* machine : {"host", "client"}) {
        const std::filesystem::path base = std::filesystem::path(machine) / "Data" / "Base";
        std::filesystem::create_directories(base);
        for (const char* name : QV_Util::DataFileNames) {
            std::ofstream file(base / name, std::ios::binary);
            file << name << "\t1\t2\r\n";
            if (std::string(name) == "GENames.txt") file << (std::string(machine) == "host" ? "Fritz" : "Fritt");
        }
    }
    // Each machine reads its own installation.
    auto useInstallation = [](const char* machine) {
        setenv("QOVA_INSTALL_PATH", (std::filesystem::current_path() / machine).c_str(), 1);
        win::ClearPathCache();
        return QV_Util::ComputeDataFileChecksums();
    };
    ASSERT_TRUE(useInstallation("client"));
    const std::vector<uint8_t> clientSums(DataFileChecksums, DataFileChecksums + 13);
    Join();
    ASSERT_TRUE(useInstallation("host"));
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
    // Only the names file's byte differs.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(clientSums[i] != DataFileChecksums[i], i == 11) << i;

    ASSERT_TRUE(RunUntil([&] { return !host.IsSessionActive() && !client.IsSessionActive(); }));
    // Both say which file: the client's player can tell what to fix.
    const std::string named = std::string(kMismatchText) + " (Data\\Base\\GENames.txt)";
    EXPECT_EQ(hostSeam.shown, std::vector<std::string>{named});
    EXPECT_EQ(clientSeam.shown, std::vector<std::string>{named});
    EXPECT_FALSE(hostSeam.multiplayer);
    EXPECT_FALSE(clientSeam.multiplayer);
    EXPECT_FALSE(server_is_active());
}

namespace {

// One file of the client's installation against the host's: changed by its
// last byte, or missing. Whether the two would play different battles.
struct ClientFile {
    const char* path;
    bool missing;
    bool mismatch;
    const char* named;  // what both boxes name
};

void PrintTo(const ClientFile& f, std::ostream* out) { *out << f.path << (f.missing ? " missing" : " changed"); }

class BattleFilesAtTheJoin : public SessionOnTheLoopback, public ::testing::WithParamInterface<ClientFile> {
protected:
    // The same data bases on both, and a file of each kind the battle reads.
    static void MakeInstallation(const char* machine, const ClientFile& differing) {
        const std::filesystem::path root(machine);
        std::filesystem::create_directories(root / "Data" / "Base");
        for (const char* name : QV_Util::DataFileNames) Write(root / "Data" / "Base" / name, std::string(name) + "\t1\r\n");
        for (const char* path : {"models/unit_dff/1001.dff", "models/unit_dff/1001n.dff", "models/rifle/031.anm",
                                 "models/world/village.wld", "models/world/village.cov", "models/world/village.cvs",
                                 "textures/Models/Qv_face_expor1.bmp",
                                 "textures/Models/Qv_face_expor2.bmp", "textures/Models/Qv_face_expor3.bmp"}) {
            const bool differs = std::string(machine) == "client" && std::string(path) == differing.path;
            if (differs && differing.missing) continue;
            std::filesystem::create_directories((root / path).parent_path());
            Write(root / path, std::string("QOVA ") + path + (differs ? "!" : "."));
        }
    }
    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Both checksums of the machine's own installation, as its multiplayer
    // screen computes them before hosting or joining.
    static void UseInstallation(const char* machine) {
        setenv("QOVA_INSTALL_PATH", (std::filesystem::current_path() / machine).c_str(), 1);
        win::ClearPathCache();
        ASSERT_TRUE(QV_Util::ComputeDataFileChecksums());
        QV_Net::ComputeBattleFileChecksum();
    }
};

}  // namespace

// A model, an animation, a world, its cover cache or the cache's seal, or
// a face the one machine lacks or has otherwise would make the two play
// different battles from the same orders: the join ends with the mismatch
// on both, as for the data bases.
// The coarser levels of detail and the faces' pictures are only drawn.
TEST_P(BattleFilesAtTheJoin, EndTheSessionWithTheMismatchOnBothWhenTheyWouldMakeAnotherBattle) {
    const ClientFile& file = GetParam();
    MakeInstallation("host", file);
    MakeInstallation("client", file);
    UseInstallation("client");
    const uint64_t clientFiles = QV_Net::BattleFileChecksum();
    const std::vector<uint8_t> clientSums(DataFileChecksums, DataFileChecksums + 13);
    Join();
    UseInstallation("host");
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
    EXPECT_EQ(clientSums, std::vector<uint8_t>(DataFileChecksums, DataFileChecksums + 13));
    EXPECT_EQ(clientFiles != QV_Net::BattleFileChecksum(), file.mismatch);

    if (file.mismatch) {
        ASSERT_TRUE(RunUntil([&] { return !host.IsSessionActive() && !client.IsSessionActive(); }));
        const std::string named = std::string(kMismatchText) + " (" + file.named + ")";
        EXPECT_EQ(hostSeam.shown, std::vector<std::string>{named});
        EXPECT_EQ(clientSeam.shown, std::vector<std::string>{named});
        EXPECT_FALSE(server_is_active());
    } else {
        ASSERT_TRUE(RunUntil([&] { return host.GetCurrentTurn() >= 30 && client.GetCurrentTurn() >= 30; }));
        EXPECT_TRUE(hostSeam.shown.empty() && clientSeam.shown.empty());
        EXPECT_TRUE(host.IsSessionActive() && client.IsSessionActive());
    }
}

INSTANTIATE_TEST_SUITE_P(OneFile, BattleFilesAtTheJoin,
                         ::testing::Values(
                             ClientFile{"models/unit_dff/1001.dff", false, true, "models\\unit_dff\\1001.dff"},
                             ClientFile{"models/unit_dff/1001.dff", true, true,
                                        "models\\unit_dff\\1001.dff (only on the host)"},
                             ClientFile{"models/rifle/031.anm", false, true, "models\\rifle\\031.anm"},
                             ClientFile{"models/world/village.wld", false, true, "models\\world\\village.wld"},
                             ClientFile{"models/world/village.cov", false, true, "models\\world\\village.cov"},
                             ClientFile{"models/world/village.cvs", false, true, "models\\world\\village.cvs"},
                             ClientFile{"models/world/village.cov", true, true,
                                        "models\\world\\village.cov (only on the host)"},
                             ClientFile{"textures/Models/Qv_face_expor2.bmp", true, true, "face textures"},
                             ClientFile{"models/unit_dff/1001n.dff", false, false, ""},
                             ClientFile{"textures/Models/Qv_face_expor2.bmp", false, false, ""}));

TEST_F(SessionOnTheLoopback, AClientGoneMidBattleBringsTheHostTheLostConnectionAndSinglePlay) {
    Join();
    ASSERT_TRUE(RunUntil([&] { return host.GetPhase() == 1 && client.GetCurrentTurn() >= 20; }));
    host.SetPhase(4);
    QV_Net::ChatHistory::Clear();
    // Gone without a word: no quit event, only its transport closing.
    client_shutdown();
    for (int i = 0; i < 5 && host.IsSessionActive(); ++i) host.Update();
    EXPECT_FALSE(host.IsSessionActive());
    EXPECT_EQ(hostSeam.shown, std::vector<std::string>{kLostText});
    EXPECT_EQ(hostSeam.closes, 1);
    EXPECT_FALSE(hostSeam.multiplayer);
    EXPECT_FALSE(server_is_active());
    EXPECT_EQ(QV_Net::ChatHistory::Count(), 0u);
    // It plays on alone.
    for (int i = 0; i < 30; ++i) {
        host.Update();
        ASSERT_FALSE(host.IsStalled());
    }
}

TEST_F(SessionOnTheLoopback, AClientLeavingTheHostLobbyOnlyPostsALine) {
    hostSeam.hostLobby = true;
    Join();
    ASSERT_TRUE(RunUntil([&] { return host.GetPhase() == 1 && client.GetCurrentTurn() >= 20; }));
    QV_Net::ChatHistory::Clear();
    client_shutdown();
    for (int i = 0; i < 5 && host.IsSessionActive(); ++i) host.Update();
    EXPECT_FALSE(host.IsSessionActive());
    EXPECT_TRUE(hostSeam.shown.empty());
    EXPECT_EQ(hostSeam.closes, 0);
    EXPECT_TRUE(server_is_active());  // still hosting, for the next client
    for (int i = 0; i < 20 && QV_Net::ChatHistory::Count() == 0; ++i) host.Update();
    ASSERT_EQ(QV_Net::ChatHistory::Count(), 1u);
    EXPECT_EQ(std::string(QV_Net::ChatHistory::Get(0)->GetText().GetNarrow()), "Ann has left the game.");
}

namespace {

int64_t g_now = 0;
int64_t Now() { return g_now; }

// A host's earlier session and its next joiner: where the earlier client
// went away (a battle, whose loss the host is told; the host lobby, which
// waits on), whether the host's keep-alive question was out unanswered
// when it went, how long after that the next one joins, and whether its
// names file differs.
struct HostAgain {
    bool inLobby;
    bool pingOut;
    int64_t delayMs;
    bool mismatch;
};

void PrintTo(const HostAgain& c, std::ostream* out) {
    *out << (c.inLobby ? "lobby" : "battle") << (c.pingOut ? ", ping out" : "") << ", join after " << c.delayMs
         << " ms" << (c.mismatch ? ", names file differs" : "");
}

class HostingAgain : public SessionOnTheLoopback, public ::testing::WithParamInterface<HostAgain> {
protected:
    void TearDown() override {
        win::SetTimeSourceForTest(nullptr);
        SessionOnTheLoopback::TearDown();
    }
};

}  // namespace

// One host process, two sessions: whatever the first left behind, the next
// joiner gets in and stays, or, with other data, both are told the mismatch
// and nothing else. Both logs say why the first session ended.
TEST_P(HostingAgain, TheNextJoinerGetsInOrIsToldTheMismatch) {
    const HostAgain& c = GetParam();
    for (int i = 0; i < 13; ++i) DataFileChecksums[i] = static_cast<uint8_t>(40 + i);
    win::SetTimeSourceForTest(Now);
    g_now = 5000;
    hostSeam.hostLobby = c.inLobby;
    win::DebugOutputCapture log;
    Join();
    ASSERT_TRUE(RunUntil([&] { return host.GetPhase() == 1 && client.GetCurrentTurn() >= 20; }));
    // The client stops, as a killed game does: the host waits for its frame.
    for (int i = 0; i < 30; ++i) host.Update();
    ASSERT_TRUE(host.IsStalled());
    if (c.pingOut) {
        g_now += 30000;
        host.Update();  // asks; no answer comes
    }
    client_shutdown();
    for (int i = 0; i < 5 && host.IsSessionActive(); ++i) host.Update();
    ASSERT_FALSE(host.IsSessionActive());
    const std::vector<std::string> lost = c.inLobby ? std::vector<std::string>{} : std::vector<std::string>{kLostText};
    EXPECT_EQ(hostSeam.shown, lost);
    EXPECT_NE(log.Text().find("Session ended: Ann left: the other machine closed its end.\n"), std::string::npos)
        << log.Text();

    // Hosting again, unless the lobby still waits; the next one joins.
    g_now += c.delayMs;
    if (!server_is_active()) {
        ASSERT_TRUE(dp_startup());
        ASSERT_TRUE(host.HostSession());
    }
    SessionSeam nextSeam{false};
    nextSeam.optionsName = "Cleo";
    NetManager next{&nextSeam};
    next.Update();
    if (c.mismatch) DataFileChecksums[11] ^= 1;
    ASSERT_TRUE(next.JoinSession("127.0.0.1"));
    if (c.mismatch) DataFileChecksums[11] ^= 1;
    // Forty seconds at ten turns a second, the host running ahead so that it
    // waits for each frame: a keep-alive question goes and is answered.
    for (int i = 0; i < 400; ++i) {
        g_now += 100;
        host.Update();
        host.Update();
        next.Update();
    }
    if (c.mismatch) {
        const std::string named = std::string(kMismatchText) + " (Data\\Base\\GENames.txt)";
        std::vector<std::string> hostShown = lost;
        hostShown.push_back(named);
        EXPECT_EQ(hostSeam.shown, hostShown);
        EXPECT_EQ(nextSeam.shown, std::vector<std::string>{named});
        EXPECT_FALSE(host.IsSessionActive() || next.IsSessionActive());
        EXPECT_NE(log.Text().find("Session ended: data files do not match: Data\\Base\\GENames.txt.\n"),
                  std::string::npos);
    } else {
        EXPECT_EQ(hostSeam.shown, lost);
        EXPECT_TRUE(nextSeam.shown.empty()) << nextSeam.shown.front();
        EXPECT_TRUE(host.IsSessionActive() && next.IsSessionActive());
        EXPECT_EQ(next.GetPhase(), 1);
        EXPECT_EQ(hostSeam.names[1], "Cleo");
        EXPECT_GE(next.GetCurrentTurn(), 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, HostingAgain,
                         ::testing::Values(HostAgain{false, true, 94000, false}, HostAgain{false, true, 0, false},
                                           HostAgain{false, true, 60000, true}, HostAgain{true, true, 30000, false},
                                           HostAgain{true, true, 100000, true}, HostAgain{false, false, 100000, false},
                                           HostAgain{true, false, 0, false}));
