#pragma once
// Line of sight and line of fire: walks over the terrain map's cells with an
// integer line and a ray height in eighths of a unit. Ground at the ray
// blocks; taller elements, smoke and the weather add obscurement until the
// limit blocks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "environment/geometry.h"

// What every visited cell adds; the battle's weather sets it.
extern int32_t SightCostPerCell;
constexpr int32_t kObscurementLimit = 1000;

// Eye height above the ground by stance 0-3 for line_of_fire; the running
// battle points it at its own table. While null the heights are 0.
extern const float* LineOfFireEyeHeights;

// A walk's end: a point's cell, clamped into the map, and its height in
// eighths of a unit. Found once, an end serves every walk from it: the cover
// map walks every pair of cells, a unit's search every target.
struct WalkEnd {
    int i, j;
    int32_t eighths;
};
// A height in eighths of a unit; NaN counts as 0. Inline, as walk_end:
// every target of every search asks for its end.
inline int32_t walk_eighths(float y) {
    const float e = y * 8.0f;
    if (!(e == e)) return 0;
    return int32_t(std::clamp(e, -1.0e9f, 1.0e9f));
}
inline WalkEnd walk_end(const terrain_map& map, const Vec3& point) {
    return {map.cell_x(point.x), map.cell_z(point.z), walk_eighths(point.y)};
}

struct SightWalk {
    bool visible = false;
    int32_t obscurement = 0;
    float distance = 0;  // cells from the start to where the walk stopped
};

// The unit's walk (smoke counts); the soldier keeps the obscurement.
SightWalk walk_line_of_sight(const terrain_map& map, const Vec3& from, const Vec3& to);

// The unit's walk as the unit keeps it: true when visible, with the
// obscurement then. Answered from SightWalks where that holds the walk;
// pair (0 up to the memo's pair count, else -1) names who looks at whom, so
// that a pair asking again finds its last walk at once.
bool sight_line_visible(const terrain_map& map, const Vec3& from, const Vec3& to, int32_t* obscurement,
                        int pair = -1);
// The same from the end of the first point.
bool sight_line_visible(const terrain_map& map, const WalkEnd& from, const Vec3& to, int32_t* obscurement,
                        int pair = -1);
// The walk made afresh between two ends and kept in SightWalks, for a
// caller that has just found the memo without it.
bool sight_line_walk(const terrain_map& map, const WalkEnd& from, const WalkEnd& to, int32_t* obscurement,
                     int pair = -1);

// The answers of unit walks already made, by their end cells and heights in
// eighths. They hold while nothing a walk reads changes: the map's cells
// (its sight_version), the weather's cost per cell and the element table;
// any change forgets them all. The running battle owns one; while
// SightWalks is null every walk is made afresh. A walk of a pair keeps its
// answer in the pair's own slot instead of the table by cells: a pair asks
// again and again while neither end moves, hardly ever the walk of another
// pair, and one observer's slots lie side by side.
class SightWalkMemo {
public:
    static constexpr int kPairs = 1 << 17;
    // Slots for pairs 0 to pairs - 1 (at most kPairs); the battle asks for
    // as many as its units make.
    explicit SightWalkMemo(int pairs = kPairs);
    // True with the kept answer (visible, and the obscurement then).
    bool find(const terrain_map& map, const WalkEnd& from, const WalkEnd& to, bool* visible, int32_t* obscurement,
              int pair = -1);
    // Keeps an answer that find did not have.
    void keep(const WalkEnd& from, const WalkEnd& to, bool visible, int32_t obscurement, int pair = -1);
    uint64_t walks = 0, kept = 0;  // walks find was asked for, answered from the memo

    // A pair's kept answer straight from its slot, for the sight test that
    // asks pair after pair: ready() first (it forgets the answers if the
    // map changed, as find does), then pair_answer: 1 visible (with the
    // obscurement then), -1 blocked, 0 none. The answers are find's;
    // nothing is counted.
    void ready(const terrain_map& map) {
        if (map_ != &map || cells_ != map.cells || version_ != map.sight_version || cost_ != SightCostPerCell ||
            elements_ != elements_data_base)
            forget(map);
    }
    int pair_answer(int pair, const WalkEnd& from, const WalkEnd& to, int32_t* obscurement) const {
        uint64_t key = 0, both = 0;
        bool visible = false;
        if (uint32_t(pair) >= pair_count_ || !key_of(from, to, &key, &both) ||
            !answer_of(pairs_[size_t(pair)], key, both, &visible, obscurement))
            return 0;
        return visible ? 1 : -1;
    }

