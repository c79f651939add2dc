/*
 * Turns a brightness into a gamma ramp on the environment's device and checks the ramp, and the
 * brightness kept afterwards, against worked values. The fixture attaches a recording device; a
 * test then calls SetDisplayGamma and reads the ramp back from that device. The stored brightness
 * outlives a test, and it changes only while a device that accepts the ramp is attached, so the
 * order of attaching and setting matters throughout.
 */
#include <gtest/gtest.h>

#include "environment/display_gamma.h"
#include "environment/env_device.h"
#include "gfx/recording_device.h"

namespace {

// A display whose surface has no gamma control.
class NoGammaDevice : public gfx::RecordingDevice {
public:
    bool SetGammaRamp(const gfx::GammaRamp&) override { return false; }
};

class DisplayGammaTest : public ::testing::Test {
protected:
    void SetUp() override { SetEnvironmentDevice(&device_); }
    void TearDown() override {
        // Must run before the device is detached: without a device the stored brightness would
        // stay at the last test's value.
        SetDisplayGamma(0.5f);
        SetEnvironmentDevice(nullptr);
    }
    gfx::RecordingDevice device_;
};

TEST_F(DisplayGammaTest, BrightnessGivesTheRampBetweenItsEnds) {
    struct Case {
        float brightness;
        uint16_t first, middle, last;  // entries 0, 128 and 255
        float stored;
    };
    // Below 0.5 the top end drops, above it the bottom end rises. For 0.75 the ramp starts at half
    // of 65535, 32767, and entry 128 adds half of 32896, giving 49215. 1.2 is held to 0.999, whose
    // first entry is 0.998 x 65535 = 65403.
    const Case cases[] = {
        {0.5f, 0, 32896, 65535, 0.5f},  // identity: i x 257
        {0.25f, 0, 16448, 32767, 0.25f},
        {0.75f, 32767, 49215, 65535, 0.75f},
        {1.2f, 65403, 65469, 65535, 0.999f},
        {-0.1f, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        SetDisplayGamma(c.brightness);
        const gfx::GammaRamp& r = device_.GetGammaRamp();
        EXPECT_EQ(r.red[0], c.first);
        EXPECT_EQ(r.red[128], c.middle);
        EXPECT_EQ(r.red[255], c.last);
        EXPECT_EQ(r.green, r.red);
        EXPECT_EQ(r.blue, r.red);
        EXPECT_FLOAT_EQ(DisplayBrightness(), c.stored);
    }
    // Every entry of the middle ramp, not only its ends.
    SetDisplayGamma(0.5f);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(device_.GetGammaRamp().red[size_t(i)], i * 257) << i;
}

TEST_F(DisplayGammaTest, ADisplayWithoutGammaKeepsTheStoredBrightness) {
    SetDisplayGamma(0.25f);
    ASSERT_FLOAT_EQ(DisplayBrightness(), 0.25f);
    NoGammaDevice plain;
    SetEnvironmentDevice(&plain);
    SetDisplayGamma(0.75f);
    EXPECT_FLOAT_EQ(DisplayBrightness(), 0.25f);
    EXPECT_EQ(plain.GetGammaRamp(), gfx::GammaRamp::Identity());
    SetEnvironmentDevice(nullptr);
    SetDisplayGamma(0.9f);
    EXPECT_FLOAT_EQ(DisplayBrightness(), 0.25f);
    // TearDown can store 0.5 again only with a device attached that takes the ramp.
    SetEnvironmentDevice(&device_);
}

}  // namespace
