// The overlay map and the jump map: their conversions and the camera arrow
// as pure functions, and over a small headless battle (fake input devices,
// the recording device) the visibility rule, icon clicks, Fire on an icon,
// the territory and location drawing, and the jump map's clicks over a
// sloped land. Expected values are the maps' rules as literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "battle/battle_world.h"
#include "battle/options.h"
#include "battlefield/map_bounds.h"
#include "battlefield/terrain_map.h"
#include "battleui/in_game_panel.h"
#include "battleui/jump_map_screen.h"
#include "battleui/map_geometry.h"
#include "battleui/order_plotting.h"
#include "battleui/overlay_map_screen.h"
#include "core/bitmap.h"
#include "core/picture_files.h"
#include "core/temp_folder.h"
#include "environment/environment.h"
#include "environment/land_world.h"
#include "environment/world_layout.h"
#include "input/input.h"
#include "support/game_environment.h"
#include "win/paths.h"
#include "gfx/kit_render.h"
#include "network/order_events.h"
#include "platform/gfx/kit_scene.h"
#include "view/camera.h"
#include "shell/game_tick.h"
#include "simulation/group_fixture.h"
#include "support/single_players.h"
#include "tests/battleui/interface_rig.h"
#include "ui/interface_controller.h"

namespace {

constexpr float kTick = 1.0f / 15;

// The overlay's picture area, and a square and a 2:1 battlefield.
MapView Overlay(float w, float d, int turns) { return {245, 50, 533, 533, w, d, turns}; }

TEST(MapGeometry, TheOverlayWithTwoQuarterTurnsPutsTheOriginBottomRight) {
    float sx = 0, sy = 0;
    MapWorldToScreen(Overlay(540, 540, 2), 0, 0, sx, sy);
    EXPECT_NEAR(sx, 778, 1e-3);
    EXPECT_NEAR(sy, 583, 1e-3);
    MapWorldToScreen(Overlay(540, 540, 2), 540, 540, sx, sy);
    EXPECT_NEAR(sx, 245, 1e-3);
    EXPECT_NEAR(sy, 50, 1e-3);
}

TEST(MapGeometry, EveryTurnOnSquareAndWideWorldsRoundTripsAndFillsThePicture) {
    struct World {
        float w, d;
    } worlds[] = {{540, 540}, {1000, 500}};
    // The overlay's picture and the jump map's square: left, top, right, bottom.
    struct Picture {
        const char* name;
        float left, top, right, bottom;
    } pictures[] = {{"overlay", 245, 50, 778, 583}, {"jump map", 839, 5, 1019, 185}};
    for (const Picture& p : pictures)
        for (const World& world : worlds)
            for (int r = 0; r < 4; ++r) {
                SCOPED_TRACE(std::string(p.name) + " " + std::to_string(int(world.w)) + " r " + std::to_string(r));
                const MapView view{p.left, p.top, p.right - p.left, p.bottom - p.top, world.w, world.d, r};
                // Where world (0, 0) lands for each turn: top-left, top-right,
                // bottom-right, bottom-left.
                const float origin[4][2] = {
                    {p.left, p.top}, {p.right, p.top}, {p.right, p.bottom}, {p.left, p.bottom}};
                float sx = 0, sy = 0;
                MapWorldToScreen(view, 0, 0, sx, sy);
                EXPECT_NEAR(sx, origin[r][0], 1e-3);
                EXPECT_NEAR(sy, origin[r][1], 1e-3);
                // The four corners of the world land on the four of the picture.
                std::vector<std::pair<int, int>> corners;
                for (float x : {0.0f, world.w})
                    for (float z : {0.0f, world.d}) {
                        MapWorldToScreen(view, x, z, sx, sy);
                        EXPECT_TRUE(std::abs(sx - p.left) < 1e-3 || std::abs(sx - p.right) < 1e-3) << sx;
                        EXPECT_TRUE(std::abs(sy - p.top) < 1e-3 || std::abs(sy - p.bottom) < 1e-3) << sy;
                        corners.emplace_back(int(std::lround(sx)), int(std::lround(sy)));
                    }
                std::sort(corners.begin(), corners.end());
                EXPECT_EQ(std::unique(corners.begin(), corners.end()), corners.end()) << "distinct";
                for (float x : {0.0f, 13.7f, world.w * 0.31f, world.w - 2.5f})
                    for (float z : {0.0f, 101.3f, world.d * 0.77f, world.d}) {
                        float bx = 0, bz = 0;
                        MapWorldToScreen(view, x, z, sx, sy);
                        MapScreenToWorld(view, sx, sy, bx, bz);
                        EXPECT_NEAR(bx, x, 0.01);
                        EXPECT_NEAR(bz, z, 0.01);
                    }
            }
}

TEST(MapGeometry, TheCameraArrowTurnsWithTheHeadingAndTheMap) {
    struct Case {
        float heading;
        int turns;
        float corners[4][2];  // before the move to (100, 50)
    } cases[] = {
        // 45 degrees less 45: unturned.
        {45, 0, {{-16, 0}, {0, 0}, {-16, 16}, {0, 16}}},
        // A quarter turn about (0, -1, 0): (x, z) becomes (-z, x).
        {135, 0, {{0, -16}, {0, 0}, {-16, -16}, {-16, 0}}},
        {45, 1, {{0, -16}, {0, 0}, {-16, -16}, {-16, 0}}},
        // Half round: (x, z) becomes (-x, -z).
        {45, 2, {{16, 0}, {0, 0}, {16, -16}, {0, -16}}},
    };
    for (const Case& c : cases) {
        float got[4][2];
        CameraArrowCorners(100, 50, c.heading, c.turns, got);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i][0], c.corners[i][0] + 100, 1e-3) << c.heading << " r " << c.turns << " corner " << i;
            EXPECT_NEAR(got[i][1], c.corners[i][1] + 50, 1e-3) << c.heading << " r " << c.turns << " corner " << i;
        }
    }
}

}  // namespace