    // The map in blocks of 8 x 8 cells, for the unit walk to pass over a
    // block at once: a block's top is the highest ground plus element
    // height (an element counted only when above 0) of its cells; a block
    // with smoke has a top no ray passes. Worked out per block when a walk
    // first asks after find saw a change.
    static constexpr int kBlockShift = 3, kBlockCells = 1 << kBlockShift;
    static constexpr int64_t kUnknownTop = INT64_MAX - 1, kSmokedTop = INT64_MAX;
    // True when the blocks are laid out for the map find last saw.
    bool blocks_fit(const terrain_map& map) const;
    // Block (bi, bj) at bi * blocks_down() + bj; kUnknownTop where not yet
    // worked out.
    const int64_t* block_tops() const { return tops_.data(); }
    int blocks_down() const { return blocks_down_; }
    // Works out the top of the block holding cell (i, j) of that map.
    [[gnu::noinline]] int64_t block_top(int i, int j);

private:
    static constexpr int kKeyedCells = 1 << 12;
    static constexpr uint64_t kEndsMask = (uint64_t(1) << 48) - 1;
    // Low 48 bits the end cells, 12 bits each; high 16 the answer: 0 none,
    // 1 blocked, 2 + obscurement visible.
    struct Slot {
        uint64_t ends_and_answer = 0;
        uint64_t heights = 0;
    };
    static constexpr int kSlotBits = 13;
    // Empties both tables for the map as it now stands; kept out of find,
    // which the unit walks ask for all the time.
    [[gnu::noinline]] void forget(const terrain_map& map);
    // False when an end cell lies beyond what a key holds.
    static bool key_of(const WalkEnd& from, const WalkEnd& to, uint64_t* key, uint64_t* both) {
        // One test for all four: a negative end sets the top bit.
        if (uint32_t(from.i | from.j | to.i | to.j) >= uint32_t(kKeyedCells)) return false;
        *key = uint64_t(from.i) | uint64_t(from.j) << 12 | uint64_t(to.i) << 24 | uint64_t(to.j) << 36;
        *both = uint64_t(uint32_t(from.eighths)) | uint64_t(uint32_t(to.eighths)) << 32;
        return true;
    }
    Slot& slot_of(uint64_t key, uint64_t both, int pair);
    static bool answer_of(const Slot& slot, uint64_t key, uint64_t both, bool* visible, int32_t* obscurement) {
        if ((slot.ends_and_answer & kEndsMask) != key || slot.heights != both) return false;
        const int32_t answer = int32_t(slot.ends_and_answer >> 48);
        if (answer == 0) return false;
        *visible = answer > 1;
        if (answer > 1) *obscurement = answer - 2;
        return true;
    }

    std::vector<int64_t> tops_;
    int blocks_across_ = 0, blocks_down_ = 0;
    std::vector<Slot> slots_;
    std::vector<Slot> pairs_;
    uint32_t pair_count_ = 0;  // pairs_.size(), for the one compare of every ask
    bool filled_ = false;  // anything kept since the tables were last emptied
    const terrain_map* map_ = nullptr;
    const uint32_t* cells_ = nullptr;
    uint64_t version_ = 0;
    int32_t cost_ = 0;
    const void* elements_ = nullptr;
};
extern SightWalkMemo* SightWalks;
// True when visible; else distance = cells to the blocking cell.
bool cover_line_of_sight(const Vec3& from, const Vec3& to, float* distance);
bool cover_line_of_sight(const terrain_map& map, const Vec3& from, const Vec3& to, float* distance);
// cover_line_of_sight between the two points the ends came from.
bool cover_walk(const terrain_map& map, const WalkEnd& from, const WalkEnd& to, float* distance);
// d1-d3: cells to where the obscurement first reached t1-t3; d4: to the
// blocking cell. True when unblocked or blocked in the start cell.
bool line_of_fire(const Vec3& from, const Vec3& to, int firerStance, int targetStance, float* d1, float* d2,
                  float* d3, float* d4, uint32_t t1, uint32_t t2, uint32_t t3, int32_t t4);
bool line_of_fire(const terrain_map& map, const Vec3& from, const Vec3& to, int firerStance, int targetStance,
                  float* d1, float* d2, float* d3, float* d4, uint32_t t1, uint32_t t2, uint32_t t3, int32_t t4);
