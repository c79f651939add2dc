#pragma once
// Tests: a relay on 127.0.0.1 between a client and its host that drops a
// share of the datagrams each way and delays the others, so that the
// reliable layer above works as it must under loss; and puts forged
// datagrams on the link (testing.h).
#include <memory>

#include "net/enet.h"
#include "net/testing.h"

namespace net {

class LossyRelay {
public:
    // Null when the sockets cannot be made.
    static std::unique_ptr<LossyRelay> Start(const ENetAddress& host, const Lossy& lossy,
                                             std::shared_ptr<ForgedDatagrams> forged);
    virtual ~LossyRelay() = default;
    // Where the client connects instead of the host.
    virtual ENetAddress Address() const = 0;
};

}  // namespace net
