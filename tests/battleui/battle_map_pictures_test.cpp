// The overlay map's and the jump map's pictures of every demo battle, held
// against the battle's world. The picture is read as the game reads it;
// what each pixel must show comes from the world's own element grid: a
// world point (x, z) lies under the picture's column x * side / W and row
// z * side / D (the maps' rule with the picture unturned, W and D the
// element grid's extents), so water cells show water, a bridge's deck cells
// its stone, building cells their roofs, and dry ground no water. The same
// check on the picture mirrored or turned must fail, or it proves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "battlefield/demo_installation.h"
#include "environment/world_layout.h"
#include "kit/texture.h"
#include "tools/lib/world_recipe.h"

namespace fs = std::filesystem;

namespace {

constexpr float kCellSize = 2.5f;

enum class Ground { Dry, Water, Deck, Roof };

// The world's cells by what a map shows of them.
struct WorldCells {
    int columns = 0, rows = 0;
    float originX = 0, originZ = 0;
    std::vector<Ground> ground;  // column + columns x row
    Ground At(int i, int j) const { return ground[size_t(i) + size_t(columns) * size_t(j)]; }
    // The cell and every cell within `margin` of it are of its kind.
    bool Inside(int i, int j, int margin) const {
        for (int dj = -margin; dj <= margin; ++dj)
            for (int di = -margin; di <= margin; ++di) {
                const int a = i + di, b = j + dj;
                if (a < 0 || b < 0 || a >= columns || b >= rows || At(a, b) != At(i, j)) return false;
            }
        return true;
    }
};

std::string TextOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ReadWorldCells(const fs::path& world, WorldCells& out) {
    const std::string text = TextOf(world);
    std::vector<std::string> names;
    if (text.empty() || !world::ReadElementNames((SourceDir() / "data" / "base" / "3d_elements.txt").string(), names))
        return false;
    world::MemorySource source(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    world::Contents contents;
    if (!world::ReadContents(source, contents) || !contents.hasGrid) return false;
    const world::GridHeader& g = contents.grid.header;
    out.columns = g.columns, out.rows = g.rows;
    out.originX = g.origin[0], out.originZ = g.origin[2];
    out.ground.clear();
    const std::vector<uint8_t>& cells = contents.grid.cells;
    for (size_t at = 0; at + 4 <= cells.size() && out.ground.size() < size_t(g.columns) * size_t(g.rows); at += 4) {
        const std::string name = cells[at] < names.size() ? names[cells[at]] : "";
        Ground kind = Ground::Dry;
        if (cells[at + 1] != 0) kind = Ground::Roof;
        else if (name.find("bridge") != std::string::npos) kind = Ground::Deck;
        else if (name.find("water") != std::string::npos) kind = Ground::Water;
        out.ground.push_back(kind);
    }
    return out.columns > 0 && out.ground.size() == size_t(out.columns) * size_t(out.rows);
}

// What a pixel looks like.
bool LooksLikeWater(const uint8_t* p) { return p[2] > p[0] + 25 && p[2] > p[1] + 10; }
bool LooksLikeStone(const uint8_t* p) {
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo >= 150 && hi - lo <= 40;
}
bool LooksLikeRoof(const uint8_t* p) { return p[0] > p[1] + 30 && p[0] > p[2] + 30; }

// The eight ways a square picture can lie: turned 0-3 quarter turns, and
// each of those mirrored. Maps (column, row) as the game reads the picture
// to the pixel actually looked at.
struct Lie {
    int turns;
    bool mirrored;
};
const Lie kLies[8] = {{0, false}, {1, false}, {2, false}, {3, false}, {0, true}, {1, true}, {2, true}, {3, true}};

const uint8_t* PixelAt(const kit::Image& image, int column, int row, Lie lie) {
    const int last = image.width - 1;
    if (lie.mirrored) column = last - column;
    for (int t = 0; t < lie.turns; ++t) {
        const int c = column;
        column = last - row, row = c;
    }
    return image.Pixel(column, row);
}

struct Agreement {
    int checked[4] = {}, agreed[4] = {};
    bool Holds() const {
        for (int k = 0; k < 4; ++k)
            if (checked[k] > 0 && agreed[k] < checked[k] * 99 / 100) return false;
        return checked[int(Ground::Water)] + checked[int(Ground::Deck)] + checked[int(Ground::Roof)] > 0;
    }
    std::string Text() const {
        static const char* const kNames[4] = {"dry", "water", "deck", "roof"};
        std::string s;
        for (int k = 0; k < 4; ++k)
            s += std::string(kNames[k]) + " " + std::to_string(agreed[k]) + "/" + std::to_string(checked[k]) + " ";
        return s;
    }
};

// Every cell well inside its kind, at its centre's pixel.
Agreement Compare(const WorldCells& w, const kit::Image& image, Lie lie) {
    Agreement a;
    const float extentX = float(w.columns) * kCellSize, extentZ = float(w.rows) * kCellSize;
    for (int j = 0; j < w.rows; ++j)
        for (int i = 0; i < w.columns; ++i) {
            const Ground kind = w.At(i, j);
            // The deck is four cells wide: its middle two are well inside.
            if (!w.Inside(i, j, kind == Ground::Deck || kind == Ground::Roof ? 1 : 2)) continue;
            const float x = w.originX + (float(i) + 0.5f) * kCellSize, z = w.originZ + (float(j) + 0.5f) * kCellSize;
            const int column = int(std::floor(x * float(image.width) / extentX));
            const int row = int(std::floor(z * float(image.height) / extentZ));
            if (column < 0 || row < 0 || column >= image.width || row >= image.height) continue;
            const uint8_t* p = PixelAt(image, column, row, lie);
            bool agrees = false;
            size_t k = 0;
            switch (kind) {
                case Ground::Dry: agrees = !LooksLikeWater(p), k = 0; break;
                case Ground::Water: agrees = LooksLikeWater(p), k = 1; break;
                case Ground::Deck: agrees = LooksLikeStone(p), k = 2; break;
                case Ground::Roof: agrees = LooksLikeRoof(p), k = 3; break;
            }
            ++a.checked[k];
            if (agrees) ++a.agreed[k];
        }
    return a;
}

// A demo battle's world file name, from its script's battle file.
std::string WorldOfBattle(const fs::path& script) {
    std::smatch m;
    const std::string text = TextOf(script);
    if (!std::regex_search(text, m, std::regex(R"re(BATTLE_FILE = "game\\battles\\([^"]+)")re"))) return "";
    const std::string battle = TextOf(SourceDir() / "data" / "game" / "battles" / m[1].str());
    if (!std::regex_search(battle, m, std::regex(R"re(WORLDFILE = "models\\world\\([^"]+)\.wld")re"))) return "";
    return m[1].str();
}

TEST(BattleMapPictures, EachDemoBattlesPicturesLieOverItsWorldUnmirroredAndUnturned) {
    const fs::path worlds = GameDir() / "models" / "world", menus = GameDir() / "menus";
    std::vector<fs::path> scripts;
    for (const fs::directory_entry& e : fs::directory_iterator(SourceDir() / "tests" / "data" / "battles" / "demo"))
        if (e.path().extension() == ".txt") scripts.push_back(e.path());
    ASSERT_EQ(scripts.size(), 5u) << "the five demo battles";
    int decks = 0;
    for (const fs::path& script : scripts) {
        const std::string name = WorldOfBattle(script);
        ASSERT_FALSE(name.empty()) << script;
        if (!fs::exists(worlds / (name + ".wld"))) GTEST_SKIP() << name << ".wld is not built";
        WorldCells cells;
        ASSERT_TRUE(ReadWorldCells(worlds / (name + ".wld"), cells)) << name;
        for (const fs::path& picture : {menus / "Editor" / (name + ".bmp"), menus / "JumpMaps" / (name + "_jump.bmp")}) {
            const std::unique_ptr<kit::Image> image = kit::ReadBmp(picture.string());
            ASSERT_TRUE(image) << picture;
            ASSERT_EQ(image->width, image->height) << picture;
            const Agreement straight = Compare(cells, *image, kLies[0]);
            EXPECT_TRUE(straight.Holds()) << picture << ": " << straight.Text();
            decks += straight.checked[int(Ground::Deck)];
            for (int k = 1; k < 8; ++k) {
                const Agreement other = Compare(cells, *image, kLies[k]);
                EXPECT_FALSE(other.Holds()) << picture << " turned " << kLies[k].turns << " mirrored "
                                            << kLies[k].mirrored << " would pass too: " << other.Text();
            }
        }
    }
    // The river crossing and the Vire: their bridges' decks were looked at.
    EXPECT_GT(decks, 0);
}

}  // namespace
