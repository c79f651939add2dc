// The net seam's transport half: what the net manager asks of the session
// layer reaches it from here, hosting, joining and bytes both ways, on the
// in-process loopback.
#include "network/dplay_seam.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/net.h"
#include "network/dplay/directplay.h"
#include "support/polling.h"
#include "support/work_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The transport alone; the player manager and the message window are not
// asked here.
class Transport : public QV_Net::DirectPlaySeam {
public:
    bool IsMultiplayer() override { return true; }
    int32_t GetLocalPlayerIndex() override { return 0; }
    void SetupSinglePlayer() override {}
    void CloseMessageBox() override {}
    void ShowLostConnection(const char*) override {}
};

DpNotifyCallback Recorder(std::vector<int32_t>& types) {
    return [&types](int32_t type, const void*) { types.push_back(type); };
}

bool Has(const std::vector<int32_t>& types, int32_t type) {
    for (int32_t t : types)
        if (t == type) return true;
    return false;
}

}  // namespace

TEST(DirectPlaySeam, HostsJoinsAndCarriesEachSidesBytesToTheOther) {
    WorkFolder folder("dplay_seam");
    net::Loopback loopback;
    dp_set_network_for_test(&loopback);
    Transport seam;
    ASSERT_TRUE(dp_startup());
    EXPECT_FALSE(seam.IsHost());
    EXPECT_FALSE(seam.IsNetworkGame());

    DpSettings settings;
    settings.port = 1944;
    std::vector<int32_t> host, client;
    ASSERT_TRUE(seam.HostTransport("Host", settings, 2, Recorder(host)));
    EXPECT_TRUE(seam.IsHost());
    EXPECT_TRUE(seam.IsNetworkGame());
    seam.ProcessMessages();
    EXPECT_EQ(host, std::vector<int32_t>{1});  // the server's own player

    // Nobody answers on another port: refused, no error code.
    EXPECT_FALSE(seam.JoinTransport("Ann", "127.0.0.1", 1945));
    EXPECT_EQ(seam.LastJoinError(), 0);
    ASSERT_TRUE(seam.JoinTransport("Ann", "127.0.0.1", 1944));
    seam.SetClientNotifyCallback(Recorder(client));
    ASSERT_TRUE(polling::WaitUntil([&] {
        seam.ProcessMessages();
        return Has(host, 0);  // a client joined
    }));

    const Bytes down{'H', 'o', 's', 't', 'F', 'r', 'a', 'm', 'e', 1, 2, 3};
    const Bytes up{'C', 'l', 'i', 'e', 'n', 't', 0, 9, 8, 7};
    ASSERT_TRUE(seam.ServerSendAll(down.data(), static_cast<int32_t>(down.size())));
    ASSERT_TRUE(seam.ClientSend(up.data(), static_cast<int32_t>(up.size())));
    Bytes atClient, atHost;
    ASSERT_TRUE(polling::WaitUntil([&] { return seam.ClientReceive(atClient); }));
    ASSERT_TRUE(polling::WaitUntil([&] { return seam.ServerReceive(atHost); }));
    EXPECT_EQ(atClient, down);
    EXPECT_EQ(atHost, up);
    EXPECT_FALSE(seam.ClientReceive(atClient));
    EXPECT_FALSE(seam.ServerReceive(atHost));

    // The sender of the last message is the client: dropping it is its
    // leaving.
    seam.DropLastSender();
    EXPECT_TRUE(Has(host, 2));

    seam.ShutdownTransport();
    EXPECT_FALSE(seam.IsHost());
    EXPECT_FALSE(seam.IsNetworkGame());
    client_set_notify_callback(nullptr);
    dp_set_network_for_test(nullptr);
}
