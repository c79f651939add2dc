#pragma once
// Where a world point lands on the screen through a view and projection
// (row vectors, as the device takes them), for the drawing tests.
#include "gfx/device.h"

namespace display_test {

struct Pixel {
    int x, y;
};

inline Pixel Project(const gfx::Matrix& viewProjection, float x, float y, float z, int width, int height) {
    const float in[4] = {x, y, z, 1};
    float out[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c] += in[r] * viewProjection.m[r][c];
    return {int((out[0] / out[3] + 1) * 0.5f * float(width)), int((1 - out[1] / out[3]) * 0.5f * float(height))};
}

}  // namespace display_test
