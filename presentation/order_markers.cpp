// The current orders of the player's groups.
#include "presentation/order_markers.h"

#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/mini_data.h"
#include "core/angles.h"
#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "presentation/interface_seam.h"
#include "presentation/marker_elements.h"
#include "presentation/marker_quad.h"
#include "presentation/soldier_markers.h"
#include "services/direct_input.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"

// Rebuilds the order display from scratch each frame: Render walks the scenario's marker list
// once, draws vehicle shadows and casualty decals as it meets them, and passes one living member
// per run of a group to DrawGroupOrder. That turns the group's current order either into line and
// arc elements, handed to the soldier markers' controller, or into a Marker kept in markers_.
// Those markers stay until the list is next cleared, so they can be read through Markers() in
// between.
OrderMarkersClass* TheOrderMarkers = nullptr;

namespace {

constexpr int32_t kCasualty = 3;
constexpr int32_t kShallowWater = 11, kDeepWater = 12;
constexpr float kArcStep = 0.5235988f * 0.25f;  // 7.5 degrees
constexpr int32_t kLineType = 0;
constexpr int32_t kRingType = 10;


bool LandLoaded() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects.land != nullptr;
}

Vec3 Turned(const Vec3& v, float angle) {
    Vec3 out;
    VectorRotateY(out, v, angle);
    return out;
}

}  // namespace

OrderMarkersClass::OrderMarkersClass() : Renderable(-890, "OrdersMarkers") {}

OrderMarkersClass::~OrderMarkersClass() { ClearMarkers(); }

// The factory must release a marker while the reference still holds it, so ReleaseMarker comes
// before Release; entries already empty are skipped.
void OrderMarkersClass::ClearMarkers() {
    for (QV_Util::Ref<Marker>& m : markers_) {
        if (!m.Get()) continue;
        MarkerFactory::ReleaseMarker(m.Get());
        m.Release();
    }
    markers_.clear();
}

void OrderMarkersClass::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!BattleScene || !TheScenario || !d) return;
    TheScenario->build_marker_list();
    ClearMarkers();
    const MarkerPassStates saved(*d);
    SetMarkerDepth(*d, false);
    d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    const int32_t localSide = MarkerLocalSide();
    const bool plotterIdle = BattleInterface().PlotterIdle();
    const bool lineWanted = !OverlayMapShown();
    int32_t lastGroup = -1;
    for (soldier* u = TheScenario->first_marker; u; u = u->next_marker) {
        // Comes before the casualty test, so a vehicle counted as a casualty keeps its shadow.
        // update_camera_distance runs only for visible vehicles, as the earlier tests cut it off.
        if (u->vehicle_kind == 2 && u->visible && u->update_camera_distance()) DrawVehicleShadow(*u, 15, 0.0f);
        const bool selected = TheSelection.Contains(u->group);
        if (u->status >= kCasualty) {
            if (TheOptions && TheOptions->casualty_decals && u->vehicle_kind != 2 &&
                u->cell_element != kShallowWater && u->cell_element != kDeepWater && TheSoldierDataGraphicsController)
                TheSoldierDataGraphicsController->DrawSoldierMarker(*u, 0, 0.0f);
            continue;
        }
        full_group* g = group_at(u->group);
        // lastGroup holds the group drawn last, so neighbours in the list share one drawing; it is
        // set only after a drawing, and casualties never get this far.
        if (!g || !plotterIdle || u->group == lastGroup) continue;
        // A selected group of the local side passes at all times; the held switch adds the side's
        // other groups and selected groups of other sides. An unselected group of another side
        // stays hidden.
        const bool shown = selected ? g->side == localSide || SpaceHeldFlag : SpaceHeldFlag && g->side == localSide;
        if (!shown) continue;
        DrawGroupOrder(*u, *g, lineWanted);
        lastGroup = u->group;
    }
}

bool OrderMarkersClass::AddElement(int32_t type, const Vec3& start, const Vec3& end) {
    if (!TheSoldierDataGraphicsController) return false;
    MarkerElement* e = MarkerElementController::CreateElement(type);
    if (!e) return false;
    // A full array keeps nothing: the element goes again at once.
    QV_Util::Ref<MarkerElement> held(e);
    if (!TheSoldierDataGraphicsController->AddFrameElement(e)) return false;
    e->SetStart(start);
    e->SetEnd(end);
    return true;
}

