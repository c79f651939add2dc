// The session layer: start-up and its log, a client joining the server on
// 127.0.0.1, messages both ways, refusals, a host that goes away, and the
// server's table, confirmations and queues over the in-process loopback.
#include "network/dplay/directplay.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/net.h"
#include "network/dplay/dp_local.h"
#include "support/polling.h"
#include "support/work_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One notification copied out of the callback, so a test can look at it after the layer's own data
// is gone. The name and address are filled for joins and leaves, the send record for completed
// sends; for other types they stay empty.
struct Notified {
    int32_t type;
    std::string name;
    std::string address;
    DpPendingSend send;
};

// Each test in its own working folder, where "dp_log.txt" is written.
class SessionLayer : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = polling::FreeUdpPort();
        ASSERT_NE(port_, 0);
        settings_.port = port_;
    }
    // The layer is reached through free functions, so a callback or network set by one test would
    // outlast its fixture. Both are put back to null here for the next test.
    void TearDown() override {
        dp_shutdown();
        client_set_notify_callback(nullptr);
        dp_set_network_for_test(nullptr);
    }

    // The callback holds a reference to the caller's vector, so each notice shows up in the test's
    // own list as soon as the layer raises it.
    DpNotifyCallback Recorder(std::vector<Notified>& into) {
        return [&into](int32_t type, const void* data) {
            Notified n{type, "", "", {}};
            // What the data points to depends on the type, so it is cast only for the types whose
            // record is known, and only when it is not null.
            if (data && (type == kDpClientJoined || type == kDpPlayerLeft)) {
                n.name = static_cast<const DpPlayer*>(data)->name;
                n.address = static_cast<const DpPlayer*>(data)->address;
            } else if (data && type == kDpSendComplete) {
                n.send = *static_cast<const DpPendingSend*>(data);
            }
            into.push_back(n);
        };
    }
    // The limit of 2 counts the host's own player: with one client joined the table is full and
    // the next is refused.
    bool Host(std::vector<Notified>& notified) { return server_host("Host", settings_, 2, "", Recorder(notified)); }

    // Drains until a notification of the type has come.
    static bool AwaitNotification(std::vector<Notified>& notified, int32_t type) {
        // The list is searched from its start after each drain, so a notice recorded before the
        // call also satisfies the wait. A caller that needs a new one must clear the list first.
        return polling::WaitUntil([&] {
            dp_process_messages();
            for (const Notified& n : notified)
                if (n.type == type) return true;
            return false;
        });
    }

    static std::vector<std::string> LogLines() {
        // Binary mode keeps a stray carriage return visible to the exact comparisons. Tests read
        // the log while the layer is still up, so they rely on each line reaching the file when it
        // is logged.
        std::ifstream file("dp_log.txt", std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line)) lines.push_back(line);
        return lines;
    }

    // As a member, the folder is there before SetUp and goes after TearDown, so lines logged by
    // the last dp_shutdown still land in it.
    WorkFolder folder_{"dplay"};
    uint16_t port_ = 0;
    DpSettings settings_;
};

// Sizes run from 8 to 6007 bytes, and the contents count up from i * 7. Numbered(3) is 8 + 1839 =
// 1847 bytes starting with 21. The first bytes of messages 0 to 99 all differ, so a swapped, lost
// or cut message cannot pass for another. Eight is the least size because shorter messages arrive
// padded.
Bytes Numbered(int i) {
    Bytes bytes(static_cast<size_t>(8 + (i * 613) % 6000));
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(i * 7 + k);
    return bytes;
}

bool Receive(bool server, Bytes& bytes) {
    return polling::WaitUntil([&] { return server ? server_receive(bytes) : client_receive(bytes); });
}

}  // namespace

TEST_F(SessionLayer, StartUpBeginsAFreshLogWithTheProvider) {
    // The temporary stream is closed at the end of this statement, so the old line is on disk
    // before start-up. The count of exactly three lines below then shows that it was thrown away.
    std::ofstream("dp_log.txt") << "left from before\n";
    ASSERT_TRUE(dp_startup());
    dp_shutdown();
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 is a starts-with test; the rest of the line is left unchecked.
    EXPECT_EQ(lines[0].rfind("DP: startup ", 0), 0u);
    EXPECT_EQ(lines[1], "DP: found TCP/IP");
    EXPECT_EQ(lines[2].rfind("DP: shutdown ", 0), 0u);
}

