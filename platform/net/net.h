#pragma once
// The session transport: a host listening with room for a number of peers,
// clients that join it by answering its challenge (so that a forged source
// takes no slot) and saying hello (the application's id and a player
// name), reliable ordered messages both ways, and notices of peers joining,
// leaving and being lost (over UDP: nothing acknowledged for 15 s). Each
// end says more than once that it ended the other's connection, so that a
// peer stopped meanwhile learns it as soon as it runs again, but only once
// the peer has acknowledged what was sent before. Over UDP every datagram
// of a session carries a MAC under keys the two ends made at the join
// without sending them (challenge.h says what that holds against) and a
// counter of its way (datagram.h); one without its MAC, or taken before,
// is dropped unread.
//
// Arrivals never reach the caller from another thread: each endpoint copies
// them into its own queues, which the caller drains (Receive, TakeNotice).
// Two implementations: UDP (one service thread per endpoint, which keeps
// connections alive however long the caller is busy) and an in-process
// loopback that tests step by hand.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

constexpr size_t kAppIdSize = 16;
using AppId = std::array<uint8_t, kAppIdSize>;

// Longer names are cut; addresses are dotted IPv4 text.
constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxAddressLength = 15;
// A peer that sends a larger message, or has this many waiting when another
// arrives, is cut off as lost: a peer must not fill our memory.
constexpr size_t kMaxMessageSize = size_t{1} << 20;
constexpr size_t kMaxWaitingMessages = 1024;

// A peer as an endpoint knows it; on a client the host is kHostPeer.
using PeerId = int32_t;
constexpr PeerId kHostPeer = 0;

struct Message {
    PeerId peer = 0;
    std::vector<uint8_t> bytes;
};

struct Notice {
    enum Kind : uint8_t {
        Joined,        // a peer said hello and was admitted (host only)
        Left,          // a peer closed its end
        Lost,          // a peer went silent (over UDP: nothing acknowledged for
                       // 15 s), or was cut off for what it sent; also the
                       // peer's word that it lost us so
        SendComplete,  // the peer acknowledged a send (sendId)
        SendFailed,    // the connection ended before it acknowledged (sendId)
    };
    Kind kind = Joined;
    PeerId peer = 0;
    std::string name;     // Joined
    std::string address;  // Joined
    uint64_t sendId = 0;  // SendComplete, SendFailed
};

enum class SendResult { Sent, NoConnection, TooLarge };
enum class JoinResult { Joined, SessionFull, NoAnswer };

// One end of a session: a host's or a client's. Every call is made from
// the owner's thread; destroying it closes every connection (the peers see
// them leave).
class Endpoint {
public:
    virtual ~Endpoint() = default;
    // Queues the bytes for the peer, reliable and in order. sendId comes
    // back in a SendComplete notice once the peer has acknowledged them, or
    // in SendFailed when the connection ends first.
    virtual SendResult Send(PeerId peer, const uint8_t* bytes, size_t count, uint64_t sendId) = 0;
    // The oldest waiting message or notice; false when none.
    virtual bool Receive(Message& message) = 0;
    virtual bool TakeNotice(Notice& notice) = 0;
    // Closes one peer's connection; it sees it leave. No notice here.
    virtual void Drop(PeerId peer) = 0;
};

// Over UDP a peer that has acknowledged nothing for this long is lost.
constexpr int kLostAfterMs = 15000;

// What tests ask of an endpoint besides (testing.h).
struct TestLink;

struct HostOptions {
    uint16_t port = 0;
    // Clients admitted at once; one more is told the session is full.
    int clients = 1;
    AppId app{};
    // A notice finding this many waiting is dropped.
    size_t noticeCapacity = 32;
    // Tests only (testing.h); none in the game.
    std::shared_ptr<const TestLink> forTest;
};

// An end's public key for one join, and the keys of a session made from
// the two ends' key pairs: one for each way, the sender's.
constexpr size_t kPublicKeySize = 32;
using PublicKey = std::array<uint8_t, kPublicKeySize>;
using SessionKey = std::array<uint8_t, 32>;
struct SessionKeys {
    SessionKey send{};
    SessionKey receive{};
};

struct JoinOptions {
    std::string address;  // dotted IPv4 or a host name
    uint16_t port = 0;
    AppId app{};
    std::string name;
    size_t noticeCapacity = 32;
    // A test link (testing.h): set by tests, and by the game's join when
    // QOVA_NET_LOSS asks for a lossy link; null otherwise.
    std::shared_ptr<const TestLink> forTest;
};

class Network {
public:
    virtual ~Network() = default;
    // Listens on the port; null when it cannot.
    virtual std::unique_ptr<Endpoint> Host(const HostOptions& options) = 0;
    // Connects and says hello: about 3 s for the host to answer at all,
    // then as long as a lossy link may take (15 s) to be admitted. Null
    // unless joined; result says why.
    virtual std::unique_ptr<Endpoint> Join(const JoinOptions& options, JoinResult& result) = 0;
};

// Over UDP (ENet). One for the process.
Network& Udp();

// In process: hosts are found by port alone, messages arrive at once.
class Loopback : public Network {
public:
    Loopback();
    ~Loopback() override;
    std::unique_ptr<Endpoint> Host(const HostOptions& options) override;
    std::unique_ptr<Endpoint> Join(const JoinOptions& options, JoinResult& result) override;
    // While held, sends are delivered but not acknowledged; releasing
    // acknowledges every held one.
    void HoldAcknowledgements(bool hold);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The hello a client sends first: the application id, then the name as a
// length byte and that many bytes (cut to kMaxNameLength).
std::vector<uint8_t> WriteHello(const AppId& app, std::string_view name);
// False unless the bytes are exactly one hello whose name holds no NUL.
bool ReadHello(const uint8_t* bytes, size_t count, AppId& app, std::string& name);

// The host's answer to a hello: the application id and whether it joined.
std::vector<uint8_t> WriteAnswer(const AppId& app, JoinResult result);
// False unless the bytes are exactly one answer for this application.
bool ReadAnswer(const uint8_t* bytes, size_t count, const AppId& app, JoinResult& result);

}  // namespace net