// Groups in the table: 0 an own group without a type, 1 an own squad, 2 an
// enemy squad, 3 another own squad, on a 400-unit square battlefield with
// the maps unturned.
class BattleMapsTest : public GroupFixture, public InterfaceRig {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        // Icon 1 of each side's group icons for every type.
        for (int row = 0; row < Group_data_base->count; ++row) Group_data_base->rows[row][22] = 1;
        StartInterface();
        TheNetManager->SetPhase(4);
        TheOptions = &options;
        options.side = 0;
        options.jump_map = 1;
        options.overlay_rotation = 0;
        options.enemy_always_visible = 0;
        players.emplace(0);
        QAI::CMapManager::Init();
        QAI::CMapManager::CreateGrid(4, 4);
        terrain.world_extent_x = terrain.world_extent_z = 400;
        TheTerrainMap = &terrain;
        TheOrderPlottingController = &plotter;
        stack = std::make_unique<InterfaceControllerClass>();
        untyped = Build(3001, 0);
        untyped->type_row = -1;
        own = Build(3001, 0);
        enemy = Build(3001, 1);
        second = Build(3001, 0);
        untyped->centre = {50, 0, 50};
        own->centre = {100, 0, 100};
        enemy->centre = {300, 0, 200};
        second->centre = {100, 0, 300};
        // Orders are plotted for whole groups.
        battle->cycle_level = 2;
        TheSelection.Clear();
        stack->PushWindow(&InGamePanel::Get(), 0);
    }

    void TearDown() override {
        stack->CloseAllWindows();
        for (GameWindowClass* w : std::initializer_list<GameWindowClass*>{
                 &InGamePanel::Get(), &OverlayMapScreen::Get(), &JumpMapScreen::Get()})
            w->Close();
        stack.reset();
        DebugShowAll = 0;
        TheOrderPlottingController = nullptr;
        TheTerrainMap = nullptr;
        QAI::CMapManager::Shutdown();
        TheSelection.Clear();
        StopInterface();
        players.reset();
        TheOptions = nullptr;
        StopDrawing();
        GroupFixture::TearDown();
    }

    void Tick() override {
        devices->Update(kTick);
        consumed = stack->HandleInput(kTick);
        stack->Update(kTick);
        tables->Update(kTick);
    }
    // The overlay built and shown through its toggle, as the HUD switch does.
    void ShowOverlay() {
        OverlayMapScreen::Get().Open();
        OverlayMapScreen::Toggle();
        ASSERT_TRUE(OverlayMapScreen::Get().IsOnStack());
        ASSERT_EQ(options.overlay_map_shown, 1);
        Tick();
    }
    // Whether the last render drew a screen quad whose first corner is the
    // pixel (left, top).
    const gfx::RecordedDraw* DrawAt(int left, int top) const {
        for (const gfx::RecordedDraw& d : device.Draws()) {
            if (d.fvf != gfx::FvfScreen || d.vertices.size() < sizeof(gfx::ScreenVertex)) continue;
            gfx::ScreenVertex v;
            std::memcpy(&v, d.vertices.data(), sizeof v);
            if (std::abs(v.x - (float(left) - 0.5f)) < 0.01f && std::abs(v.y - (float(top) - 0.5f)) < 0.01f) return &d;
        }
        return nullptr;
    }
    bool DrewAt(int left, int top) const { return DrawAt(left, top) != nullptr; }
    void RenderAll() {
        device.ClearLog();
        stack->Render();
    }

    std::unique_ptr<InterfaceControllerClass> stack;
    OrderPlottingController plotter;
    QV_AI::AIOptionsC options;
    std::optional<SinglePlayers> players;
    terrain_map terrain;
    full_group* untyped = nullptr;
    full_group* own = nullptr;
    full_group* enemy = nullptr;
    full_group* second = nullptr;
    bool consumed = false;
};

