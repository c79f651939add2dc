// Fuzz target: the first thing a peer says to the host, and the host's
// answer a client reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    net::AppId app{};
    std::string name;
    if (net::ReadHello(bytes.data(), bytes.size(), app, name)) {
        // What was accepted must write back as the same bytes.
        if (name.size() > net::kMaxNameLength || net::WriteHello(app, name) != bytes)
            std::abort();
    }
    net::JoinResult result{};
    if (size >= net::kAppIdSize) {
        std::copy(bytes.begin(), bytes.begin() + net::kAppIdSize, app.begin());
        if (net::ReadAnswer(bytes.data(), bytes.size(), app, result) && net::WriteAnswer(app, result) != bytes)
            std::abort();
    }
    return 0;
}
