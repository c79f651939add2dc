// The battle's medal bookkeeping.
#include "battle/medal_book.h"

#include <algorithm>
#include <iterator>

// Holds the award allotments by level and keeps each side's own remaining awards, limit and log.
// set_level loads one table row into a side, and awards_left reads it back.
const int32_t MedalLevelRows[MedalLevels][MedalKinds] = {
    {1, 1, 1, 2, 3}, {0, 1, 1, 2, 3}, {0, 0, 1, 1, 2}, {0, 0, 0, 1, 2},
    {0, 0, 0, 0, 2}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0},
};
// Each total is the sum of its row above, as 1+1+1+2+3 = 8, so a changed row needs its total
// changed too.
const int32_t MedalLevelTotals[MedalLevels] = {8, 7, 4, 3, 2, 1, 0};

medal_book::medal_book() {
    std::fill(&log_kind[0][0], &log_kind[0][0] + MedalSides * MedalLogEntries, -1);
    std::fill(&log_unit[0][0], &log_unit[0][0] + MedalSides * MedalLogEntries, -1);
}

bool medal_book::set_level(int32_t side, int32_t n) {
    if (side < 0 || side >= MedalSides) return false;
    const bool known = n >= 0 && n < MedalLevels;
    // Level 9, say, becomes 6: the side is still reset, to no awards and limit 0, though the
    // result is false.
    if (!known) n = MedalLevels - 1;
    level[side] = n;
    given[side] = 0;
    std::copy(std::begin(MedalLevelRows[n]), std::end(MedalLevelRows[n]), left[side]);
    std::fill(std::begin(log_kind[side]), std::end(log_kind[side]), -1);
    std::fill(std::begin(log_unit[side]), std::end(log_unit[side]), -1);
    limit[side] = MedalLevelTotals[n];
    return known;
}

int32_t medal_book::awards_left(int32_t side, int32_t kind) const {
    if (side < 0 || side >= MedalSides || kind < 0 || kind >= MedalKinds) return 0;
    return left[side][kind];
}
