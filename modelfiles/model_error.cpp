// Pending error of the model and animation readers.
#include "modelfiles/model_error.h"

#include <cstdarg>
#include <cstdio>

#include "kit/error.h"

namespace modelfiles {
namespace {
// 0 means that nothing is pending, which is what lets the first recorded code win; g_text is empty
// then.
uint32_t g_code = 0;
std::string g_text;
}  // namespace

namespace {
const char* DefaultText(uint32_t code) {
    switch (code) {
    case kErrEndOfData: return "the data ends early";
    case kErrInvalidAccess: return "invalid stream access";
    case kErrInvalidStreamType: return "invalid stream type";
    case kErrFileOpen: return "the file cannot be opened";
    case kErrBadVersion: return "a chunk's version is outside 0x30100-0x31001";
    case kErrOutOfMemory: return "out of memory";
    case kErrReadFailed: return "the data cannot be read";
    case kErrWriteFailed: return "the data cannot be written";
    default: return "the data is damaged";
    }
}
}  // namespace

// Only the first error is kept, since later ones tend to follow from it. The kit's error is set at
// the same moment.
void RecordModelError(uint32_t code) {
    if (g_code == 0) {
        g_code = code;
        g_text = DefaultText(code);
        kit::SetError(0, static_cast<int32_t>(code));
    }
}

// A text that says more replaces the default text of the first code.
void RecordModelError(uint32_t code, const std::string& text) {
    // The first code stays even when the text is replaced: kErrEndOfData followed by
    // kErrReadFailed with a text keeps kErrEndOfData and shows the new text. Once a specific text
    // is in, later ones are ignored.
    if (g_code == 0 || g_text == DefaultText(g_code)) {
        if (g_code == 0) {
            g_code = code;
            kit::SetError(0, static_cast<int32_t>(code));
        }
        g_text = text;
    }
}

// Texts longer than 255 characters are cut to fit the buffer.
void RecordModelErrorf(uint32_t code, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    RecordModelError(code, text);
}

// Clears the text as well, so read PendingModelErrorText before calling this.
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

PendingErrorMark MarkPendingErrors() {
    // Reading the kit's error also clears it, so a pending one is put back.
    kit::Error e = kit::GetError();
    if (e.code != 0) kit::SetError(e.owner, e.code);
    return {g_code != 0, e.code != 0};
}

// Drops only errors that arose after the mark; one already pending at that time stays.
void ForgetErrorsSince(const PendingErrorMark& mark) {
    if (!mark.model) ClearModelError();
    if (!mark.kit) kit::GetError();
}

}  // namespace modelfiles
