// Marker elements over a small land at height 5 (a water corner, a
// building-floor patch): the strip's vertices, texture coordinates and
// triangles, the overlay element's square, the controller's pass on a
// recording device, and the drag-selection box's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/options.h"
#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/land_world.h"
#include "environment/terrain_element_grid.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "platform/gfx/kit_scene.h"
#include "presentation/drag_selection_box.h"
#include "presentation/markers.h"
#include "presentation/water.h"
#include "shell/interface_seam.h"
#include "support/game_environment.h"

namespace {

// Base names only: SetUp adds the textures folder and the .bmp ending and writes a small solid
// picture for each. The controller is built after that, so its marker types find their textures on
// disk.
const char* const kTextures[] = {
    "ArrowTextureBlue_1",  "ArrowTextureRed_1",    "ArrowTextureYellow_1",      "ArrowTextureGreen_1",
    "ArrowTextureLtGreen_1", "ArrowTextureOrange_1", "ArrowTextureBlack_1",     "ArrowTextureGrey_1",
    "ArrowTexturePurple_1", "ArrowTextureGroupRing", "ArrowTextureTargetRing", "Arti_Target",
    "ArrowTextureRed",     "ArrowTextureOrange",   "ArrowTextureYellow",        "AttackArrowTextureYellow",
    "AttackArrowTextureRed", "ArrowTextureGrey"};
// Spelled with mixed case on purpose of matching a name exactly: Test_Mask has a capital M where
// the numbered ones have a small one. Keep each spelling as it is when editing the list.
const char* const kMasks[] = {"Test_Mask", "Test_mask1", "Test_mask2", "Test_mask3", "Test_mask4", "Test_mask5",
                              "Test_mask6", "Test_mask7", "Test_mask8", "Test_mask9", "Test_mask10",
                              "Test_mask11", "MKAssualt", "MKMarch", "MKCaution", "MKFire", "MKSmoke"};

// Used twice, as the element byte written into the land's grid and as the row of elements_ that
// describes it. The two must agree or the floor patch loses its record.
constexpr int kFloorElement = 18;

// The land at height 5: 144 x 144 cells of 2.5; cells i, j < 20 are shallow
// water, cells 40-47 of i and j a building floor.
class MarkersOnLand : public ::testing::Test {
protected:
    // Both members keep to device_, which is declared before them and so is built first and
    // destroyed last. Keep that declaration order.
    MarkersOnLand() : kitDrawing_(device_), install_(&device_) {}
    void SetUp() override {
        for (const char* name : kTextures)
            test_pictures::WriteBmp(install_.File(std::string("textures/") + name + ".bmp"), 4, 4,
                                    test_pictures::Solid(0xF0D020));
        for (const char* name : kMasks)
            test_pictures::WriteBmp(install_.File(std::string("textures/") + name + ".bmp"), 4, 4,
                                    test_pictures::Solid(0xFFFFFF));
        test_pictures::WriteBmp(install_.File("textures/detail.bmp"), 4, 4, test_pictures::Solid(0x808080));
        world::Grid grid;
        grid.header.columns = grid.header.rows = 144;
        // Four bytes for each cell, 82,944 in all. Cells outside the two patches keep 255 in all
        // four bytes.
        grid.cells.assign(144 * 144 * 4, 255);
        for (int j = 0; j < 144; ++j)
            for (int i = 0; i < 144; ++i) {
                // The first of the cell's four bytes is its element, with rows running along i.
                // Cell i = 40, j = 41 starts at byte (41 * 144 + 40) * 4 = 23776.
                uint8_t& e = grid.cells[size_t(j * 144 + i) * 4];
                if (i < 20 && j < 20) e = 11;
                if (i >= 40 && i < 48 && j >= 40 && j < 48) e = kFloorElement;
            }
        test_pictures::WriteFile(install_.File("models/world/flat.wld"), land_test::FourTileWorld(5.0f, &grid));
        // The global table is swapped for the fixture's own, and the old pointer is kept for
        // TearDown. The global holds a raw pointer into elements_, so the vector must not be
        // resized while a test runs.
        savedElements_ = elements_data_base;
        elements_.assign(MaxElements, ElementRecord{});
        // The other records are all zero, so this one value is what tells the floor element apart
        // from the rest.
        elements_[kFloorElement][34] = 8;
        elements_data_base = elements_.data();
        // A failed assertion here ends SetUp and skips the test's body, but TearDown still runs.
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        ASSERT_TRUE(LoadEnvironment("models\\world\\flat.wld"));
        savedOptions_ = TheOptions;
        TheOptions = &options_;
        // Comes after the pictures are written and the options are in place. A controller made
        // earlier would look for textures that are not there yet.
        controller_ = std::make_unique<MarkerElementController>();
        SetInterfaceSeam(&TheGameInterfaceSeam);
    }
    // Undoes SetUp roughly backwards: the drag box drops its markers while the controller and the
    // environment still exist, and the globals are put back last of all for each thing they point
    // to.
    void TearDown() override {
        SetInterfaceSeam(nullptr);
        DragSelectionBox::Hide();
        controller_.reset();
        TheOptions = savedOptions_;
        // A global that one test raises to 2; without this it would carry over into the tests that
        // follow.
        WaterLevel = 0.0f;
        UnloadEnvironment();
        ShutdownGameEnvironment();
        // The table belongs to the fixture and dies with it, so the global has to let go of it
        // here. It stays in place until the environment is shut down.
        elements_data_base = savedElements_;
    }

