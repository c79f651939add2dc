// The markers drawn over soldiers and the blood decals of casualties.
#include "presentation/soldier_markers.h"

#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "core/angles.h"
#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "gfx/kit_render.h"
#include "kit/texture.h"
#include "presentation/camera_follow.h"
#include "presentation/interface_seam.h"
#include "presentation/marker_quad.h"
#include "presentation/unit_focus.h"
#include "presentation/unit_models.h"
#include "services/direct_input.h"
#include "simulation/battle_tables.h"
#include "simulation/debug_cell_markers.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"

// Draws the unit markers of a running battle as single textured quads, and the debug points when
// their switch is on. Render starts a walk over the scenario's marker list, which picks a code for
// each unit from the selection, SpaceHeldFlag and the options; DrawSoldierMarker then turns the
// code into a texture index and a world matrix for DrawQuad. The walk skips casualties, whose
// decals come from calling DrawSoldierMarker with code 0. The controller also keeps references to
// its textures and to the elements collected for a frame, and gives them up in
// ReleaseFrameElements and the destructor.
SoldierDataGraphicsController* TheSoldierDataGraphicsController = nullptr;
uint8_t SoldierDataGraphicsController::DebugPointsSwitch = 0;
int32_t SoldierDataGraphicsController::DebugKindSelector = 0;

namespace {

struct MarkerTextureNames {
    const char* texture;
    const char* mask;
};
// The row number is the texture index used throughout, so the order is fixed: ArmyBase,
// kFirstPointer, kShadowTexture and the literal codes below all count on it. Rows 0 to 5 are the
// blood decals, 16 to 40 the army sets and 41 to 49 the pointers.
constexpr MarkerTextureNames kMarkerTextures[SoldierDataGraphicsController::kTextures] = {
    {"BMark1", "Blood01"}, {"BMark2", "Blood02"}, {"BMark3", "Blood03"},
    {"BMark4", "Blood04"}, {"BMark5", "Blood05"}, {"BMark6", "Blood06"},
    {"Mark7", "com_0"}, {"Mark8", "com_0"}, {"Mark0", "US_M_2"},
    {"attackArrowTextureYellow", "mkfire"}, {"ArrowTexturered", "mkassualt"},
    {"ArrowTextureorange", "mkmarch"}, {"ArrowTextureyellow", "mkcaution"},
    {"attackArrowTexturered", "mkfire"}, {"ArrowTexturegrey", "mksmoke"},
    {"veh_shadow2", "veh_shadow2mask"},
    {"Mark0", "US_M_0"}, {"Mark1", "US_M_0"}, {"Mark2", "US_M_0"}, {"Mark0A", "US_M_1"}, {"Mark0B", "US_M_2"},
    {"Mark3", "GE_M_0"}, {"Mark4", "GE_M_0"}, {"Mark5", "GE_M_0"}, {"Mark3A", "GE_M_1"}, {"Mark3B", "GE_M_2"},
    {"MarkBR0", "BR_M_0"}, {"MarkBR1", "BR_M_0"}, {"MarkBR2", "BR_M_0"}, {"MarkBR0A", "BR_M_1"}, {"MarkBR0B", "BR_M_2"},
    {"MarkCA0", "CA_M_0"}, {"MarkCA1", "CA_M_0"}, {"MarkCA2", "CA_M_0"}, {"MarkCA0A", "CA_M_1"}, {"MarkCA0B", "CA_M_2"},
    {"MarkFR0", "FR_M_0"}, {"MarkFR1", "FR_M_0"}, {"MarkFR2", "FR_M_0"}, {"MarkFR0A", "FR_M_1"}, {"MarkFR0B", "FR_M_2"},
    {"POINTERYELLOW_0", "ARROW_M_0"}, {"POINTERYELLOW_1", "ARROW_M_1"}, {"POINTERYELLOW_2", "ARROW_M_2"},
    {"POINTERBLUE_0", "ARROW_M_0"}, {"POINTERBLUE_1", "ARROW_M_1"}, {"POINTERBLUE_2", "ARROW_M_2"},
    {"POINTERRED_0", "ARROW_M_0"}, {"POINTERRED_1", "ARROW_M_1"}, {"POINTERRED_2", "ARROW_M_2"},
};

constexpr int32_t kCasualty = 3;
constexpr int32_t kFollowUnit = 1;
// Three pointer sets of three frames start here, at 41, 44 and 47. An index from here up also gets
// the pointer size and extra height.
constexpr int32_t kFirstPointer = 41;
constexpr float kBadgeTurn = QuarterPi;
// Thirty degrees in radians: a blood_turn of 3 puts the decal 90 degrees round from the unit's
// forward direction.
constexpr float kDecalStep = 0.5235988f;
// 67.5 degrees in radians.
constexpr float kFacingTilt = 1.1780974f;

// The first texture of an army's nation set.
int32_t ArmyBase(int32_t army) {
    // Each set has five rows: offsets 0, 3 and 4 are the frames of a selected unit's badge, 1 the
    // badge for another side and 2 the one for the local side. The bases do not follow the army
    // numbers: army 4 has 21, before army 1's 26.
    switch (army) {
    case 0: return 16;
    case 1: return 26;
    case 2: return 31;
    case 3: return 36;
    case 4: return 21;
    default: return 0;
    }
}

full_group* GroupOf(const soldier& unit) {
    return group_at(unit.group);
}

bool IsActive(const soldier& unit) {
    return fit_or_wounded(unit) && !unit.surrendered && !unit.withdrawn;
}

// The selected soldier and, while the camera follows him, the crews of his
// team carry no marker of their own.
bool IsFollowed(const soldier& unit) {
    const soldier* selected = TheSelection.GetSelectedSoldier();
    if (!selected || CameraFollow.mode != kFollowUnit) return false;
    if (&unit == selected) return true;
    return unit.vehicle_kind >= 1 && unit.vehicle_kind <= 3 && unit.team == selected->team;
}

Vec3 Turned(const Vec3& v, float angle) {
    Vec3 out;
    VectorRotateY(out, v, angle);
    return out;
}

}  // namespace

