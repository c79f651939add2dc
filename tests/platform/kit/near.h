#pragma once
// Shared check for the kit tests: two vectors agree within eps.
#include <gtest/gtest.h>

#include "kit/math.h"

inline void ExpectNear(kit::V3d a, kit::V3d b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
