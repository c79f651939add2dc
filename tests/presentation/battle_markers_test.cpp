// The markers of a running battle on a recording device, over a flat land
// at height 5: the current orders of the groups, the badges, pointers and
// blood decals of the units, the shell holes explosions leave, and the
// debug cell points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/effects_state.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/state_hash.h"
#include "battlefield/mini_data.h"
#include "battlefield/terrain_map.h"
#include "battleui/order_plotting.h"
#include "core/picture_files.h"
#include "core/random.h"
#include "environment/clump.h"
#include "environment/environment.h"
#include "environment/land_world.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "kit/texture.h"
#include "platform/gfx/kit_scene.h"
#include "presentation/camera_follow.h"
#include "presentation/marker_elements.h"
#include "presentation/order_markers.h"
#include "presentation/shell_holes.h"
#include "presentation/soldier_markers.h"
#include "services/direct_input.h"
#include "shell/interface_seam.h"
#include "simulation/battle_effects.h"
#include "simulation/battle_tables.h"
#include "simulation/debug_cell_markers.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "support/game_environment.h"
#include "view/input_controller.h"
#include "win/paths.h"

namespace {

// The marker texture table's names as the game reads them.
const char* const kMarkerFiles[] = {
    "BMark1", "BMark2", "BMark3", "BMark4", "BMark5", "BMark6", "Blood01", "Blood02", "Blood03", "Blood04",
    "Blood05", "Blood06", "Mark7", "Mark8", "com_0", "Mark0", "Mark1", "Mark2", "Mark0A", "Mark0B", "US_M_0",
    "US_M_1", "US_M_2", "Mark3", "Mark4", "Mark5", "Mark3A", "Mark3B", "GE_M_0", "GE_M_1", "GE_M_2",
    "POINTERYELLOW_0", "POINTERYELLOW_1", "POINTERYELLOW_2", "POINTERBLUE_0", "POINTERBLUE_1", "POINTERBLUE_2",
    "POINTERRED_0", "POINTERRED_1", "POINTERRED_2", "ARROW_M_0", "ARROW_M_1", "ARROW_M_2", "veh_shadow2",
    "veh_shadow2mask"};

// The land is built at this height and the groups' centres use it as their y, so a marker laid on
// the ground and one laid at a man's feet have the same height.
constexpr float kGround = 5.0f;

// The world transform as it stood at the moment of the draw, not as the pass left it. Row 3 holds
// the translation, which is where the tests read a marker's position.
const gfx::Matrix& WorldOf(const gfx::RecordedDraw& d) { return d.state.transform[size_t(gfx::Transform::World)]; }
// The length of one axis row is the scale along that axis, whatever the turn. The marker square is
// 2.2 units wide unscaled, so a row length of 0.5 means a marker 1.1 wide.
float RowLength(const gfx::Matrix& m, int r) {
    return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

// Groups 0 (ours, US, centre (100, 5, 100)), 1 (enemy, German, centre
// (150, 5, 100)) and 2 (ours, German); men 0-1 in group 0, man 2 in group
// 1, unit 3 a tank of group 2, man 4 in group 2. Each stands where its
// model does, facing +z (heading 0 faces -z).
class BattleMarkers : public ::testing::Test {
protected:
    BattleMarkers() : kitDrawing_(device_), install_(&device_) {}
    // Builds the battle from the bottom up: files on disk, the environment, the options, the
    // groups and men, then the objects that draw them. The pictures must be written and the search
    // paths applied before the marker controller is made, and the battle's lists must be linked
    // before a pass walks them.
    void SetUp() override {
        kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
        kit::RegisterImageFormat("bmp", kit::ReadBmp);
        for (const char* name : kMarkerFiles)
            test_pictures::WriteBmp(install_.File(std::string("textures/") + name + ".bmp"), 4, 4,
                                    test_pictures::Solid(0xC02020));
        test_pictures::WriteFile(install_.File("models/world/flat.wld"), land_test::FourTileWorld(kGround));
        // Paths looked up by an earlier test may still be remembered, so the cache is emptied once
        // this test's files are in place and before anything is loaded.
        win::ClearPathCache();
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        ASSERT_TRUE(LoadEnvironment("models\\world\\flat.wld"));
        // This switch, the image path and the options pointer outlive the test, so their old
        // values are kept here for TearDown to put back.
        savedAlphaSort_ = TreeAlphaSort;
        TreeAlphaSort = 0;  // as the demo's tuning file has it
        savedImagePath_ = kit::GetImagePath();
        ApplyTextureSearchPaths();
        savedOptions_ = TheOptions;
        TheOptions = &options_;
        options_.unit_marks = 1;
        options_.casualty_decals = 1;
        options_.overlay_map_shown = 0;
        options_.draw_distance = 300.0f;

        const int army[3] = {0, 4, 4}, side[3] = {0, 1, 0};
        const Vec3 centre[3] = {{100, kGround, 100}, {150, kGround, 100}, {100, kGround, 160}};
        for (int g = 0; g < 3; ++g) {
            groups_[g].index = g;
            groups_[g].side = side[g];
            groups_[g].army_code = army[g];
            groups_[g].centre = centre[g];
            groups_[g].status = GroupInPlay;
            // The table only points at the fixture's own groups, so TearDown has to empty it
            // before they are destroyed.
            group_table[g] = &groups_[g];
        }
        const int group[5] = {0, 0, 1, 2, 2}, kind[5] = {0, 0, 0, 2, 0};
        // A unit stands at its group's centre moved by its index in x: man 2 at (152, 5, 100), the
        // tank at (103, 5, 160) and man 4 at (104, 5, 160). The men of one group are thus 1 unit
        // apart, which lets a test tell from a draw's x whose marker it is.
        for (int u = 0; u < 5; ++u) {
            soldier& m = men_[u];
            m.index = u;
            m.group = group[u];
            // The team equals the group, so the tank and man 4 share team 2. The test of the
            // followed soldier depends on this.
            m.team = group[u];
            m.side = side[group[u]];
            m.vehicle_kind = kind[u];
            m.health = 1;
            m.visible = 1;
            m.position = centre[group[u]] + Vec3{float(u), 0, 0};
            // The distances fall from 100 for unit 0 to 96 for unit 4, so index order is also
            // farthest first, the order in which the markers are drawn.
            m.anim.camera_distance = float(100 - u);  // the list keeps this order
            // Badges and decals are placed from the model's position, so the model has to stand
            // where the man does.
            models_[u].SetPosition(m.position.x, m.position.y, m.position.z);
            m.model_slot = 0;
            m.model_instances[0] = &models_[u];
            unit_table[u] = &m;
            if (u > 0) men_[u - 1].next_in_battle = &m;
        }
        groups_[0].first_unit = &men_[0];
        men_[0].next_in_group = &men_[1];
        // Each group has its own chain beside the battle's chain of all five units. The tank heads
        // group 2 with man 4 behind it, so a search for that group's soldier has to step past a
        // vehicle.
        groups_[1].first_unit = &men_[2];
        groups_[2].first_unit = &men_[3];
        men_[3].next_in_group = &men_[4];
        battle_.first_unit = &men_[0];
        battle_.group_count = 3;
        battle_.unit_count = 5;
        use_scenario(&battle_);
        // With this at 0 the order pass returns without drawing, so every test that expects
        // markers needs it set.
        BattleScene = 1;
        soldiers_ = std::make_unique<SoldierDataGraphicsController>();
        TheSoldierDataGraphicsController = soldiers_.get();
        ASSERT_NE(soldiers_->GetTexture(23), nullptr) << "the marker textures are read";
        orders_ = std::make_unique<OrderMarkersClass>();
        TheOrderPlottingController = &plotter_;
        SetInterfaceSeam(&TheGameInterfaceSeam);
        input_ = std::make_unique<InputControllerClass>(nullptr);
        FocusedUnit = &men_[0];
        SpaceHeldFlag = 0;
        HoveredUnit = nullptr;
        MarkerScaleByHeight = 1.0f;
        // These globals may carry values from an earlier test. Follow mode 0 matters most: in mode
        // 1 the selected soldier and the crews of his team lose their badges.
        CameraFollow = CameraFollowState{};
        CameraFollow.mode = 0;
    }
    // Undoes SetUp roughly in reverse. The selection goes first, while the groups it refers to are
    // still in the table, and each global pointer is cleared next to the release of the object it
    // points to, so none is left for the next test to follow.
    void TearDown() override {
        TheSelection.Clear();
        input_.reset();
        SetInterfaceSeam(nullptr);
        TheOrderPlottingController = nullptr;
        orders_.reset();
        TheSoldierDataGraphicsController = nullptr;
        soldiers_.reset();
        BattleScene = 0;
        use_scenario(nullptr);
        for (full_group*& g : group_table) g = nullptr;
        for (soldier*& u : unit_table) u = nullptr;
        // The models are declared after the men and so are destroyed before them. The men drop
        // their pointers here, so that none is left pointing at a model that is gone.
        for (soldier& m : men_)
            for (void*& instance : m.model_instances) instance = nullptr;
        SpaceHeldFlag = 0;
        TheOptions = savedOptions_;
        UnloadEnvironment();
        ShutdownGameEnvironment();
        kit::SetImagePath(savedImagePath_);
        kit::SetPathResolver(nullptr);
        TreeAlphaSort = savedAlphaSort_;
    }

    // The device texture of the table's entry.
    gfx::Texture* Texture(int index) { return kitDrawing_.DeviceTexture(soldiers_->GetTexture(index)); }
    // Draws one marker and returns only what that call drew, as the log is cleared first. The
    // result is a copy, so it stays valid when a later call clears the log again. In the tests
    // code 0 asks for a casualty's decal and 16 or 17 for a badge.
    std::vector<gfx::RecordedDraw> DrawMarker(soldier& unit, int code) {
        device_.ClearLog();
        soldiers_->DrawSoldierMarker(unit, code, 0.0f);
        return device_.Draws();
    }
    // Runs one order pass as a frame would. The last pass's lines and arcs are released first, so
    // FrameElementCount afterwards tells what this pass alone added. The pass also rebuilds the
    // marker list and draws the units' decals and shadows, so the device log holds those as well
    // as the orders.
    void OrderPass() {
        soldiers_->ReleaseFrameElements();
        device_.ClearLog();
        orders_->Render();
    }

    // The device is declared first because the renderer and the scratch install are both
    // constructed from it; members are destroyed in reverse, so it also outlives them.
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    test_pictures::ScratchInstall install_;
    gfx_test::KitScene scene_;
    QV_AI::AIOptionsC options_;
    QV_AI::AIOptionsC* savedOptions_ = nullptr;
    std::string savedImagePath_;
    int32_t savedAlphaSort_ = 0;
    scenario battle_;
    full_group groups_[3];
    soldier men_[5];
    ClumpWrapperClass models_[5];
    OrderPlottingController plotter_;
    std::unique_ptr<InputControllerClass> input_;
    std::unique_ptr<SoldierDataGraphicsController> soldiers_;
    std::unique_ptr<OrderMarkersClass> orders_;
};

TEST_F(BattleMarkers, OutsideABattleSceneNothingIsDrawnAndTheMarkerListStays) {
    ASSERT_TRUE(groups_[0].orders.own_order.SetMove(0, 0, {120, kGround, 130}));
    TheSelection.Add(0);
    OrderPass();
    ASSERT_EQ(orders_->Markers().size(), 1u);
    // The pass above ran inside the scene and left one marker and a built unit list, so the second
    // pass has something it could disturb.
    BattleScene = 0;
    men_[0].next_marker = nullptr;
    OrderPass();
    EXPECT_TRUE(device_.Calls().empty());
    EXPECT_EQ(orders_->Markers().size(), 1u) << "the list is not touched";
    EXPECT_EQ(battle_.first_marker, &men_[0]) << "nor is the marker list rebuilt";
}

// Move kinds 1 and 2 give marker types 12 and 13. Group 0 is ours and group 1 the enemy's, both
// selected, so the only thing that can decide whether the second order shows is the switch.
TEST_F(BattleMarkers, TheCurrentOrdersFollowPlottingSelectionAndTheShowAllSwitch) {
    ASSERT_TRUE(groups_[0].orders.own_order.SetMove(1, 0, {120, kGround, 130}));
    ASSERT_TRUE(groups_[1].orders.own_order.SetMove(2, 0, {170, kGround, 60}));
    men_[1].status = 4;  // a casualty of group 0
    men_[3].cell_element = 0;
    TheSelection.Add(0);
    TheSelection.Add(1);

    // The states are set to values the pass does not leave by itself, such as a world moved by (1,
    // 2, 3) and a blend of one and zero. If the pass failed to restore one of them, the checks at
    // the end of the test would see it.
    const gfx::Matrix world = gfx::TranslationMatrix(1, 2, 3);
    device_.SetTransform(gfx::Transform::World, world);
    gfx::SetKitRenderState(device_, gfx::KitState::ZWriteEnable, 1);
    gfx::SetKitRenderState(device_, gfx::KitState::ZTestEnable, 1);
    device_.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    device_.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendOne);
    device_.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendZero);

