// The explosions' lock-step half.
#include "simulation/explosions.h"

#include <cmath>

#include "battlefield/buildings.h"
#include "battlefield/data_base.h"
#include "battlefield/debris.h"
#include "core/random.h"
#include "environment/effect_slots.h"
#include "environment/environment.h"
#include "environment/terrain_element_grid.h"
#include "simulation/shell_hole_list.h"

namespace {

constexpr int kShallowWater = 11, kDeepWater = 12;
constexpr float kSmokeRise = 0.2f;
constexpr int kDebrisFrame = 1, kHoleFrame = 5;

void Frames(ExplosionSlot& s, float seconds) {
    s.elapsed += seconds;
    // A frame time of 0 or less would never end the explosion: it ends at once.
    if (!(s.frame_time > 0)) s.frame = Explosions::kFrames;
    while (s.frame < Explosions::kFrames && s.elapsed >= s.frame_time) {
        ++s.frame;
        s.elapsed -= s.frame_time;
        s.smoke_position.y += kSmokeRise;
    }
    if (s.frame >= Explosions::kFrames) s.active = 0;
}

}  // namespace

explosion_neighbours default_explosion_neighbours() {
    return {
        [](const Vec3& position, float size, int32_t model, int32_t animation) {
            DebrisClass::Spawn(position, size, model, animation);
        },
        [](int32_t cell) { return int32_t(FindBuildingAtCell(cell)); },
        [](int32_t building) { return BuildingRoofHeight(building); },
    };
}

explosion_neighbours ExplosionNeighbours = default_explosion_neighbours();

void Explosions::Add(int32_t weapon, const Vec3& at, float size, int32_t kind, float heading, uint8_t decal_flag,
                     float frame_time) {
    ExplosionSlot& s = slots_[FirstFreeSlot(slots_)];
    s.weapon = weapon;
    s.size = size;
    s.kind = kind;
    s.decal_rotation = std::isfinite(heading) && std::fabs(heading) < 2e9f ? int(heading) : 0;
    s.decal_flag = decal_flag;
    s.frame_time = frame_time;
    s.variant = int(DrawKitRand() & 1);
    s.smoke_frame = int(DrawKitRand() & 15);
    s.position = s.smoke_position = at;
    // A reused slot keeps nothing of its last explosion: a leftover part
    // of a frame would bring this one's shell hole, and its counted draw,
    // a tick early on a machine whose slot had another history.
    s.elapsed = 0.0f;
    s.frame = 0;
    s.decal_made = s.debris_made = 0;
    s.active = 1;
}

void Explosions::Advance(float seconds, ShellHoleList& holes) {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    const TerrainElementGrid* grid = objects.terrainElementGrid;
    if (!grid) return;
    for (ExplosionSlot& s : slots_) {
        if (!s.active) continue;
        Frames(s, seconds);
        if (!s.active) continue;
        if (s.frame >= kDebrisFrame && !s.debris_made) {
            ExplosionNeighbours.spawn_debris(s.position, s.size, s.kind, s.variant);
            s.debris_made = 1;
        }
        // Off the grid there is no cell, so no roof and no shell hole.
        float fi = std::floor((s.position.x - grid->OriginX()) * 0.4f);
        float fj = std::floor((s.position.z - grid->OriginZ()) * 0.4f);
        if (!(fi >= 0 && fi < float(grid->Columns()) && fj >= 0 && fj < float(grid->Rows()))) continue;
        const TerrainCell* cell = grid->GetCell(int(fi), int(fj));
        if (!cell || cell->element == kShallowWater || cell->element == kDeepWater) continue;
        if (ElementIsBuildingFloor(cell->element)) {
            int32_t building = ExplosionNeighbours.building_at_cell(int(fi) * grid->Rows() + int(fj));
            if (building >= 0) s.position.y = ExplosionNeighbours.roof_height(building);
        }
        if (s.frame >= kHoleFrame && !s.decal_made) {
            holes.Add(s.position, s.kind, float(s.decal_rotation), s.size, s.decal_flag);
            s.decal_made = 1;
        }
    }
}
