// The session layer's start-up, shutdown, drain and log.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "network/dplay/directplay.h"
#include "network/dplay/dp_local.h"
#include "win/file_writer.h"
#include "win/paths.h"

namespace {

net::Network* g_network = nullptr;
bool g_started = false;
const char* g_linkEnd = "";

// The formatted text of one line, without "DP: " and the line end.
constexpr size_t kMaxLogText = 4095;
constexpr const char* kProviderName = "TCP/IP";

// The log lives in the working folder, whatever the installation folder.
std::string LogPath() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return (folder / "dp_log.txt").string();
}

}  // namespace

namespace dp_local {

net::Network& Network() { return g_network ? *g_network : net::Udp(); }
bool Started() { return g_started; }

const net::AppId& AppId() {
    static const net::AppId app{0x3d, 0x8e, 0x51, 0x2a, 0x97, 0x0c, 0x4b, 0x6f,
                                0xa1, 0x55, 0xe2, 0x19, 0x70, 0x44, 0xc3, 0x08};
    return app;
}

}  // namespace dp_local

bool dp_local::PadShortSend(const uint8_t*& bytes, int32_t& count, uint8_t (&padded)[kLeastSend]) {
    if (!bytes || count < 0)
        return false;
    if (count < kLeastSend) {
        std::memcpy(padded, bytes, static_cast<size_t>(count));
        bytes = padded;
        count = kLeastSend;
    }
    return true;
}

void dp_local::SetLinkEnd(const char* why) { g_linkEnd = why; }

const char* dp_link_end() { return g_linkEnd; }

void dp_set_network_for_test(net::Network* network) { g_network = network; }

void dp_log(const char* format, ...) {
    char text[kMaxLogText + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);

    // Append by writing the whole file anew beside it, so that a crash
    // leaves the log as it was before this line or after it.
    const std::string path = LogPath();
    std::string content;
    if (FILE* old = win::FOpen(path, "rb")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof(buffer), old)) > 0)
            content.append(buffer, count);
        std::fclose(old);
    }
    content += "DP: ";
    content += text;
    content += '\n';
    win::WriteFileSafely(path, content.data(), content.size());
}

bool dp_startup() {
    win::RemoveFile(LogPath());
    dp_log("startup %s %s", __DATE__, __TIME__);
    // One provider stands in for DirectPlay's list: TCP/IP, over UDP.
    dp_log("found %s", kProviderName);
    g_started = true;
    return true;
}

void dp_shutdown() {
    if (server_is_active())
        server_shutdown();
    client_shutdown();
    g_started = false;
    dp_log("shutdown %s %s", __DATE__, __TIME__);
}

void dp_process_messages() {
    if (server_is_active())
        server_process_messages();
    client_process_messages();
}

bool dp_is_host() { return server_is_active(); }

bool dp_is_network_game() { return server_is_active() ? dp_local::ServerHosting() : dp_local::ClientConnected(); }