TEST_F(BattleMapsTest, IconsCountTypedGroupsOfEachSideAndAnIconClickSelectsItsOwnGroup) {
    ShowOverlay();
    OverlayMapScreen& map = OverlayMapScreen::Get();
    EXPECT_EQ(map.OwnIconGroup(0), own->index);
    EXPECT_EQ(map.OwnIconGroup(1), second->index);
    EXPECT_EQ(map.OwnIconGroup(2), -1);
    EXPECT_EQ(map.EnemyIconGroup(0), enemy->index);
    EXPECT_EQ(map.EnemyIconGroup(1), -1);
    // Own squad at (100, 100): screen (378.25, 183.25), its icon 38 x 31.
    EXPECT_EQ(map.OwnIcon(0)->GetRect(), (QV_UI::Rect{359, 168, 397, 199}));
    // The second squad at (100, 300): screen (378.25, 449.75).
    Click(378, 449);
    EXPECT_EQ(TheSelection.GetCount(), 1);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), second->index) << "not the group of monitor 1";
    EXPECT_TRUE(consumed);
    Click(378, 183);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), own->index);

    // At the map's corner, and an enemy seen beyond its edge: their icons
    // stay on the map picture (245, 50) - (778, 583), not over the frame.
    own->centre = {0, 0, 0};
    enemy->centre = {420, 0, 400};
    TheNetManager->SetPhase(4);
    enemy->visibility = 3;
    Tick();
    EXPECT_EQ(map.OwnIcon(0)->GetRect(), (QV_UI::Rect{245, 50, 283, 81}));
    EXPECT_EQ(map.EnemyIcon(0)->GetRect(), (QV_UI::Rect{740, 552, 778, 583}));
}

