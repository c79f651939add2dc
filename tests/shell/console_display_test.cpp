// The console drawn into the frame: text printed while it is shown lands
// at its cells, 8 x 14 pixels each, white on the frame.
#include <gtest/gtest.h>

#include "shell/console.h"
#include "tests/core/window_fixture.h"

namespace {

class ConsoleDisplay : public test_pictures::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CreateDebugConsoleOn(DebugConsole::RasterPrinter(window_->GetDevice())));
        TheDebugConsole()->Clear();
    }
    void TearDown() override {
        ConsoleVisible = 0;
        DestroyDebugConsole();
        WindowTest::TearDown();
    }
    // Lit pixels inside cell (column, row).
    int LitInCell(int column, int row) const {
        int lit = 0;
        for (int y = row * 14; y < row * 14 + 14; ++y)
            for (int x = column * 8; x < column * 8 + 8; ++x) {
                test_pictures::Rgb c = At(x, y);
                if (c.r > 128 && c.g > 128 && c.b > 128) ++lit;
            }
        return lit;
    }
};

TEST_F(ConsoleDisplay, PrintedTextAppearsAtItsCellsWhileShown) {
    ConsolePrintf("HH\n\n\n   #");
    // Hidden: nothing is drawn.
    Clear(0, 0, 0);
    DrawDebugConsole();
    Read();
    EXPECT_EQ(LitInCell(0, 0), 0);

    ConsoleVisible = 1;
    Clear(0, 0, 0);
    DrawDebugConsole();
    Read();
    EXPECT_GT(LitInCell(0, 0), 4);
    EXPECT_GT(LitInCell(1, 0), 4);
    EXPECT_GT(LitInCell(3, 3), 4);
    // Empty cells around them stay as the frame was (the first draw keeps
    // the cursor hidden).
    for (auto [column, row] : {std::pair{2, 0}, {0, 1}, {2, 3}, {4, 3}, {3, 4}, {40, 8}})
        EXPECT_EQ(LitInCell(column, row), 0) << column << "," << row;
}

}  // namespace
