// A machine without a sound device runs silent: the null output opens,
// plays nothing and says so.
#include "audio/audio.h"

#include <gtest/gtest.h>

TEST(AudioOutput, NullOutputIsSilentAndPlaysNothing) {
    std::unique_ptr<audio::Output> outputs[] = {audio::OpenNullOutput(), audio::OpenOutput(0, 24)};
    for (const auto& output : outputs) {
        ASSERT_NE(output, nullptr);
        EXPECT_TRUE(output->Silent());
        EXPECT_FALSE(output->PlayOnce2D("Data/Effects/click.wav"));
    }
}
