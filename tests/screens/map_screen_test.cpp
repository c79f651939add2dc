// The map view over the fake devices, on a map preview of a battle of the
// test's own: Back once and the teardown, the local side's briefing and its
// arrows, the battlefield camera under the screen, "PAUSED", and a lost
// session.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "battle/battle_world.h"
#include "battle/scenario.h"
#include "battlefield/map_bounds.h"
#include "network/net_manager.h"
#include "screens/map_screen.h"
#include "screens/message_box_screen.h"
#include "screens/multiplayer_screen.h"
#include "shell/battle_seam.h"
#include "simulation/display_seam.h"
#include "tests/screens/strategic_fixture.h"
#include "ui/text_edit.h"
#include "view/camera.h"

namespace {

using M = MapScreen;
namespace inject = input::test;

// The battle's steps go to the screens' trace, in order with the screens.
class TracedLifeCycle : public BattleLifeCycleSeam, public GameBattleLockStep {
public:
    void Trace(const std::string& line) override { ScreensTestLines().push_back(line); }
    void ShowErrorMessage(const char*) override {}
    // The preview frees the camera as in the game.
    void SetCameraFollowMode(int32_t mode) override { CameraFollow.mode = mode; }
    static std::vector<std::string>& ScreensTestLines();
};

// Each unload of the battle's world deletes what is drawn around it.
class WorldUnloads : public DisplaySeam {
public:
    void DeleteWorldObjects() override { ++count; }
    int count = 0;
};

class MapScreenTest : public StrategicFixture {
protected:
    void SetUp() override {
        StrategicFixture::SetUp();
        SetBattleLifeCycleSeam(&lifeCycle_);
        SetBattleLockStep(&lifeCycle_);
        SetDisplaySeam(&unloads_);
        WriteBattle("first", "St Clair");
        WriteOperation("one", {"first"});
        ASSERT_TRUE(UseOperation("one"));
    }
    void TearDown() override {
        StrategicFixture::TearDown();
        SetBattleLifeCycleSeam(nullptr);
        SetBattleLockStep(nullptr);
        SetDisplaySeam(nullptr);
        SetWorldLoadedForTest(false);
    }
    M& Screen() { return M::Get(); }
    QV_UI::Gadget& Gadget(int id) { return *Screen().GetGadget(id); }
    QV_UI::TextEdit& Briefing() { return static_cast<QV_UI::TextEdit&>(Gadget(M::Briefing)); }
    // The preview, as the scenario selection builds it, and the screen past
    // its fade-in.
    void Open() {
        create_map_preview();
        // The test installation has no world file: an empty battlefield.
        ASSERT_TRUE(WorldLoaded());
        stack->PushWindow(&Screen(), 0);
        for (int i = 0; i < 8; ++i) Tick();
    }
    void ClickGadget(int id) {
        const QV_UI::Rect& r = Gadget(id).GetRect();
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    int CountLines(const std::string& start) {
        return static_cast<int>(std::count_if(Lines().begin(), Lines().end(),
                                              [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }
    size_t FirstLine(const std::string& start) {
        for (size_t i = 0; i < Lines().size(); ++i)
            if (Lines()[i].rfind(start, 0) == 0) return i;
        return Lines().size();
    }

    TracedLifeCycle lifeCycle_;
    WorldUnloads unloads_;
};

std::vector<std::string>& TracedLifeCycle::ScreensTestLines() {
    struct Access : ScreensTest {
        using ScreensTest::Lines;
    };
    return Access::Lines();
}

TEST_F(MapScreenTest, BackTwiceActsOnceTearsThePreviewDownAndGivesTheScenarioSelection) {
    Open();
    EXPECT_EQ(CurrentScreenId, 10);
    ASSERT_NE(TheScenario, nullptr);
    Lines().clear();
    ClickGadget(M::BackButton);
    ClickGadget(M::BackButton);  // within the half second: ignored
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_EQ(TheScenario, nullptr);
    EXPECT_EQ(CountLines("destroy_battle 1 "), 1);
    EXPECT_EQ(CountLines("screen GameScreen 8"), 1);
    // The map view tore the preview down before the selection opened.
    EXPECT_LT(FirstLine("destroy_battle 1 "), FirstLine("screen GameScreen 8"));
    EXPECT_FALSE(Screen().IsOnStack());
    EXPECT_EQ(unloads_.count, 1);
}

TEST_F(MapScreenTest, TheBriefingIsTheLocalSidesAndItsArrowsScrollOnlyWhereThereIsMore) {
    struct Case {
        int side;
        const char* text;
    };
    for (const Case& c : {Case{0, "Allied orders for St Clair."}, Case{1, "Axis orders for St Clair."}, Case{2, ""}}) {
        SetLocalSide(c.side);
        Open();
        EXPECT_EQ(Briefing().GetText(), QV_Util::String(c.text)) << c.side;
        EXPECT_FALSE(Briefing().IsEnabled());
        stack->CloseAllWindows();
    }

    // A briefing that fits: the down arrow does nothing.
    SetLocalSide(0);
    Open();
    ASSERT_LE(Briefing().GetLineCount(), Briefing().GetVisibleLineCount());
    ClickGadget(M::ScrollDown);
    EXPECT_EQ(Briefing().GetFirstVisibleLine(), 0);

    // Two lines more than fit: down twice, then no further; up back to 0.
    std::string longText;
    while (true) {
        longText += "Hold the crossroads until the armour arrives from the west. ";
        Briefing().SetText(QV_Util::String(longText.c_str()), true);
        if (Briefing().GetLineCount() == Briefing().GetVisibleLineCount() + 2) break;
        ASSERT_LT(Briefing().GetLineCount(), Briefing().GetVisibleLineCount() + 2);
    }
    Briefing().SetFirstVisibleLine(0);
    for (int expected : {1, 2, 2}) {
        ClickGadget(M::ScrollDown);
        EXPECT_EQ(Briefing().GetFirstVisibleLine(), expected);
    }
    for (int expected : {1, 0, 0}) {
        ClickGadget(M::ScrollUp);
        EXPECT_EQ(Briefing().GetFirstVisibleLine(), expected);
    }
}

// The screen holds back no input: the camera keys move the camera over the
// preview, and stop doing so once the screen has gone.
TEST_F(MapScreenTest, TheCameraKeysMoveTheCameraWhileTheScreenIsUp) {
    MapBoundsRecord land;
    land.landExtentX = land.landExtentZ = land.usableLandX = land.usableLandZ = 400;
    MapBounds::SetForTest(land);
    Open();
    EXPECT_EQ(Screen().GetFlags() & (QV_UI::WindowModal | QV_UI::WindowStopsInput), 0u);
    EXPECT_FALSE(Screen().HandleInput(kTick));
    auto moved = [this] {
        for (int i = 0; i < 200 && CameraClass::Moving(); ++i) CameraClass::Update(kTick);
        CameraClass::SetPosition(100, 50, 100);
        CameraClass::Update(kTick);
        const Vec3 from = CameraClass::GetPosition();
        inject::PressKey(input::key::W);
        Tick();
        for (int i = 0; i < 4; ++i) CameraClass::Update(kTick);
        inject::ReleaseKey(input::key::W);
        Tick();
        const Vec3 at = CameraClass::GetPosition();
        return at.x != from.x || at.z != from.z;
    };
    EXPECT_TRUE(moved());
    ClickGadget(M::BackButton);
    for (int i = 0; i < 8; ++i) Tick();
    ASSERT_FALSE(Screen().IsOnStack());
    EXPECT_FALSE(moved());
    MapBounds::SetForTest({});
}

TEST_F(MapScreenTest, PausedIsDrawnOnlyWhileTheGameIsPaused) {
    Open();
    ASSERT_NE(TheNetManager, nullptr);
    auto pausedDrawn = [this] {
        texts().clear();
        Tick();
        for (const QV_UI::DrawnText& t : texts())
            if (t.text == QV_Util::String("PAUSED")) return t.x == 462.0f && t.y == 309.0f;
        return false;
    };
    EXPECT_FALSE(pausedDrawn());
    TheNetManager->SetPaused(true);
    EXPECT_TRUE(pausedDrawn());
    TheNetManager->SetPaused(false);
    EXPECT_FALSE(pausedDrawn());
}

// A lost session: the multiplayer screen after 0.5 s, no teardown; the
// world goes when the screen closes.
TEST_F(MapScreenTest, ALostSessionLeadsToTheMultiplayerScreenWithoutATeardown) {
    Open();
    Lines().clear();
    HandleLostSession();
    for (int i = 0; i < 7; ++i) Tick();
    EXPECT_FALSE(MultiplayerScreen::Get().IsOnStack());
    for (int i = 0; i < 2; ++i) Tick();
    EXPECT_TRUE(MultiplayerScreen::Get().IsOnStack());
    EXPECT_FALSE(Screen().IsOnStack());
    EXPECT_EQ(CountLines("destroy_battle"), 0);
    EXPECT_NE(TheScenario, nullptr);
    EXPECT_EQ(unloads_.count, 1);
}

}  // namespace
