// The test switches and the trace they turn on.
#include "shell/test_switches.h"

#include <cstdlib>

#include "win/debug.h"

namespace {

TestSwitches g_switches;
void (*g_trace_observer)(const std::string&) = nullptr;

// A whole non-negative decimal number, or -1.
int ParseCount(const std::string& text) {
    if (text.empty() || text.size() > 9) return -1;
    for (char c : text)
        if (c < '0' || c > '9') return -1;
    return std::atoi(text.c_str());
}

}  // namespace

TestSwitches ParseTestSwitches(const char* trace, const char* quitAfterTicks,
                               const char* screenshot) {
    TestSwitches s;
    s.trace = trace && std::string(trace) == "1";
    if (quitAfterTicks) s.quitAfterTicks = ParseCount(quitAfterTicks);
    if (screenshot) {
        std::string shot = screenshot;
        size_t colon = shot.find(':');
        if (colon != std::string::npos && colon + 1 < shot.size()) {
            s.screenshotTick = ParseCount(shot.substr(0, colon));
            if (s.screenshotTick >= 0) s.screenshotFile = shot.substr(colon + 1);
        }
    }
    return s;
}

void ReadTestSwitches() {
    g_switches = ParseTestSwitches(std::getenv("QOVA_TRACE"), std::getenv("QOVA_QUIT_AFTER_TICKS"),
                                   std::getenv("QOVA_SCREENSHOT"));
}

const TestSwitches& CurrentTestSwitches() { return g_switches; }
void SetTestSwitchesForTest(const TestSwitches& switches) { g_switches = switches; }

void SetTraceObserverForTest(void (*observer)(const std::string&)) { g_trace_observer = observer; }

void Trace(const std::string& text) {
    if (g_trace_observer) g_trace_observer(text);
    if (g_switches.trace) win::DebugOutput("trace: " + text + "\n");
}
