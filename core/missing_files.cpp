// Missing and unreadable files, logged once each.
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

// Logs the line unless this run has logged it already.
void ReportOnce(const std::string& line) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!Reported().insert(line).second) return;
    }
    win::DebugOutput(line + "\n");
}

}  // namespace

void ReportMissingFile(std::string_view kind, std::string_view name) {
    ReportOnce("Unable to open " + std::string(kind) + " " + std::string(name));
}

void ReportUnreadableFile(std::string_view path, std::string_view consequence) {
    ReportOnce(std::string(path) + " cannot be read: " + std::string(consequence));
}

void ForgetMissingFilesForTest() {
    std::lock_guard<std::mutex> hold(g_lock);
    Reported().clear();
}