TEST_F(SessionLayer, AClientJoinsByNameAndMessagesArriveWholeAndInOrder) {
    ASSERT_TRUE(dp_startup());
    std::vector<Notified> hostNotified;
    ASSERT_TRUE(Host(hostNotified));
    EXPECT_TRUE(dp_is_host());
    EXPECT_TRUE(dp_is_network_game());
    dp_process_messages();
    ASSERT_EQ(hostNotified.size(), 1u);
    EXPECT_EQ(hostNotified[0].type, kDpServerPlayer);

    // Alone, a send to all succeeds and reaches nobody later.
    const Bytes early = Numbered(999);
    // This message is 395 bytes. If it were kept for later joiners, the client's first receive
    // below would get it instead of the 8 bytes of Numbered(0).
    EXPECT_TRUE(server_send_all(early.data(), static_cast<int32_t>(early.size())));

    ASSERT_TRUE(client_connect("Ann", "127.0.0.1", port_));
    EXPECT_EQ(client_last_error(), 0);
    ASSERT_TRUE(AwaitNotification(hostNotified, kDpClientJoined));
    // Entry 0 is the server's own player, checked above, so the join is entry 1.
    const Notified& joined = hostNotified[1];
    EXPECT_EQ(joined.type, kDpClientJoined);
    EXPECT_EQ(joined.name, "Ann");
    EXPECT_EQ(joined.address, "127.0.0.1");
    EXPECT_EQ(LogLines().back(), "DP: Ann joined");
    ASSERT_EQ(server_players().size(), 2u);
    EXPECT_STREQ(server_players()[0].name, "Host");

    // Nothing is received until all hundred pairs are sent, so messages can pile up at both ends.
    // That is well under the limit at which a connection is cut off.
    for (int i = 0; i < 100; ++i) {
        const Bytes b = Numbered(i);
        ASSERT_TRUE(server_send_all(b.data(), static_cast<int32_t>(b.size())));
        ASSERT_TRUE(client_send(b.data(), static_cast<int32_t>(b.size())));
        dp_process_messages();
    }
    for (int i = 0; i < 100; ++i) {
        Bytes b;
        ASSERT_TRUE(Receive(false, b));
        ASSERT_EQ(b, Numbered(i)) << "to the client, " << i;
        ASSERT_TRUE(Receive(true, b));
        ASSERT_EQ(b, Numbered(i)) << "to the server, " << i;
    }

    // Five bytes go out as eight that begin with them, either way.
    const uint8_t five[] = {11, 22, 33, 44, 55};
    ASSERT_TRUE(client_send(five, 5));
    ASSERT_TRUE(server_send_all(five, 5));
    for (bool server : {true, false}) {
        Bytes b;
        ASSERT_TRUE(Receive(server, b));
        ASSERT_EQ(b.size(), 8u);
        // Only the first five bytes are compared; what fills the other three is not pinned.
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), Bytes(five, five + 5));
    }

    // The server's sends are confirmed with their records.
    ASSERT_TRUE(AwaitNotification(hostNotified, kDpSendComplete));
    // Each completion recorded so far is checked, not just the one waited for. Index 0 of the
    // table is the host, so index 1 is the client.
    for (const Notified& n : hostNotified)
        if (n.type == kDpSendComplete) { EXPECT_EQ(n.send.playerId, server_players()[1].id); }
}

TEST_F(SessionLayer, ASecondClientIsRefusedAsFullAndNoHostIsNoAnswer) {
    ASSERT_TRUE(dp_startup());
    std::vector<Notified> hostNotified;
    ASSERT_TRUE(Host(hostNotified));
    // The first client is another program's transport with the game's id,
    // since the layer has one client per process.
    net::JoinOptions first;
    first.address = "127.0.0.1";
    first.port = port_;
    // The application id has to be the layer's own for this outside transport to be taken as a
    // player of the same game.
    first.app = dp_local::AppId();
    first.name = "Ann";
    net::JoinResult result{};
    auto ann = net::Udp().Join(first, result);
    ASSERT_TRUE(ann);

    // The test does not drain the host between the two joins, so the refusal does not depend on
    // the host having heard of the first client.
    EXPECT_FALSE(client_connect("Bob", "127.0.0.1", port_));
    EXPECT_EQ(client_last_error(), DPNERR_SESSIONFULL);
    // The code has its top bit set and is negative as an int32_t, so it is compared as unsigned.
    EXPECT_EQ(static_cast<uint32_t>(client_last_error()), 0x80158610u);

    // The error belongs to the latest attempt: nothing listens now.
    server_shutdown();
    EXPECT_FALSE(client_connect("Bob", "127.0.0.1", port_));
    // Zero here goes with a failed connect: no answer carries no code. A caller must judge success
    // by the return value and use the error only to tell a refusal from silence.
    EXPECT_EQ(client_last_error(), 0);
    EXPECT_FALSE(dp_is_network_game());
}