TEST_F(BattleMapsTest, EnemiesShowByPhaseSightAndTheShowAllSwitches) {
    struct Case {
        const char* what;
        int phase, visibility;
        bool showAll, aid;
        bool onOverlay, onJumpMap;
    } cases[] = {
        {"deployment, spotted", 3, 3, false, false, false, false},
        {"deployment, spotted, show-all", 3, 3, true, false, true, true},
        {"deployment, all-units aid", 3, 0, false, true, true, false},
        {"battle, spotted", 4, 3, false, false, true, true},
        {"battle, unseen", 4, 0, false, false, false, false},
        {"battle, unseen, all-units aid", 4, 0, false, true, true, true},
    };
    ShowOverlay();
    stack->PushWindow(&JumpMapScreen::Get(), 0);
    // Enemy at (300, 200): the overlay's (644.75, 316.5), the jump map's
    // (974, 95).
    for (const Case& c : cases) {
        TheNetManager->SetPhase(c.phase);
        enemy->visibility = c.visibility;
        DebugShowAll = c.showAll ? 1 : 0;
        options.enemy_always_visible = c.aid ? 1 : 0;
        Tick();
        EXPECT_EQ(OverlayMapScreen::IsEnemyShown(*enemy), c.onOverlay) << c.what;
        EXPECT_EQ(OverlayMapScreen::PickEnemyGroup(644, 316) == enemy, c.onOverlay) << c.what;
        EXPECT_EQ(JumpMapScreen::IsGroupShown(*enemy), c.onJumpMap) << c.what;
        RenderAll();
        EXPECT_EQ(DrewAt(644 - 19, 316 - 15), c.onOverlay) << c.what << ": the icon";
        EXPECT_EQ(DrewAt(974, 95), c.onJumpMap) << c.what << ": the dot";
    }
}

TEST_F(BattleMapsTest, FireOnAVisibleEnemyIconOrdersAnAttackOnItsGroup) {
    ShowOverlay();
    InGamePanel::SelectUnit(own->first_unit->index);
    ASSERT_EQ(TheSelection.GetPrimaryIndex(), own->index);
    enemy->visibility = 0;
    Tick();
    plotter.BeginPlot(PlotFire, own->first_unit);
    // Unseen: the click lands on the ground under the icon instead.
    Click(644, 316);
    const QV_Net::EventQueue& queue = TheNetManager->GetQueue(4);
    ASSERT_GE(queue.Count(), 1);
    EXPECT_EQ(dynamic_cast<QV_Net::OrderAttackGroup*>(queue.Get(queue.Count() - 1)), nullptr);
    const int before = queue.Count();
    enemy->visibility = 3;
    Tick();
    plotter.BeginPlot(PlotFire, own->first_unit);
    Click(644, 316);
    ASSERT_EQ(queue.Count(), before + 1);
    const auto* attack = dynamic_cast<QV_Net::OrderAttackGroup*>(queue.Get(before));
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetTargetGroup(), enemy->index);
}

TEST_F(BattleMapsTest, OffTheMapThePlotsPreviewsHideAndOverItTheyShowAgain) {
    ShowOverlay();
    InGamePanel::SelectUnit(own->first_unit->index);
    plotter.BeginPlot(PlotMarch, own->first_unit);
    input::test::MoveCursor(500, 300);
    Tick();
    ASSERT_GT(plotter.GetPreviewCount(), 0);
    EXPECT_FALSE(plotter.ArePreviewsHidden());
    input::test::MoveCursor(100, 300);
    Tick();
    EXPECT_TRUE(plotter.ArePreviewsHidden());
    input::test::MoveCursor(245, 583);
    Tick();
    EXPECT_FALSE(plotter.ArePreviewsHidden()) << "the map's corner pixel is on it";
    // The point picked there: the map's bottom-left corner, world (0, 400).
    EXPECT_NEAR(plotter.GetTargetPoint().x, 0, 0.01);
    EXPECT_NEAR(plotter.GetTargetPoint().z, 400, 0.01);
}

