// The QOVA_INPUT_SCRIPT file: events by tick, checked whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/input_script.h"

namespace {

using Kind = InputScriptEvent::Kind;

TEST(InputScript, ReadsEveryKindInTickOrderWithCommentsAndCrLf) {
    // Written by hand: CR LF line ends, a comment, a blank line, two
    // events on one tick.
    const std::string text =
        "# the monitor, then X and a click at the centre\r\n"
        "\r\n"
        "5 move 0 0\r\n"
        "5 button-down 0\r\n"
        "6 button-up 7\r\n"
        "  9 key-down 45\r\n"
        "10 key-up 255\r\n"
        "12 move 1023 767\n";
    std::vector<InputScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, events, error)) << error;
    const struct {
        int tick;
        Kind kind;
        int a, b;
    } want[] = {{5, Kind::Move, 0, 0},     {5, Kind::ButtonDown, 0, 0}, {6, Kind::ButtonUp, 7, 0},
                {9, Kind::KeyDown, 45, 0}, {10, Kind::KeyUp, 255, 0},   {12, Kind::Move, 1023, 767}};
    ASSERT_EQ(events.size(), std::size(want));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].tick, want[i].tick) << i;
        EXPECT_EQ(events[i].kind, want[i].kind) << i;
        EXPECT_EQ(events[i].a, want[i].a) << i;
        EXPECT_EQ(events[i].b, want[i].b) << i;
    }
}

// One faulty line refuses the whole file and names its line; what was
// read before it is not kept.
TEST(InputScript, RefusesTheWholeFileOnOneFaultyLine) {
    const struct {
        const char* line;
        const char* fault;
    } cases[] = {
        {"3 move 10 10", "its tick goes back"},
        {"9 move 1024 10", "inside the 1024 x 768 frame"},
        {"9 move 10 768", "inside the 1024 x 768 frame"},
        {"9 move -1 10", "inside the 1024 x 768 frame"},
        {"9 move 10", "inside the 1024 x 768 frame"},
        {"9 move 10 10 10", "inside the 1024 x 768 frame"},
        {"9 key-down 0", "a key code of 1 to 255"},
        {"9 key-up 256", "a key code of 1 to 255"},
        {"9 key-down 4x", "a key code of 1 to 255"},
        {"9 button-down 8", "a button of 0 to 7"},
        {"9 button-up", "a button of 0 to 7"},
        {"9 button-up 1 2", "a button of 0 to 7"},
        {"9 click 1", "move, key-down, key-up"},
        {"-1 key-down 3", "a tick of 0 or more"},
        {"soon key-down 3", "a tick of 0 or more"},
    };
    for (const auto& c : cases) {
        std::vector<InputScriptEvent> events = {InputScriptEvent{}};
        std::string error;
        EXPECT_FALSE(ParseInputScript(std::string("5 key-down 45\n") + c.line + "\n", events, error)) << c.line;
        EXPECT_NE(error.find("line 2: "), std::string::npos) << c.line << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.line << ": " << error;
        EXPECT_EQ(events.size(), 1u) << c.line;
    }
}

TEST(InputScript, AMissingFileIsRefused) {
    std::vector<InputScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ReadInputScript("/nonexistent/input.txt", events, error));
    EXPECT_EQ(error, "cannot be read");
}

}  // namespace
