#pragma once
// The battle's sides.
#include <cstdint>

// 0 and 1 swap; any other side is its own.
int32_t OpposingSide(int32_t side);
