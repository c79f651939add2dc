/*
 * Keeps the first nonzero error code in one shared slot until GetError empties it.
 */
#include "kit/error.h"

namespace kit {
namespace {
Error g_pending;
}

void SetError(int32_t owner, int32_t code) {
    if (g_pending.code == 0) g_pending = Error{owner, code};
}

Error GetError() {
    Error e = g_pending;
    g_pending = Error{};
    return e;
}

}  // namespace kit