    // Rebuild fits the marker's elements to the new ends but leaves their vertices to
    // MarkerElement::UpdateAll or to the controller's pass, so a test must run one of these before
    // it reads vertices. Callers put the returned pointer into a QV_Util::Ref.
    static Marker* Make(int code, const Vec3& from, const Vec3& to) {
        Marker* m = MarkerFactory::CreateMarker(code);
        m->SetPosition(from);
        m->SetTarget(to);
        m->Rebuild(0);
        return m;
    }

    // The cast is unchecked. It holds only for elements made while overlay_map_shown is 0; with
    // the map shown the factory makes an OverlayMapMarkerElement instead.
    static const WorldMarkerElement& World(const Marker& m, int i = 0) {
        return *static_cast<const WorldMarkerElement*>(m.GetElement(i));
    }

    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    test_pictures::ScratchInstall install_;
    gfx_test::KitScene scene_;
    QV_AI::AIOptionsC options_;
    QV_AI::AIOptionsC* savedOptions_ = nullptr;
    std::vector<ElementRecord> elements_;
    ElementRecord* savedElements_ = nullptr;
    std::unique_ptr<MarkerElementController> controller_;
};

// A length of 20 is cut into 8 steps of 2.5, which gives 9 pairs or 18 vertices, and 8 quads of 6
// indices make 48. At i = 3 the pair stands at x = 207.5 with u = 0.375.
TEST_F(MarkersOnLand, AStripOfTwentyAlongXHasNinePairsOnTheGround) {
    QV_Util::Ref<Marker> border(Make(10, {200, 0, 300}, {220, 0, 300}));
    MarkerElement::UpdateAll(0);
    const WorldMarkerElement& e = World(*border);
    EXPECT_FALSE(e.IsDirty());
    ASSERT_EQ(e.GetVertexCount(), 18);
    ASSERT_EQ(e.GetIndexCount(), 48);
    const auto* v = e.GetVertices();
    for (int i = 0; i <= 8; ++i) {
        const auto& a = v[i];
        // The first nine vertices run along one side of the strip and the next nine along the
        // other, so vertex 9 + i faces vertex i.
        const auto& b = v[9 + i];
        EXPECT_FLOAT_EQ(a.x, 200 + 2.5f * float(i)) << i;
        EXPECT_FLOAT_EQ(b.x, a.x) << i;
        // The absolute value leaves open which side comes first. With the middle at 300 and a
        // width of 1.25, the sides lie at z = 299.375 and 300.625.
        EXPECT_FLOAT_EQ(std::fabs(b.z - a.z), 1.25f) << i;
        EXPECT_FLOAT_EQ((a.z + b.z) / 2, 300.0f) << i;
        // The marker's ends were given with y = 0, so the 5 can only come from the land.
        EXPECT_EQ(a.y, 5.0f) << i;
        EXPECT_EQ(b.y, 5.0f) << i;
        EXPECT_FLOAT_EQ(a.u, float(i) / 8) << i;
        EXPECT_FLOAT_EQ(b.u, float(i) / 8) << i;
        EXPECT_EQ(a.v, 0.0f);
        EXPECT_EQ(b.v, 1.0f);
        EXPECT_EQ(a.ny, 1.0f);
    }
    const uint16_t* t = e.GetIndices();
    for (int i = 0; i < 8; ++i) {
        const std::vector<int> got(t + 6 * i, t + 6 * i + 6);
        // Two triangles share the diagonal from i to 10 + i. For i = 0 they are 0, 9, 10 and 0,
        // 10, 1.
        EXPECT_EQ(got, (std::vector<int>{i, 9 + i, 10 + i, i, 10 + i, i + 1})) << i;
    }
}

TEST_F(MarkersOnLand, OnABuildingFloorTheStripIsLiftedAndOverWaterItLiesOnTheWater) {
    // Set below the land's 5, so the expected 2.1 shows that the strip follows the water level
    // plus 0.1 and not the higher of water and ground. The floor case is the ground plus 0.36.
    WaterLevel = 2.0f;
    struct Case {
        const char* what;
        float z, want;
    } cases[] = {
        {"floor cells 40-47: x 100-120", 105, 5.36f},
        {"water cells below 20: x and z below 50", 20, 2.1f},
        {"open ground", 200, 5.0f},
    };
    for (const Case& c : cases) {
        // Along x from 101 to 117: every sample in the same kind of cell.
        const float x0 = c.z == 20 ? 21.0f : 101.0f;
        QV_Util::Ref<Marker> line(Make(3, {x0, 0, c.z}, {x0 + 16, 0, c.z}));
        MarkerElement::UpdateAll(0);
        for (int i = 0; i < 18; ++i) EXPECT_NEAR(World(*line).GetVertices()[i].y, c.want, 1e-5) << c.what << " " << i;
    }
}

TEST_F(MarkersOnLand, AReticleMadeOnTheOverlayMapIsTwentyWideBeforeProjection) {
    // A battlefield of 533 units on the map's 533 pixels, unturned: a world
    // unit is a pixel from the map's corner (245, 50).
    terrain_map field;
    field.world_extent_x = field.world_extent_z = 533;
    terrain_map* const kept = TheTerrainMap;
    TheTerrainMap = &field;
    options_.overlay_rotation = 0;
    // The flag matters while the marker is being made: it decides which kind of element the
    // factory gives it. Once made, the element stays an overlay one even though the flag is
    // cleared again before the update.
    options_.overlay_map_shown = 1;
    QV_Util::Ref<Marker> reticle(Make(16, {0, 0, 0}, {150, 0, 250}));
    options_.overlay_map_shown = 0;
    MarkerElement::UpdateAll(0);
    // The update needs the map's extents, so the pointer is put back only after it. It is put back
    // before the assertions, because an early return would leave the global pointing at a local
    // that is gone.
    TheTerrainMap = kept;
    const auto& e = *static_cast<const OverlayMapMarkerElement*>(reticle->GetElement(0));
    ASSERT_EQ(e.GetVertexCount(), 4);
    ASSERT_EQ(e.GetIndexCount(), 6);
    const std::vector<int> indices(e.GetIndices(), e.GetIndices() + 6);
    // The two triangles share the diagonal between corners 0 and 3.
    EXPECT_EQ(indices, (std::vector<int>{0, 2, 3, 0, 3, 1}));
    // Each vertex is moved half a pixel.
    const auto* v = e.GetVertices();
    // Taking the extremes keeps the check free of the order in which the corners are stored.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 4; ++i) {
        minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].rhw, 2.0f);
        EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu);
    }
    EXPECT_FLOAT_EQ(maxX - minX, 20.0f);
    EXPECT_FLOAT_EQ(maxY - minY, 20.0f);
    // The target's x of 150 is the middle of the square, so its left side is at 245 + 150 - 10 -
    // 0.5 = 384.5. The top works out the same way as 50 + 250 - 10 - 0.5 = 289.5.
    EXPECT_FLOAT_EQ(minX, 245 + 140.0f - 0.5f);
    EXPECT_FLOAT_EQ(minY, 50 + 240.0f - 0.5f);
}

