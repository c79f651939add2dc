/*
 * Checks how switch texts become settings, by two routes: directly through ParseTestSwitches, and
 * from environment variables through ReadTestSwitches, whose result CurrentTestSwitches hands
 * back. In both, a number that is missing or malformed comes out as -1.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "shell/test_switches.h"

namespace {

// A number must be the whole text, so "30ticks" gives -1, as do "-3" and the too large
// "99999999999". A shot splits at its first colon: "0:a:b.png" is tick 0 and file "a:b.png".
// Without a file, as in "7:", the tick is dropped too.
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

// A bad pair does not stop the ones after it: of the five parts in the second case only 20 and 90
// remain. The single screenshotTick follows the first pair kept.
TEST(TestSwitches, ScreenShotsComeInPairsAndMalformedPairsAreLeftOut) {
    using Shots = std::vector<std::pair<int, std::string>>;
    struct Case {
        const char* shot;
        Shots want;
    } cases[] = {
        {"20:a.png,80:b.png", {{20, "a.png"}, {80, "b.png"}}},
        {"20:a.png,,x:c.png,7:,90:d.png", {{20, "a.png"}, {90, "d.png"}}},
        {"5:/tmp/f.png", {{5, "/tmp/f.png"}}},
        {",", {}},
    };
    for (const Case& c : cases) {
        TestSwitches s = ParseTestSwitches(nullptr, nullptr, c.shot);
        EXPECT_EQ(s.screenshots, c.want) << c.shot;
        EXPECT_EQ(s.screenshotTick, c.want.empty() ? -1 : c.want[0].first) << c.shot;
    }
}

TEST(TestSwitches, TheSeedIsAWholeNumberOrTheClock) {
    // The switches outlive the test, so the earlier ones are put back at the end.
    const TestSwitches saved = CurrentTestSwitches();
    for (auto [text, want] : std::vector<std::pair<const char*, int>>{{"12345", 12345}, {"0", 0}, {"-4", -1}, {"x", -1}}) {
        setenv("QOVA_SEED", text, 1);
        ReadTestSwitches();
        EXPECT_EQ(CurrentTestSwitches().seed, want) << text;
    }
    unsetenv("QOVA_SEED");
    ReadTestSwitches();
    EXPECT_EQ(CurrentTestSwitches().seed, -1);
    SetTestSwitchesForTest(saved);
}

TEST(TestSwitches, TheNetPortIsAPortOrTheGamesOwn) {
    const TestSwitches saved = CurrentTestSwitches();
    // Both ends of the range 1 to 65535 are tried with their outer neighbours, 0 and 65536.
    for (auto [text, want] : std::vector<std::pair<const char*, int>>{
             {"40000", 40000}, {"1", 1}, {"65535", 65535}, {"65536", -1}, {"0", -1}, {"-5", -1}, {"12a", -1}, {"", -1}}) {
        setenv("QOVA_NET_PORT", text, 1);
        ReadTestSwitches();
        EXPECT_EQ(CurrentTestSwitches().netPort, want) << text;
    }
    unsetenv("QOVA_NET_PORT");
    ReadTestSwitches();
    EXPECT_EQ(CurrentTestSwitches().netPort, -1);
    SetTestSwitchesForTest(saved);
}

}  // namespace
