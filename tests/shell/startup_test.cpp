/*
 * Runs the game's entry point with the kit start forced to fail, then checks the message boxes,
 * the trace and the settings left behind. The trace is read from stderr, so the capture has to
 * enclose the whole call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shell/app.h"
#include "shell/services.h"

namespace {

TEST(Startup, KitFailureShowsTwoBoxesAndEndsWithoutShutdown) {
    std::string cwd = std::filesystem::current_path().string();
    setenv("QOVA_INSTALL_PATH", cwd.c_str(), 1);
    setenv("QOVA_TRACE", "1", 1);
    shell_services::TakeCapturedBoxesForTest();
    shell_services::ForceKitStartFailureForTest(true);

    testing::internal::CaptureStderr();
    int result = QovaMain({"qova"});
    std::string log = testing::internal::GetCapturedStderr();

    // Undone before the checks below: a failed ASSERT leaves the test at once, and the forced
    // failure would then stay on for later tests in this process.
    shell_services::ForceKitStartFailureForTest(false);
    unsetenv("QOVA_TRACE");
    unsetenv("QOVA_INSTALL_PATH");

    EXPECT_EQ(result, 0);
    std::vector<shell_services::CapturedBox> boxes = shell_services::TakeCapturedBoxesForTest();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Could not Initialize the 3D Environment.");
    EXPECT_EQ(boxes[0].title, "QOVA Application Error");
    EXPECT_EQ(boxes[1].text, "Error in initialization!");
    EXPECT_EQ(boxes[1].title, "QOVA Application Error");
    EXPECT_NE(log.find("trace: start 8 StartRenderKit"), std::string::npos);
    // Step 8 is the last one traced: no later step, no shutdown and no tick follows it.
    EXPECT_EQ(log.find("trace: start 9"), std::string::npos);
    EXPECT_EQ(log.find("trace: shutdown"), std::string::npos);
    EXPECT_EQ(log.find("trace: tick"), std::string::npos);
    EXPECT_EQ(AppSettings.quit, 1);
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
}

}  // namespace