    plotter_.BeginPlot(PlotMarch, &men_[0]);
    ASSERT_TRUE(plotter_.IsPlotting());
    OrderPass();
    EXPECT_TRUE(orders_->Markers().empty()) << "no orders while plotting";
    // Plotting hides the orders but not the marks of the units. Man 1 is at camera distance 99 and
    // the tank at 97, so the decal comes before the shadow.
    ASSERT_EQ(device_.Draws().size(), 2u) << "the casualty's decal and the tank's shadow, farthest first";
    EXPECT_EQ(device_.Draws()[0].state.texture[0], Texture(men_[1].anim.blood_index));
    EXPECT_EQ(device_.Draws()[1].state.texture[0], Texture(15));
    // Plotting has to end here, or the passes below would go on showing no orders.
    plotter_.CancelAll();

    // Our group's order shows, the selected enemy's only under the switch.
    OrderPass();
    ASSERT_EQ(orders_->Markers().size(), 1u);
    EXPECT_EQ(orders_->Markers()[0]->GetType(), 12);
    SpaceHeldFlag = 1;
    OrderPass();
    ASSERT_EQ(orders_->Markers().size(), 2u);
    EXPECT_EQ(orders_->Markers()[1]->GetType(), 13);
    EXPECT_EQ(soldiers_->FrameElementCount(), 2) << "a blue line from each group";

