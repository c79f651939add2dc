// Marker elements and their controller.
#include "presentation/marker_elements.h"

#include <cmath>
#include <cstring>

#include "battle/options.h"
#include "battlefield/data_base.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/terrain_element_grid.h"
#include "presentation/interface_seam.h"
#include "presentation/soldier_markers.h"
#include "presentation/water.h"

// Draws flat textured strips between two points, either on the ground or on the overlay map. The
// elements link themselves into one shared list, and a pass over it first rebuilds the dirty ones,
// then draws those not hidden. The base class lays out the strip's points, indices and draw
// states; the two derived classes turn the points into world or screen vertices. The controller
// loads the type textures, picks the class for a new element and runs the pass once a frame,
// unless the overlay map is shown.
QV_DEFINE_CLASS(MarkerElement, "MarkerElement", QV_Util::Object)
QV_DEFINE_CLASS(WorldMarkerElement, "WorldMarkerElement", MarkerElement)
QV_DEFINE_CLASS(OverlayMapMarkerElement, "OverlayMapMarkerElement", MarkerElement)

MarkerElementController* TheMarkerElementController = nullptr;

namespace {

struct TypeTextureNames {
    const char* texture;
    const char* mask;
};
// Indexed by element type, so the order of the rows is fixed. Types from 11 on, starting at
// Arti_Target.bmp, are also drawn wider.
constexpr TypeTextureNames kTypeTextures[kMarkerElementTypes] = {
    {"ArrowTextureBlue_1.bmp", "Test_Mask.bmp"},
    {"ArrowTextureRed_1.bmp", "Test_mask1.bmp"},
    {"ArrowTextureYellow_1.bmp", "Test_mask2.bmp"},
    {"ArrowTextureGreen_1.bmp", "Test_mask3.bmp"},
    {"ArrowTextureLtGreen_1.bmp", "Test_mask4.bmp"},
    {"ArrowTextureOrange_1.bmp", "Test_mask5.bmp"},
    {"ArrowTextureBlack_1.bmp", "Test_mask6.bmp"},
    {"ArrowTextureGrey_1.bmp", "Test_mask7.bmp"},
    {"ArrowTexturePurple_1.bmp", "Test_mask9.bmp"},
    {"ArrowTextureGroupRing.bmp", "Test_mask10.bmp"},
    {"ArrowTextureTargetRing.bmp", "Test_mask11.bmp"},
    {"Arti_Target.bmp", "Test_mask8.bmp"},
    {"ArrowTextureRed.bmp", "MKAssualt.bmp"},
    {"ArrowTextureOrange.bmp", "MKMarch.bmp"},
    {"ArrowTextureYellow.bmp", "MKCaution.bmp"},
    {"AttackArrowTextureYellow.bmp", "MKFire.bmp"},
    {"AttackArrowTextureRed.bmp", "MKFire.bmp"},
    {"ArrowTextureGrey.bmp", "MKSmoke.bmp"},
};

// Filled by LoadTextures and read when an element is constructed, so an element made before
// loading has no texture and draws nothing.
TextureRef g_typeTextures[kMarkerElementTypes];
NewestFirstList<MarkerElement> g_elements;

constexpr int kShallowWater = 11;
constexpr int kDeepWater = 12;
constexpr float kFloorLift = 0.36f;
constexpr float kAboveWater = 0.1f;

// The strip's height at (x, z): the ground, lifted on a building floor, or
// just above the water on a water cell. 0 where the ground does not answer.
float StripHeight(const LandSystemClass& land, const TerrainElementGrid* grid, float x, float z,
                  bool followSurface) {
    float y = 0.0f;
    if (!land.Heights().GetHeight(x, z, &y)) return 0.0f;
    if (!followSurface || !grid) return y;
    // Cells are 2.5 units wide, hence the 0.4: 6 units from the origin is 2.4, column 2. Flooring
    // before the cast to int matters, since -0.5 must become -1 and be turned away, not cut to
    // column 0.
    float fi = std::floor((x - grid->OriginX()) * 0.4f);
    float fj = std::floor((z - grid->OriginZ()) * 0.4f);
    // Written as a negated test so that a NaN coordinate fails it too and keeps the plain ground
    // height.
    if (!(fi >= 0 && fi < float(grid->Columns()) && fj >= 0 && fj < float(grid->Rows()))) return y;
    const TerrainCell* cell = grid->GetCell(int(fi), int(fj));
    if (!cell) return y;
    if (ElementIsBuildingFloor(cell->element)) y += kFloorLift;
    // Replaces the height rather than adding to it, so the strip lies on the water and not on the
    // bed below.
    if (cell->element == kShallowWater || cell->element == kDeepWater) y = WaterLevel + kAboveWater;
    return y;
}

}  // namespace