TEST_F(BattleMapsTest, TheJumpMapsBlinkTogglesEvery360Milliseconds) {
    JumpMapScreen& map = JumpMapScreen::Get();
    map.Reset();
    EXPECT_FALSE(map.GetBlinkPhase());
    map.UpdateBlink(0.2f);
    EXPECT_FALSE(map.GetBlinkPhase());
    map.UpdateBlink(0.2f);
    EXPECT_TRUE(map.GetBlinkPhase()) << "400 ms";
    map.UpdateBlink(0.33f);
    EXPECT_FALSE(map.GetBlinkPhase()) << "770 ms";
    map.UpdateBlink(0.75f);
    EXPECT_FALSE(map.GetBlinkPhase()) << "1520 ms: two more toggles";
    map.Reset();
    EXPECT_FALSE(map.GetBlinkPhase());
}

TEST_F(BattleMapsTest, DeploymentTerritoryAndLocationsAreDrawnAsTheLocalSideSeesThem) {
    // A 4 x 4 grid over 400 units: cell (x, y) centres at 50 + 100 x, 50 +
    // 100 y, on screen 245 + 133.25 (x + 0.5); boxes 133 pixels square.
    QAI::COwnershipMap* grid = QAI::CMapManager::GetCurrentMap();
    ASSERT_NE(grid, nullptr);
    grid->SetControlValue({0, 0, 10, 0});
    grid->SetControlValue({3, 0, 10, 1});
    // SetControlValue keeps one side's value per cell; (0, 0) stays.
    grid->SetControlValue({1, 1, 0, 2});
    QAI::CMapManager::SetVictoryLocation(2, 2, {1, 1, 4});  // held by the enemy, major
    QAI::CMapManager::SetVictoryLocation(1, 3, {0, 0, 2});  // ours, minor
    ShowOverlay();
    TheNetManager->SetPhase(3);
    RenderAll();
    std::vector<std::pair<int, uint32_t>> boxes;  // left edge, colour
    for (const gfx::RecordedDraw& d : device.Draws()) {
        if (d.fvf != gfx::FvfScreen || d.vertexCount != 4) continue;
        gfx::ScreenVertex v[4];
        std::memcpy(v, d.vertices.data(), sizeof v);
        if (std::abs((v[1].x - v[0].x) - 133) < 0.01f && std::abs((v[2].y - v[0].y) - 133) < 0.01f)
            boxes.emplace_back(int(v[0].x + 0.5f), v[0].diffuse);
    }
    // Owner 0 blue at half alpha on cell (0, 0), owner 1 red on (3, 0);
    // the others are contested or nobody's.
    const int left0 = int(245 + 133.25f * 0.5f - 66.5f), left3 = int(245 + 133.25f * 3.5f - 66.5f);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(left0, gfx::MakeColor(0, 0, 255, 127)));
    EXPECT_EQ(boxes[1], std::make_pair(left3, gfx::MakeColor(255, 0, 0, 127)));

    // The enemy's location looks neutral, ours Allied.
    struct Symbol {
        const char* picture;
        float cellX, cellY;
    } symbols[] = {{"Gizmos\\Neutral_VL_Major.bmp", 2.5f, 2.5f}, {"Gizmos\\Allied_VL_Minor.bmp", 1.5f, 3.5f}};
    for (const Symbol& s : symbols) {
        QV_Util::Bitmap probe(s.picture);
        int32_t w = 0, h = 0;
        QV_UI::BitmapImageSize(probe, w, h);
        ASSERT_GT(w, 0) << s.picture;
        ASSERT_FALSE(probe.tiles.empty());
        ASSERT_NE(probe.tiles[0].texture, nullptr);
        const gfx::RecordedDraw* d = DrawAt(int(245 + 133.25f * s.cellX) - w / 2, int(50 + 133.25f * s.cellY) - h / 2);
        ASSERT_NE(d, nullptr) << s.picture << " centred on its cell";
        EXPECT_EQ(d->state.texture[0], probe.tiles[0].texture->GetSurface()) << s.picture;
    }

    // Outside deployment no territory.
    TheNetManager->SetPhase(4);
    RenderAll();
    int after = 0;
    for (const gfx::RecordedDraw& d : device.Draws()) {
        if (d.fvf != gfx::FvfScreen || d.vertexCount != 4) continue;
        gfx::ScreenVertex v[4];
        std::memcpy(v, d.vertices.data(), sizeof v);
        after += std::abs((v[1].x - v[0].x) - 133) < 0.01f && std::abs((v[2].y - v[0].y) - 133) < 0.01f;
    }
    EXPECT_EQ(after, 0);
}