int32_t MarkerLocalSide() {
    // Read from the focus unit at each call, so the local side follows a change of focus.
    const soldier* focus = FocusedUnit;
    return focus ? focus->side : -1;
}

ClumpWrapperClass* MarkerUnitModel(const soldier& unit) {
    return BuiltUnitModel(unit);
}

// Our vehicle records keep no footprint: the drawn model's bounding sphere
// gives one, its diameter both ways.
void MarkerVehicleFootprint(soldier& unit, float* width, float* length) {
    *width = *length = 0.0f;
    // Both outputs are already zero here, so a man, or a vehicle without a model, reports no
    // footprint.
    if (unit.vehicle_kind == 0) return;
    ClumpWrapperClass* model = MarkerUnitModel(unit);
    if (!model || !model->GetClump()) return;
    *width = *length = 2.0f * model->GetBoundingRadius();
}

SoldierDataGraphicsController::SoldierDataGraphicsController() : Renderable(127, "SoldierMarkers") {
    for (int i = 0; i < kTextures; ++i)
        textures_[i] = kit::ReadTexture(kMarkerTextures[i].texture, kMarkerTextures[i].mask);
}

SoldierDataGraphicsController::~SoldierDataGraphicsController() {
    // The elements must go back through the element controller; letting the Ref members destruct
    // would only drop the references.
    ReleaseFrameElements();
    for (kit::Texture*& t : textures_)
        if (t) t->Release(), t = nullptr;
}

kit::Texture* SoldierDataGraphicsController::GetTexture(int32_t index) const {
    return index >= 0 && index < kTextures ? textures_[index] : nullptr;
}

void SoldierDataGraphicsController::Render() {
    DrawSoldierMarkers();
    if (DebugPointsSwitch) DrawDebugPoints();
}

// Fills the slots from the front without gaps. On false nothing has been stored, so the element
// stays the caller's concern.
bool SoldierDataGraphicsController::AddFrameElement(MarkerElement* element) {
    if (!element || frameElementCount_ >= kFrameElements) return false;
    frameElements_[frameElementCount_++] = element;
    return true;
}

MarkerElement* SoldierDataGraphicsController::FrameElement(int32_t slot) const {
    // The check is against the array's size, not the count; a slot not filled this frame gives
    // null from its empty reference.
    return slot >= 0 && slot < kFrameElements ? frameElements_[slot].Get() : nullptr;
}

void SoldierDataGraphicsController::ReleaseFrameElements() {
    for (QV_Util::Ref<MarkerElement>& e : frameElements_) {
        if (!e.Get()) continue;
        // The slot's own reference is dropped after this call, so the element is still held while
        // the controller releases it.
        MarkerElementController::ReleaseElement(e.Get());
        e.Release();
    }
    frameElementCount_ = 0;
}

