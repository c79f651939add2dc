#pragma once
// Planting a world's trees: where each tree and bush of the tree chunk
// stands, its size, heading and sway draws, and the extra bushes around the
// world's bushes. Planting draws counted kit numbers where the world file
// is read, whether or not anything draws the trees, so every machine draws
// the same; what is drawn is made from the planted records above.
#include <cstdint>
#include <vector>

namespace world { struct Tree; }

constexpr int kTreeMeshKinds = 36;
// Kind 25 is the plain bush: it never turns; 26-29 get extra bushes.
constexpr int kFirstBushKind = 25;
constexpr int kFirstExtraBushKind = 26;
constexpr int kLastExtraBushKind = 29;
// Kinds up to this one sway.
constexpr int kLastSwayingKind = 24;
constexpr int kMaxExtraBushes = 8;
// The world's bushes get company up to about this many trees in all.
constexpr int kTreePlantingTarget = 4000;
constexpr int kTreeSwayDraws = 8;

// The tree data's TREE_RANDOM_HEADING: a tree's heading is drawn only when
// it is set.
extern uint8_t TreeRandomHeading;

// (kit random % 1000) x 0.001, one counted kit draw.
float TreeRandomFactor();

struct PlantedTree {
    int32_t kind = 0;
    float position[3] = {};  // x, ground height, z
    float scale = 1.0f;
    float heading = 0.0f;  // degrees
    // A swaying kind's draws in the order they were made (x, y, x speed,
    // y speed, x max, x min, y max, y min); zero for the others.
    float sway[kTreeSwayDraws] = {};
    // The land tile under the tree (an extra bush takes its bush's); -1
    // when it lies off the land.
    int32_t tileColumn = -1, tileRow = -1;
};

// The world's trees in the order they were planted: the records (kinds the
// tables do not hold are left out), then each bush's extras, newest bush
// first. Reads the library's land and terrain-element grid as they stand.
std::vector<PlantedTree> PlantWorldTrees(const std::vector<world::Tree>& records);
