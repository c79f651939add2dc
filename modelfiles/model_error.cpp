// Pending error of the model and animation readers.
#include "modelfiles/model_error.h"

#include <cstdarg>
#include <cstdio>

namespace modelfiles {
namespace {
uint32_t g_code = 0;
std::string g_text;
}  // namespace

void RecordModelError(uint32_t code) {
    if (g_code == 0) g_code = code;
}

void RecordModelError(uint32_t code, const std::string& text) {
    if (g_code == 0 || g_text.empty()) {
        if (g_code == 0) g_code = code;
        g_text = text;
    }
}

void RecordModelErrorf(uint32_t code, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    RecordModelError(code, text);
}

uint32_t TakePendingModelError() {
    uint32_t code = g_code;
    ClearModelError();
    return code;
}

const std::string& PendingModelErrorText() { return g_text; }

void ClearModelError() {
    g_code = 0;
    g_text.clear();
}

}  // namespace modelfiles
