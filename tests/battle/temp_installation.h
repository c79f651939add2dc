#pragma once
// A test fixture whose installation folder is a fresh temporary folder, so
// the game's relative paths ("options.sav") land there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/temp_folder.h"
#include "win/paths.h"

class TempInstallation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.Ok());
        ::setenv("QOVA_INSTALL_PATH", install_.Path().c_str(), 1);
        win::ClearPathCache();
    }
    void TearDown() override {
        ::unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
    }
    TempFolder install_;
};
