#pragma once
// An endpoint's queues: messages and notices waiting for the owner. Filled
// from the service thread, drained from the owner's; every call locks.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "net/net.h"

namespace net {

class Inbox {
public:
    explicit Inbox(size_t noticeCapacity) : noticeCapacity_(noticeCapacity) {}

    // False when the peer must be cut off: the message is too large, or
    // kMaxWaitingMessages of its own are waiting already. The message is
    // then not queued.
    bool PushMessage(PeerId peer, const uint8_t* bytes, size_t count);
    // A notice finding the queue full is dropped.
    void PushNotice(Notice notice);

    bool TakeMessage(Message& message);
    bool TakeNotice(Notice& notice);

private:
    std::mutex lock_;
    std::deque<Message> messages_;
    std::map<PeerId, size_t> waiting_;
    std::deque<Notice> notices_;
    size_t noticeCapacity_;
};

}  // namespace net