TEST_F(SessionLayer, AfterTheHostGoesTheClientsNextSendFailsRaisingTypeThreeInside) {
    ASSERT_TRUE(dp_startup());
    std::vector<Notified> hostNotified;
    ASSERT_TRUE(Host(hostNotified));
    ASSERT_TRUE(client_connect("Ann", "127.0.0.1", port_));
    // Raised only around client_send, this flag lets the callback record whether it ran inside the
    // send or at some other time.
    bool inSend = false;
    std::vector<std::pair<int32_t, bool>> clientNotified;
    client_set_notify_callback([&](int32_t type, const void*) { clientNotified.emplace_back(type, inSend); });
    server_shutdown();

    const uint8_t b[8] = {1};
    bool sent = true;
    // Sends may still succeed for a while after the host has gone, so they are repeated until one
    // fails. There is no dp_process_messages call here on purpose: the loss must come out of the
    // send itself.
    ASSERT_TRUE(polling::WaitUntil([&] {
        inSend = true;
        sent = client_send(b, 8);
        inSend = false;
        return !sent;
    }));
    ASSERT_FALSE(clientNotified.empty());
    // The braces make the first member an int32_t, so the pair has the same type as the recorded
    // ones.
    EXPECT_EQ(clientNotified.back(), std::make_pair(int32_t{kDpConnectionLost}, true));
}

TEST_F(SessionLayer, AnUnknownPlayersDestroyIsLoggedAndToldToNobody) {
    ASSERT_TRUE(dp_startup());
    std::vector<Notified> hostNotified;
    ASSERT_TRUE(Host(hostNotified));
    // The drain brings in the notice of the server's own player first. The count of 1 below
    // therefore means that the destroy added nothing.
    dp_process_messages();
    server_destroy_player(12345);
    EXPECT_EQ(LogLines().back(), "DP: server_destroy_player : player not found");
    EXPECT_EQ(hostNotified.size(), 1u);
    EXPECT_EQ(server_players().size(), 1u);
}

namespace {

// The server's table and its queues, stepped by hand over the loopback.
class LoopbackSession : public SessionLayer {
protected:
    // The loopback is set before start-up so that host and client both run over it. One drain then
    // brings both notices, own player and join, without polling. The list is cleared so that Count
    // starts from zero in each test.
    void SetUp() override {
        SessionLayer::SetUp();
        dp_set_network_for_test(&loopback);
        ASSERT_TRUE(dp_startup());
        ASSERT_TRUE(Host(hostNotified));
        ASSERT_TRUE(client_connect("Ann", "127.0.0.1", port_));
        dp_process_messages();
        ASSERT_EQ(hostNotified.size(), 2u);
        hostNotified.clear();
    }
    int Count(int32_t type) const {
        int n = 0;
        for (const Notified& x : hostNotified) n += x.type == type;
        return n;
    }

    // Being fixture members, the loopback and the list still exist when TearDown shuts the session
    // down.
    net::Loopback loopback;
    std::vector<Notified> hostNotified;
};

}  // namespace

TEST_F(LoopbackSession, UnconfirmedSendsAreLoggedNewestFirstAtShutdown) {
    const uint8_t first[] = {0xA1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(server_send_all(first, 8));  // send id n, confirmed at once
    dp_process_messages();
    ASSERT_EQ(hostNotified.size(), 1u);
    EXPECT_EQ(hostNotified[0].type, kDpSendComplete);
    EXPECT_EQ(hostNotified[0].send.playerId, server_players()[1].id);
    // The record keeps the message's first byte, which is why the test message starts with a value
    // other than zero.
    EXPECT_EQ(hostNotified[0].send.firstByte, 0xA1);
    // The id is read from the record, not assumed, and later ids are reckoned from it: if n is 5,
    // the two held sends are 6 and 7, and the log ends with 7 and then 6.
    const int32_t n = hostNotified[0].send.sendId;

    loopback.HoldAcknowledgements(true);
    ASSERT_TRUE(server_send_all(first, 8));  // n + 1
    ASSERT_TRUE(server_send_all(first, 8));  // n + 2
    // With confirmations held, this drain has none to deliver, so both records are still open at
    // the shutdown.
    dp_process_messages();
    server_shutdown();
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "DP: server_shutdown : send id : " + std::to_string(n + 2));
    EXPECT_EQ(lines.back(), "DP: server_shutdown : send id : " + std::to_string(n + 1));
}