// Works outwards from the middle: each pass adds one piece on either side of base, so the arc
// spans 30 degrees each way, 60 in all. d is the radius vector before turning, and neighbouring
// pieces share an end point.
void OrderMarkersClass::AddArc(int32_t type, const Vec3& c, const Vec3& d, float base) {
    for (int i = 0; i < 4; ++i) {
        AddElement(type, c + Turned(d, base + float(i) * kArcStep), c + Turned(d, base + float(i + 1) * kArcStep));
        AddElement(type, c + Turned(d, base - float(i) * kArcStep), c + Turned(d, base - float(i + 1) * kArcStep));
    }
}

void OrderMarkersClass::DrawGroupOrder(soldier&, full_group& group, bool lineWanted) {
    AIGroupOrder order;
    if (!group.peek_current_order(order) || order.kind == -1 || !LandLoaded()) return;
    const Vec3 c = group.centre;
    if (order.kind >= 3 && order.kind <= 5) {
        const int32_t type = order.kind == 3 ? 0 : order.kind == 4 ? 8 : 3;
        // Facing is in degrees and gets half a turn added: 270 becomes 450, which wraps to 90. The
        // single subtraction covers facings up to 540.
        float angle = float(order.facing) * RadiansPerDegree + Pi;
        if (angle > TwoPi) angle -= TwoPi;
        const Vec3 d = Turned({0, 0, float(order.range)}, angle);
        if (SpaceHeldFlag) AddElement(kLineType, c, c + d);
        AddArc(type, c, d, 0.0f);
        return;
    }
    if (lineWanted && SpaceHeldFlag) AddElement(kLineType, c, order.destination);
    int32_t code = -1;
    Vec3 target = order.destination;
    switch (order.kind) {
    case 0: code = 11; break;
    case 1: code = 12; break;
    case 2: code = 13; break;
    case 6: code = 16; break;
    case 7:
        // A target group that can still be found is pointed at by its present centre; otherwise
        // the marker falls back to the order's destination with the code kind 8 uses.
        if (const full_group* t = group_at(order.target_group)) {
            code = 15;
            target = t->centre;
        } else {
            code = 14;
        }
        break;
    case 8: code = 14; break;
    default: return;
    }
    QV_Util::Ref<Marker> marker(MarkerFactory::CreateMarker(code));
    if (!marker.Get()) return;
    marker->SetPosition(c);
    marker->SetTarget(target);
    marker->Rebuild(0);
    markers_.push_back(marker);
}

void OrderMarkersClass::DrawVehicleShadow(soldier& unit, int32_t texture, float extraAngle) {
    gfx::Device* d = EnvironmentDevice();
    ClumpWrapperClass* model = MarkerUnitModel(unit);
    if (!d || !TheSoldierDataGraphicsController || !model) return;
    if (unit.cell_element == kShallowWater || TreeAlphaSort) return;
    SetMarkerDepth(*d, false);
    // Render sets the source factor only, so the destination factor is set here for each shadow.
    d->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    float width = 0, length = 0;
    MarkerVehicleFootprint(unit, &width, &length);
    const Vec3 at = model->GetPosition();
    // Scaling precedes the turn so width and length follow the vehicle's own axes; the other way
    // round a turned shadow would be skewed.
    const gfx::Matrix m = gfx::ScalingMatrix(0.5f * width, 1.0f, 0.5f * length) *
                          gfx::RotationYawPitchRoll(unit.facing + extraAngle, 0, 0) *
                          gfx::TranslationMatrix(at.x, at.y, at.z);
    TheSoldierDataGraphicsController->DrawQuad(m, texture);
}

void OrderMarkersClass::DrawGroupRing(const Vec3& point, int32_t phase) {
    if (phase < 0 || phase > 3) phase = 0;
    const Vec3 d{0, 0, 4};
    for (int i = 0; i < 6; ++i) {
        float angle = (float(i) * 60.0f + float(phase) * 3.0f + 180.0f);
        if (angle > 360.0f) angle -= 360.0f;
        AddArc(kRingType, point, d, angle * RadiansPerDegree);
    }
}
