#pragma once
// The demo's soldier figure: one skeleton of 22 bones for every unit model,
// boxes skinned to it, the weapon on nodes 12 and 13 (weapon and flash) for
// animation classes 0, 4 and 10 and on nodes 20 and 21 for the others.
#include <string>
#include <vector>

namespace figure {

constexpr int Bones = 22;

struct Bone {
    const char* name;
    int parent;      // index into the table, -1 for the skeleton's root
    float pos[3];    // relative to the parent at rest
};
// Depth first, so the index is the bone's node in the hierarchy.
extern const Bone Skeleton[Bones];

// Classes whose weapon sits on nodes 12 and 13.
bool FirstWeaponNodes(int animClass);

// The model recipe of a figure: body material skin (e.g. "us_skin_export"),
// head "Qv_face_export"; level 0 full detail, 2 ("n"), 4 ("p"), 6 ("r") and
// 9 ("u") each coarser with the same atomics.
std::string Recipe(const std::string& skin, int animClass, int level);

}  // namespace figure

// qova-model figures: every weapon model of the weapon tables as a figure
// under MODELS/unit_dff with its four coarser levels, and the fallback
// figures 22001, 22002 and 26666.
int WriteFigures(const std::vector<std::string>& tables, const std::string& modelsFolder);
