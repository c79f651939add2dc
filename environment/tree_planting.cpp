// Planting a world's trees.
#include "environment/tree_planting.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/terrain_element_grid.h"
#include "environment/world_layout.h"

// Turns the world's tree records into planted trees in two passes. The first gives each known
// record its scale, heading, ground height, sway and tile; the second surrounds bushes with
// extras, sharing out the room left under the planting target. Both passes draw from the one
// counted kit sequence, so the number and order of draws are part of the result and must not
// change.
uint8_t TreeRandomHeading = 0;

// Runs from 0 to 0.999 in steps of 0.001 and never reaches 1.
float TreeRandomFactor() { return static_cast<float>((DrawKitRand() % 1000) * 0.001); }

namespace {

constexpr float kTileSize = 180.0f;

float U() { return TreeRandomFactor(); }

float GroundHeight(const LandSystemClass* land, float x, float z) {
    // Stays 0 when there is no land.
    float y = 0;
    if (land) land->Heights().GetHeight(x, z, &y);
    return y;
}

// The tile under (x, z) in 180-unit land tiles; -1 off the land.
void PlaceOnTile(PlantedTree& t, const LandSystemClass* land) {
    // The negated tests also turn away NaN, and the upper bounds are checked as floats before the
    // casts to int. With x = 450, 450 / 180 = 2.5 gives column 2.
    const float x = t.position[0], z = t.position[2];
    t.tileColumn = t.tileRow = -1;
    if (!land || !(x >= 0) || !(z >= 0)) return;
    const float column = std::floor(x / kTileSize), row = std::floor(z / kTileSize);
    if (column >= float(land->TilesX()) || row >= float(land->TilesZ())) return;
    t.tileColumn = int32_t(column);
    t.tileRow = int32_t(row);
}

// Extra bush j around a bush: its offset's sign and size per coordinate.
struct ExtraPlace {
    float dx, dz;
};
constexpr ExtraPlace kExtraPlaces[kMaxExtraBushes] = {{2, 2},  {-2, 2},  {2, -2},  {-2, -2},
                                                      {6, 6},  {-6, 6},  {6, -6},  {-10, -10}};

// Extras stay inside the terrain-element grid: at least 2, at most
// (cells - 1) x 2.5 on each axis.
struct GridLimit {
    // These defaults lie below the minimum of 2, so without a grid no extra passes the test,
    // though its numbers are still drawn.
    float x = -1.0f, z = -1.0f;
};

void AddExtraBushes(const PlantedTree& bush, int m, float scale, const GridLimit& limit, const LandSystemClass* land,
                    std::vector<PlantedTree>& planted) {
    // m must not exceed kMaxExtraBushes, the size of kExtraPlaces.
    for (int j = 0; j < m; ++j) {
        const int kind = kFirstExtraBushKind + int(DrawKitRand() % 4);
        const float heading = 360.0f * U();
        const ExtraPlace& p = kExtraPlaces[j];
        // The random part takes the offset's sign and so pushes outwards: -6 with a draw of 0.5
        // gives -7.
        const float x = bush.position[0] + p.dx + std::copysign(2.0f * U(), p.dx);
        const float z = bush.position[2] + p.dz + std::copysign(2.0f * U(), p.dz);
        const float raise = 0.3f + 0.5f * U();
        // Tested after all five draws, so a rejected extra uses up as many numbers as a planted
        // one and later bushes come out the same.
        if (!(x >= 2.0f && z >= 2.0f && x <= limit.x && z <= limit.z)) continue;
        PlantedTree extra;
        extra.kind = kind;
        extra.heading = heading;
        extra.scale = scale;
        extra.position[0] = x;
        extra.position[1] = GroundHeight(land, x, z) + raise;
        extra.position[2] = z;
        extra.tileColumn = bush.tileColumn;
        extra.tileRow = bush.tileRow;
        planted.push_back(extra);
    }
}

}  // namespace

std::vector<PlantedTree> PlantWorldTrees(const std::vector<world::Tree>& records) {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    const LandSystemClass* land = objects.land;
    const int n = int(records.size());
    int bushRecords = 0;
    for (const world::Tree& r : records)
        if (r.kind >= kFirstExtraBushKind && r.kind <= kLastExtraBushKind) ++bushRecords;

    std::vector<PlantedTree> planted;
    // Declared outside the loop because the second pass reuses it: every extra gets the scale of
    // the last record planted.
    float scale = 1.0f;
    for (const world::Tree& r : records) {
        // A kind the tables do not hold places nothing.
        if (r.kind < 0 || r.kind >= kTreeMeshKinds) continue;
        PlantedTree t;
        t.kind = r.kind;  // the kind remap is the identity
        scale = 1.0f + 0.05f * U();
        t.scale = scale;
        // The draw happens only when both conditions hold, so TreeRandomHeading changes the whole
        // sequence after it and has to be the same on every machine.
        t.heading = t.kind != kFirstBushKind && TreeRandomHeading ? 360.0f * U() : 0.0f;
        t.position[0] = r.x;
        t.position[1] = GroundHeight(land, r.x, r.z);
        t.position[2] = r.z;
        if (t.kind <= kLastSwayingKind)
            for (float& u : t.sway) u = U();
        PlaceOnTile(t, land);
        planted.push_back(t);
    }

    // With 3000 records, 400 of them counted bushes, 1000 / 400 gives 2 extras each. At 4000
    // records or more the result is zero or less and the second pass is skipped. The check on
    // bushRecords avoids dividing by zero.
    const int m = bushRecords > 0 ? std::min((kTreePlantingTarget - n) / bushRecords, kMaxExtraBushes) : kMaxExtraBushes;
    if (m > 0) {
        GridLimit limit;
        if (const TerrainElementGrid* grid = objects.terrainElementGrid) {
            limit.x = float(grid->Columns() - 1) * 2.5f;
            limit.z = float(grid->Rows() - 1) * 2.5f;
        }
        // Newest bush first, each bush as it was before any extra.
        const std::vector<PlantedTree> placed = planted;
        // Walks the copy because push_back may move planted's storage, and because extras are bush
        // kinds themselves and would otherwise get extras too.
        for (auto t = placed.rbegin(); t != placed.rend(); ++t)
            if (t->kind > kFirstBushKind) AddExtraBushes(*t, m, scale, limit, land, planted);
    }
    return planted;
}