    EXPECT_TRUE(device_.GetTransform(gfx::Transform::World) == world);
    EXPECT_EQ(gfx::GetKitRenderState(device_, gfx::KitState::ZWriteEnable), 1u);
    EXPECT_EQ(gfx::GetKitRenderState(device_, gfx::KitState::ZTestEnable), 1u);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::SrcBlend), uint32_t(gfx::BlendOne));
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::DestBlend), uint32_t(gfx::BlendZero));
}

// The marker reads where the order sends the group, its destination; the
// start point, where the men last stood, is never its target.
TEST_F(BattleMarkers, AnAttackOnAGoneGroupMarksTheOrdersPointInYellow) {
    // The last argument is the target group. The order's destination, its start point and group
    // 1's centre have the x values 130, 100 and 150, so the marker's target shows which of them
    // was read.
    ASSERT_TRUE(groups_[0].orders.own_order.SetGroupFire(7, 0, 1));
    groups_[0].orders.own_order.destination = {130, kGround, 140};
    groups_[0].orders.own_order.start_point = {100, kGround, 100};
    TheSelection.Add(0);
    OrderPass();
    ASSERT_EQ(orders_->Markers().size(), 1u);
    EXPECT_EQ(orders_->Markers()[0]->GetType(), 15);
    EXPECT_EQ(orders_->Markers()[0]->GetTarget().x, 150.0f) << "the target group's centre";
    // With the target group out of the table its centre can no longer be asked for, so the marker
    // falls back on the order's destination and changes from type 15 to 14.
    group_table[1] = nullptr;
    OrderPass();
    ASSERT_EQ(orders_->Markers().size(), 1u);
    const Marker& m = *orders_->Markers()[0];
    EXPECT_EQ(m.GetType(), 14);
    EXPECT_EQ(m.GetTarget().x, 130.0f);
    EXPECT_EQ(m.GetTarget().z, 140.0f);
    EXPECT_EQ(m.GetPosition().x, 100.0f) << "from the group's centre";
}

