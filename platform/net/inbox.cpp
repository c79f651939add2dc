// An endpoint's queues of messages and notices.
#include "net/inbox.h"

#include <utility>

namespace net {

// Keeps messages and notices in two queues under one lock. PushMessage counts a peer's queued
// messages in waiting_ and TakeMessage lowers that count, so the limit is on what waits and not on
// what was ever sent. Notices share one capacity across peers.
bool Inbox::PushMessage(PeerId peer, const uint8_t* bytes, size_t count) {
    if (count > kMaxMessageSize)
        return false;
    std::lock_guard<std::mutex> hold(lock_);
    size_t& waiting = waiting_[peer];
    if (waiting >= kMaxWaitingMessages)
        return false;
    ++waiting;
    messages_.push_back(Message{peer, std::vector<uint8_t>(bytes, bytes + count)});
    return true;
}

void Inbox::PushNotice(Notice notice) {
    std::lock_guard<std::mutex> hold(lock_);
    if (notices_.size() >= noticeCapacity_)
        return;
    notices_.push_back(std::move(notice));
}

bool Inbox::TakeMessage(Message& message) {
    std::lock_guard<std::mutex> hold(lock_);
    if (messages_.empty())
        return false;
    message = std::move(messages_.front());
    messages_.pop_front();
    auto waiting = waiting_.find(message.peer);
    // A peer with nothing waiting keeps no entry, so the map does not grow with peers long gone.
    if (waiting != waiting_.end() && --waiting->second == 0)
        waiting_.erase(waiting);
    return true;
}

bool Inbox::TakeNotice(Notice& notice) {
    std::lock_guard<std::mutex> hold(lock_);
    if (notices_.empty())
        return false;
    notice = std::move(notices_.front());
    notices_.pop_front();
    return true;
}

}  // namespace net
