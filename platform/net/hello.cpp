// The hello a client opens with, and the host's answer.
#include <cstring>

#include "net/net.h"

namespace net {
namespace {

// Writes and parses the two messages of a join, each starting with the raw application id; the
// readers set their outputs only once the checks have passed. These codes go over the wire, so
// both ends must agree on their values.
enum AnswerCode : uint8_t { kWelcome = 0, kFull = 1 };

}  // namespace

std::vector<uint8_t> WriteHello(const AppId& app, std::string_view name) {
    // The length travels in one byte, which holds no more than 255.
    if (name.size() > kMaxNameLength)
        name = name.substr(0, kMaxNameLength);
    std::vector<uint8_t> bytes(app.begin(), app.end());
    bytes.push_back(static_cast<uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
}

bool ReadHello(const uint8_t* bytes, size_t count, AppId& app, std::string& name) {
    if (!bytes || count < kAppIdSize + 1)
        return false;
    const size_t length = bytes[kAppIdSize];
    // A name of 3 bytes makes exactly 16 + 1 + 3 = 20. This also keeps the reads below inside the
    // buffer.
    if (count != kAppIdSize + 1 + length)
        return false;
    const auto* text = reinterpret_cast<const char*>(bytes + kAppIdSize + 1);
    // A NUL would cut the name short wherever it is used as text.
    if (std::memchr(text, 0, length))
        return false;
    std::memcpy(app.data(), bytes, kAppIdSize);
    name.assign(text, length);
    return true;
}

std::vector<uint8_t> WriteAnswer(const AppId& app, JoinResult result) {
    std::vector<uint8_t> bytes(app.begin(), app.end());
    // Any result but Joined goes out as kFull.
    bytes.push_back(result == JoinResult::Joined ? kWelcome : kFull);
    return bytes;
}

bool ReadAnswer(const uint8_t* bytes, size_t count, const AppId& app, JoinResult& result) {
    if (!bytes || count != kAppIdSize + 1 || std::memcmp(bytes, app.data(), kAppIdSize) != 0)
        return false;
    if (bytes[kAppIdSize] == kWelcome)
        result = JoinResult::Joined;
    else if (bytes[kAppIdSize] == kFull)
        result = JoinResult::SessionFull;
    else
        return false;
    return true;
}

}  // namespace net