TEST_F(BattleMapsTest, ASelectedSurrenderedGroupKeepsItsYellowDotAndTheArrowRestoresTheDevice) {
    stack->PushWindow(&JumpMapScreen::Get(), 0);
    TheSelection.Clear();
    TheSelection.Add(own->index);
    own->status = GroupSurrendered;
    CameraClass::Reset();
    CameraClass::SetPosition(200, 50, 100);
    CameraClass::SetAngles(0.7853982f, 0.5f, 0);
    Tick();
    RenderAll();
    // Own squad at (100, 100): the jump map's (884, 50).
    const gfx::RecordedDraw* dot = DrawAt(884, 50);
    ASSERT_NE(dot, nullptr);
    QV_Util::Bitmap yellow("Gizmos\\Yellow_Dot.bmp", 8);
    ASSERT_FALSE(yellow.tiles.empty());
    ASSERT_NE(yellow.tiles[0].texture, nullptr);
    EXPECT_EQ(dot->state.texture[0], yellow.tiles[0].texture->GetSurface());

    // The arrow: heading 45 degrees, so unturned, its tip on the camera's
    // point (929, 50); blending on; every state it changed put back.
    const gfx::RenderState changed[] = {gfx::RenderState::AlphaBlendEnable, gfx::RenderState::SrcBlend,
                                        gfx::RenderState::DestBlend, gfx::RenderState::CullMode,
                                        gfx::RenderState::ZEnable};
    for (gfx::RenderState r : changed) device.SetRenderState(r, 0);
    for (int k = 0; k < int(gfx::StageState::Count); ++k) device.SetStageState(0, gfx::StageState(k), 0);
    device.SetTexture(0, nullptr);
    const gfx::DeviceState before = device.State();
    device.ClearLog();
    JumpMapScreen::Get().DrawCameraArrow();
    ASSERT_EQ(device.Draws().size(), 1u);
    const gfx::RecordedDraw& arrow = device.Draws()[0];
    ASSERT_EQ(arrow.fvf, gfx::FvfScreen);
    ASSERT_EQ(arrow.vertexCount, 4);
    gfx::ScreenVertex v[4];
    std::memcpy(v, arrow.vertices.data(), sizeof v);
    const float want[4][2] = {{913, 50}, {929, 50}, {913, 66}, {929, 66}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].x, want[i][0], 1e-3) << i;
        EXPECT_NEAR(v[i].y, want[i][1], 1e-3) << i;
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].diffuse, gfx::MakeColor(255, 255, 255, 255));
    }
    EXPECT_EQ(arrow.state.render[size_t(gfx::RenderState::AlphaBlendEnable)], 1u);
    EXPECT_EQ(arrow.state.render[size_t(gfx::RenderState::SrcBlend)], uint32_t(gfx::BlendSrcAlpha));
    EXPECT_EQ(arrow.state.render[size_t(gfx::RenderState::DestBlend)], uint32_t(gfx::BlendInvSrcAlpha));
    EXPECT_NE(arrow.state.texture[0], nullptr);
    const gfx::DeviceState& after = device.State();
    for (size_t r = 0; r < size_t(gfx::RenderState::Count); ++r)
        EXPECT_EQ(after.render[r], before.render[r]) << gfx::RenderStateName(gfx::RenderState(r));
    for (size_t k = 0; k < size_t(gfx::StageState::Count); ++k)
        EXPECT_EQ(after.stage[0][k], before.stage[0][k]) << gfx::StageStateName(gfx::StageState(k));
    EXPECT_EQ(after.texture[0], nullptr);
}

