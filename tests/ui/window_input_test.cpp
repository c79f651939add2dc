// The window stack ahead of the input controller: a window that takes the
// tick's input keeps it from the battlefield picking (no hook: the game's path).
#include <gtest/gtest.h>

#include <memory>

#include "tests/shell/input_fixture.h"
#include "tests/ui/probe_window.h"
#include "ui/interface_controller.h"
#include "view/input_controller.h"

namespace {

class WindowsBeforePicking : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        controller = std::make_unique<InputControllerClass>(tables.get());
        TheInputHooks.pickRay = [this](int, int, Vec3&, Vec3&) {
            ++rays;
            return false;
        };
        stack.PushWindow(&window);
    }
    void TearDown() override {
        controller.reset();
        InputFixture::TearDown();
    }
    void Tick() {
        Poll();
        controller->Update(kTick);
        EndTick();
    }

    InterfaceControllerClass stack;
    ProbeWindow window{"W", nullptr};
    std::unique_ptr<InputControllerClass> controller;
    int rays = 0;
};

TEST_F(WindowsBeforePicking, WindowTakingTheInputStopsPicking) {
    window.onInput = [] { return true; };
    Tick();
    EXPECT_EQ(rays, 0);
    window.onInput = [] { return false; };
    Tick();
    EXPECT_GT(rays, 0);
}

}  // namespace
