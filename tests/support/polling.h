#pragma once
// Waiting on another thread or process without fixed sleeps: poll a
// condition until it holds or a generous bound passes; and a UDP port that
// nothing listens on.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace polling {

// True once done() holds; false when it still fails after the bound.
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A port the system just handed out for UDP and took back; 0 on failure.
inline uint16_t FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A shell command run with a bound: a process that hangs is stopped
// (status 124, or 137 when it had to be killed) instead of holding the test.
inline std::string Bounded(const std::string& command) {
    std::string quoted;
    for (char c : command) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return "timeout -k 10 600 sh -c '" + quoted + "'";
}

}  // namespace polling
