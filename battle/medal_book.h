#pragma once
// The battle's medal bookkeeping: the award level each side reached, the
// awards of kinds 0-4 it still has to hand out, how many it has given, its
// limit, and the log of the awards a human player gave (so that one can be
// taken back). The scenario owns one, made with the battle and gone with
// it; both machines keep it alike, so it is battle state.
//
// Each side keeps its own level, count, limit and log: in a two-player game
// one player's allotment must not wipe or use up the other's.
#include <cstdint>

constexpr int32_t MedalSides = 4;
constexpr int32_t MedalKinds = 5;  // kinds 0-4; kind 5, the wound award, is not allotted
constexpr int32_t MedalLevels = 7;
constexpr int32_t MedalLogEntries = 8;

// Awards of kinds 0-4 by level, and the level's total.
extern const int32_t MedalLevelRows[MedalLevels][MedalKinds];
extern const int32_t MedalLevelTotals[MedalLevels];

struct medal_book {
    int32_t level[MedalSides] = {6, 6, 6, 6};
    int32_t left[MedalSides][MedalKinds] = {};
    int32_t given[MedalSides] = {};
    int32_t limit[MedalSides] = {};
    // Kind and unit slot of each award given; -1 marks an empty entry.
    int32_t log_kind[MedalSides][MedalLogEntries];
    int32_t log_unit[MedalSides][MedalLogEntries];

    medal_book();
    // The side's allotment for a level 0-6 (another level counts as 6):
    // its awards left, limit, count and log start afresh. False for a side
    // outside 0-3 or a level outside 0-6.
    bool set_level(int32_t side, int32_t n);
    // Awards of the kind the side still has; 0 outside the ranges.
    int32_t awards_left(int32_t side, int32_t kind) const;
};
