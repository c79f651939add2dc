// Missing files, logged once each.
#include "core/missing_files.h"

#include <mutex>
#include <set>
#include <string>

#include "win/debug.h"

namespace {

std::mutex g_lock;
std::set<std::string>& Reported() {
    static std::set<std::string> reported;
    return reported;
}

}  // namespace

void ReportMissingFile(std::string_view kind, std::string_view name) {
    std::string line = "Unable to open " + std::string(kind) + " " + std::string(name);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!Reported().insert(line).second) return;
    }
    win::DebugOutput(line + "\n");
}

void ForgetMissingFilesForTest() {
    std::lock_guard<std::mutex> hold(g_lock);
    Reported().clear();
}
