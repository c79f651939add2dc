#pragma once
// Support fire: one scheduled round, radio message or aircraft sound
// (AISupportFireC) and the scenario's queue of them (AISupportFireQueueC).
//
// The queue keeps its entries in the order they fall due: the game clock
// when queued plus the delay, equal due times in the order queued. An
// entry of an early call that is due never waits behind a later call's
// entry that is not, and both machines keep the same order. A delay below
// 0 falls due at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/interval_timer.h"
#include "environment/geometry.h"

class soldier;

// Off-map support kinds: 0-3 artillery, 4 naval, 5-8 air.
constexpr int32_t SupportKinds = 9;
constexpr int32_t NavalSupportKind = 4;

// Message codes of the queue's entries; a round has none (-1).
constexpr int32_t ArtilleryCallCode = 37;
constexpr int32_t AirCallCode = 39;
constexpr int32_t NavalCallCode = 41;
constexpr int32_t DiveSoundCode = 601;
constexpr int32_t PassSoundCode = 602;

struct AISupportFireC {
    uint8_t active = 0;
    int32_t weapon = -1;     // weapon row of a round, -1 else
    int32_t ammo_type = -1;  // of a round, -1 else
    int32_t side = -1;       // whose message is posted; -1 rounds and sounds
    int32_t message_code = -1;
    Vec3 point = {-1.0f, -1.0f, -1.0f};
    int32_t delay = 0;  // ms of game time, as asked
    // Started when queued, its interval the delay (0 for one below 0).
    IntervalTimer due_timer{0};

    // Milliseconds until it falls due; below 0 when overdue.
    int64_t ms_to_due() const { return int64_t(due_timer.Interval()) - int64_t(due_timer.Elapsed()); }
};

class AISupportFireQueueC {
public:
    // Drops every scheduled entry.
    void Clear() { entries_.clear(); }
    bool Empty() const { return entries_.empty(); }
    int32_t Count() const { return int32_t(entries_.size()); }
    // Entry i in landing order, 0 the next to land.
    AISupportFireC& At(int32_t i) { return entries_[std::size_t(i)]; }
    // Files the entry behind every entry due no later than it.
    void Push(const AISupportFireC& entry);
    // Takes out the next entry to land.
    AISupportFireC PopFront();

private:
    std::vector<AISupportFireC> entries_;
};

// Whether the point lies inside the battlefield grid in x and z; false
// without a grid or for a point that is not finite.
bool point_on_battlefield(const Vec3& point);
// A point scattered around the centre by r: six counted draws, a, b, c for
// x and d, e, f for z, each (rand() mod 1000) x 0.001, x = centre.x +
// (a - 0.5) r / 2 + (c - b) r, z alike; y is the ground height inside the
// grid, 0 outside.
Vec3 scatter_point(const Vec3& centre, float r);

// A landing round's impact on the unit nearest it (null none); the game's
// is resolve_shell_impact, tests record.
extern bool (*SupportRoundImpact)(int32_t weapon, int32_t ammo_type, const Vec3& point, soldier* unit);