// Compares bits, not values: 0.0 and -0.0 count as different, while a NaN with the same bits
// counts as equal and does not mark the point as changed.
bool SamePointWords(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

Vec3 MarkerStartPoint() {
    Vec3 p;
    GetEnvironmentCamera(&p.x, &p.y, &p.z);
    return p;
}

// A strip of n segments has n + 1 points on either side and two triangles per segment: one segment
// needs 4 vertices and 6 indices.
MarkerElement::MarkerElement(int32_t segments, int32_t type)
    : start_(MarkerStartPoint()),
      end_(start_),
      segments_(segments),
      vertexCount_(2 * segments + 2),
      indexCount_(6 * segments),
      type_(type) {
    if (type >= 0 && type < kMarkerElementTypes) texture_ = g_typeTextures[type].Get();
    LinkIntoList();
}

MarkerElement::~MarkerElement() {
    texture_.Release();
    // The list holds plain pointers, so an element must leave it before its memory goes.
    Unlink();
}

void MarkerElement::LinkIntoList() { g_elements.Link(this); }
void MarkerElement::Unlink() { g_elements.Unlink(this); }

void MarkerElement::SetStart(const Vec3& point) {
    if (!SamePointWords(start_, point)) dirty_ = 1;
    start_ = point;
}

void MarkerElement::SetEnd(const Vec3& point) {
    if (!SamePointWords(end_, point)) dirty_ = 1;
    end_ = point;
}

MarkerElement* MarkerElement::First() { return g_elements.head; }

void MarkerElement::UpdateAll(int32_t argument) {
    // The next pointer is read after Rebuild returns, so a Rebuild must not delete its own
    // element.
    for (MarkerElement* e = g_elements.head; e; e = e->next_)
        if (e->IsDirty()) e->Rebuild(argument);
}

void MarkerElement::RenderAll() {
    if (!EnvironmentDevice()) return;
    // Lives until the function returns, so its destructor resets the culling after the last
    // element is drawn.
    const DrawingPass pass;
    for (MarkerElement* e = g_elements.head; e; e = e->next_) {
        if (e->IsHidden()) continue;
        e->PrepareDraw();
        e->Draw();
    }
}

MarkerElement::DrawingPass::DrawingPass() : device_(EnvironmentDevice()) {
    if (device_) saved_.emplace(*device_);
}

MarkerElement::DrawingPass::~DrawingPass() {
    // Runs before the saved states are destroyed, since members go after the destructor's body.
    if (device_) device_->SetRenderState(gfx::RenderState::CullMode, gfx::CullCW);
}

void MarkerElement::LoadTextures() {
    for (int t = 0; t < kMarkerElementTypes; ++t)
        g_typeTextures[t] = QV_Util::Texture::Load(kTypeTextures[t].texture, QV_Util::TextureMaskAlpha,
                                                   kTypeTextures[t].mask);
}

void MarkerElement::ReleaseTextures() {
    for (TextureRef& t : g_typeTextures) t.Release();
}

QV_Util::Texture* MarkerElement::TypeTexture(int32_t type) {
    return type >= 0 && type < kMarkerElementTypes ? g_typeTextures[type].Get() : nullptr;
}

// Fills 2n + 2 points: n + 1 along one side from start to end, then n + 1 along the other. With no
// land it returns false and leaves the points unwritten, so callers must not use them.
bool MarkerElement::LayOutStrip(Vec3* points, bool followSurface) const {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    if (!objects.land) return false;
    const int n = segments_;
    // The heights of the two ends are ignored; the strip takes its own from the ground.
    Vec3 d{end_.x - start_.x, 0.0f, end_.z - start_.z};
    const float step = Length(d) / float(n);
    d = Normalize(d);
    const Vec3 w = d * GetHalfWidth();
    // The direction turned a quarter either way. Going along x with half width 0.625, the sides
    // lie at z -0.625 and +0.625.
    const Vec3 side1{w.z, 0.0f, -w.x}, side2{-w.z, 0.0f, w.x};
    for (int i = 0; i <= n; ++i) {
        const float along = float(i) * step;
        const float px = start_.x + d.x * along, pz = start_.z + d.z * along;
        // Sampled on the centre line and used for both sides, so the strip is level across its
        // width.
        const float y = StripHeight(*objects.land, objects.terrainElementGrid, px, pz, followSurface);
        points[i] = {px + side1.x, y, pz + side1.z};
        points[n + 1 + i] = {px + side2.x, y, pz + side2.z};
    }
    return true;
}

void MarkerElement::BuildIndices() {
    const int n = segments_;
    for (int i = 0; i < n; ++i) {
        uint16_t* t = indices_ + 6 * i;
        // For one segment this gives 0, 2, 3 and 0, 3, 1. It depends only on the segment count, so
        // the constructors build it once and moving the ends leaves it alone.
        t[0] = uint16_t(i), t[1] = uint16_t(n + 1 + i), t[2] = uint16_t(n + 2 + i);
        t[3] = uint16_t(i), t[4] = uint16_t(n + 2 + i), t[5] = uint16_t(i + 1);
    }
}

void MarkerElement::SetDrawStates() const {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    d->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    // With depth testing off the strips show through hills and models, and where two overlap the
    // one drawn later lies on top.
    d->SetRenderState(gfx::RenderState::ZEnable, 0);
    d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    // Without the flag the destination factor stays as the last draw left it.
    if (IsAlphaBlended()) d->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    d->SetRenderState(gfx::RenderState::CullMode, gfx::CullNone);
}

// The vertex format must match the array passed in; the counts come from the constructor. An
// element without a texture is skipped.
void MarkerElement::DrawTriangles(uint32_t fvf, const void* vertices) const {
    gfx::Device* d = EnvironmentDevice();
    QV_Util::Texture* texture = GetTexture();
    if (!d || !texture) return;
    d->SetTexture(0, texture->GetSurface());
    d->DrawIndexedPrimitive(gfx::Primitive::TriangleList, fvf, vertices, vertexCount_, indices_, indexCount_);
}

// World elements.

WorldMarkerElement::WorldMarkerElement(int32_t type) : MarkerElement(kSegments, type) {
    BuildIndices();
    for (Vertex& v : vertices_) v = {0, 0, 0, 0, 1, 0, 0, 0};
}

// Half the width in world units: 5 across for types from 11 on, 1.25 for the rest.
float WorldMarkerElement::GetHalfWidth() const { return GetType() >= 11 ? 2.5f : 0.625f; }

void WorldMarkerElement::Rebuild(int32_t) {
    ClearDirty();
    RebuildStrip();
}

void WorldMarkerElement::RebuildStrip() {
    Vec3 points[2 * kSegments + 2];
    if (!LayOutStrip(points, true)) return;
    for (int i = 0; i <= kSegments; ++i) {
        // The texture is stretched once over the whole length, u running from 0 at the start to 1
        // at the end, with v 0 on one side and 1 on the other.
        const float u = float(i) / float(kSegments);
        const Vec3& a = points[i];
        const Vec3& b = points[kSegments + 1 + i];
        vertices_[i] = {a.x, a.y, a.z, 0, 1, 0, u, 0};
        vertices_[kSegments + 1 + i] = {b.x, b.y, b.z, 0, 1, 0, u, 1};
    }
}

void WorldMarkerElement::PrepareDraw() {
    SetDrawStates();
    // The vertices are already in world coordinates, so a matrix left by an earlier draw would
    // shift them.
    if (gfx::Device* d = EnvironmentDevice()) d->SetTransform(gfx::Transform::World, gfx::Matrix::Identity());
}

void WorldMarkerElement::Draw() { DrawTriangles(gfx::FvfLitTextured, vertices_); }

// Overlay-map elements.

OverlayMapMarkerElement::OverlayMapMarkerElement(int32_t type) : MarkerElement(1, type) {
    BuildIndices();
    // A rebuild writes only the position and u, v; the fourth value and the opaque white colour
    // stay as set here.
    for (Vertex& v : vertices_) v = {0, 0, 0, 2.0f, 0xFFFFFFFFu, 0, 0};
}

float OverlayMapMarkerElement::GetHalfWidth() const { return GetType() >= 11 ? 10.0f : 1.25f; }

void OverlayMapMarkerElement::Rebuild(int32_t) {
    ClearDirty();
    RebuildStrip();
}

void OverlayMapMarkerElement::RebuildStrip() {
    Vec3 points[4];
    // Only x and z reach the map, so floors and water need no look-up.
    if (!LayOutStrip(points, false)) return;
    for (int i = 0; i < 4; ++i) {
        Vec3 p = points[i];
        BattleInterface().OverlayMapPoint(p);
        Vertex& v = vertices_[i];
        v.x = p.x - 0.5f;
        // The seam leaves the screen y in z. A map point at (100, 40) ends up at (99.5, 39.5).
        v.y = p.z - 0.5f;
        v.z = 0.0f;
        // Points 0 to 3 get (0, 0), (1, 0), (0, 1) and (1, 1), the same start-to-end and
        // side-to-side layout as a world strip.
        v.u = float(i % 2);
        v.v = float(i / 2);
    }
}

void OverlayMapMarkerElement::PrepareDraw() { SetDrawStates(); }

void OverlayMapMarkerElement::Draw() { DrawTriangles(gfx::FvfScreen, vertices_); }

// The controller.

MarkerElementController::MarkerElementController()
    : Renderable(124, "MarkerElementController"), Updateable(124, "MarkerElementController") {
    MarkerElement::LoadTextures();
}

MarkerElementController::~MarkerElementController() { MarkerElement::ReleaseTextures(); }

void MarkerElementController::Render() {
    // The overlay map runs the same pass itself while it is shown.
    if (OverlayMapShown()) return;
    // Updating first lets an element moved since the last frame appear in its new place in this
    // one.
    MarkerElement::UpdateAll(0);
    MarkerElement::RenderAll();
    // Comes last because the frame's elements have to exist until they are drawn.
    if (TheSoldierDataGraphicsController) TheSoldierDataGraphicsController->ReleaseFrameElements();
}

MarkerElement* MarkerElementController::CreateElement(int32_t type) {
    if (type < 0 || type >= kMarkerElementTypes) return nullptr;
    // The class is settled here by what is shown now; opening or closing the map later does not
    // change an element already made.
    if (OverlayMapShown()) return new OverlayMapMarkerElement(type);
    return new WorldMarkerElement(type);
}
