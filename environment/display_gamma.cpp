// The display's gamma ramp.
#include "environment/display_gamma.h"

#include "environment/env_device.h"
#include "gfx/device.h"

namespace {
// Turns a brightness into a ramp of 256 entries, the same for red, green and blue, and hands it to
// the device. The stored brightness changes only after the device accepts the ramp, so it matches
// the last ramp that took effect.
float g_brightness = 0.5f;
}  // namespace

float DisplayBrightness() { return g_brightness; }

void SetDisplayGamma(float brightness) {
    // Not-a-number fails both comparisons and becomes 0.
    float b = brightness >= 0.999f ? 0.999f : brightness > 0 ? brightness : 0.0f;
    gfx::Device* device = EnvironmentDevice();
    if (!device) return;
    double low = 0, high = 0;
    if (b >= 0.5f) {
        // A brightness of 0.75 runs the ramp from 32767.5 to 65535, and 0.25 runs it from 0 to
        // 32767.5.
        low = (double(b) - 0.5) * 131070.0;
        high = 65535.0;
    } else {
        high = double(b) * 131070.0;
    }
    gfx::GammaRamp ramp;
    // Dividing last keeps whole steps whole: 0.5 gives exactly i x 257.
    for (int i = 0; i < 256; ++i) {
        auto v = uint16_t(uint32_t(low + double(i) * (high - low) / 255.0));
        ramp.red[size_t(i)] = ramp.green[size_t(i)] = ramp.blue[size_t(i)] = v;
    }
    if (!device->SetGammaRamp(ramp)) return;
    g_brightness = b;
}
