// The battlefield's trees.
#include "presentation/trees.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/options.h"
#include "battlefield/mini_data.h"
#include "core/angles.h"
#include "core/texture.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/static_models.h"
#include "environment/terrain_element_grid.h"
#include "environment/world_layout.h"
#include "gfx/device.h"
#include "kit/texture.h"
#include "presentation/static_drawing.h"

// Holds the placed trees in a linked list, refreshes their visibility and sway on each update, and
// draws them from a sorted list built there. Models and instances have separate lifetimes:
// LoadTreeModels fills the mesh and texture tables, while PlaceTrees makes the instances and the
// renderer. Loading models discards trees already placed, so models come first. Update and Render
// both do nothing unless g_present and the options switch are set. g_visible only borrows
// instances, so it has to be cleared whenever they are deleted.
TreeUpdaterRenderer* TheTreeRenderer = nullptr;

namespace {

constexpr int kNearestFadingKind = 23;  // kinds below 24 fade and hide
// The square of 75. UpdateVisibility compares the near clip setting with this exact value to
// choose hiding over fading.
constexpr float kFarNearValue = 5625.0f;
constexpr float kHiddenInsideSq = 9.0f;
constexpr float kLeastAlpha = 0.02f;

StaticMesh* g_meshes[kTreeMeshKinds][kTreeLevels] = {};
QV_Util::Texture* g_textures[kTreeMeshKinds] = {};  // one reference each
gfx::Material g_material;
TreeInstance* g_first = nullptr;
int g_instanceCount = 0;
std::vector<TreeInstance*> g_visible(1, nullptr);
bool g_present = false;
bool g_loaded = false;

bool TreesSwitchOn() { return TheOptions && TheOptions->trees; }

// Leaves a lone null, the form of a list with no trees in it, so a reader that stops at null needs
// no size check.
void ClearVisible() {
    g_visible.assign(1, nullptr);
    g_visible.reserve(kTreeVisibleEntries);
}

void ResetMaterial() {
    g_material = gfx::Material{};
    g_material.diffuse = {0.75f, 0.75f, 0.75f, 1.0f};
    g_material.ambient = {1, 1, 1, 1};
    g_material.specular = {0, 0, 0, 1};
    g_material.emissive = {0, 0, 0, 1};
    g_material.power = 0;
}

void FreeModels() {
    for (auto& kind : g_meshes)
        for (StaticMesh*& mesh : kind) DeleteStaticMesh(mesh);
    for (QV_Util::Texture*& t : g_textures) ReleaseTexture(t);
}

// Inserting at the head makes the list run newest first, the reverse of planting order.
void LinkAtHead(TreeInstance* t) {
    t->previous = nullptr;
    t->next = g_first;
    if (g_first) g_first->previous = t;
    g_first = t;
    ++g_instanceCount;
}

// A draw from 0 to 1 becomes a factor from 0.9 to 1.1, so trees of one kind do not sway in step.
float Between(float u) { return 0.9f + 0.2f * u; }

// The sway from its draws, in the order they were made.
void SetSway(TreeInstance& t, const float (&u)[kTreeSwayDraws], const TreeSway& s) {
    // With draws from 0 to 1 and a positive x_max, the start is at most 0.9 of x_max. That is also
    // the smallest upper bound u[4] can give, so a tree does not start beyond its limit.
    t.swayX = 0.9f * u[0] * s.x_max;
    t.swayY = 0.9f * u[1] * s.y_max;
    t.swayXSpeed = Between(u[2]) * s.x_delta;
    t.swayYSpeed = Between(u[3]) * s.y_delta;
    t.swayXMax = Between(u[4]) * s.x_max;
    t.swayXMin = Between(u[5]) * s.x_min;
    t.swayYMax = Between(u[6]) * s.y_max;
    t.swayYMin = Between(u[7]) * s.y_min;
}

// The level for a squared distance: 4 inside the first band boundary down
// to 0 beyond the fourth.
int32_t LevelFor(float d2) {
    // The first match wins, so the boundaries must ascend. A distance between the first and second
    // boundary gives level 3.
    for (int b = 0; b < 4; ++b)
        if (d2 < DistanceBandBoundaries[b]) return 4 - b;
    return 0;
}

void SetAlpha(TreeInstance& t, float alpha, float d2) {
    t.alpha = alpha;
    t.level = LevelFor(d2);
}

void UpdateVisibility(TreeInstance& t, const Vec3& eye, const LandSystemClass* land) {
    const LandTile* tile = land ? land->Tile(t.tileColumn, t.tileRow) : nullptr;
    // Trees on unseen tiles drop out before any distance work. Their distance, alpha and level
    // stay as they were, which does not matter while Update leaves them out of the visible list.
    if (!tile || !tile->visible) {
        t.visible = 0;
        return;
    }
    t.visible = 1;
    const float dx = eye.x - t.position[0], dy = eye.y - t.position[1], dz = eye.z - t.position[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    t.distanceSq = d2;
    const float n = NearTreeClipDistanceSq;
    // Neither bush branch calls SetAlpha, so a bush keeps the alpha and level it has, 1 and 0 in a
    // new instance. Only distance hides it, here beyond 60 units (3600 squared).
    if (t.kind == kFirstBushKind) {
        if (d2 > 3600.0f) t.visible = 0;
    } else if (t.kind >= kFirstExtraBushKind && t.kind <= kLastExtraBushKind) {
        if (d2 > kTreeBushDistanceSq) t.visible = 0;
    } else if (t.kind > kNearestFadingKind) {
        // Kinds above 23 that are not bushes stay opaque however close the camera comes.
        SetAlpha(t, 1.0f, d2);
    } else if (n == kFarNearValue) {
        // At this one setting nearer trees vanish outright instead of fading.
        if (d2 < n) t.visible = 0;
    } else if (d2 < kHiddenInsideSq) {
        t.visible = 0;
    } else if (d2 < n) {
        // The fade is linear in squared distance: with n at 400, a tree at 10 units gets 100 / 400
        // = 0.25. The floor keeps a tree just outside the hidden radius from reaching zero alpha.
        SetAlpha(t, std::max(d2 / n, kLeastAlpha), d2);
    } else {
        SetAlpha(t, 1.0f, d2);
    }
}

// A bound is passed, not reached, before the speed turns.
void Sway(float& angle, float& speed, float max, float min) {
    // With a maximum of 2 and a speed of 0.2, an angle of 1.9 goes to 2.1 and the speed turns to
    // -0.2, so the next step is back at 1.9.
    angle += speed;
    if (angle > max || angle < min) speed = -speed;
}

gfx::Matrix PlaceMatrix(const TreeInstance& t) {
    // Sway about the vertical is simply added to the heading. The lean is shared between pitch and
    // roll by that angle: at 0 degrees it is all roll (-lean), at 90 degrees all pitch.
    const float a = (t.heading + t.swayY + kTreeGlobalAngle) * RadiansPerDegree;
    const float lean = t.swayX * RadiansPerDegree;
    return gfx::ScalingMatrix(t.scale, t.scale, t.scale) *
           gfx::RotationYawPitchRoll(a, std::sin(a) * lean, -std::cos(a) * lean) *
           gfx::TranslationMatrix(t.position[0], t.position[1], t.position[2]);
}

LandSystemClass* Land() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects.land;
}

}  // namespace