TEST_F(MarkersOnLand, ThePassRebuildsThenDrawsEachElementAndPutsTheStatesBack) {
    QV_Util::Ref<Marker> reticle(Make(16, {0, 0, 0}, {150, 0, 250}));
    QV_Util::Ref<Marker> border(Make(10, {200, 0, 300}, {220, 0, 300}));
    options_.overlay_map_shown = 1;
    QV_Util::Ref<Marker> onMap(Make(0, {10, 0, 10}, {30, 0, 10}));
    // As the newest marker it would be drawn first; hiding it leaves two draws for the first pass.
    // It is shown again further down.
    onMap->Hide();
    options_.overlay_map_shown = 0;

    // The matrix and the states set here differ from the ones expected during the draws, so a
    // value that was put back can be told from one that was never touched.
    const gfx::Matrix world = gfx::TranslationMatrix(1, 2, 3);
    device_.SetTransform(gfx::Transform::World, world);
    device_.SetRenderState(gfx::RenderState::ZEnable, 1);
    device_.SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    device_.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    device_.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendOne);
    device_.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendZero);
    device_.SetRenderState(gfx::RenderState::CullMode, gfx::CullCCW);
    device_.ClearLog();
    controller_->Render();

    const auto& draws = device_.Draws();
    ASSERT_EQ(draws.size(), 2u) << "the hidden map element is not drawn";
    // Newest first: the border, then the reticle.
    for (const gfx::RecordedDraw& d : draws) {
        EXPECT_EQ(d.type, gfx::Primitive::TriangleList);
        EXPECT_EQ(d.fvf, uint32_t(gfx::FvfLitTextured));
        EXPECT_EQ(d.vertexCount, 18);
        EXPECT_EQ(d.indices.size(), 48u);
        EXPECT_EQ(d.state.render[size_t(gfx::RenderState::ZEnable)], 0u);
        EXPECT_EQ(d.state.render[size_t(gfx::RenderState::ZWriteEnable)], 0u);
        EXPECT_EQ(d.state.render[size_t(gfx::RenderState::AlphaBlendEnable)], 1u);
        EXPECT_EQ(d.state.render[size_t(gfx::RenderState::SrcBlend)], uint32_t(gfx::BlendSrcAlpha));
        EXPECT_EQ(d.state.render[size_t(gfx::RenderState::CullMode)], uint32_t(gfx::CullNone));
        EXPECT_TRUE(d.state.transform[size_t(gfx::Transform::World)] == gfx::Matrix::Identity());
        EXPECT_NE(d.state.texture[0], nullptr);
    }
    gfx::LitTexturedVertex first;
    std::memcpy(&first, draws[0].vertices.data(), sizeof first);
    // Nothing has called UpdateAll since the border was made, so a vertex at x = 200 proves that
    // the pass itself brought the element up to date.
    EXPECT_FLOAT_EQ(first.x, 200.0f) << "rebuilt before it was drawn";
    EXPECT_EQ(first.y, 5.0f);
    EXPECT_EQ(draws[0].state.render[size_t(gfx::RenderState::DestBlend)], uint32_t(gfx::BlendZero))
        << "without the flag the destination factor stays";
    // The reticle is drawn second and sets this factor itself. The border, drawn before it, still
    // sees the Zero set by the test.
    EXPECT_EQ(draws[1].state.render[size_t(gfx::RenderState::DestBlend)], uint32_t(gfx::BlendInvSrcAlpha));
    EXPECT_FALSE(World(*reticle).IsDirty());

    EXPECT_TRUE(device_.GetTransform(gfx::Transform::World) == world);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::ZEnable), 1u);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::SrcBlend), uint32_t(gfx::BlendOne));
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::DestBlend), uint32_t(gfx::BlendZero));
    // The cull mode does not return to the CCW set before the pass: the pass leaves CW behind.
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::CullMode), uint32_t(gfx::CullCW));

    // The overlay map runs the pass itself: the controller's draws nothing.
    options_.overlay_map_shown = 1;
    // Moving the border gives the pass something to rebuild. That it is still dirty afterwards
    // shows that the controller skipped the update as well as the drawing.
    border->SetTarget({240, 0, 300});
    border->Rebuild(0);
    device_.ClearLog();
    controller_->Render();
    EXPECT_TRUE(device_.Draws().empty());
    EXPECT_TRUE(World(*border).IsDirty());
    // As the map would: its element is one pre-transformed square.
    onMap->Show();
    MarkerElement::UpdateAll(0);
    MarkerElement::RenderAll();
    // The map element, being the newest, comes first, followed by the border and the reticle.
    ASSERT_EQ(device_.Draws().size(), 3u);
    const gfx::RecordedDraw& mapDraw = device_.Draws()[0];
    EXPECT_EQ(mapDraw.fvf, uint32_t(gfx::FvfScreen));
    EXPECT_EQ(mapDraw.vertexCount, 4);
    EXPECT_EQ(mapDraw.indices.size(), 6u);
}