TEST_F(BattleMapsTest, TheJumpMapTurnsAWideBattlefieldOntoItsSquareAndCentresALocationOnItsCell) {
    // A battlefield 600 wide and 300 deep under a quarter turn: world z runs
    // from the map's right edge (z 0) to its left (z 300), world x down it
    // (x 0 at the top, 600 at the bottom). A pixel is 300 / 180 of z across
    // and 600 / 180 of x down.
    terrain.world_extent_x = 600;
    terrain.world_extent_z = 300;
    options.overlay_rotation = 1;
    QAI::CMapManager::CreateGrid(6, 3);
    QAI::CMapManager::SetVictoryLocation(4, 1, {0, 0, 2});  // ours: cell centre (450, 150)
    own->centre = {100, 0, 50};
    stack->PushWindow(&JumpMapScreen::Get(), 0);
    Tick();
    RenderAll();

    struct Case {
        float x, z;    // world
        float sx, sy;  // jump map
    } cases[] = {
        {0, 0, 1019, 5},     {600, 0, 1019, 185}, {0, 300, 839, 5},
        {300, 150, 929, 95}, {100, 50, 989, 35},  {450, 150, 929, 140},
    };
    for (const Case& c : cases) {
        Vec3 p{c.x, 0, c.z};
        JumpMapScreen::WorldToMap(p);
        EXPECT_NEAR(p.x, c.sx, 1e-3) << "world " << c.x << ", " << c.z;
        EXPECT_NEAR(p.z, c.sy, 1e-3) << "world " << c.x << ", " << c.z;
        Vec3 back{c.sx, 0, c.sy};
        JumpMapScreen::MapToWorld(back);
        EXPECT_NEAR(back.x, c.x, 0.01) << "pixel " << c.sx << ", " << c.sy;
        EXPECT_NEAR(back.z, c.z, 0.01) << "pixel " << c.sx << ", " << c.sy;
    }
    EXPECT_TRUE(DrewAt(989, 35)) << "the own group's dot at its centre's pixel";

    // The location's marker is centred on its cell's centre, not its corner
    // (400, 100), which would put it at (959, 125).
    QV_Util::Bitmap probe("Gizmos\\Allied_VL_Minor.bmp");
    int32_t w = 0, h = 0;
    QV_UI::BitmapImageSize(probe, w, h);
    ASSERT_GT(w, 0);
    ASSERT_FALSE(probe.tiles.empty());
    ASSERT_NE(probe.tiles[0].texture, nullptr);
    const gfx::RecordedDraw* marker = DrawAt(929 - w / 2, 140 - h / 2);
    ASSERT_NE(marker, nullptr) << "no marker centred on (929, 140); one at the corner's (959, 125): "
                               << DrewAt(959 - w / 2, 125 - h / 2);
    EXPECT_EQ(marker->state.texture[0], probe.tiles[0].texture->GetSurface());
}

