#pragma once
// The demo's trees: each kind a set of upright cards crossed round the
// trunk's axis, all showing the kind's picture (black is see-through), five
// levels from a few cards (level 0, the farthest) to the richest (level 4).
#include <string>

#include "modelfiles/model_records.h"

namespace tree {

constexpr int Levels = 5;

// Height and width in world units of a kind's cards (kind 0-24).
struct Shape {
    float height;
    float width;
};
Shape KindShape(int kind);
// Cards crossed round the axis at a level (0-4): more the nearer.
int CardCount(int kind, int level);

// The model of a kind at a level, its one material showing texture (with
// the mask "<texture>Mask").
modelfiles::ClumpRecord Model(int kind, int level, const std::string& texture);

}  // namespace tree

// qova-model trees: "<name>_<0-4>.dff" under MODELS/trees for every kind the
// tuning file names below its number of kinds used, each showing the
// texture of the kind it shares its texture with.
int WriteTrees(const std::string& tuningFile, const std::string& modelsFolder);