TreeUpdaterRenderer::TreeUpdaterRenderer()
    : Renderable(121, "TreeUpdaterRenderer"), Updateable(2, "TreeUpdaterRenderer") {}

TreeUpdaterRenderer::~TreeUpdaterRenderer() {
    // Clears the global only if it still points here, so deleting the renderer leaves no dangling
    // pointer and a newer one is not lost.
    if (TheTreeRenderer == this) TheTreeRenderer = nullptr;
}

void TreeUpdaterRenderer::Update(float) {
    if (!g_present || !TreesSwitchOn()) return;
    Vec3 eye{};
    GetEnvironmentCamera(&eye.x, &eye.y, &eye.z);
    const LandSystemClass* land = Land();
    for (TreeInstance* t = g_first; t; t = t->next) {
        UpdateVisibility(*t, eye, land);
        // Unseen trees sway as well, so their motion has not stopped when they come back into
        // view. The step is per update and ignores the elapsed seconds.
        Sway(t->swayY, t->swayYSpeed, t->swayYMax, t->swayYMin);
        Sway(t->swayX, t->swayXSpeed, t->swayXMax, t->swayXMin);
    }
    g_visible.clear();
    for (TreeInstance* t = g_first; t; t = t->next)
        if (t->visible && !t->hidden) g_visible.push_back(t);
    // Blending needs the far trees drawn first. The stable sort keeps trees at equal distance in
    // list order, so they do not swap between frames. The null goes in only afterwards, because
    // the comparison dereferences its arguments.
    std::stable_sort(g_visible.begin(), g_visible.end(),
                     [](const TreeInstance* a, const TreeInstance* b) { return a->distanceSq > b->distanceSq; });
    g_visible.push_back(nullptr);
}