void SoldierDataGraphicsController::AdvanceGroupRing(soldier&, full_group& group) {
    // The stored phase runs 1, 2, 3, 4 and back to 1: a 4 is out of range, becomes 0 and is then
    // raised to 1.
    if (group.ring_phase < 0 || group.ring_phase > 3) group.ring_phase = 0;
    ++group.ring_phase;
}

void SoldierDataGraphicsController::DrawQuad(const gfx::Matrix& world, int32_t texture) {
    if (gfx::Device* d = EnvironmentDevice()) DrawMarkerQuad(*d, world, GetTexture(texture));
}

void SoldierDataGraphicsController::DrawSoldierMarkers() {
    gfx::Device* d = EnvironmentDevice();
    if (!d || !BattleScene || !TheScenario) return;
    // Must come before the state changes below, so that it holds the states as they were before
    // the pass.
    const MarkerPassStates saved(*d);
    d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    SetMarkerDepth(*d, true);
    const int32_t localSide = MarkerLocalSide();
    const bool overlay = OverlayMapShown();
    const bool rings = TheOptions && TheOptions->group_rings;
    const bool plotterIdle = BattleInterface().PlotterIdle();
    // Keeps a group's ring from advancing once per member. It remembers just the last group
    // handled, so it works for members that follow one another in the list.
    int32_t lastGroup = -1;
    for (soldier* u = TheScenario->first_marker; u; u = u->next_marker) {
        if (u->status >= kCasualty) continue;
        full_group* g = GroupOf(*u);
        if (TheSelection.Contains(u->group)) {
            // Code 16 stands for the animated badge, which DrawSoldierMarker maps to the unit's
            // army; 6 is used as a texture index directly.
            DrawSoldierMarker(*u, SpaceHeldFlag ? 6 : 16, 0.0f);
            if (plotterIdle && u->group != lastGroup && g && (g->side == localSide || SpaceHeldFlag)) {
                if (rings && !overlay && CameraFollow.mode != kFollowUnit) AdvanceGroupRing(*u, *g);
                // The group is noted even when the ring was not advanced, so its next members skip
                // the test.
                lastGroup = u->group;
            }
        } else if (!SpaceHeldFlag) {
            // Unselected units are marked only if the option is on: 18 for the local side, 17 for
            // others.
            if (TheOptions && TheOptions->unit_marks) DrawSoldierMarker(*u, u->side == localSide ? 18 : 17, 0.0f);
        } else {
            if (u->side == localSide) DrawSoldierMarker(*u, 7, 0.0f);
            if (plotterIdle && u->group != lastGroup && !overlay && g && g->side == localSide) {
                AdvanceGroupRing(*u, *g);
                lastGroup = u->group;
            }
        }
    }
}

