#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shell/app.h"
#include "shell/services.h"
#include "win/debug.h"
#include "win/message_box.h"

namespace {

TEST(Startup, KitFailureShowsTwoBoxesAndEndsWithoutShutdown) {
    std::string cwd = std::filesystem::current_path().string();
    setenv("QOVA_INSTALL_PATH", cwd.c_str(), 1);
    setenv("QOVA_TRACE", "1", 1);
    shell_services::ForceKitStartFailureForTest(true);

    win::MessageBoxCapture boxes;
    win::DebugOutputCapture log;
    int result = QovaMain({"qova"});

    shell_services::ForceKitStartFailureForTest(false);
    unsetenv("QOVA_TRACE");
    unsetenv("QOVA_INSTALL_PATH");

    EXPECT_EQ(result, 1);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Could not Initialize the 3D Environment.");
    EXPECT_EQ(boxes.Boxes()[0].title, "QOVA Application Error");
    EXPECT_EQ(boxes.Boxes()[0].icon, win::MessageBoxIcon::Error);
    EXPECT_EQ(boxes.Boxes()[1].text, "Error in initialization!");
    EXPECT_EQ(boxes.Boxes()[1].title, "QOVA Application Error");
    EXPECT_NE(log.Text().find("trace: start 8 StartRenderKit"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("trace: start 9"), std::string::npos);
    EXPECT_EQ(log.Text().find("trace: shutdown"), std::string::npos);
    EXPECT_EQ(log.Text().find("trace: tick"), std::string::npos);
    EXPECT_EQ(AppSettings.quit, 1);
    EXPECT_FALSE(shell_services::HasMainWindow());
}

}  // namespace
