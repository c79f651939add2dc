#include <gtest/gtest.h>

#include "shell/test_switches.h"

namespace {

TEST(TestSwitches, ParsesTheThreeSwitches) {
    struct Case {
        const char *trace, *quit, *shot;
        bool wantTrace;
        int wantQuit, wantShotTick;
        std::string wantShotFile;
    } cases[] = {
        {nullptr, nullptr, nullptr, false, -1, -1, ""},
        {"1", "30", "5:/tmp/f.png", true, 30, 5, "/tmp/f.png"},
        {"0", "0", "0:a:b.png", false, 0, 0, "a:b.png"},
        {"yes", "-3", "x:f.png", false, -1, -1, ""},
        {"1", "30ticks", "7:", true, -1, -1, ""},
        {"1", "99999999999", "12", true, -1, -1, ""},
    };
    for (const Case& c : cases) {
        TestSwitches s = ParseTestSwitches(c.trace, c.quit, c.shot);
        EXPECT_EQ(s.trace, c.wantTrace);
        EXPECT_EQ(s.quitAfterTicks, c.wantQuit);
        EXPECT_EQ(s.screenshotTick, c.wantShotTick);
        EXPECT_EQ(s.screenshotFile, c.wantShotFile);
    }
}

}  // namespace