TEST_F(BattleMarkers, ARestartedMovesArrowAndShowAllLineEndWhereTheMoveGoes) {
    // The men last started from (90, 110); the move goes to (120, 130).
    ASSERT_TRUE(groups_[0].orders.own_order.SetMove(0, 0, {120, kGround, 130}));
    // The start point is moved away from both the group's centre and the destination, so an arrow
    // or line that ended at any of the wrong places would show a different x and z.
    groups_[0].orders.own_order.start_point = {90, kGround, 110};
    TheSelection.Add(0);
    SpaceHeldFlag = 1;
    OrderPass();
    ASSERT_EQ(orders_->Markers().size(), 1u);
    const Marker& arrow = *orders_->Markers()[0];
    EXPECT_EQ(arrow.GetType(), 11);
    EXPECT_EQ(arrow.GetTarget().x, 120.0f) << "the arrow at the destination";
    EXPECT_EQ(arrow.GetTarget().z, 130.0f);
    ASSERT_EQ(soldiers_->FrameElementCount(), 1);
    EXPECT_EQ(soldiers_->FrameElement(0)->GetEnd().x, 120.0f) << "the line to the destination";
    EXPECT_EQ(soldiers_->FrameElement(0)->GetEnd().z, 130.0f);
    soldiers_->ReleaseFrameElements();
}

