#pragma once
// Errors of the model and animation readers: the pending error code (the
// first since the last query) and a one-line text saying what was wrong.
#include <cstdint>
#include <string>

namespace modelfiles {

enum ModelErrorCode : uint32_t {
    kErrEndOfData = 5,
    kErrInvalidAccess = 13,
    kErrInvalidStreamType = 14,
    kErrFileOpen = 0x80000002u,
    kErrBadVersion = 0x80000004u,
    kErrOutOfMemory = 0x80000013u,
    kErrReadFailed = 0x8000001au,
    kErrWriteFailed = 0x8000001cu,
    // Our own: the data breaks a limit of the format (bad index, count, size).
    kErrBadData = 0x80000100u,
};

// Records a code (in the kit's pending error too); kept only when no error
// is pending.
void RecordModelError(uint32_t code);
// Records a code with the text that explains it (first text kept as well).
void RecordModelError(uint32_t code, const std::string& text);
// The same with a printf-style text.
void RecordModelErrorf(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Returns the pending code (0 for none) and clears code and text.
uint32_t TakePendingModelError();
// The text of the pending error, "" when none was given.
const std::string& PendingModelErrorText();
// Clears code and text without reading them.
void ClearModelError();

// Which errors were pending at a point of a read, so that a failure the
// reader gets over can be forgotten again.
struct PendingErrorMark {
    bool model = false;
    bool kit = false;
};
PendingErrorMark MarkPendingErrors();
// Drops the model error and the kit's pending error recorded since the mark.
void ForgetErrorsSince(const PendingErrorMark& mark);

}  // namespace modelfiles
