#pragma once
// Worlds made from a text recipe (tools/qova-world/RECIPE.md describes the
// statements): land from a height formula or a grey-scale picture, the
// terrain-element grid painted by element names, land textures painted from
// the grid, buildings, scenery, water, trees, dividers, lights and the
// atmosphere. The same recipe always gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "environment/world_layout.h"

namespace world {

// The older forms the game's reader still accepts, for fixtures.
struct LegacyForms {
    int32_t oldHeaderWord = 0;  // chunk 0 in place of 27: 1 short, other long
    bool landPrefix = false;    // the -42 land prefix
    bool version1 = false;      // header version 1: textures in table order
    bool headerAfterLand = false;
};

struct Recipe {
    Contents contents;
    std::vector<LandImage> images;  // three per land-texture entry
    LegacyForms legacy;
};

// elementNames: the element file's names by row (3d_elements.txt). baseDir:
// where the recipe's pictures, included recipes and models are looked for;
// modelDir, when given, is where the models of "model=" are looked for
// instead (they are made by the same build). False with a text naming the
// line on a bad recipe.
bool ParseWorldRecipe(const std::string& text, const std::string& baseDir, const std::vector<std::string>& elementNames,
                      Recipe& out, std::string& error, const std::string& modelDir = "");
// The element names of an element file, row 0 first; false when unreadable.
bool ReadElementNames(const std::string& path, std::vector<std::string>& names);
// The file's bytes in the written order: 27, 6, 25, 13, 23, the dividers,
// 21, 29, 19, 12.
std::vector<uint8_t> WriteWorld(const Recipe& recipe);

}  // namespace world