// The code changes meaning on the way: it comes in as a request and ends as an index into the
// texture table. Blend and depth states are set here without being put back, so DrawSoldierMarkers
// saves them around its walk.
void SoldierDataGraphicsController::DrawSoldierMarker(soldier& u, int32_t code, float height) {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    const full_group* g = GroupOf(u);
    const bool followed = IsFollowed(u);
    // A followed unit loses its badge, but code 0 still passes, so its blood decal can be drawn.
    if (followed && code != 0) return;
    if (!followed && code != 0 && g && g->status == GroupSurrendered) return;
    // Steps through 0, 1 and 2 once per call that gets this far, so the animation's speed follows
    // the rate of drawing.
    if (++u.marker_blink > 2) u.marker_blink = 0;

    const int32_t localSide = MarkerLocalSide();
    const bool active = IsActive(u);
    float v = 0.0f;
    if (SpaceHeldFlag && active && u.side == localSide) {
        // A rank other than zero selects the large ground marker below. This branch also leaves
        // the height as the caller gave it.
        v = float(u.facts.rank);
    } else if (code != 0) {
        height = u.vehicle_kind != 0 ? 5.5f : 3.0f;
    }
    if ((code == 16 || code == 17 || code == 18) && active) {
        static constexpr int32_t kSelectedFrames[3] = {0, 3, 4};
        // For example, code 16 with blink 1 in army 3 gives 3 + 36 = 39, the MarkFR0A row.
        code = code == 16 ? kSelectedFrames[u.marker_blink] : code == 17 ? 1 : 2;
        code += ArmyBase(g ? g->army_code : -1);
    }
    if (code == 0) {
        code = u.anim.blood_index;
    } else if (!SpaceHeldFlag) {
        // Comes after the badge choice, so a pointer replaces the badge. The selected soldier is
        // tested first and keeps his own pointer even when he is also under the cursor.
        if (&u == TheSelection.GetSelectedSoldier()) code = kFirstPointer + u.marker_blink;
        else if (&u == HoveredUnit) code = (u.side == localSide ? 44 : 47) + u.marker_blink;
    }

    ClumpWrapperClass* model = MarkerUnitModel(u);
    if (!model) return;
    Vec3 q = model->GetPosition();
    const Vec3 forward = model->GetForward();
    const bool casualty = u.status >= kCasualty;
    if (!casualty) {
        // Living units' markers are added to the picture behind them; decals use ordinary alpha
        // blending, which can also darken the ground.
        d->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendOne);
        float width = 0, length = 0;
        MarkerVehicleFootprint(u, &width, &length);
        // The badge sits 45 degrees off the forward direction. For a vehicle the distance is its
        // bounding radius plus half a unit: radius 3 gives length 6 and a distance of 3.5.
        q = q + Turned(forward, kBadgeTurn) * (u.vehicle_kind != 0 ? (length + 1.0f) * 0.5f : 0.7f);
    } else {
        SetMarkerDepth(*d, false);
        d->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
        q = q + Turned(forward, float(u.anim.blood_turn) * kDecalStep) * u.anim.blood_distance;
    }

    Vec3 s;
    if (v != 0) s = {10 * v, 1, 10 * v};
    else if (u.vehicle_kind != 0) s = {1.1f, 1.1f, 1.1f};
    else if (casualty) s = {0.7f, 1, 0.7f};
    else s = {0.05f * float(u.facts.rank) + 0.3f, 1, 0.05f * float(u.facts.rank) + 0.3f};
    if (code >= kFirstPointer) {
        s = {1.1f, 1.1f, 1.1f};
        // Raises a pointer above badge height: 3 becomes 4.5 over a man, 5.5 becomes 7 over a
        // vehicle.
        height += 1.5f;
    }
    // The rank-sized ground marker is left out, so it keeps its size in the world.
    if (v == 0) s.x *= MarkerScaleByHeight, s.z *= MarkerScaleByHeight;
    q.y += height;

    gfx::Matrix m = gfx::ScalingMatrix(s.x, s.y, s.z);
    if (!SpaceHeldFlag && !casualty) {
        SetMarkerDepth(*d, true);
        Vec3 eye;
        GetEnvironmentCamera(&eye.x, &eye.y, &eye.z);
        const float h = VectorHeading(eye - u.position);
        // The order matters: the quad is tilted first and then turned about the vertical towards
        // the eye. Translation follows last, so the turns are about the marker's own centre.
        m = m * gfx::RotationYawPitchRoll(0, kFacingTilt, 0) * gfx::RotationYawPitchRoll(h, 0, 0);
    } else {
        m = m * gfx::RotationYawPitchRoll(u.facing, 0, 0);
    }
    m = m * gfx::TranslationMatrix(q.x, q.y, q.z);
    DrawQuad(m, code);
}

// Sets only the destination blend; alpha blending and the source factor must already be set, as
// DrawDebugPoints does.
void SoldierDataGraphicsController::DrawPointMarker(const Vec3& p, int32_t texture, float height) {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    d->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendOne);
    DrawMarkerQuad(*d, gfx::TranslationMatrix(p.x, p.y + height, p.z), GetTexture(texture));
}

void SoldierDataGraphicsController::DrawDebugPoints() {
    gfx::Device* d = EnvironmentDevice();
    // Leaves before any state is saved or changed when there is nothing to draw.
    if (!d || !BattleScene || DebugCellMarkers::Count() == 0) return;
    const MarkerPassStates saved(*d);
    SetMarkerDepth(*d, false);
    d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    for (int i = 0; i < DebugCellMarkers::Count(); ++i) {
        const DebugCellMarkers::Point& p = DebugCellMarkers::Get(i);
        // Points of the selected kind stand out with texture 16; the others use blood texture 2.
        DrawPointMarker(p.position, p.kind == DebugKindSelector ? 16 : 2, 0.0f);
    }
}