// The facing is 90 degrees, the width 50 and the half angle 30. The nine elements are one line
// from the group to the middle of the arc and eight arc pieces, laid alternately to either side of
// the middle.
TEST_F(BattleMarkers, ADefendArcLiesAtItsWidthAlongItsFacingAndKeepsItsLineOnTheOverlayMap) {
    // Width 50 facing 90 degrees: east of the centre (100, 5, 100).
    ASSERT_TRUE(groups_[0].orders.own_order.SetDefend(3, 0, 90, 50, 30));
    TheSelection.Add(0);
    SpaceHeldFlag = 1;
    OrderPass();
    EXPECT_TRUE(orders_->Markers().empty());
    ASSERT_EQ(soldiers_->FrameElementCount(), 9);
    const MarkerElement& line = *soldiers_->FrameElement(0);
    EXPECT_EQ(line.GetType(), 0);
    EXPECT_NEAR(line.GetEnd().x, 150.0f, 1e-3f);
    EXPECT_NEAR(line.GetEnd().z, 100.0f, 1e-3f);
    for (int i = 1; i < 9; ++i) EXPECT_EQ(soldiers_->FrameElement(i)->GetType(), 0);
    // The first piece each way starts at the middle of the arc; the last
    // ends 30 degrees round.
    for (int i : {1, 2}) {
        EXPECT_NEAR(soldiers_->FrameElement(i)->GetStart().x, 150.0f, 1e-3f);
        EXPECT_NEAR(soldiers_->FrameElement(i)->GetStart().z, 100.0f, 1e-3f);
    }
    // At 30 degrees from the facing the edge lies 50 * sin 30 = 25 off in z and 50 * cos 30 = 43.3
    // out in x, so at x = 143.3. The absolute value leaves open on which side the last piece ends.
    EXPECT_NEAR(std::fabs(soldiers_->FrameElement(8)->GetEnd().z - 100.0f), 25.0f, 1e-3f);
    EXPECT_NEAR(soldiers_->FrameElement(8)->GetEnd().x, 100.0f + 50.0f * std::cos(0.5235988f), 1e-3f);

    // An ambush on the overlay map keeps its line; a move there has none.
    ASSERT_TRUE(groups_[0].orders.own_order.SetDefend(4, 0, 90, 50, 30));
    // The switch is still held, so it is the overlay map that takes the line from the move below,
    // while its arrow stays. The defence keeps all nine elements, and order kind 4 draws its arc
    // in pieces of type 8 where kind 3 used type 0.
    options_.overlay_map_shown = 1;
    OrderPass();
    ASSERT_EQ(soldiers_->FrameElementCount(), 9);
    EXPECT_EQ(soldiers_->FrameElement(1)->GetType(), 8);
    ASSERT_TRUE(groups_[0].orders.own_order.SetMove(0, 0, {120, kGround, 130}));
    OrderPass();
    EXPECT_EQ(soldiers_->FrameElementCount(), 0);
    ASSERT_EQ(orders_->Markers().size(), 1u);
    EXPECT_EQ(orders_->Markers()[0]->GetType(), 11);
    soldiers_->ReleaseFrameElements();
}

// Each case gives the ground under both the casualty and the tank, then the number of decals and
// shadows expected. Element 0 shows both, 11 neither, and 12 the shadow without the decal.
TEST_F(BattleMarkers, NoDecalOnWaterAndNoShadowOnShallowWater) {
    struct Case {
        int element;
        size_t decals, shadows;
    } cases[] = {{0, 1, 1}, {11, 0, 0}, {12, 0, 1}};
    men_[1].status = 4;
    for (const Case& c : cases) {
        men_[1].cell_element = c.element;
        men_[3].cell_element = c.element;
        OrderPass();
        size_t decals = 0, shadows = 0;
        for (const gfx::RecordedDraw& d : device_.Draws()) {
            // The marks are told apart by texture, and each comparison adds 1 or 0 to its count.
            decals += d.state.texture[0] == Texture(men_[1].anim.blood_index);
            shadows += d.state.texture[0] == Texture(15);
        }
        EXPECT_EQ(decals, c.decals) << c.element;
        EXPECT_EQ(shadows, c.shadows) << c.element;
    }
    // Nor while the trees' translucent parts are sorted.
    TreeAlphaSort = 1;
    OrderPass();
    for (const gfx::RecordedDraw& d : device_.Draws()) EXPECT_NE(d.state.texture[0], Texture(15));
}

