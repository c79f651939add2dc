// The window stack and the mouse cursor on a real (virtual) display: the
// frame's post-world pass draws the windows, then the cursor over them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/bitmap.h"
#include "input/input.h"
#include "services/direct_input.h"
#include "tests/core/window_fixture.h"
#include "tests/ui/game_dir.h"
#include "ui/game_window.h"
#include "ui/interface_controller.h"

namespace {

using namespace test_pictures;

class CursorOverWindows : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The cursor as the build makes it, and a green panel.
        std::filesystem::path game = GameDir();
        std::filesystem::path cursor = game / "textures/Interface/bayonet_cursor.bmp";
        ASSERT_TRUE(std::filesystem::exists(cursor)) << cursor;
        std::filesystem::create_directories(install_->File("textures/Interface"));
        std::filesystem::copy_file(cursor, install_->File("textures/Interface/bayonet_cursor.bmp"));
        std::filesystem::path fade = game / "menus/Common/blackfade.bmp";
        std::filesystem::create_directories(install_->File("menus/Common"));
        std::filesystem::copy_file(fade, install_->File("menus/Common/blackfade.bmp"));
        WriteBmp(install_->File("menus/panel.bmp"), 64, 64, Solid(0x00FF00));
        WriteBmp(install_->File("menus/backdrop.bmp"), 64, 64, Solid(0x800000));

        input::test::UseFakeDevices(false, true, false);
        devices_ = std::make_unique<DirectInputClass>();
        devices_->Initialize();
        stack_ = std::make_unique<InterfaceControllerClass>();
        cursor_ = std::make_unique<MouseCursorClass>();
        panel_ = new QV_UI::Gadget;
        panel_->SetImage(0, QV_Util::String("panel.bmp"), 0);
        panel_->SetRectLTRB(100, 100, 400, 400);
        screen_.AddGadget(panel_);
        QV_Util::Bitmap* backdrop = new QV_Util::Bitmap(QV_Util::String("backdrop.bmp"));
        backdrop->destRect = {0, 0, 1024, 768};
        backdrop->dirty = true;
        screen_.SetBitmap(0, backdrop);
        screen_.SetFlags(QV_UI::WindowShowsCursor);
        stack_->ShowFirstScreen(&screen_);
    }
    void TearDown() override {
        if (!stack_) return;
        stack_->Shutdown();
        cursor_.reset();
        stack_.reset();
        devices_.reset();
        input::test::UseRealDevices();
        WindowTest::TearDown();
    }

    // One tick's input and updates, then one frame's post-world pass.
    void Frame(int cursorX, int cursorY) {
        input::test::MoveCursor(cursorX, cursorY);
        Updateable::UpdateAll(1.0f / 15, 1);
        Clear(0, 0, 80);
        Renderable::RenderPostWorld();
        Read();
    }
    static bool Near(Rgb c, Rgb want) {
        return std::abs(c.r - want.r) <= 12 && std::abs(c.g - want.g) <= 12 && std::abs(c.b - want.b) <= 12;
    }

    std::unique_ptr<DirectInputClass> devices_;
    std::unique_ptr<InterfaceControllerClass> stack_;
    std::unique_ptr<MouseCursorClass> cursor_;
    GameWindowClass screen_{false};
    QV_UI::Gadget* panel_ = nullptr;
};

const Rgb kGreen{0, 255, 0}, kBackground{128, 0, 0};  // the window's backdrop

TEST_F(CursorOverWindows, CursorIsDrawnAtTheCursorPositionOverTheWindows) {
    ASSERT_EQ(cursor_->Width(), 32);
    ASSERT_EQ(cursor_->Height(), 32);
    Frame(200, 150);
    EXPECT_TRUE(Near(At(120, 300), kGreen));
    EXPECT_TRUE(Near(At(50, 50), kBackground));
    EXPECT_TRUE(Near(At(1000, 700), kBackground));
    // The blade's tip is the hot spot; the picture's black corner lets the
    // window show through.
    Rgb tip = At(200, 150);
    EXPECT_FALSE(Near(tip, kGreen));
    EXPECT_GT(tip.r, 120);
    EXPECT_TRUE(Near(At(200 + 30, 150 + 1), kGreen));
    // Along the blade towards the grip.
    EXPECT_FALSE(Near(At(200 + 10, 150 + 10), kGreen));

    // The cursor follows the mouse; its old place shows the window again.
    Frame(600, 500);
    EXPECT_TRUE(Near(At(200, 150), kGreen));
    EXPECT_FALSE(Near(At(600, 500), kBackground));
    EXPECT_TRUE(Near(At(600 + 30, 500 + 1), kBackground));
}

TEST_F(CursorOverWindows, HiddenCursorIsNotDrawnAndTheFadeCoversTheWindows) {
    screen_.StartFade(1, 0.05f);  // hides the cursor for the fade
    Frame(200, 150);
    EXPECT_TRUE(Near(At(200, 150), kGreen));
    Frame(200, 150);  // the fade has run out: black over everything
    EXPECT_TRUE(Near(At(120, 300), Rgb{0, 0, 0}));
    EXPECT_TRUE(Near(At(50, 50), Rgb{0, 0, 0}));
    cursor_->hidden = 0;
    Frame(200, 150);
    EXPECT_GT(At(200, 150).r, 120);
}

}  // namespace
