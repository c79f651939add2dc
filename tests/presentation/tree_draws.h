#pragma once
// The counted kit draws that planting a world's tree records takes, worked
// out from the planting rules alone: per tree its scale, its heading (not
// for kind 25, only with random headings) and, up to kind 24, eight sway
// values; per extra bush its kind, heading, two places and height. Extras:
// (4000 - records) / bush records (kinds 26-29), at most 8, or 8 without
// bush records, for every tree of a kind above 25.
#include <cstdint>
#include <vector>

#include "environment/world_layout.h"

inline uint64_t PlantingDraws(const std::vector<world::Tree>& trees, bool randomHeading) {
    const int64_t n = int64_t(trees.size());
    int64_t bushRecords = 0, above25 = 0;
    uint64_t draws = 0;
    for (const world::Tree& t : trees) {
        if (t.kind < 0 || t.kind > 35) continue;
        if (t.kind >= 26 && t.kind <= 29) ++bushRecords;
        if (t.kind > 25) ++above25;
        draws += 1 + (t.kind != 25 && randomHeading ? 1 : 0) + (t.kind <= 24 ? 8 : 0);
    }
    int64_t m = bushRecords ? (4000 - n) / bushRecords : 8;
    if (m > 8) m = 8;
    if (m > 0) draws += uint64_t(5 * m * above25);
    return draws;
}
