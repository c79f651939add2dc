#pragma once
// Tests that build scripted battles on the demo installation without a
// window: the game is started windowless around each test, and the test is
// skipped where the world its battles are fought on is not built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "battlefield/demo_installation.h"
#include "shell/scripted_battle.h"

class WindowlessBattleTest : public ::testing::Test {
protected:
    // WORLD: the world file under models\world that the battles need.
    explicit WindowlessBattleTest(std::string world) : world_(std::move(world)) {}

    void SetUp() override {
        if (!std::filesystem::exists(GameDir() / "models" / "world" / world_))
            GTEST_SKIP() << world_ << " is not built";
        std::string error;
        ASSERT_TRUE(StartWindowless(GameDir().string(), error)) << error;
        started_ = true;
    }
    void TearDown() override {
        battle_.Destroy();
        if (started_) StopWindowless();
    }

    ScriptedBattle battle_;

private:
    std::string world_;
    bool started_ = false;
};
