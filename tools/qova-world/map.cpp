// qova-world map: the top-down pictures of a world that the overlay map and
// the jump map show, drawn from the world file itself so they match its
// land: the land textures' colours, shaded by the slope of the height field
// (water left flat), the building footprints of the element grid and the
// bridges' decks, which the land under them paints as the water they span.
// Column 0 is world x = 0 and row 0 world z = 0 (north, as heading 0 looks
// along -z); the picture spans the battlefield's extents as the game scales
// its maps by them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "environment/world_layout.h"
#include "gfx/image_file.h"
#include "tool.h"
#include "tools/lib/tool_arguments.h"
#include "tools/lib/world_recipe.h"

namespace {

int Fail(const std::string& path, const std::string& text) { return tool::Fail("qova-world", path, text); }

// A building's roof, seen from above.
constexpr uint8_t kRoof[3] = {128, 62, 48};
// A bridge's stone deck, and its parapets along the sides that do not run
// on into a road.
constexpr uint8_t kDeck[3] = {198, 190, 170};
constexpr uint8_t kParapet[3] = {88, 82, 72};
constexpr float kParapetWidth = 1.5f;

struct Rgb {
    float r = 0.5f, g = 0.5f, b = 0.5f;
};

class WorldPicture {
public:
    WorldPicture(const std::vector<uint8_t>& bytes, const world::Contents& c, const std::vector<std::string>& names)
        : bytes_(bytes), c_(c) {
        const world::GridHeader& g = c.grid.header;
        // The battlefield is the square of the grid's smaller side, as the
        // game's terrain map takes it.
        const int n = std::min(g.columns, g.rows);
        extent_ = float(n) * world::kCellSize;
        for (size_t e = 0; e < names.size(); ++e) {
            if (names[e].find("water") != std::string::npos) water_.push_back(uint8_t(e));
            if (names[e].find("bridge") != std::string::npos) bridge_.push_back(uint8_t(e));
            if (names[e].find("road") != std::string::npos) road_.push_back(uint8_t(e));
        }
    }

    float Extent() const { return extent_; }

    // side x side pixels, top row first, RGBA.
    std::vector<uint8_t> Draw(int side) const {
        std::vector<uint8_t> rgba(size_t(side) * size_t(side) * 4, 255);
        for (int row = 0; row < side; ++row)
            for (int col = 0; col < side; ++col) {
                const float x = (float(col) + 0.5f) * extent_ / float(side);
                const float z = (float(row) + 0.5f) * extent_ / float(side);
                uint8_t* p = &rgba[(size_t(row) * size_t(side) + size_t(col)) * 4];
                Pixel(x, z, p);
            }
        return rgba;
    }

private:
    const world::GridHeader& Grid() const { return c_.grid.header; }

    // The element grid's cell under the point; null outside.
    const uint8_t* Cell(float x, float z) const {
        const int i = int(std::floor((x - Grid().origin[0]) / world::kCellSize));
        const int j = int(std::floor((z - Grid().origin[2]) / world::kCellSize));
        if (i < 0 || j < 0 || i >= Grid().columns || j >= Grid().rows) return nullptr;
        const size_t at = (size_t(i) + size_t(Grid().columns) * size_t(j)) * world::kCellBytes;
        return at + world::kCellBytes <= c_.grid.cells.size() ? &c_.grid.cells[at] : nullptr;
    }

    static bool Among(const std::vector<uint8_t>& set, uint8_t element) {
        return std::find(set.begin(), set.end(), element) != set.end();
    }
    bool IsWater(uint8_t element) const { return Among(water_, element); }
    bool IsBridge(const uint8_t* cell) const { return cell && Among(bridge_, cell[0]); }

    // A point of a bridge's deck is on a parapet when the ground beside it,
    // across or along, is neither deck nor the road it carries.
    bool OnParapet(float x, float z) const {
        const float d = kParapetWidth;
        const float steps[4][2] = {{-d, 0}, {d, 0}, {0, -d}, {0, d}};
        for (const auto& s : steps) {
            const uint8_t* beside = Cell(x + s[0], z + s[1]);
            if (beside && !IsBridge(beside) && !Among(road_, beside[0])) return true;
        }
        return false;
    }

    float Height(float x, float z) const {
        const world::Land& land = c_.land;
        if (land.heightWidth < 2 || land.heightDepth < 2) return 0;
        const float gx = std::clamp(x / 10.0f, 0.0f, float(land.heightWidth - 1));
        const float gz = std::clamp(z / 10.0f, 0.0f, float(land.heightDepth - 1));
        const int i = std::min(int(gx), land.heightWidth - 2), j = std::min(int(gz), land.heightDepth - 2);
        const float fx = gx - float(i), fz = gz - float(j);
        auto h = [&](int a, int b) { return land.heights[size_t(a) + size_t(land.heightWidth) * size_t(b)]; };
        return (h(i, j) * (1 - fx) + h(i + 1, j) * fx) * (1 - fz) + (h(i, j + 1) * (1 - fx) + h(i + 1, j + 1) * fx) * fz;
    }