TEST_F(LoopbackSession, MessagesPastThirtyTwoWaitingAreKeptUntilTheLimitCutsTheClientOff) {
    // Forty messages are sent with no receive or drain in between, eight more than the thirty-two
    // of the test's name. All must come out whole and in order.
    for (int i = 0; i < 40; ++i) {
        const Bytes b = Numbered(i);
        ASSERT_TRUE(client_send(b.data(), static_cast<int32_t>(b.size())));
    }
    for (int i = 0; i < 40; ++i) {
        Bytes b;
        ASSERT_TRUE(server_receive(b));
        ASSERT_EQ(b, Numbered(i));
    }
    // Past 1,024 waiting the connection ends as lost: the player leaves,
    // and the connection is told lost (a lobby that waits on for a client
    // that leaves must hear of one that went without a word).
    const uint8_t b[8] = {};
    // The <= sends one message more than the limit. The result is not asserted, since a send may
    // fail once the connection is cut.
    for (size_t i = 0; i <= net::kMaxWaitingMessages; ++i) client_send(b, 8);
    dp_process_messages();
    ASSERT_EQ(Count(kDpPlayerLeft), 1);
    ASSERT_EQ(Count(kDpConnectionLost), 1);
    // The leave is told before the loss, so a handler of the loss finds the player already gone
    // from the table.
    EXPECT_EQ(hostNotified.back().type, kDpConnectionLost);
    EXPECT_EQ(LogLines().back(), "DP: Ann left");
    EXPECT_EQ(server_players().size(), 1u);
}

TEST_F(LoopbackSession, AClientLeavingWithSendsInFlightIsToldToLeaveBeforeTheirFailures) {
    loopback.HoldAcknowledgements(true);
    const uint8_t b[8] = {7};
    // With confirmations held this send is still open when the client leaves, which is what makes
    // it fail.
    ASSERT_TRUE(server_send_all(b, 8));
    client_shutdown();  // the client goes before confirming
    dp_process_messages();
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    // Ann leaves (so the game ends its session), then her send fails.
    EXPECT_EQ(lines[lines.size() - 2], "DP: Ann left");
    EXPECT_EQ(lines.back(), "DP: send_complete : failed");
    EXPECT_EQ(Count(kDpPlayerLeft), 1);
    EXPECT_EQ(server_players().size(), 1u);
    loopback.HoldAcknowledgements(false);
    // The failed send's record stays until the shutdown names it.
    server_shutdown();
    EXPECT_EQ(LogLines().back().rfind("DP: server_shutdown : send id : ", 0), 0u) << LogLines().back();
}

TEST_F(LoopbackSession, AFullNotificationQueueDropsTheNewNotice) {
    loopback.HoldAcknowledgements(true);
    const uint8_t b[8] = {};
    // Fifty confirmations are held back and then let go together, with no drain between them. The
    // queue takes 40, and the 10 that find it full are dropped.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(server_send_all(b, 8));
    loopback.HoldAcknowledgements(false);
    dp_process_messages();
    EXPECT_EQ(Count(kDpSendComplete), 40);
    server_shutdown();
    // The ten whose confirmations found the queue full stay unconfirmed.
    int unconfirmed = 0;
    // The comparison gives 0 or 1, so the sum counts the lines that start with the prefix. A
    // record closes with its notice, hence 50 - 40 = 10 left open.
    for (const std::string& line : LogLines()) unconfirmed += line.rfind("DP: server_shutdown : send id : ", 0) == 0;
    EXPECT_EQ(unconfirmed, 10);
}

// This uses the plain fixture because LoopbackSession has already joined a client, and here the
// client's name is the point.
TEST_F(SessionLayer, NamesAndLinesAreCutAndNamesAreNeverFormats) {
    net::Loopback loopback;
    dp_set_network_for_test(&loopback);
    ASSERT_TRUE(dp_startup());
    std::vector<Notified> hostNotified;
    ASSERT_TRUE(Host(hostNotified));
    // The name is 304 characters and is cut to 255, which removes the format marks at its end. The
    // second, short name is needed to show that such marks reach the log as plain text.
    ASSERT_TRUE(client_connect((std::string(300, 'n') + "%s%n").c_str(), "127.0.0.1", port_));
    dp_process_messages();
    ASSERT_EQ(hostNotified.size(), 2u);
    EXPECT_EQ(hostNotified[1].name, std::string(255, 'n'));
    EXPECT_EQ(LogLines().back(), "DP: " + std::string(255, 'n') + " joined");

    // The session has one place for a client, so the first must leave before the second name can
    // join.
    client_shutdown();
    ASSERT_TRUE(client_connect("%s%n%x", "127.0.0.1", port_));
    dp_process_messages();
    EXPECT_EQ(LogLines().back(), "DP: %s%n%x joined");

    dp_log("%s", std::string(5000, 'x').c_str());
    // The cut applies to the text after the prefix: 4095 characters follow "DP: ", giving a line
    // of 4099.
    EXPECT_EQ(LogLines().back(), "DP: " + std::string(4095, 'x'));
}

