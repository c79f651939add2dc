#pragma once
// Installation folders made current for a test, as start-up finds them: the
// source tree's data with its data bases loaded, and the folders of the
// sources and of the game the build lays out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "battle/data_bases.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "win/message_box.h"
#include "win/paths.h"

// The test environment names the source and game folders; without it they
// are found from this file and the test's working folder (build/tests).
inline std::filesystem::path SourceDir() {
    if (const char* dir = std::getenv("QOVA_SOURCE_DIR")) return dir;
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}
inline std::filesystem::path GameDir() {
    if (const char* dir = std::getenv("QOVA_GAME_DIR")) return dir;
    return std::filesystem::current_path().parent_path() / "game";
}

// Makes an installation folder current for the test, as start-up does,
// with empty tables and default tuning values.
class AtInstallation : public ::testing::Test {
protected:
    explicit AtInstallation(std::filesystem::path folder) : folder_(std::move(folder)) {}
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        ::setenv("QOVA_INSTALL_PATH", folder_.c_str(), 1);
        win::ClearPathCache();
        free_data_base_tables();
        reset_tuning_defaults();
    }
    void TearDown() override {
        free_data_base_tables();
        reset_tuning_defaults();
        ::unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        std::filesystem::current_path(previous_);
    }
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

// The data sources, loaded.
class DemoData : public AtInstallation {
protected:
    DemoData() : AtInstallation(SourceDir()) {}
    void SetUp() override {
        AtInstallation::SetUp();
        load_data_bases();
    }
    win::MessageBoxCapture boxes_;
};