// The selected soldier counts as followed only in follow mode 1, and the rule reaches every unit
// of his team. Each step below changes one condition, so each result has a single cause.
TEST_F(BattleMarkers, TheFollowedSoldierAndHisCrewsHaveNoBadgeButACasualtyKeepsItsDecal) {
    TheSelection.Add(2);
    soldier& man = men_[4];
    soldier& tank = men_[3];
    ASSERT_EQ(TheSelection.GetSelectedSoldier(), &man) << "the vehicle unit heading the group is passed over";
    ASSERT_EQ(tank.team, man.team);
    CameraFollow.mode = 1;
    EXPECT_TRUE(DrawMarker(man, 16).empty());
    EXPECT_TRUE(DrawMarker(tank, 16).empty()) << "a crew of his team";
    // No other unit is of team 7, so the tank no longer shares the followed man's team although it
    // is still in his group.
    tank.team = 7;
    EXPECT_EQ(DrawMarker(tank, 16).size(), 1u) << "another team's is not followed";
    // A casualty's decal is drawn before the follow rule can matter: the camera is still in mode 1
    // here and the man is still the one it follows.
    man.status = 4;
    EXPECT_EQ(DrawMarker(man, 0).size(), 1u) << "the decal is drawn";
    man.status = 0;
    CameraFollow.mode = 0;
    EXPECT_EQ(DrawMarker(man, 16).size(), 1u);
    groups_[2].status = GroupSurrendered;
    EXPECT_TRUE(DrawMarker(man, 16).empty()) << "a surrendered group has no badge";
}

TEST_F(BattleMarkers, ABadgeStandsOverTheManScaledByRankAndADecalLiesBesideTheBody) {
    soldier& man = men_[2];  // the enemy's, not selected
    // Rank 4 halves the badge: the scale is 0.5, and 0.5 * 2.2 = 1.1.
    man.facts.rank = 4;
    models_[2].SetHeading(0.0f);  // forward along -z
    std::vector<gfx::RecordedDraw> draws = DrawMarker(man, 17);
    ASSERT_EQ(draws.size(), 1u);
    const gfx::Matrix& m = WorldOf(draws[0]);
    EXPECT_NEAR(RowLength(m, 0) * 2.2f, 1.1f, 1e-5f) << "1.1 units wide";
    const Vec3 p = models_[2].GetPosition();
    // 0.7 along the forward axis turned by 45 degrees, 3.0 up.
    EXPECT_NEAR(m.m[3][0], p.x + 0.7f * std::sin(0.7853982f), 1e-4f);
    EXPECT_NEAR(m.m[3][1], p.y + 3.0f, 1e-5f);
    EXPECT_NEAR(m.m[3][2], p.z - 0.7f * std::cos(0.7853982f), 1e-4f);
    EXPECT_EQ(draws[0].state.render[size_t(gfx::RenderState::DestBlend)], uint32_t(gfx::BlendOne));

    man.status = 4;
    man.anim.blood_turn = 3;
    man.anim.blood_distance = 0.5f;
    man.anim.blood_index = 5;
    // The facing differs from the model's heading of 0 on purpose. The decal's place comes from
    // the model, 0.5 along +x to (152.5, 5, 100), while the turn of its square comes from the
    // facing: 0.7 * cos 0.3 = 0.669.
    man.facing = 0.3f;
    draws = DrawMarker(man, 0);
    ASSERT_EQ(draws.size(), 1u);
    const gfx::Matrix& d = WorldOf(draws[0]);
    // Forward (0, 0, -1) turned by 90 degrees is +x.
    EXPECT_NEAR(d.m[3][0], p.x + 0.5f, 1e-5f);
    EXPECT_NEAR(d.m[3][1], p.y, 1e-5f);
    EXPECT_NEAR(d.m[3][2], p.z, 1e-5f);
    EXPECT_NEAR(d.m[1][1], 1.0f, 1e-6f) << "flat";
    EXPECT_NEAR(d.m[0][0], 0.7f * std::cos(0.3f), 1e-5f) << "turned with the heading";
    EXPECT_EQ(draws[0].state.texture[0], Texture(5));
    // A decal is blended over the ground by its alpha, where the badge above is added to the
    // picture.
    EXPECT_EQ(draws[0].state.render[size_t(gfx::RenderState::DestBlend)], uint32_t(gfx::BlendInvSrcAlpha));
}

