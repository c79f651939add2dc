#pragma once
// The kit's pending error: the first error recorded since the last query.
#include <cstdint>

namespace kit {

struct Error {
    int32_t owner = 0;  // plug-in or module id, 0 for the kit itself
    int32_t code = 0;   // 0 means no error
};

// Kit-wide codes.
constexpr int32_t kErrorVersion = static_cast<int32_t>(0x80000004);   // version outside the window
constexpr int32_t kErrorNoMemory = static_cast<int32_t>(0x80000013);  // allocation failed
constexpr int32_t kErrorRead = static_cast<int32_t>(0x8000001a);      // read failure
constexpr int32_t kErrorBadArgument = static_cast<int32_t>(0x80000001);

// Records {owner, code} unless an error is already pending.
void SetError(int32_t owner, int32_t code);
// Returns the pending error and clears it ({0, 0} when none).
Error GetError();

}  // namespace kit
