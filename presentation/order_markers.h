#pragma once
// The current orders of the player's groups, laid on the ground every frame
// of a running battle before the world geometry: target arrows and
// reticles, the defend arc and, under the show-all switch, the lines from
// the groups; with them the shadows under vehicles and the blood decals of
// casualties. Alive while a world is loaded.
#include <cstdint>
#include <vector>

#include "core/counted_ref.h"
#include "environment/geometry.h"
#include "environment/render_list.h"
#include "presentation/markers.h"

class full_group;
class soldier;

class OrderMarkersClass : public Renderable {
public:
    OrderMarkersClass();
    ~OrderMarkersClass() override;
    void Render() override;
    int Query() override { return 0; }

    // Releases this frame's markers and empties the list.
    void ClearMarkers();
    void DrawGroupOrder(soldier& unit, full_group& group, bool lineWanted);
    void DrawVehicleShadow(soldier& unit, int32_t texture, float extraAngle);
    // Nothing calls it.
    void DrawGroupRing(const Vec3& point, int32_t phase);

    const std::vector<QV_Util::Ref<Marker>>& Markers() const { return markers_; }

private:
    // Into the soldier markers' frame elements; false when not kept.
    static bool AddElement(int32_t type, const Vec3& start, const Vec3& end);
    // Eight pieces, four each way from the centre + d, 7.5 degrees apart.
    static void AddArc(int32_t type, const Vec3& centre, const Vec3& d, float baseAngle);

    std::vector<QV_Util::Ref<Marker>> markers_;
};

// Made as a battle loads its world and deleted as it unloads it; null
// otherwise, and in a windowless run.
extern OrderMarkersClass* TheOrderMarkers;
