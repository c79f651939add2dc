// The follow camera: the battlefield camera rides behind the selected
// soldier (and the crew of his team) or behind the followed group, looking
// where the group's order points. It reads the battle and changes nothing
// of it: the order and the centre are read as they stand.
#include <cmath>

#include "battle/battle_world.h"
#include "core/angles.h"
#include "environment/clump.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "view/camera.h"

namespace {

constexpr float GroupDistance = 20.0f;
constexpr float UnitDistance = 3.5f;
constexpr float UnitRise = 2.0f;
constexpr float CrewRise = 4.0f;
constexpr float VehicleMoveSeconds = 0.2f;
constexpr float MoveSeconds = 0.3f;
constexpr float TurnSeconds = 0.3f;

float Wrapped(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    angle = std::fmod(angle, TwoPi);
    if (angle < 0.0f) angle += TwoPi;
    return angle >= TwoPi ? 0.0f : angle;
}

bool IsCrew(const soldier& unit) { return unit.is_vehicle_unit(); }

// Which follow applies to the unit: 1 unit follow, 2 group follow, 0 none.
int FollowKind(const soldier& unit) {
    if (CameraFollow.mode == 1) {
        const soldier* selected = TheSelection.GetSelectedSoldier();
        if (!selected) return 0;
        if (selected == &unit) return 1;
        return IsCrew(unit) && unit.team >= 0 && unit.team == selected->team ? 1 : 0;
    }
    if (CameraFollow.mode == 2) return unit.group >= 0 && unit.group == CameraClass::CurrentGroup() ? 2 : 0;
    return 0;
}

// Eye, yaw and pitch behind the group; false when the camera stays.
bool GroupView(const soldier& unit, Vec3& eye, float& yaw, float& pitch) {
    const full_group* g = group_at(unit.group);
    if (!g) return false;
    AIGroupOrder order;
    const bool hasOrder = g->peek_current_order(order);
    if (hasOrder && !WorldLoaded()) return false;
    Vec3 centre = g->centre;
    bool validTeams = false;
    g->centre_now(centre, validTeams);
    float h = unit.facing + CameraFollow.groupYaw;
    if (hasOrder && order.kind >= 3 && order.kind <= 5) {
        h = CameraFollow.groupYaw + static_cast<float>(order.facing) * RadiansPerDegree;
    } else if (hasOrder) {
        const float dx = order.destination.x - centre.x, dz = order.destination.z - centre.z;
        h = std::atan2(dx, -dz) + CameraFollow.groupYaw;
    }
    h = Wrapped(h);
    eye = {centre.x - GroupDistance * std::sin(h), centre.y + GroupDistance, centre.z + GroupDistance * std::cos(h)};
    yaw = h;
    pitch = CameraFollow.groupPitch;
    return true;
}

void UnitView(const soldier& unit, Vec3& eye, float& yaw, float& pitch) {
    Vec3 forward = {std::sin(unit.facing), 0.0f, -std::cos(unit.facing)};
    const int slot = unit.model_slot;
    if (unit.has_model && slot >= 0 && slot < 3 && unit.model_instances[slot])
        forward = static_cast<const ClumpWrapperClass*>(unit.model_instances[slot])->GetForward();
    eye = unit.position - forward * UnitDistance;
    eye.y += UnitRise;
    yaw = unit.facing + CameraFollow.unitYaw;
    pitch = VectorPitch(eye) + CameraFollow.unitPitch;
}

}  // namespace

void CameraFollowUnit(const soldier& unit) {
    if (unit.aboard_vehicle != 0) return;  // a mounted man has no view of his own
    const int kind = FollowKind(unit);
    if (kind == 0) return;
    Vec3 eye{};
    float yaw = 0.0f, pitch = 0.0f;
    if (kind == 2) {
        if (!GroupView(unit, eye, yaw, pitch)) return;
    } else {
        UnitView(unit, eye, yaw, pitch);
    }
    if (IsCrew(unit)) eye.y += CrewRise;
    CameraClass::MoveTo(eye.x, eye.y, eye.z, unit.vehicle_kind == 2 ? VehicleMoveSeconds : MoveSeconds);
    CameraClass::TurnTo(Wrapped(yaw), Wrapped(pitch), 0.0f, TurnSeconds);
}
