#pragma once
// What the in-battle interface tests stand on: the built installation's
// pictures and fonts on the recording device (so windows load what the game
// loads and draw text), the input layer's fake devices with the shell's
// input objects over them, and the net manager, the screens and the
// battle's drawing on the game's seams.
#include <memory>

#include "core/draw_device.h"
#include "core/picture.h"
#include "core/util_library.h"
#include "gfx/recording_device.h"
#include "input/input.h"
#include "network/net_manager.h"
#include "services/input_tables.h"
#include "shell/game_net_seam.h"
#include "shell/hot_keys.h"
#include "shell/interface_seam.h"
#include "shell/screen_seam.h"
#include "ui/game_dir.h"
#include "view/input_controller.h"
#include "win/paths.h"

class InterfaceRig {
protected:
    virtual ~InterfaceRig() = default;
    // One tick of the windows over the fake devices, as each fixture runs it.
    virtual void Tick() = 0;

    // Clicks a point: the cursor there, one tick with the button down, one
    // with it up.
    void Click(int x, int y) {
        input::test::MoveCursor(x, y);
        Tick();
        input::test::PressButton(0);
        Tick();
        input::test::ReleaseButton(0);
        Tick();
    }

    void StartInterface() {
        setenv("QOVA_INSTALL_PATH", GameDir().c_str(), 1);
        win::ClearPathCache();
        QV_Util::ForgetPictures();
        QV_Util::SetDrawDevice(&device);
        QV_Util::Initialize();
        input::test::UseFakeDevices(true, true, false);
        input::test::SetWindowRect({0, 0, 1024, 768});
        TheInputHooks = InputHooks{};
        devices = std::make_unique<GameInput>();
        devices->Initialize();
        tables = std::make_unique<InputClass>();
        tables->Initialize();
        input = std::make_unique<InputControllerClass>(tables.get());
        QV_Net::SetGameSeam(&TheGameNetSeam);
        QV_Net::Init();
        SetScreenSeam(&TheGameScreenSeam);
        SetInterfaceSeam(&TheGameInterfaceSeam);
    }

    void StopInterface() {
        input.reset();
        tables.reset();
        devices.reset();
        input::test::UseRealDevices();
        QV_Net::Shutdown();
        QV_Net::SetGameSeam(nullptr);
        SetScreenSeam(nullptr);
        SetInterfaceSeam(nullptr);
    }

    // After the battle's own teardown steps.
    void StopDrawing() {
        QV_Util::Shutdown();
        QV_Util::SetDrawDevice(nullptr);
        QV_Util::ForgetPictures();
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
    }

    gfx::RecordingDevice device;
    std::unique_ptr<DirectInputClass> devices;
    std::unique_ptr<InputClass> tables;
    std::unique_ptr<InputControllerClass> input;
};
