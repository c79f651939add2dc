#include <gtest/gtest.h>

#include "battleui/in_game_panel.h"
#include "shell/console_commands.h"
#include "shell/path_debug_lines.h"
#include "simulation/path_finder.h"
#include "simulation/soldier.h"

namespace {

// The console's path display mode picks whose searches are drawn: 0 the
// selected group, 1 the camera's followed unit, 2 everyone.
TEST(PathDebugLines, TheDisplayModePicksTheUnits) {
    ThePathDebugLines = &TheGamePathDebugLines;
    ASSERT_NE(ThePathDebugLines, nullptr);
    soldier inSelected, inOther;
    inSelected.group = 4;
    inOther.group = 7;
    TheSelection.Clear();
    TheSelection.Add(4);

    PathDisplayMode = 0;
    EXPECT_TRUE(ThePathDebugLines->Shows(inSelected));
    EXPECT_FALSE(ThePathDebugLines->Shows(inOther));
    PathDisplayMode = 1;  // no unit is followed
    EXPECT_FALSE(ThePathDebugLines->Shows(inSelected));
    PathDisplayMode = 2;
    EXPECT_TRUE(ThePathDebugLines->Shows(inOther));

    // Without the environment's line batch nothing is drawn.
    EXPECT_EQ(ThePathDebugLines->AddLine({0, 0, 0}, {1, 0, 1}), -1);
    ThePathDebugLines->RemoveLine(-1);

    PathDisplayMode = 0;
    TheSelection.Clear();
    ThePathDebugLines = nullptr;
}

}  // namespace
