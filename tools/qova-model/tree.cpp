// The demo's tree models and the command that writes one set per kind.
#include "tree.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "battlefield/mini_data.h"
#include "core/angles.h"
#include "modelfiles/modelfiles.h"
#include "presentation/trees.h"

namespace tree {

namespace {

// The index is the kind number, so the order of the rows matters. Each pair is height, then width:
// kind 0 is 14 high and 12 wide. KindShape and WriteTrees repeat the 25 as their own bound.
const Shape kShapes[25] = {
    {14, 12}, {12, 10}, {16, 13},      // oaks
    {12, 10}, {10, 9},                 // maples
    {6, 6},   {5, 5.5f},               // apples
    {15, 7},  {12, 6},                 // firs
    {17, 7},  {13, 6},                 // spruces
    {20, 5},  {16, 4.5f},              // Lombardy poplars
    {2.5f, 3.5f}, {2, 3}, {3, 4}, {1.8f, 2.5f}, {2.2f, 3},  // bushes
    {1.5f, 2.5f},                      // shrub
    {5, 5},   {11, 5}, {9, 8}, {11, 10}, {9, 8},  // damaged trees
    {1.2f, 6},                         // barbed wire
};

// One upright card through the axis at an angle, both faces drawn.
void AddCard(modelfiles::GeometryRecord& g, modelfiles::MorphTargetRecord& m, float angle, float width, float height) {
    // Half the width goes to each side of the axis. Angle 0 lays the card along x, a quarter turn
    // lays it along z.
    const float dx = 0.5f * width * std::cos(angle), dz = 0.5f * width * std::sin(angle);
    // Taken before vertexCount grows, so the triangles below point at this card's own four
    // corners.
    const uint16_t base = static_cast<uint16_t>(g.vertexCount);
    // Each corner is x, y, z, u, v. v runs from 1 at the ground to 0 at the top.
    const float corners[4][5] = {
        {-dx, 0, -dz, 0, 1}, {dx, 0, dz, 1, 1}, {-dx, height, -dz, 0, 0}, {dx, height, dz, 1, 0}};
    for (const auto& c : corners) {
        m.positions.insert(m.positions.end(), {c[0], c[1], c[2]});
        // The normals point straight up instead of out of the card, so crossed cards do not differ
        // in shade by their angle.
        m.normals.insert(m.normals.end(), {0.0f, 1.0f, 0.0f});
        g.texCoords[0].insert(g.texCoords[0].end(), {c[3], c[4]});
    }
    g.vertexCount += 4;
    // The two triangles share the edge from corner 1 to corner 2 and run along it in opposite
    // directions, which gives both the same winding.
    g.triangles.push_back({{base, uint16_t(base + 1), uint16_t(base + 2)}, 0});
    g.triangles.push_back({{uint16_t(base + 2), uint16_t(base + 1), uint16_t(base + 3)}, 0});
    g.triangleCount += 2;
}

}  // namespace

// A kind outside the table gets a 2 by 2 shape instead of reading past its end.
Shape KindShape(int kind) { return kind >= 0 && kind < 25 ? kShapes[kind] : Shape{2, 2}; }

int CardCount(int kind, int level) {
    // Barbed wire is a fence line: one card along it, a second across.
    if (kind == 24) return level < 2 ? 1 : 2;
    // Levels out of range are clamped to the nearest end: -1 gives 2 cards, 7 gives 8.
    const int counts[Levels] = {2, 3, 4, 6, 8};
    return counts[level < 0 ? 0 : level >= Levels ? Levels - 1 : level];
}

modelfiles::ClumpRecord Model(int kind, int level, const std::string& texture) {
    using namespace modelfiles;
    const Shape shape = KindShape(kind);
    GeometryRecord g;
    g.flags = kGeoNormals | 0x02 | 0x20 | kGeoTextured;
    g.texCoordSets = 1;
    // The one texture set must exist before AddCard runs, because AddCard appends to texCoords[0].
    g.texCoords.assign(1, {});
    MorphTargetRecord m;
    // Kind 0 at level 2 has 4 cards, at 0, 45, 90 and 135 degrees.
    const int cards = CardCount(kind, level);
    // Cards spread evenly over half a turn, so no two coincide.
    for (int c = 0; c < cards; ++c) AddCard(g, m, Pi * float(c) / float(cards), shape.width, shape.height);
    // The sphere sits at half height and reaches the card corners: for kind 0 the radius is
    // sqrt(7*7 + 6*6), about 9.22.
    const float half = 0.5f * shape.height;
    m.sphere[1] = half;
    m.sphere[3] = std::sqrt(half * half + 0.25f * shape.width * shape.width);
    g.morphTargets.push_back(std::move(m));
    MaterialRecord material;
    TextureRecord t;
    t.filter = 2;
    t.addressU = t.addressV = 1;
    t.name = texture;
    t.mask = texture + "Mask";
    material.texture = t;
    g.materials.push_back(material);
    g.materialSlots.push_back(0);

    ClumpRecord clump;
    clump.frames.emplace_back();
    clump.geometries.push_back(std::move(g));
    AtomicRecord a;
    a.frame = 0;
    a.geometry = 0;
    a.name = texture;
    clump.atomics.push_back(std::move(a));
    return clump;
}

}  // namespace tree

// Stops with 1 at the first failure. Model files written before it stay on disk.
int WriteTrees(const std::string& tuningFile, const std::string& modelsFolder) {
    std::ifstream in(tuningFile, std::ios::binary);
    if (!in) {
        std::printf("qova-model: %s: cannot be read\n", tuningFile.c_str());
        return 1;
    }
    // The names ("OAK_TREE_NAME = "oak"") and the number of kinds used.
    std::map<std::string, std::string> names;
    // Stands when the tuning file has no NUMBER_OF_TREES_USED line, so no kind is cut off by it.
    int used = TreeKinds;
    // The key is the part before _NAME: the line OAK_TREE_NAME = "oak" stores "oak" under
    // OAK_TREE. A later line with the same key replaces the earlier one.
    const std::regex nameLine(R"(^\s*([A-Z0-9_]+)_NAME\s*=\s*"([^"]*)\")");
    const std::regex usedLine(R"(^\s*NUMBER_OF_TREES_USED\s*=\s*(-?[0-9]+))");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (std::regex_search(line, match, nameLine)) names[match[1]] = match[2];
        else if (std::regex_search(line, match, usedLine)) used = std::stoi(match[1]);
    }
    const auto kindName = [&](int k) {
        auto it = names.find(TreeKindPrefix[k]);
        return it == names.end() ? std::string() : it->second;
    };
    const std::filesystem::path folder = std::filesystem::path(modelsFolder) / "trees";
    std::filesystem::create_directories(folder);
    int written = 0;
    // TreeKinds bounds the prefix table, used comes from the tuning file, and 25 is the size of
    // the shape table. A negative used writes nothing.
    for (int k = 0; k < TreeKinds && k < used && k < 25; ++k) {
        const std::string name = kindName(k), texture = kindName(TreeTextureKind(k));
        if (name.empty()) continue;
        for (int level = 0; level < tree::Levels; ++level) {
            const auto out = folder / (name + "_" + std::to_string(level) + ".dff");
            if (!modelfiles::WriteClumpFile(out.string(), tree::Model(k, level, texture))) {
                std::printf("qova-model: %s: %s\n", out.string().c_str(), modelfiles::PendingModelErrorText().c_str());
                return 1;
            }
            ++written;
        }
    }
    std::printf("qova-model: %d tree models written\n", written);
    return 0;
}
