// The queue of window messages.
#include "shell/shell_messages.h"

#include <deque>

namespace {

// Holds window messages in one first-in, first-out queue, a function-local static built on first
// use, which posting, clearing and taking all share.
std::deque<ShellMessage>& Queue() {
    static std::deque<ShellMessage> queue;
    return queue;
}

}  // namespace

void PostShellMessage(const ShellMessage& message) { Queue().push_back(message); }
void PostQuitMessage(int result) { PostShellMessage({ShellMessageKind::Quit, result, 0}); }
void ClearShellMessages() { Queue().clear(); }

bool TakeShellMessage(ShellMessage* message) {
    // On an empty queue the caller's message is left untouched.
    if (Queue().empty()) return false;
    *message = Queue().front();
    Queue().pop_front();
    return true;
}
