// The installation's hold: an abstract local socket bound to its name.
#include "win/instance_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "win/paths.h"

namespace win {
namespace {

enum class Hold { NotAsked, Held, Taken };
Hold g_hold = Hold::NotAsked;
int g_holdSocket = -1;
std::map<std::string, int> g_testHolds;

// The socket's name: the folder's real path hashed (FNV-1a), so any length
// of path fits the address and two spellings of one folder meet.
std::string LockName(const std::string& folder) {
    char real[PATH_MAX];
    const std::string path = realpath(folder.empty() ? "." : folder.c_str(), real) ? std::string(real) : folder;
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "qova-installation-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// A bound socket holding the name, or -1 when another process holds it.
int Bind(const std::string& folder) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = LockName(folder);
    // Abstract: the first byte of the path is zero.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool HoldInstallation() {
    // The socket stays open for the life of the process.
    if (g_hold == Hold::NotAsked) {
        g_holdSocket = Bind(InstallPath());
        g_hold = g_holdSocket >= 0 ? Hold::Held : Hold::Taken;
    }
    return g_hold == Hold::Held;
}

bool AnotherGameHoldsInstallation() { return g_hold == Hold::Taken; }

bool HoldFolderForTest(const std::string& folder) {
    const int fd = Bind(folder);
    if (fd < 0) return false;
    g_testHolds[folder] = fd;
    return true;
}

void ReleaseFolderForTest(const std::string& folder) {
    auto found = g_testHolds.find(folder);
    if (found == g_testHolds.end()) return;
    close(found->second);
    g_testHolds.erase(found);
}

void ForgetHoldForTest() {
    if (g_holdSocket >= 0) close(g_holdSocket);
    g_holdSocket = -1;
    g_hold = Hold::NotAsked;
}

}  // namespace win
