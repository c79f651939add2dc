// The QOVA_INPUT_SCRIPT file: events by tick, checked whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/input_script.h"

namespace {

using Kind = InputScriptEvent::Kind;

// The last three lines end in a bare LF, and some lines have blanks before or after their words.
// Button 7, key 255 and the corners 0 0 and 1023 767 are the largest and smallest values tried.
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
        "12 move 1023 767\n"
        "14 wait screen GameScreen 8  \n"
        "14 shot scenario_selection.png\n";
    std::vector<InputScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text, events, error)) << error;
    // Fields that a kind does not use are checked too: b stays 0 for keys and buttons, and text
    // stays empty for all but wait and shot. The wait's text ends at the 8, without the blanks
    // after it.
    const struct {
        int tick;
        Kind kind;
        int a, b;
        const char* text;
    } want[] = {{5, Kind::Move, 0, 0, ""},     {5, Kind::ButtonDown, 0, 0, ""}, {6, Kind::ButtonUp, 7, 0, ""},
                {9, Kind::KeyDown, 45, 0, ""}, {10, Kind::KeyUp, 255, 0, ""},   {12, Kind::Move, 1023, 767, ""},
                {14, Kind::Wait, 0, 0, "screen GameScreen 8"}, {14, Kind::Shot, 0, 0, "scenario_selection.png"}};
    // Asserted before the loop, which indexes want by the number of events and would read past its
    // end if there were one too many.
    ASSERT_EQ(events.size(), std::size(want));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].tick, want[i].tick) << i;
        EXPECT_EQ(events[i].kind, want[i].kind) << i;
        EXPECT_EQ(events[i].a, want[i].a) << i;
        EXPECT_EQ(events[i].b, want[i].b) << i;
        EXPECT_EQ(events[i].text, want[i].text) << i;
    }
}

// One faulty line refuses the whole file and names its line; what was
// read before it is not kept.
TEST(InputScript, RefusesTheWholeFileOnOneFaultyLine) {
    // The line before each of these is a sound one at tick 5, so "3 move 10 10" fails by its tick
    // alone. Limits are tried from just outside: 1024, 768 and -1 for a move, 0 and 256 for a key,
    // 8 for a button.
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
        {"9 wait", "a text to wait for"},
        {"9 wait   ", "a text to wait for"},
        {"9 shot", "a plain file name"},
        {"9 shot ../a.png", "a plain file name"},
        {"9 shot /tmp/a.png", "a plain file name"},
        {"9 shot a.png b.png", "a plain file name"},
        {"9 shot a;b.png", "a plain file name"},
        {"-1 key-down 3", "a tick of 0 or more"},
        {"soon key-down 3", "a tick of 0 or more"},
    };
    for (const auto& c : cases) {
        // The list starts with one blank event, so a count of 1 after the refusal shows that the
        // sound first line was not appended and that the caller's list was not emptied.
        std::vector<InputScriptEvent> events = {InputScriptEvent{}};
        std::string error;
        EXPECT_FALSE(ParseInputScript(std::string("5 key-down 45\n") + c.line + "\n", events, error)) << c.line;
        EXPECT_NE(error.find("line 2: "), std::string::npos) << c.line << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.line << ": " << error;
        EXPECT_EQ(events.size(), 1u) << c.line;
    }
}

// A wait holds the events after it until its line has come (the N-th wait
// for a text until its N-th line); they then come as late as it held.
TEST(InputScript, AWaitHoldsTheRestUntilItsLineAndTheyComeAsLateAsItHeld) {
    const std::string script =
        "5 shot a.png\n"
        "10 wait screen GameScreen 8\n"
        "12 shot b.png\n"
        "20 wait chat hi anna\n"
        "21 shot c.png\n"
        "30 wait screen GameScreen 8\n"
        "31 shot d.png\n";
    // In the second case the line of tick 15 frees the wait due at 10 in tick 16, 6 late, so b
    // comes at 12 + 6 = 18. The chat wait is then due at 26 and freed at 31, 11 late in all, so c
    // comes at 32. The last wait, due at 41, is freed at 51, and d comes at 31 + 21 = 52.
    const struct {
        const char* what;
        std::vector<std::pair<int, std::string>> lines;  // the tick that writes each
        int a, b, c, d;                                    // the ticks of the shots; -1 never
    } cases[] = {
        {"every line early: no delay", {{2, "screen GameScreen 8"}, {11, "chat hi anna"}, {25, "screen GameScreen 8"}},
         5, 12, 21, 31},
        {"each line late: the rest later each time",
         {{15, "screen GameScreen 8"}, {30, "chat hi anna"}, {50, "screen GameScreen 8"}}, 5, 18, 32, 52},
        {"lines that hold the texts",
         {{2, "trace screen GameScreen 8 again"}, {3, "xx chat hi anna"}, {4, "screen GameScreen 8"}}, 5, 12, 21, 31},
        {"a later wait's line before an earlier one's",
         {{3, "chat hi anna"}, {4, "screen GameScreen 8"}, {5, "screen GameScreen 8"}}, 5, 12, 21, 31},
        {"one line passes one wait of its text", {{2, "screen GameScreen 8"}, {3, "chat hi anna"}}, 5, 12, 21, -1},
        {"the second's line never comes", {{4, "screen GameScreen 8"}}, 5, 12, -1, -1},
        {"no line at all", {}, 5, -1, -1, -1},
        {"another text holds", {{4, "screen GameScreen 9"}}, 5, -1, -1, -1},
        {"two lines while the first wait holds", {{15, "screen GameScreen 8"}, {15, "chat hi anna"}}, 5, 18, 27, -1},
    };
    for (const auto& c : cases) {
        std::vector<InputScriptEvent> events;
        std::string error;
        ASSERT_TRUE(ParseInputScript(script, events, error)) << error;
        // A new player for each case, so lines seen in one case cannot free a wait in the next.
        InputScriptPlayer player;
        player.Load(events);
        std::map<std::string, int> shotAt;
        // The latest shot expected is at 52, so 100 ticks leave room to notice one that should
        // never come.
        for (int tick = 1; tick <= 100; ++tick) {
            std::vector<std::string> shots;
            // Events are fed before the tick's lines are written, so a line can free a wait in the
            // following tick at the earliest.
            player.Feed(tick, shots);
            for (const std::string& shot : shots) shotAt[shot] = tick;
            // The tick runs and writes its lines.
            for (const auto& [at, line] : c.lines)
                if (at == tick) player.OnTrace(line);
        }
        // The count is asked first because the index operator would add a missing shot with tick
        // 0.
        const auto at = [&](const char* shot) { return shotAt.count(shot) ? shotAt[shot] : -1; };
        EXPECT_EQ(at("a.png"), c.a) << c.what;
        EXPECT_EQ(at("b.png"), c.b) << c.what;
        EXPECT_EQ(at("c.png"), c.c) << c.what;
        EXPECT_EQ(at("d.png"), c.d) << c.what;
    }
}

// There is no line to name here, so the error is compared whole instead of being searched for its
// parts.
TEST(InputScript, AMissingFileIsRefused) {
    std::vector<InputScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ReadInputScript("/nonexistent/input.txt", events, error));
    EXPECT_EQ(error, "cannot be read");
}

}  // namespace