TEST_F(BattleMarkers, BadgesComeFromTheArmySetAndTheSwitchAndPointersCycle) {
    struct Case {
        const char* what;
        int unit, group, army;
        bool selected, switchDown;
        int texture;
    } cases[] = {
        {"own German, switch up", 4, 2, 4, false, false, 23},
        {"enemy US, switch up", 2, 1, 0, false, false, 17},
        {"selected, switch down", 0, 0, 0, true, true, 6},
        {"own, switch down", 4, 2, 4, false, true, 7},
    };
    // Each case sets the selection, the army and the switch anew. The enemy group is made US here
    // although SetUp made it German, which shows that the picture follows the army code and not
    // the side.
    for (const Case& c : cases) {
        TheSelection.Clear();
        if (c.selected) TheSelection.Add(c.group);
        groups_[c.group].army_code = c.army;
        SpaceHeldFlag = c.switchDown;
        // No order pass runs in this test, so the marker list that DrawSoldierMarkers needs has to
        // be built by hand.
        battle_.build_marker_list();
        device_.ClearLog();
        soldiers_->DrawSoldierMarkers();
        bool found = false;
        for (const gfx::RecordedDraw& d : device_.Draws())
            found |= WorldOf(d).m[3][0] > men_[c.unit].position.x - 0.01f &&
                     WorldOf(d).m[3][0] < men_[c.unit].position.x + 1.0f && d.state.texture[0] == Texture(c.texture);
        EXPECT_TRUE(found) << c.what;
    }
    SpaceHeldFlag = 0;
    TheSelection.Clear();
    TheSelection.Add(0);
    ASSERT_EQ(TheSelection.GetSelectedSoldier(), &men_[0]);
    // The count moves on by one with each draw and wraps after 2. Starting at 2, four draws give
    // 0, 1, 2, 0 and so the textures 41, 42, 43, 41.
    men_[0].marker_blink = 2;
    for (int i = 0; i < 4; ++i) {
        const std::vector<gfx::RecordedDraw> draws = DrawMarker(men_[0], 16);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(men_[0].marker_blink, i % 3);
        EXPECT_EQ(draws[0].state.texture[0], Texture(41 + i % 3)) << i;
    }
}

// A cell number is split by the map's width of 100: 205 gives 2 along x and 5 along z. Cells are
// 2.5 wide and the point lies 1.25 in, at the centre, so x = 5 + 10 + 1.25 = 16.25 and z = 12.5 +
// 20 + 1.25 = 33.75.
TEST_F(BattleMarkers, DebugPointsKeepKindSevenCellCentresOnTheGround) {
    terrain_map map;
    map.width = 100;
    map.origin_x = 10;
    map.origin_z = 20;
    terrain_map* saved = TheTerrainMap;
    TheTerrainMap = &map;
    DebugCellMarkers::Clear();
    DebugCellMarkers::Add(205, 7);
    // The same cell with another kind is ignored, so the count stays at 1.
    DebugCellMarkers::Add(205, 6);
    ASSERT_EQ(DebugCellMarkers::Count(), 1);
    const DebugCellMarkers::Point& p = DebugCellMarkers::Get(0);
    EXPECT_FLOAT_EQ(p.position.x, 2 * 2.5f + 10 + 1.25f);
    EXPECT_FLOAT_EQ(p.position.z, 5 * 2.5f + 20 + 1.25f);
    EXPECT_FLOAT_EQ(p.position.y, kGround);
    // One point is already there and the loop offers 900 more, so the last one finds the table
    // full.
    for (int i = 1; i < 901; ++i) DebugCellMarkers::Add(i, 7);
    EXPECT_EQ(DebugCellMarkers::Count(), 900) << "the 901st is not kept";
    SoldierDataGraphicsController::DebugPointsSwitch = 1;
    device_.ClearLog();
    soldiers_->Render();
    SoldierDataGraphicsController::DebugPointsSwitch = 0;
    EXPECT_EQ(device_.Draws().size(), 900u);
    DebugCellMarkers::Clear();
    TheTerrainMap = saved;
}

// The battle's holes and their drawing.
class ShellHoles : public BattleMarkers {
protected:
    // The list of holes belongs to the battle's effects, while ShellHole only draws it. The
    // effects must exist before they are registered, as the registered state is what the battle's
    // dump prints.
    void SetUp() override {
        BattleMarkers::SetUp();
        effects_ = std::make_unique<BattleEffects>();
        TheBattleEffects = effects_.get();
        register_effects_state();
        holes_ = std::make_unique<ShellHole>();
        TheShellHoles = holes_.get();
    }
    // The base teardown comes last, since the holes' textures and drawing rest on the environment
    // it takes down. The registered parts are cleared so that the next test registers its own
    // effects and not beside those just destroyed.
    void TearDown() override {
        TheShellHoles = nullptr;
        holes_.reset();
        TheBattleEffects = nullptr;
        effects_.reset();
        clear_battle_state_parts();
        BattleMarkers::TearDown();
    }
    ShellHoleList& List() { return effects_->shell_holes; }
    std::unique_ptr<BattleEffects> effects_;
    std::unique_ptr<ShellHole> holes_;
};