    // Light from the picture's top left: flat ground keeps its colour.
    float Shade(float x, float z) const {
        constexpr float kStep = 5.0f;
        const float dx = (Height(x + kStep, z) - Height(x - kStep, z)) / (2 * kStep);
        const float dz = (Height(x, z + kStep) - Height(x, z - kStep)) / (2 * kStep);
        const float lx = -0.5f, ly = 1.0f, lz = -0.5f;
        const float lit = (-dx * lx + ly - dz * lz) / std::sqrt(dx * dx + 1 + dz * dz);
        return std::clamp(lit / ly, 0.55f, 1.35f);
    }

    // The level-0 land texture of the tile under the point, as the land
    // draws it: texels from edge to edge of the tile.
    bool Texel(float x, float z, Rgb& out) const {
        const world::Land& land = c_.land;
        if (land.tilesX <= 0 || land.tilesZ <= 0) return false;
        const int col = std::clamp(int(x / world::kTileSize), 0, land.tilesX - 1);
        const int row = std::clamp(int(z / world::kTileSize), 0, land.tilesZ - 1);
        const size_t tile = size_t(row) * size_t(land.tilesX) + size_t(col);
        if (tile >= land.tiles.size()) return false;
        const size_t entry = size_t(land.tiles[tile].texture);
        const size_t k = entry * world::kTileLevels;
        if (land.tiles[tile].texture < 0 || k >= land.textures.size()) return false;
        const world::LandTexture& t = land.textures[k];
        if (t.refused || t.width < 2 || t.height < 2) return false;
        const float fu = (x - float(col) * world::kTileSize) / world::kTileSize;
        const float fv = (z - float(row) * world::kTileSize) / world::kTileSize;
        const int u = std::clamp(int(std::lround(fu * float(t.width - 1))), 0, t.width - 1);
        const int v = std::clamp(int(std::lround(fv * float(t.height - 1))), 0, t.height - 1);
        const int64_t at = t.pixelOffset + 2 * (int64_t(v) * t.width + u);
        if (at < 0 || at + 2 > int64_t(bytes_.size())) return false;
        const uint16_t p = uint16_t(bytes_[size_t(at)] | bytes_[size_t(at) + 1] << 8);
        out = {float(p >> 11) / 31.0f, float((p >> 5) & 63) / 63.0f, float(p & 31) / 31.0f};
        return true;
    }

    void Pixel(float x, float z, uint8_t* p) const {
        const uint8_t* cell = Cell(x, z);
        if (cell && cell[1] != 0) {
            for (int k = 0; k < 3; ++k) p[k] = kRoof[k];
            return;
        }
        if (IsBridge(cell)) {
            const uint8_t* stone = OnParapet(x, z) ? kParapet : kDeck;
            for (int k = 0; k < 3; ++k) p[k] = stone[k];
            return;
        }
        Rgb c;
        Texel(x, z, c);
        const float shade = cell && IsWater(cell[0]) ? 1.0f : Shade(x, z);
        auto byte = [&](float v) { return uint8_t(std::clamp(v * shade * 255.0f + 0.5f, 0.0f, 255.0f)); };
        p[0] = byte(c.r), p[1] = byte(c.g), p[2] = byte(c.b);
    }

    const std::vector<uint8_t>& bytes_;
    const world::Contents& c_;
    float extent_ = 0;
    std::vector<uint8_t> water_, bridge_, road_;
};

}  // namespace

int DrawWorldMaps(const std::string& worldPath, const std::string& editorOut, const std::string& jumpOut,
                  const std::string& elements) {
    std::ifstream in(worldPath, std::ios::binary);
    if (!in) return Fail(worldPath, "cannot be read");
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> names;
    if (!world::ReadElementNames(elements, names)) return Fail(elements, "cannot be read");
    world::MemorySource source(bytes.data(), bytes.size());
    world::Contents contents;
    if (!world::ReadContents(source, contents)) return Fail(worldPath, source.Error());
    if (!contents.hasGrid || !contents.hasLand) return Fail(worldPath, "has no land or no terrain grid");
    const WorldPicture picture(bytes, contents, names);
    if (picture.Extent() <= 0) return Fail(worldPath, "has an empty terrain grid");
    struct Out {
        const std::string& path;
        int side;
    } outs[] = {{editorOut, 512}, {jumpOut, 256}};
    for (const Out& o : outs)
        if (!gfx::SaveBmp(o.path, o.side, o.side, picture.Draw(o.side))) return Fail(o.path, "cannot be written");
    return 0;
}
