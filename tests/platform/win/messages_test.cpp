/*
 * Drives the message boxes and the debug output through capture objects that record what was
 * shown, and reads standard error to see what was logged. A capture works by lifetime: it is made
 * before the calls it is to record and read while it still lives. Echoing debug output to standard
 * error is a separate switch, which the last test turns on for one of its two messages.
 */
#include <gtest/gtest.h>

#include "win/win.h"

TEST(MessageBox, CapturedBoxesGiveTitleTextAndIcon) {
    win::MessageBoxCapture capture;
    win::ShowErrorBox("Failed to start the 3D kit.");
    win::ShowWarningBox("Unable to open data\\base\\GE_Units.txt");
    win::MessageBox("caf\xE9", "Note", win::MessageBoxIcon::Information);
    // The count is asserted, not just expected, because indexing past the end below would be
    // undefined.
    ASSERT_EQ(capture.Boxes().size(), 3u);
    EXPECT_EQ(capture.Boxes()[0].title, "QOVA Application Error");
    EXPECT_EQ(capture.Boxes()[0].text, "Failed to start the 3D kit.");
    EXPECT_EQ(capture.Boxes()[0].icon, win::MessageBoxIcon::Error);
    EXPECT_EQ(capture.Boxes()[1].title, "QOVA Application Warning");
    EXPECT_EQ(capture.Boxes()[1].icon, win::MessageBoxIcon::Warning);
    EXPECT_EQ(capture.Boxes()[2].text, "caf\xE9");  // the game's own narrow text
}

TEST(MessageBox, BoxesAreLoggedToStandardError) {
    win::MessageBoxCapture capture;
    testing::internal::CaptureStderr();
    win::ShowErrorBox("Out of memory.");
    win::MessageBox("caf\xE9", "Note", win::MessageBoxIcon::Information);
    std::string log = testing::internal::GetCapturedStderr();
    // The log is UTF-8 although the box was given a code page byte: 0xE9 goes out as C3 A9.
    EXPECT_EQ(log, "QOVA Application Error: Out of memory.\nNote: caf\xC3\xA9\n");
}

TEST(MessageBox, NestedCapturesTakeTurns) {
    win::MessageBoxCapture outer;
    {
        win::MessageBoxCapture inner;
        win::ShowErrorBox("inner");
        EXPECT_EQ(inner.Boxes().size(), 1u);
    }
    // The inner capture has ended, so this box goes to the outer one, which holds it alone and not
    // the earlier box.
    win::ShowErrorBox("outer");
    ASSERT_EQ(outer.Boxes().size(), 1u);
    EXPECT_EQ(outer.Boxes()[0].text, "outer");
}

TEST(DebugOutput, CapturesTextAndEchoesOnlyWhenAsked) {
    win::DebugOutputCapture capture;
    testing::internal::CaptureStderr();
    win::DebugOutput("Render() - CameraClear failed!\n");
    win::SetDebugOutputEcho(true);
    win::DebugOutput("InitMouse() - Error setting buffer size.\n");
    // Off again so that tests running after this one start without the echo.
    win::SetDebugOutputEcho(false);
    std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(capture.Text(),
              "Render() - CameraClear failed!\nInitMouse() - Error setting buffer size.\n");
    EXPECT_EQ(echoed, "InitMouse() - Error setting buffer size.\n");
}