TEST_F(ShellHoles, TheTableTakesTwoThousandHolesAndRefusesTheNext) {
    device_.ClearLog();
    holes_->Render();
    EXPECT_TRUE(device_.Calls().empty()) << "before any hole the pass changes nothing";
    // Add returns the slot it filled. The loop fills 0 to 1998, the next call takes the last slot,
    // 1999, and the one after gets -1.
    for (int i = 0; i < ShellHoleList::kSlots - 1; ++i) ASSERT_EQ(List().Add({0, 0, 0}, 0, 0, 4.7f, 0), i);
    EXPECT_EQ(List().Add({0, 0, 0}, 0, 0, 4.7f, 0), 1999);
    const uint64_t draws = KitRandomDrawCount;
    EXPECT_EQ(List().Add({0, 0, 0}, 0, 0, 4.7f, 0), -1);
    // The random sequence is shared, so a draw spent on a refused hole would shift every later
    // result that depends on it.
    EXPECT_EQ(KitRandomDrawCount, draws) << "a refused hole draws nothing";
    EXPECT_EQ(List().HolesAdded(), 2000);
    EXPECT_NE(battle_state_dump().find("part[4].shell_holes.holes_added 2000\n"), std::string::npos);
}

// Without the burn flag the texture is 0 or 1. With it, kind 2 gives 3 or 4, and kinds 0 and 3
// give 2 without a draw. The number of draws is checked too, because a spare one would change the
// rest of the sequence.
TEST_F(ShellHoles, TheTextureComesFromTheKindTheBurnFlagAndOneCountedDraw) {
    struct Case {
        int kind;
        uint8_t burn;
        int draws, low, high;
    } cases[] = {{2, 1, 1, 3, 4}, {0, 1, 0, 2, 2}, {3, 1, 0, 2, 2}, {2, 0, 1, 0, 1}, {1, 0, 1, 0, 1}};
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            // Seeding also sets the draw count back to 0, so the count read below belongs to this
            // one hole.
            SeedKitRand(seed);
            const int slot = List().Add({10, 5, 10}, c.kind, 0.5f, 4.7f, c.burn);
            ASSERT_GE(slot, 0);
            EXPECT_EQ(KitRandomDrawCount, uint64_t(c.draws)) << c.kind;
            const int t = List().GetDecal(slot).texture;
            EXPECT_TRUE(t >= c.low && t <= c.high) << c.kind << " " << int(c.burn) << " " << t;
            if (c.draws) {
                // The same seed replays the draw that Add made. In the burnt kind 2 case an even
                // draw gives 3 + 0 = 3 and an odd one 3 + 1 = 4.
                SeedKitRand(seed);
                EXPECT_EQ(t, c.low + int(DrawKitRand() & 1)) << "the draw's low bit";
            }
        }
    }
}

TEST_F(ShellHoles, AHoleOfRadiusFourPointSevenIsASquareOfSideTwoPointTwoAndThePassPutsTheStatesBack) {
    List().Add({30, 5, 40}, 0, 0, 4.7f, 1);
    const gfx::Matrix world = gfx::TranslationMatrix(1, 2, 3);
    device_.SetTransform(gfx::Transform::World, world);
    // Zero is not the blend the pass uses, so finding it again at the end proves that the pass put
    // it back.
    device_.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendZero);
    device_.ClearLog();
    holes_->Render();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const gfx::RecordedDraw& d = device_.Draws()[0];
    const gfx::Matrix& m = WorldOf(d);
    // A row length of 1 means the 2.2 square is drawn unscaled for a radius of 4.7.
    EXPECT_NEAR(RowLength(m, 0) * 2.2f, 2.2f, 1e-5f);
    EXPECT_NEAR(RowLength(m, 2) * 2.2f, 2.2f, 1e-5f);
    EXPECT_EQ(m.m[0][2], 0.0f) << "a turn of 0 is not turned";
    EXPECT_EQ(m.m[2][0], 0.0f);
    EXPECT_EQ(m.m[3][0], 30.0f);
    EXPECT_EQ(m.m[3][2], 40.0f);
    // Two triangles over four corners, sharing the edge from 0 to 3.
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 2, 3, 0, 3, 1}));
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::DestBlend)], uint32_t(gfx::BlendInvSrcAlpha));
    EXPECT_TRUE(device_.GetTransform(gfx::Transform::World) == world);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::DestBlend), uint32_t(gfx::BlendZero));
}

}  // namespace
