// What the maps read of the running battle.
#include "battleui/battle_map.h"

#include <algorithm>
#include <string>

#include "battle/battle_world.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/terrain_map.h"
#include "core/file_helpers.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/world_layout.h"
#include "network/net_manager.h"
#include "simulation/battle_tables.h"

namespace {
constexpr int kPhaseDeployment = 3;
}  // namespace

// Without a terrain map the view keeps its default extents. The mask keeps the quarter turns in 0
// to 3 whatever the option holds, so a stored 5 gives 1.
MapView BattleMapView(float left, float top, float width, float height) {
    MapView view;
    view.left = left, view.top = top, view.width = width, view.height = height;
    if (const terrain_map* map = TheTerrainMap) view.extentX = map->world_extent_x, view.extentZ = map->world_extent_z;
    if (TheOptions) view.turns = TheOptions->overlay_rotation & 3;
    return view;
}

QV_Util::String WorldMapPicture(const char* folder, const char* suffix) {
    std::string name;
    GetFileName(WorldPath(), name);
    // The name comes from a file of the installation's world list: a name
    // that could leave the picture folder names no picture.
    if (!world::IsPlainFileName(name.c_str())) return QV_Util::String();
    // Nothing is inserted between the three parts, so folder has to end in its own separator.
    return QV_Util::String((std::string(folder) + name + suffix).c_str());
}

// The clamp bounds every index that MapGroupAt lets through to MaxGroups, even if the scenario's
// count is larger.
int32_t MapGroupCount() { return TheScenario ? std::clamp<int32_t>(TheScenario->group_count, 0, MaxGroups) : 0; }

full_group* MapGroupAt(int32_t index) { return index < MapGroupCount() ? group_at(index) : nullptr; }

bool MapInDeployment() { return TheNetManager && TheNetManager->GetPhase() == kPhaseDeployment; }

namespace {
const LandSystemClass* Land() {
    // The land is asked for again on each call, so no pointer to it is kept between calls.
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects.land;
}
}  // namespace

bool MapHasLand() { return Land() != nullptr; }

bool MapGroundHeight(float x, float z, float& height) {
    // Set before the first return, so a caller that ignores the result still gets a defined
    // height.
    height = 0;
    const LandSystemClass* land = Land();
    if (!land || !land->Heights().GetPoint(0, 0)) return false;
    land->Heights().GetHeight(x, z, &height);
    return true;
}

// Screen y goes into point.z, where MapPointToWorld reads it back; point.y keeps its value.
void MapPointToScreen(const MapView& view, Vec3& point) {
    float sx = 0, sy = 0;
    MapWorldToScreen(view, point.x, point.z, sx, sy);
    point.x = sx;
    point.z = sy;
}

void MapPointToWorld(const MapView& view, Vec3& point) {
    float x = 0, z = 0;
    MapScreenToWorld(view, point.x, point.z, x, z);
    float ground = 0;
    // The result can be ignored: without a land the ground stays 0 and the point is still
    // converted.
    MapGroundHeight(x, z, ground);
    point = {x, ground, z};
}