TEST_F(MarkersOnLand, AnElementWithoutItsTextureDrawsNothing) {
    std::remove(install_.File("textures/ArrowTextureRed_1.bmp").c_str());
    // Dropped by hand first, since the assignment below would build the new controller before
    // destroying the old one. The path and picture caches are cleared in between so that the
    // deleted file is really looked for again.
    controller_.reset();
    win::ClearPathCache();
    QV_Util::ForgetPictures();
    controller_ = std::make_unique<MarkerElementController>();
    EXPECT_EQ(MarkerElement::TypeTexture(1), nullptr);
    EXPECT_NE(MarkerElement::TypeTexture(0), nullptr);
    // The marker's code is not the texture's type: type 0 has its texture, yet this marker of code
    // 0 has none to draw with.
    QV_Util::Ref<Marker> assault(Make(0, {10, 0, 10}, {30, 0, 10}));
    device_.ClearLog();
    controller_->Render();
    EXPECT_TRUE(device_.Draws().empty());
}

// The edges' ends as (x, z) pairs.
std::vector<std::vector<float>> Edges() {
    std::vector<std::vector<float>> edges;
    for (int i = 0; i < 4; ++i) {
        const Marker* m = DragSelectionBox::GetEdge(i);
        if (!m) {
            // A missing edge becomes an empty entry, so the comparison fails with a readable
            // message instead of following a null pointer.
            edges.push_back({});
            continue;
        }
        edges.push_back({m->GetPosition().x, m->GetPosition().z, m->GetTarget().x, m->GetTarget().z});
        // The tests give corners with y = 0, so this checks on every call that the box has put the
        // ends on the land. EXPECT is needed here because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(m->GetPosition().y, 5.0f);
        EXPECT_EQ(m->GetTarget().y, 5.0f);
    }
    return edges;
}

