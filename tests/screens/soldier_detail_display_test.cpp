// The soldier detail page on a real (virtual) display, pushed over a
// finished battle: the local side's icons, the first group's rows, the
// award picture; one award later the count shown is one lower. Each frame
// is also saved (QOVA_SOLDIER_DETAIL_SHOTS names a folder) for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/data_bases.h"
#include "core/util_library.h"
#include "input/input.h"
#include "network/net_manager.h"
#include "screens/soldier_detail_screen.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "shell/game_net_seam.h"
#include "tests/core/window_fixture.h"
#include "tests/screens/soldier_detail_fixture.h"
#include "tests/ui/game_dir.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"
#include "view/input_controller.h"
#include "win/paths.h"

namespace {

using namespace test_pictures;

class SoldierDetailDisplay : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        setenv("QOVA_INSTALL_PATH", GameDir().c_str(), 1);
        win::ClearPathCache();
        QV_Util::ForgetPictures();
        QV_Util::Initialize();
        input::test::UseFakeDevices(true, true, false);
        input::test::SetWindowRect({0, 0, 1024, 768});
        TheInputHooks = InputHooks{};
        devices_ = std::make_unique<DirectInputClass>();
        devices_->Initialize();
        tables_ = std::make_unique<InputClass>();
        tables_->Initialize();
        QV_Net::SetGameSeam(&TheGameNetSeam);
        QV_Net::Init();
        stack_ = std::make_unique<InterfaceControllerClass>();
        load_data_bases();
        fixture_.Build();
        QV_UI::SetTextRecorder(&Record);
    }
    void TearDown() override {
        QV_UI::SetTextRecorder(nullptr);
        if (stack_) stack_->CloseAllWindows();
        stack_.reset();
        fixture_.TearDown();
        free_data_base_tables();
        tables_.reset();
        devices_.reset();
        input::test::UseRealDevices();
        QV_Net::Shutdown();
        QV_Net::SetGameSeam(nullptr);
        QV_Util::Shutdown();
        WindowTest::TearDown();
    }

    void Tick() {
        devices_->Update(1.0f / 15);
        stack_->HandleInput(1.0f / 15);
        stack_->Update(1.0f / 15);
        tables_->Update(1.0f / 15);
    }
    void Click(int x, int y) {
        input::test::MoveCursor(x, y);
        Tick();
        input::test::PressButton(0);
        Tick();
        input::test::ReleaseButton(0);
        Tick();
    }
    // One frame drawn and read back, saved under the name when asked.
    void Draw(const char* name) {
        Texts().clear();
        Clear(0, 0, 0);
        stack_->Render();
        Read();
        if (const char* folder = std::getenv("QOVA_SOLDIER_DETAIL_SHOTS"))
            window_->SaveFrame((std::filesystem::path(folder) / name).string());
    }
    static std::string CountShown() {
        std::string found;
        for (const QV_UI::DrawnText& t : Texts())
            if (std::fabs(t.x - 50) < 0.5f && std::fabs(t.y - 386) < 0.5f) found = t.text.GetNarrow();
        return found;
    }
    static std::vector<QV_UI::DrawnText>& Texts() {
        static std::vector<QV_UI::DrawnText> texts;
        return texts;
    }
    static void Record(const QV_UI::DrawnText& drawn) { Texts().push_back(drawn); }

    std::unique_ptr<DirectInputClass> devices_;
    std::unique_ptr<InputClass> tables_;
    std::unique_ptr<InterfaceControllerClass> stack_;
    FinishedBattle fixture_;
};

bool Greenish(Rgb c) { return c.g > c.r + 40 && c.g > c.b + 40; }
bool Parchment(Rgb c) { return c.r > 170 && c.g > 170 && c.b > 140; }

}  // namespace

TEST_F(SoldierDetailDisplay, ShowsTheLocalSidesGroupsRowsAndAwardAndAnAwardLowersTheCount) {
    // Values to show: Miller's attributes with a raise and a loss, Hobbs
    // wounded with two awards.
    soldier& miller = *fixture_.squadMen[0];
    miller.facts.experience = 640;
    miller.facts.marksmanship = 520;
    miller.facts.skill_11 = 300;
    miller.facts.skill_12 = 450;
    miller.facts.close_combat_skill = 800;
    miller.facts.weapon_handling = 150;
    miller.facts.skill_gains[0] = 40;
    miller.facts.skill_gains[1] = -20;
    miller.facts.statistics[3] = 2;
    miller.facts.statistics[0] = 1;
    soldier& hobbs = *fixture_.squadMen[1];
    hobbs.health = 2;
    hobbs.facts.results[2] = 1;
    hobbs.facts.results[5] = 1;
    SoldierDetailScreen& page = SoldierDetailScreen::Get();
    stack_->PushWindow(&page, 0);
    for (int i = 0; i < 20 && page.IsFading(); ++i) Tick();
    ASSERT_FALSE(page.IsFading());
    // Kind 3 of the US awards.
    for (int i = 0; i < 3; ++i) Click(118, 414);
    ASSERT_EQ(page.GetSelectedKind(), 3);
    Draw("soldier_detail_1.png");

    // The squad's icon in the first slot, in the Allied olive.
    const Rgb icon = At(804, 254);
    EXPECT_NEAR(icon.r, 70, 12);
    EXPECT_NEAR(icon.g, 100, 12);
    EXPECT_NEAR(icon.b, 60, 12);
    // The first row: its statistics field, a full green health bar.
    EXPECT_TRUE(Parchment(At(524, 268)));
    EXPECT_TRUE(Greenish(At(344, 273)));
    // The bronze lozenge of the kind in the award picture's middle.
    const Rgb award = At(98, 351);
    EXPECT_GT(award.r, award.b + 40);
    EXPECT_EQ(CountShown(), "2");

    Click(720, 253 + 14);
    EXPECT_EQ(fixture_.squadMen[0]->facts.results[3], 1);
    Draw("soldier_detail_2.png");
    EXPECT_EQ(CountShown(), "1");
}
