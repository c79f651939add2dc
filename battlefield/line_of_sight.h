#pragma once
// Line of sight and line of fire: walks over the terrain map's cells with an
// integer line and a ray height in eighths of a unit. Ground at the ray
// blocks; taller elements, smoke and the weather add obscurement until the
// limit blocks.
#include <cstdint>
#include <vector>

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

// The unit walks already made, by their end cells and eye heights in
// eighths. A kept walk holds while nothing it read has changed: the map's
// cells (its sight_version), the weather's cost per cell and the element
// table; any change forgets them all. The running battle owns one; while
// SightWalks is null every walk is made afresh.
class SightWalkMemo {
public:
    struct Slot {
        uint64_t ends = 0;
        uint64_t heights = 0;
        uint32_t epoch = 0;  // 0: never filled
        int32_t obscurement = 0;
        float distance = 0;
        bool visible = false;
    };
    static constexpr int kSlotBits = 14;

    SightWalkMemo();
    // The slot the walk belongs in, forgetting everything first when what
    // walks read has changed; null for cells too far out to key.
    Slot* slot_for(const terrain_map& map, int i0, int j0, int i1, int j1, int32_t h0, int32_t h1);
    uint32_t epoch() const { return epoch_; }
    uint64_t walks = 0, kept = 0;  // walks asked for, answered from the memo

private:
    std::vector<Slot> slots_;
    const terrain_map* map_ = nullptr;
    const uint32_t* cells_ = nullptr;
    uint64_t version_ = 0;
    int32_t cost_ = 0;
    const void* elements_ = nullptr;
    uint32_t epoch_ = 1;
};
extern SightWalkMemo* SightWalks;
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