// Walks the list of all markers, not just the box's, so callers compare with a count taken
// beforehand.
int CountMarkers() {
    int n = 0;
    for (Marker* m = Marker::First(); m; m = m->Next()) ++n;
    return n;
}

TEST_F(MarkersOnLand, TheDragBoxLaysFourEdgesWhateverTheCornersOrder) {
    const std::vector<std::vector<float>> want = {
        {100, 200, 100, 260}, {100, 200, 150, 200}, {150, 200, 150, 260}, {100, 260, 150, 260}};
    // The third pair is the other diagonal: its smallest x and smallest z come from different
    // corners, so x and z have to be sorted separately to get the same four edges.
    const Vec3 corners[][2] = {{{100, 0, 200}, {150, 0, 260}}, {{150, 0, 260}, {100, 0, 200}},
                               {{100, 0, 260}, {150, 0, 200}}};
    for (const auto& c : corners) {
        DragSelectionBox::SetStartCorner(c[0]);
        DragSelectionBox::Show();
        DragSelectionBox::SetEndCorner(c[1]);
        // The edges come into being here, not in Show or when a corner is set, so this has to run
        // before Edges is called.
        DragSelectionBox::Update(0.0f);
        EXPECT_EQ(Edges(), want);
        EXPECT_STREQ(DragSelectionBox::GetEdge(0)->GetClassInfo()->GetClassName().GetNarrow(), "SelectionBorder");
        DragSelectionBox::Hide();
    }
    // Corners sharing x: edges 2 and 4 have no length, 1 and 3 coincide.
    DragSelectionBox::SetStartCorner({120, 0, 200});
    DragSelectionBox::SetEndCorner({120, 0, 240});
    DragSelectionBox::Show();
    DragSelectionBox::Update(0.0f);
    // GetEdge counts from 0, so the edges without length are the entries at 1 and 3.
    EXPECT_EQ(Edges(), (std::vector<std::vector<float>>{
                           {120, 200, 120, 240}, {120, 200, 120, 200}, {120, 200, 120, 240}, {120, 240, 120, 240}}));
}

