#include "win/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/temp_folder.h"

namespace {

// Whether a new process could take the folder while this one runs.
bool AnotherProcessCouldHold(const std::string& folder) {
    const pid_t child = fork();
    if (child == 0) _exit(win::HoldFolderForTest(folder) ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// One game a folder: held, a second process cannot take it, whatever the
// spelling of the folder's path; another folder (a copy of the
// installation) is held apart; once let go, it can be taken again.
TEST(InstanceLock, AFolderIsHeldByOneProcessUnderAnySpelling) {
    TempFolder install, copy;
    ASSERT_TRUE(install.Ok() && copy.Ok());
    const std::string folder = install.Path().string();
    EXPECT_TRUE(AnotherProcessCouldHold(folder)) << "nobody holds it yet";
    ASSERT_TRUE(win::HoldFolderForTest(folder));
    EXPECT_FALSE(AnotherProcessCouldHold(folder));
    EXPECT_FALSE(AnotherProcessCouldHold(folder + "/."));
    EXPECT_FALSE(AnotherProcessCouldHold(folder + "/../" + install.Path().filename().string()));
    EXPECT_TRUE(AnotherProcessCouldHold(copy.Path().string()));
    win::ReleaseFolderForTest(folder);
    EXPECT_TRUE(AnotherProcessCouldHold(folder));
}