void TreeUpdaterRenderer::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d || !g_present || !TreesSwitchOn()) return;
    using gfx::RenderState;
    using gfx::StageState;
    // The blend factors, alpha ops, material and texture the trees need
    // beyond their own set-up come back as found; the filters, culling,
    // blending, testing and fill end as the passes after expect them,
    // whatever the pass before left.
    gfx::SavedStates saved(*d);
    saved.KeepMaterial();
    saved.Keep(gfx::Transform::World);
    saved.KeepTexture(0);

    if (EnvWireframe) d->SetRenderState(RenderState::FillMode, gfx::FillWireframe);
    d->SetRenderState(RenderState::CullMode, gfx::CullNone);
    d->SetStageState(0, StageState::MinFilter, gfx::FilterPoint);
    d->SetStageState(0, StageState::MagFilter, gfx::FilterPoint);
    d->SetStageState(0, StageState::Address, gfx::AddressWrap);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    saved.Set(RenderState::SrcBlend, gfx::BlendSrcAlpha);
    saved.Set(RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    d->SetRenderState(RenderState::AlphaTestEnable, 1);
    // Together with the reference of 0, this rejects pixels whose combined alpha is zero, such as
    // those the colour key cleared.
    d->SetRenderState(RenderState::AlphaFunc, gfx::CmpNotEqual);
    d->SetRenderState(RenderState::AlphaRef, 0);
    // The colour key's alpha and the material's fade together.
    saved.Set(0, StageState::AlphaOp, gfx::OpModulate);
    saved.Set(0, StageState::AlphaArg1, gfx::ArgTexture);
    saved.Set(0, StageState::AlphaArg2, gfx::ArgDiffuse);

    // Tracks the last texture set here, so a run of trees sharing one binds it once.
    QV_Util::Texture* bound = nullptr;
    for (const TreeInstance* t : g_visible) {
        if (!t) break;
        const StaticMesh* mesh = TreeMesh(t->kind, t->level);
        // A null mesh can also mean a kind outside the tables, so this skip guards the texture
        // lookup by kind below.
        if (!mesh) continue;
        g_material.diffuse.a = t->alpha;
        d->SetMaterial(g_material);
        d->SetTransform(gfx::Transform::World, PlaceMatrix(*t));
        // A missing texture leaves the one before bound.
        QV_Util::Texture* own = g_textures[t->kind];
        if (own && own != bound) {
            d->SetTexture(0, own->GetSurface());
            bound = own;
        }
        DrawStaticMesh(*d, *mesh);
    }

    d->SetStageState(0, StageState::MinFilter, gfx::FilterLinear);
    d->SetStageState(0, StageState::MagFilter, gfx::FilterLinear);
    d->SetRenderState(RenderState::CullMode, gfx::CullCW);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);
    d->SetRenderState(RenderState::AlphaTestEnable, 0);
    d->SetRenderState(RenderState::FillMode, gfx::FillSolid);
}

// The result is never above k and maps to itself. Kinds 3 to 14 pair up: 8 gives 3 + 2 * (5 / 2) =
// 7, and 7 gives 7. LoadTreeModels depends on this, because it fills slots in ascending order and
// copies a shared texture from an earlier one.
int TreeTextureKind(int k) {
    if (k >= 0 && k <= 2) return 0;
    if (k >= 3 && k <= 14) return 3 + 2 * ((k - 3) / 2);
    if (k >= 15 && k <= 17) return 13;
    if (k == 23) return 22;
    if (k >= 27 && k <= 29) return 26;
    return k;
}