// The jump map over a land of two by two tiles whose ground rises one unit
// every ten along x: 10 + x / 10.
class JumpMapOverLand : public BattleMapsTest {
protected:
    JumpMapOverLand() : kitDrawing_(device) {}
    void SetUp() override {
        BattleMapsTest::SetUp();
        std::vector<uint8_t> bytes = land_test::FourTileWorld(0.0f);
        world::MemorySource in(bytes.data(), bytes.size());
        world::Contents contents;
        ASSERT_TRUE(world::ReadContents(in, contents));
        // The same world again with the ground rising along x.
        world::Land& land = contents.land;
        for (int j = 0; j < land.heightDepth; ++j)
            for (int i = 0; i < land.heightWidth; ++i) land.heights[size_t(i + land.heightWidth * j)] = 10.0f + float(i);
        std::vector<world::LandImage> images;
        for (size_t e = 0; e < land.entries.size() * 3; ++e) {
            world::LandImage& image = images.emplace_back();
            image.width = image.height = 2;
            image.pixels.assign(4, 0);
        }
        world::Writer w;
        world::WriteHeaderChunk(w);
        world::WriteLandChunk(w, land, images);
        world::WriteEndChunk(w);
        folder_.emplace();
        test_pictures::WriteFile(folder_->File("models/world/slope.wld"), w.bytes);
        setenv("QOVA_INSTALL_PATH", folder_->Path().c_str(), 1);
        win::ClearPathCache();
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        LoadBattleWorld("models\\world\\slope.wld");
        MapBounds::SetForTest({});
        // Back to the built installation's pictures for the windows.
        setenv("QOVA_INSTALL_PATH", GameDir().c_str(), 1);
        win::ClearPathCache();
        terrain.world_extent_x = terrain.world_extent_z = 360;
        CameraClass::Reset();
        CameraClass::ResetFollow();
        stack->PushWindow(&JumpMapScreen::Get(), 0);
        OverlayMapScreen::Get().Open();
        Tick();
    }
    void TearDown() override {
        UnloadBattleWorld();
        ShutdownGameEnvironment();
        CameraClass::ResetFollow();
        BattleMapsTest::TearDown();
    }
    void RightClick(int x, int y) {
        input::test::MoveCursor(x, y);
        Tick();
        input::test::PressButton(1);
        Tick();
        input::test::ReleaseButton(1);
        Tick();
    }

    gfx::KitRenderer kitDrawing_;
    gfx_test::KitScene scene_;
    std::optional<TempFolder> folder_;
};

TEST_F(JumpMapOverLand, ALeftClickMovesTheCameraThereKeepingItsHeightAboveTheGround) {
    // At (50, ., 50) the ground is 15: 25 above it.
    CameraClass::SetPosition(50, 40, 50);
    CameraClass::Follow(own->first_unit, own->index, 2);
    ASSERT_EQ(CameraFollow.mode, 2);
    Click(929, 95);
    EXPECT_TRUE(consumed);
    Vec3 eye = CameraClass::GetPosition();
    EXPECT_NEAR(eye.x, 180, 0.01);
    EXPECT_NEAR(eye.y, 10 + 18 + 25, 0.01);
    EXPECT_NEAR(eye.z, 180, 0.01);
    EXPECT_EQ(CameraFollow.mode, 0) << "the follow ends";
    EXPECT_EQ(CameraFollow.modeChanged, 0);

    options.overlay_rotation = 2;
    Click(839, 5);
    eye = CameraClass::GetPosition();
    EXPECT_NEAR(eye.x, 360, 0.01);
    EXPECT_NEAR(eye.y, 10 + 36 + 25, 0.01);
    EXPECT_NEAR(eye.z, 360, 0.01);

    options.overlay_rotation = 0;
    Click(838, 95);
    EXPECT_FALSE(consumed);
    EXPECT_NEAR(CameraClass::GetPosition().x, 360, 0.01) << "no jump off the map";
}

TEST_F(JumpMapOverLand, FourRightClicksTurnBothMapsRoundOnce) {
    QV_Util::Bitmap* jump = JumpMapScreen::Get().GetGadget(1)->GetImage(0);
    QV_Util::Bitmap* overlay = OverlayMapScreen::Get().GetGadget(1)->GetImage(0);
    for (int turn = 1; turn <= 4; ++turn) {
        RightClick(929, 95);
        EXPECT_EQ(options.overlay_rotation, turn % 4);
        if (jump) { EXPECT_EQ(jump->angle, 90 * (turn % 4)); }
        if (overlay) { EXPECT_EQ(overlay->angle, 90 * (turn % 4)) << "the overlay turns along"; }
    }
}
