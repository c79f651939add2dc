#pragma once
// Line of sight and line of fire: walks over the terrain map's cells with an
// integer line and a ray height in eighths of a unit. Ground at the ray
// blocks; taller elements, smoke and the weather add obscurement until the
// limit blocks.
#include <cstdint>

#include "environment/geometry.h"

class terrain_map;

// What every visited cell adds; the battle's weather sets it.
extern int32_t SightCostPerCell;
constexpr int32_t kObscurementLimit = 1000;

// Eye height above the ground by stance 0-3 for line_of_fire; the running
// battle points it at its own table. While null the heights are 0.
extern const float* LineOfFireEyeHeights;

struct SightWalk {
    bool visible = false;
    int32_t obscurement = 0;
    float distance = 0;  // cells from the start to where the walk stopped
};

// The unit's walk (smoke counts); the soldier keeps the obscurement.
SightWalk walk_line_of_sight(const terrain_map& map, const Vec3& from, const Vec3& to);
// True when visible; else distance = cells to the blocking cell.
bool cover_line_of_sight(const Vec3& from, const Vec3& to, float* distance);
bool cover_line_of_sight(const terrain_map& map, const Vec3& from, const Vec3& to, float* distance);
// The cover walk from cells already found: a point's cell, clamped into the
// map, and its height in eighths of a unit. The cover map finds these once
// per cell and walks every pair.
struct CoverWalkEnd {
    int i, j;
    int32_t eighths;
};
CoverWalkEnd cover_walk_end(const terrain_map& map, const Vec3& point);
// cover_line_of_sight between the two points the ends came from.
bool cover_walk(const terrain_map& map, const CoverWalkEnd& from, const CoverWalkEnd& to, float* distance);
// d1-d3: cells to where the obscurement first reached t1-t3; d4: to the
// blocking cell. True when unblocked or blocked in the start cell.
bool line_of_fire(const Vec3& from, const Vec3& to, int firerStance, int targetStance, float* d1, float* d2,
                  float* d3, float* d4, uint32_t t1, uint32_t t2, uint32_t t3, int32_t t4);
bool line_of_fire(const terrain_map& map, const Vec3& from, const Vec3& to, int firerStance, int targetStance,
                  float* d1, float* d2, float* d3, float* d4, uint32_t t1, uint32_t t2, uint32_t t3, int32_t t4);
