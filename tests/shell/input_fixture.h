/*
 * Each test gets its own device poller and input tables, built over fake devices and destroyed at
 * the end. SetUp puts the shared globals into known values before it creates either object, and
 * TearDown destroys both before it brings the real devices back. A test sets the fake input, calls
 * Poll, looks at the result and then calls EndTick, or calls Tick for both steps.
 */
#pragma once
// Devices, tables and hooks for the input tests: fake devices in a window at
// (100, 50) of 1024 x 768, the screen, chat and brightness held here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "environment/static_models.h"
#include "input/input.h"
#include "services/input_tables.h"
#include "shell/hot_keys.h"
#include "ui/current_screen.h"
#include "view/input_controller.h"
#include "win/debug.h"

class InputFixture : public ::testing::Test {
protected:
    static constexpr float kTick = 1.0f / 15;
    static constexpr int kLeft = 100, kTop = 50;

    void SetUp() override {
        input::test::UseFakeDevices(true, true, false);
        input::test::SetWindowRect({kLeft, kTop, kLeft + 1024, kTop + 768});
        TheInputHooks = InputHooks{};
        screen = InBattleScreenId;
        TellChatTyping(false);
        TheInputHooks.displayBrightness = [this] { return brightness; };
        // Held within 0 to 0.999, so a gamma of 1.5 is kept as 0.999.
        TheInputHooks.setDisplayGamma = [this](float b) { brightness = std::clamp(b, 0.0f, 0.999f); };
        SpaceHeldFlag = 0;
        NearTreeClipDistanceSq = 225;
        devices = std::make_unique<GameInput>();
        initialized = devices->Initialize();
        log = capture.Text();
        tables = std::make_unique<InputClass>();
        tables->Initialize();
    }

    void TearDown() override {
        tables.reset();
        devices.reset();
        // The lambdas set in SetUp hold this fixture's address, so the hooks are emptied before it
        // goes.
        TheInputHooks = InputHooks{};
        TellChatTyping(false);
        input::test::UseRealDevices();
        CurrentScreenId = 0;
    }

    // The devices' poll; EndTick clears the tables as the tick's last input step.
    void Poll(float seconds = kTick) { devices->Update(seconds); }
    void EndTick() { tables->Update(kTick); }
    void Tick(float seconds = kTick) {
        Poll(seconds);
        EndTick();
    }
    // Cursor in client pixels.
    void MoveTo(int x, int y) { input::test::MoveCursor(kLeft + x, kTop + y); }
    KeyboardState& Keys() { return *tables->Keyboard(); }
    MouseButtonState& Buttons() { return *tables->Mouse(); }

    win::DebugOutputCapture capture;
    std::unique_ptr<DirectInputClass> devices;
    std::unique_ptr<InputClass> tables;
    bool initialized = false;
    std::string log;
    // A reference, so a test that writes to screen changes the global itself.
    int& screen = CurrentScreenId;
    float brightness = 0.5f;
};