void LoadTreeModels() {
    if (TreeAlphaSort) return;
    if (g_present) DestroyTrees();
    FreeModels();
    ResetMaterial();
    for (int k = 0; k < kTreeMeshKinds; ++k) {
        // Kinds below the first bush are tried whatever TreeKindCount says; from there on the
        // count ends the loop.
        if (k >= kFirstBushKind && k >= TreeKindCount) break;
        const QV_Util::String& name = TreeKindNames[k];
        if (name.Empty()) continue;
        const std::string base = std::string("models\\trees\\") + name.GetNarrow() + "_";
        for (int level = 0; level < kTreeLevels; ++level) {
            StaticMesh* mesh = ReadStaticMesh((base + std::to_string(level) + ".dff").c_str());
            // A missing level leaves its slot null, and Render skips trees at that level.
            if (!mesh) continue;
            // Lit from above whatever way a card faces.
            for (StaticMesh::Vertex& v : mesh->vertices) v.nx = 0, v.ny = 1, v.nz = 0;
            g_meshes[k][level] = mesh;
        }
        const int sharing = TreeTextureKind(k);
        QV_Util::Texture* t = sharing == k
            ? QV_Util::Texture::Load(QV_Util::String((std::string(name.GetNarrow()) + ".bmp").c_str()), kTreeTextureFlags)
            : g_textures[sharing];
        // A shared texture is counted once per slot, which lets FreeModels release the slots one
        // by one without knowing who shares.
        if (t) t->AddRef();
        g_textures[k] = t;
    }
    ClearVisible();
    // Says that loading ran, not that each file was found.
    g_loaded = true;
}

void UnloadTreeModels() {
    if (g_present) DestroyTrees();
    FreeModels();
    ClearVisible();
    g_loaded = false;
}

void PlaceTrees(const std::vector<PlantedTree>& planted) {
    if (g_present) DestroyTrees();
    delete TheTreeRenderer;
    TheTreeRenderer = new TreeUpdaterRenderer;
    kit::SetMipmapping(false);
    kit::SetAutoMipmapping(false);
    for (const PlantedTree& p : planted) {
        auto* t = new TreeInstance;
        t->kind = p.kind;
        t->scale = p.scale;
        t->heading = p.heading;
        for (int i = 0; i < 3; ++i) t->position[i] = p.position[i];
        // Kinds past the last swaying one keep zero speeds and bounds, so Sway leaves them still.
        // The test also keeps the index within the kinds that sway.
        if (p.kind <= kLastSwayingKind) SetSway(*t, p.sway, TreeKindSway[p.kind]);
        t->tileColumn = p.tileColumn;
        t->tileRow = p.tileRow;
        LinkAtHead(t);
    }
    // Room for every instance and the closing null, so Update can rebuild the list without
    // allocating.
    g_visible.reserve(size_t(g_instanceCount) + 1);
    g_present = true;
}

bool LoadWorldTrees(world::Source& file) {
    std::vector<world::Tree> records;
    // A failed read returns before PlaceTrees, so trees placed earlier stay as they are.
    if (!world::ReadTrees(file, records)) return false;
    PlaceTrees(PlantWorldTrees(records));
    return true;
}

// Works on an empty world too, as deleting null and walking an empty list do nothing. The models
// stay loaded for the next placement.
void DestroyTrees() {
    delete TheTreeRenderer;
    TheTreeRenderer = nullptr;
    while (TreeInstance* t = g_first) {
        g_first = t->next;
        delete t;
    }
    g_instanceCount = 0;
    ClearVisible();
    g_present = false;
}

bool TreesPresent() { return g_present; }
bool TreeModelsLoaded() { return g_loaded; }
TreeInstance* FirstTreeInstance() { return g_first; }
int TreeInstanceCount() { return g_instanceCount; }
const std::vector<TreeInstance*>& VisibleTrees() { return g_visible; }

const StaticMesh* TreeMesh(int kind, int level) {
    if (kind < 0 || kind >= kTreeMeshKinds || level < 0 || level >= kTreeLevels) return nullptr;
    return g_meshes[kind][level];
}

QV_Util::Texture* TreeTexture(int kind) { return kind >= 0 && kind < kTreeMeshKinds ? g_textures[kind] : nullptr; }
