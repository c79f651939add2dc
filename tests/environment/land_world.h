#pragma once
// A world of 2 x 2 flat tiles for the land's drawing tests: tile (0, 0)
// red, (1, 0) green, (0, 1) blue, (1, 1) naming texture 7 of three, so
// it has none. Header only: the plain and the display tests both use it.
#include <string>
#include <vector>

#include "environment/world_layout.h"

namespace land_test {

inline constexpr uint16_t kTileColours[3] = {0xF800, 0x07E0, 0x001F};  // 5-6-5

// The height field stands at groundHeight everywhere; a grid, when given,
// is written too.
inline std::vector<uint8_t> FourTileWorld(float groundHeight = 0.0f, const world::Grid* grid = nullptr) {
    world::Land land;
    land.tilesX = land.tilesZ = 2;
    land.heightWidth = land.heightDepth = 37;
    land.heights.assign(37 * 37, groundHeight);
    const int32_t textures[4] = {0, 1, 2, 7};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            world::Tile& t = land.tiles.emplace_back();
            t.column = c, t.row = r;
            t.texture = textures[r * 2 + c];
            float x0 = c * 180.0f, z0 = r * 180.0f;
            for (world::TileLevel& level : t.levels) {
                for (int k = 0; k < 4; ++k)
                    level.vertices.insert(level.vertices.end(),
                                          {x0 + 180.0f * float(k % 2), 0, z0 + 180.0f * float(k / 2), 0, 1, 0});
                level.indices = {0, 3, 1, 0, 2, 3};  // as the tool winds them
            }
        }
    std::vector<world::LandImage> images;
    for (int e = 0; e < 3; ++e) {
        land.entries.push_back({e, {0, 0, 0}});
        for (int side : {8, 4, 2}) {
            world::LandImage& image = images.emplace_back();
            image.width = image.height = side;
            image.pixels.assign(size_t(side * side), kTileColours[e]);
        }
    }
    world::Writer w;
    world::WriteHeaderChunk(w);
    world::WriteLandChunk(w, land, images);
    if (grid) world::WriteGridChunk(w, *grid);
    world::WriteEndChunk(w);
    return w.bytes;
}

}  // namespace land_test