// However the host goes, the client hears it at its next drain: connection
// lost, once, and no network game after it.
TEST_F(SessionLayer, TheHostGoingAwayIsToldToTheClientAsTypeThree) {
    ASSERT_TRUE(dp_startup());
    std::vector<Notified> hostNotified;
    ASSERT_TRUE(Host(hostNotified));
    ASSERT_TRUE(client_connect("Ann", "127.0.0.1", port_));
    std::vector<int32_t> clientNotified;
    client_set_notify_callback([&](int32_t type, const void*) { clientNotified.push_back(type); });
    ASSERT_TRUE(AwaitNotification(hostNotified, kDpClientJoined));
    server_shutdown();
    ASSERT_TRUE(polling::WaitUntil([&] {
        dp_process_messages();
        return !clientNotified.empty();
    }));
    // Comparing the whole list shows both that the loss came once and that no other notice reached
    // the client before it.
    EXPECT_EQ(clientNotified, std::vector<int32_t>{kDpConnectionLost});
    EXPECT_FALSE(dp_is_network_game());
    dp_process_messages();
    EXPECT_EQ(clientNotified.size(), 1u);
}

TEST_F(LoopbackSession, RecordsGoWithALaterConfirmationAndThoseOfAPlayerWhoLeftStayUntilShutdown) {
    // Ten confirmations find the queue full: their records stay until a
    // later send to the same player is confirmed, since sends arrive in
    // order.
    loopback.HoldAcknowledgements(true);
    const uint8_t b[8] = {};
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(server_send_all(b, 8));
    loopback.HoldAcknowledgements(false);
    dp_process_messages();
    ASSERT_EQ(Count(kDpSendComplete), 40);
    // This 51st send finds room in the queue. Its confirmation also closes the ten older records
    // whose notices were dropped, which shows only in the count at the end.
    ASSERT_TRUE(server_send_all(b, 8));
    dp_process_messages();
    EXPECT_EQ(Count(kDpSendComplete), 41);

    // Three unconfirmed when the client goes: they stay, and are named at
    // shutdown.
    loopback.HoldAcknowledgements(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(server_send_all(b, 8));
    client_shutdown();
    dp_process_messages();
    // Letting confirmations go after the client has left must not close its records.
    loopback.HoldAcknowledgements(false);
    EXPECT_EQ(Count(kDpPlayerLeft), 1);
    server_shutdown();
    int named = 0;
    for (const std::string& line : LogLines()) named += line.rfind("DP: server_shutdown : send id", 0) == 0;
    // If the ten earlier records had stayed open, 13 would be named here instead of 3.
    EXPECT_EQ(named, 3);
}

TEST_F(LoopbackSession, DroppingAPlayerClosesItsConnectionAndTellsTheLeave) {
    const uint8_t b[8] = {5};
    // server_last_sender tells who sent the message last received, so one has to arrive before the
    // id can be asked for.
    ASSERT_TRUE(client_send(b, 8));
    std::vector<uint8_t> got;
    ASSERT_TRUE(server_receive(got));
    const int32_t ann = server_last_sender();
    ASSERT_EQ(ann, server_players()[1].id);
    std::vector<int32_t> clientNotified;
    client_set_notify_callback([&](int32_t type, const void*) { clientNotified.push_back(type); });
    server_drop_player(0);  // the server's own: nothing
    server_drop_player(ann);
    // No drain comes between the drop and this check: the host is told of the leave inside
    // server_drop_player, while the client hears of its loss at the drain below.
    EXPECT_EQ(Count(kDpPlayerLeft), 1);
    EXPECT_EQ(server_players().size(), 1u);
    EXPECT_EQ(LogLines().back(), "DP: Ann left");
    dp_process_messages();
    ASSERT_FALSE(clientNotified.empty());
    EXPECT_EQ(clientNotified.back(), kDpConnectionLost);
    EXPECT_EQ(std::count(clientNotified.begin(), clientNotified.end(), kDpConnectionLost), 1);
    server_drop_player(ann);  // gone already: nothing more
    EXPECT_EQ(Count(kDpPlayerLeft), 1);
}