TEST_F(MarkersOnLand, TheDragBoxRebuildsOnlyOnAChangeAndMakesNewEdgesAfterShowing) {
    const int before = CountMarkers();
    EXPECT_TRUE(DragSelectionBox::IsHidden());
    DragSelectionBox::SetStartCorner({100, 0, 200});
    DragSelectionBox::SetEndCorner({150, 0, 260});
    DragSelectionBox::Update(0.0f);
    EXPECT_EQ(DragSelectionBox::GetEdge(0), nullptr) << "hidden: nothing is made";
    DragSelectionBox::Show();
    EXPECT_EQ(DragSelectionBox::GetEdge(0), nullptr) << "showing makes no markers";
    DragSelectionBox::Update(0.0f);
    EXPECT_EQ(CountMarkers(), before + 4);
    // Edge 2 is the one at the larger x, from (150, 200) to (150, 260). The box drops it on Hide,
    // so the pointer is not used after that.
    Marker* edge = DragSelectionBox::GetEdge(2);
    // The target is spoiled behind the box's back: a rebuild would overwrite it, so the 0 that
    // remains shows that setting the same corner again does not count as a change.
    edge->SetTarget({0, 0, 0});
    DragSelectionBox::SetEndCorner({150, 0, 260});
    DragSelectionBox::Update(0.0f);
    EXPECT_TRUE(edge->IsDirty()) << "no corner changed: nothing rebuilt";
    EXPECT_EQ(edge->GetTarget().x, 0.0f);
    DragSelectionBox::SetEndCorner({150, 0, 261});
    DragSelectionBox::Update(0.0f);
    EXPECT_FALSE(edge->IsDirty());
    EXPECT_EQ(edge->GetTarget().z, 261.0f);

    DragSelectionBox::Hide();
    EXPECT_EQ(CountMarkers(), before) << "hiding drops the four";
    DragSelectionBox::Show();
    EXPECT_EQ(DragSelectionBox::GetEdge(0), nullptr);
    DragSelectionBox::Update(0.0f);
    EXPECT_EQ(CountMarkers(), before + 4) << "four new ones at the next update";
    for (int i = 0; i < 4; ++i) EXPECT_NE(DragSelectionBox::GetEdge(i), nullptr);
}

}  // namespace
