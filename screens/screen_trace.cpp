// The screens' trace lines.
#include "screens/screen_trace.h"

namespace {
ScreenTraceSink g_sink = nullptr;
}  // namespace

void SetScreenTraceSink(ScreenTraceSink sink) { g_sink = sink; }

void ScreenTrace(const std::string& text) {
    if (g_sink) g_sink(text);
}
