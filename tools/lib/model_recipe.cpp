// Models and animations from text recipes (see model_recipe.h).
#include "tools/lib/model_recipe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "core/angles.h"

namespace modelfiles {
namespace {

// One line of a recipe. A line of 0 marks a statement that stands for no line of the text, as in
// errors about the recipe as a whole.
struct Statement {
    int line = 0;
    std::string verb;
    std::vector<std::string> words;            // positional
    std::map<std::string, std::string> values; // key=value (a bare word maps to "")
};

// "box arm frame=root hidden" gives the verb box, the word arm, frame set to root and hidden as a
// bare flag. Up to two bare words before the first key=value are positional, so in "box arm
// hidden" the flag becomes a second word and Box refuses it. A flag has to follow a key=value or
// two words.
std::vector<Statement> SplitStatements(const std::string& text) {
    std::vector<Statement> out;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before anything is dropped, so that errors give the line as an editor shows it,
        // blank and comment lines included.
        ++number;
        // Without a '#' find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Statement st;
        st.line = number;
        std::string word;
        while (words >> word) {
            if (st.verb.empty()) {
                st.verb = word;
                continue;
            }
            size_t eq = word.find('=');
            if (eq == std::string::npos && st.words.size() < 2 && st.values.empty())
                st.words.push_back(word);
            else
                st.values[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
        }
        if (!st.verb.empty()) out.push_back(std::move(st));
    }
    return out;
}

// An empty text gives no parts, "1,,2" gives three with the middle one empty, and "1,2," gives
// two, as a trailing separator adds none.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// Demands exactly count numbers and no other characters after them: "1,2" fails for three and
// "1,2x" fails for two. On failure the leading values may already be written, so callers must not
// use out after a false.
bool ParseReals(const std::string& text, float* out, size_t count) {
    std::vector<std::string> parts = SplitList(text, ',');
    if (parts.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        out[i] = std::strtof(parts[i].c_str(), &end);
        // The first test catches a part with no number at its start, the second one with something
        // left over.
        if (end == parts[i].c_str() || *end) return false;
    }
    return true;
}

// Base ten and the whole text: "12a" and an empty text fail. out is written even then.
bool ParseInt(const std::string& text, long& out) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && !*end;
}

// Writes into the caller's error string, which must outlive it. A later call replaces the earlier
// text, as when Ground follows a failed Real with its own message.
class RecipeError {
public:
    explicit RecipeError(std::string& text) : text_(text) {}
    // Returns false so that a parser can report and leave in one return statement.
    bool operator()(const Statement& st, const std::string& what) {
        text_ = "line " + std::to_string(st.line) + ": " + what;
        return false;
    }

private:
    std::string& text_;
};

// The box's 8 corners, bit 0 x, bit 1 y, bit 2 z; two triangles a face.
const uint16_t kBoxTriangles[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                       {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};

}  // namespace

// Eight corners serve all six faces. The bits of a corner's number choose its signs: corner 5 is
// binary 101, so with size 2,4,6 around the origin it lies at (1, -2, 3).
GeometryRecord MakeBoxGeometry(const float size[3], const float centre[3], const MaterialRecord& material) {
    GeometryRecord g;
    g.flags = kGeoNormals | 0x02 | 0x20 | kGeoTextured;
    g.texCoordSets = 1;
    g.vertexCount = 8;
    g.triangleCount = 12;
    // Eight vertices with two coordinates each, filled by index below.
    g.texCoords.assign(1, std::vector<float>(16));
    MorphTargetRecord m;
    // Half the diagonal, the distance from the centre to each corner.
    float radius = 0.5f * std::sqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]);
    m.sphere[0] = centre[0];
    m.sphere[1] = centre[1];
    m.sphere[2] = centre[2];
    m.sphere[3] = radius;
    // A corner's normal is shared by its three faces and points out along the diagonal; this
    // factor gives it length 1.
    const float inv = 1.0f / std::sqrt(3.0f);
    for (int v = 0; v < 8; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            float sign = (v >> axis) & 1 ? 1.0f : -1.0f;
            m.positions.push_back(centre[axis] + 0.5f * sign * size[axis]);
            m.normals.push_back(sign * inv);
        }
        // Taken from the x and y bits alone, so the two faces across z show the whole texture,
        // while on the others one coordinate does not change across the face.
        g.texCoords[0][2 * v] = static_cast<float>(v & 1);
        g.texCoords[0][2 * v + 1] = static_cast<float>((v >> 1) & 1);
    }
    g.morphTargets.push_back(std::move(m));
    for (const auto& t : kBoxTriangles) g.triangles.push_back({{t[0], t[1], t[2]}, 0});
    g.materials.push_back(material);
    g.materialSlots.push_back(0);
    return g;
}

namespace {

// A lit, textured geometry of one texture-coordinate set, its vertices to
// come; the bounding sphere's centre.
GeometryRecord TexturedGeometry(const float centre[3], MorphTargetRecord& m) {
    // Leaves to the caller the sphere's radius, the counts, the vertices and the material, and
    // moving m into the geometry once it is filled.
    GeometryRecord g;
    g.flags = kGeoNormals | 0x02 | 0x20 | kGeoTextured;
    g.texCoordSets = 1;
    g.texCoords.assign(1, {});
    for (int axis = 0; axis < 3; ++axis) m.sphere[axis] = centre[axis];
    return g;
}

}  // namespace

// Builds a grid of 11 rings by 17 vertices, 187 in all, on an ellipsoid whose axes are the given
// sizes. Its 160 cells take four triangles each, which makes 640.
GeometryRecord MakeDomeGeometry(const float size[3], const float centre[3], const MaterialRecord& material,
                                const DomeShape& shape) {
    constexpr int kSegments = 16, kRings = 10;
    MorphTargetRecord m;
    GeometryRecord g = TexturedGeometry(centre, m);
    // Each vertex is the centre plus half the size times a unit direction, so none lies farther
    // off than half the largest size.
    m.sphere[3] = 0.5f * std::max({size[0], size[1], size[2]});
    const float turn = shape.turn * Pi / 180.0f, ct = std::cos(turn), st = std::sin(turn);
    // From the top down to 60 degrees below the middle, open underneath.
    for (int r = 0; r <= kRings; ++r) {
        // Ring 0 is at 90 degrees and ring 10 at -60, with steps of 15 degrees between.
        const float latitude = Pi / 2 - float(r) / kRings * (Pi / 2 + Pi / 3);
        for (int s = 0; s <= kSegments; ++s) {
            // The last segment lands on the first again, and the vertex is repeated so that the
            // texture can run on to shape.around instead of jumping back to 0.
            const float longitude = float(s) / kSegments * 2 * Pi;
            const float x = std::cos(latitude) * std::cos(longitude), y = std::sin(latitude);
            // Turned about z, the top toward -x.
            const float dir[3] = {x * ct - y * st, x * st + y * ct, std::cos(latitude) * std::sin(longitude)};
            // The sizes apply after the turn, so they stretch the dome along the model's axes, not
            // along turned ones. A turn of 90 puts the top at -x, half of size[0] from the centre.
            for (int axis = 0; axis < 3; ++axis) m.positions.push_back(centre[axis] + 0.5f * size[axis] * dir[axis]);
            // Lit as ground is, whatever the side it is seen from.
            m.normals.insert(m.normals.end(), {0.0f, 1.0f, 0.0f});
            g.texCoords[0].push_back(shape.around * float(s) / kSegments);
            g.texCoords[0].push_back(shape.down * float(r) / kRings);
        }
    }
    g.morphTargets.push_back(std::move(m));
    // Each face both ways round, so that it shows from inside and out.
    const auto vertex = [](int r, int s) { return static_cast<uint16_t>(r * (kSegments + 1) + s); };
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            // a and b lie on the upper ring, c and d below them. On ring 0 a and b are the same
            // point, so the triangles made of a, b and c have no area there.
            const uint16_t a = vertex(r, s), b = vertex(r, s + 1), c = vertex(r + 1, s), d = vertex(r + 1, s + 1);
            for (const auto& t : {std::array<uint16_t, 3>{a, c, b}, {b, c, d}, {a, b, c}, {b, d, c}})
                g.triangles.push_back({{t[0], t[1], t[2]}, 0});
        }
    g.vertexCount = (kRings + 1) * (kSegments + 1);
    g.triangleCount = static_cast<int32_t>(g.triangles.size());
    g.materials.push_back(material);
    g.materialSlots.push_back(0);
    return g;
}

// The ring's diameters are the sizes along the two other axes, so unequal sizes give an ellipse.
// With 12 sides there are 26 side vertices and 13 for each cap, 52 in all, and 48 triangles.
GeometryRecord MakeCylinderGeometry(const float size[3], const float centre[3], int axis,
                                    const MaterialRecord& material, int kSides) {
    // Taken in cyclic order, so that u, v and axis keep the same handedness whichever axis is
    // chosen; the winding below relies on it. Axis 1 gives u 2 and v 0.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    MorphTargetRecord m;
    GeometryRecord g = TexturedGeometry(centre, m);
    // Half the diagonal of the enclosing box, which no vertex exceeds.
    m.sphere[3] = 0.5f * std::sqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]);
    const auto vertex = [&](const float p[3], const float n[3], float s, float t) {
        for (int k = 0; k < 3; ++k) {
            m.positions.push_back(centre[k] + p[k]);
            m.normals.push_back(n[k]);
        }
        g.texCoords[0].push_back(s);
        g.texCoords[0].push_back(t);
    };
    // The side: two rings, the seam vertex repeated for the texture.
    for (int end = 0; end < 2; ++end)
        for (int i = 0; i <= kSides; ++i) {
            const float a = 2.0f * Pi * float(i) / kSides;
            float p[3] = {}, n[3] = {};
            p[u] = 0.5f * size[u] * std::cos(a), p[v] = 0.5f * size[v] * std::sin(a);
            p[axis] = (end ? 0.5f : -0.5f) * size[axis];
            // The direction of the angle alone, of length 1 whatever the sizes.
            n[u] = std::cos(a), n[v] = std::sin(a);
            vertex(p, n, float(i) / kSides, float(end));
        }
    // The two caps: a centre and a ring each.
    const int capsFrom = 2 * (kSides + 1);
    for (int end = 0; end < 2; ++end) {
        float p[3] = {}, n[3] = {};
        p[axis] = (end ? 0.5f : -0.5f) * size[axis];
        n[axis] = end ? 1.0f : -1.0f;
        vertex(p, n, 0.5f, 0.5f);
        for (int i = 0; i < kSides; ++i) {
            const float a = 2.0f * Pi * float(i) / kSides;
            p[u] = 0.5f * size[u] * std::cos(a), p[v] = 0.5f * size[v] * std::sin(a);
            // Cuts a round piece out of the texture: angle 0 reads (1, 0.5), and the cap's centre
            // reads (0.5, 0.5).
            vertex(p, n, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        }
    }
    g.morphTargets.push_back(std::move(m));
    const auto triangle = [&](int a, int b, int c) {
        g.triangles.push_back({{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)}, 0});
    };
    for (int i = 0; i < kSides; ++i) {
        // a and b are neighbours on the first ring, c and d the ones facing them on the second.
        // With 12 sides and i = 0 they are 0, 1, 13 and 14.
        const int a = i, b = i + 1, c = kSides + 1 + i, d = kSides + 2 + i;
        triangle(a, b, c);
        triangle(b, d, c);
    }
    for (int end = 0; end < 2; ++end) {
        const int middle = capsFrom + end * (kSides + 1);
        for (int i = 0; i < kSides; ++i) {
            // A cap's ring has no repeated seam vertex, so the remainder closes it: after the last
            // side comes ring vertex 0.
            const int a = middle + 1 + i, b = middle + 1 + (i + 1) % kSides;
            // Seen from outside, the two caps run round in opposite senses, so one of them swaps a
            // and b to face outward.
            if (end)
                triangle(middle, a, b);
            else
                triangle(middle, b, a);
        }
    }
    g.vertexCount = static_cast<int32_t>(g.morphTargets[0].positions.size() / 3);
    g.triangleCount = static_cast<int32_t>(g.triangles.size());
    g.materials.push_back(material);
    g.materialSlots.push_back(0);
    return g;
}

namespace {

// Fills the clump one statement at a time. Names are resolved at once, so a statement can refer
// only to what stands above it; the hierarchy and the skins wait for Finish. ParseModelRecipe
// initialises the members by position, so a field added or moved here must be matched there.
struct ModelBuilder {
    ClumpRecord& clump;
    RecipeError fail;
    // Name to index in clump.frames.
    std::map<std::string, int> frames;
    // Ribbons, grounds and bands are entered here too, so their names must differ from each
    // other's and from the boxes'. A frame may share a name with one of them.
    std::map<std::string, int> boxes;  // atomic index
    // Kept until Finish, since bone numbers exist only once the whole hierarchy is known.
    std::vector<std::pair<int, std::vector<int>>> skins;  // atomic, bone frames
    // -1 until a hierarchy statement comes; a second such statement is refused by this.
    int hierarchyFrame = -1;
    int32_t hierarchyFlags = 0;
    // A frame's position in this list is its bone number in the skins.
    std::vector<int> nodes;  // frames, depth first

    // The colour and the texture (with its mask) a statement names.
    static MaterialRecord Material(const Statement& st, const float color[4]) {
        MaterialRecord material;
        // Colours are written as 0 to 255, and the cast drops any fraction.
        for (int i = 0; i < 4; ++i) material.color[i] = static_cast<uint8_t>(color[i]);
        if (st.values.count("texture")) {
            TextureRecord t;
            t.filter = 2;
            t.addressU = t.addressV = 1;
            t.name = st.values.at("texture");
            // A mask counts only beside a texture; alone it has no effect.
            if (st.values.count("mask")) t.mask = st.values.at("mask");
            material.texture = t;
        }
        return material;
    }

    bool Frame(const Statement& st) {
        if (st.words.size() != 1 || frames.count(st.words[0])) return fail(st, "frame needs a new name");
        FrameRecord f;
        // Frames after the first hang from frame 0 unless they name a parent.
        if (!frames.empty()) f.parent = 0;
        if (st.values.count("parent")) {
            // The new name is entered only at the end, so a frame cannot name itself and a
            // parent's index is smaller than its child's. Walking up the parents, as OffsetFrom
            // does, therefore comes to an end.
            auto it = frames.find(st.values.at("parent"));
            if (it == frames.end()) return fail(st, "unknown parent frame");
            f.parent = it->second;
        }
        if (st.values.count("pos") && !ParseReals(st.values.at("pos"), f.position, 3)) return fail(st, "bad pos");
        if (st.values.count("node")) {
            long id;
            if (!ParseInt(st.values.at("node"), id)) return fail(st, "bad node id");
            f.nodeId = static_cast<int32_t>(id);
        }
        // The size before the push is the index the new frame will get.
        frames[st.words[0]] = static_cast<int>(clump.frames.size());
        clump.frames.push_back(std::move(f));
        return true;
    }

    // Makes one geometry and one atomic, in the shape the flags choose. All the shapes share size,
    // at, color and the texture.
    bool Box(const Statement& st) {
        if (st.words.size() != 1 || boxes.count(st.words[0])) return fail(st, "box needs a new name");
        // A missing frame= fails in the same way as an unknown one, as words cut at blanks cannot
        // be empty.
        auto frame = frames.find(st.values.count("frame") ? st.values.at("frame") : "");
        if (frame == frames.end()) return fail(st, "box needs frame=FRAME");
        float size[3] = {1, 1, 1}, at[3] = {0, 0, 0}, color[4] = {255, 255, 255, 255};
        if (st.values.count("size") && !ParseReals(st.values.at("size"), size, 3)) return fail(st, "bad size");
        if (st.values.count("at") && !ParseReals(st.values.at("at"), at, 3)) return fail(st, "bad at");
        if (st.values.count("color") && !ParseReals(st.values.at("color"), color, 4)) return fail(st, "bad color");
        MaterialRecord material = Material(st, color);
        AtomicRecord a;
        a.frame = frame->second;
        a.geometry = static_cast<int32_t>(clump.geometries.size());
        a.name = st.words[0];
        if (st.values.count("hidden")) a.flags = 0x01;
        int axis = -1;
        if (st.values.count("cylinder")) {
            // Inside this block a is the axis text and hides the atomic of the same name.
            const std::string& a = st.values.at("cylinder");
            axis = a == "x" ? 0 : a == "y" ? 1 : a == "z" ? 2 : -1;
            if (axis < 0) return fail(st, "cylinder takes x, y or z");
        }
        long sides = 12;
        // Checked even when the shape is not a cylinder, so a bad value is refused either way.
        if (st.values.count("sides") && (!ParseInt(st.values.at("sides"), sides) || sides < 3 || sides > 64))
            return fail(st, "sides takes 3 to 64");
        int ridge = -1;
        if (st.values.count("roof")) {
            const std::string& r = st.values.at("roof");
            ridge = r == "x" ? 0 : r == "z" ? 2 : -1;
            if (ridge < 0) return fail(st, "roof takes x or z");
        }
        DomeShape dome;
        if (st.values.count("repeat")) {
            float r[2];
            if (!ParseReals(st.values.at("repeat"), r, 2) || r[0] <= 0 || r[1] <= 0) return fail(st, "bad repeat");
            dome.around = r[0];
            dome.down = r[1];
        }
        if (st.values.count("turn") && !ParseReals(st.values.at("turn"), &dome.turn, 1)) return fail(st, "bad turn");
        // Where several shapes are asked for, the first in this order wins: dome, cylinder, roof,
        // faceted, plain box.
        clump.geometries.push_back(st.values.count("dome")      ? MakeDomeGeometry(size, at, material, dome)
                                   : axis >= 0                  ? MakeCylinderGeometry(size, at, axis, material, int(sides))
                                   : ridge >= 0                 ? MakeRoofGeometry(size, at, ridge, material)
                                   : st.values.count("faceted") ? MakeFacetedBoxGeometry(size, at, material)
                                                                : MakeBoxGeometry(size, at, material));
        GeometryRecord& g = clump.geometries.back();
        if (st.values.count("collision")) {
            CollisionRecord c;
            // One leaf holds the whole geometry, with the triangle count in the upper 16 bits and
            // zero below. A plain box has 12 triangles, so its leaf is 0xC0000.
            c.leaves.push_back(uint32_t(g.triangles.size()) << 16);
            // The map is the identity, with triangle i at place i.
            for (size_t i = 0; i < g.triangles.size(); ++i) c.map.push_back(static_cast<uint16_t>(i));
            g.collision = std::move(c);
        }
        if (st.values.count("lod")) {
            LevelOfDetailRecord lod;
            if (!ParseReals(st.values.at("lod"), &lod.farRange, 1) || lod.farRange <= 0) return fail(st, "bad lod range");
            // A range of 50 gives a scale of 0.2.
            lod.scale = 10.0f / lod.farRange;
            lod.ownSlot = 0;
            // Marks the two slots in use: 0 for the atomic's own geometry and 5 for the plain one.
            lod.markers[0] = lod.markers[5] = 1;
            float half[3] = {size[0] / 2, size[1] / 2, size[2] / 2};
            // A copy, so that dropping the texture for the far shape leaves the main geometry's
            // material alone. The far shape is a box of half the size, whatever the main shape is.
            MaterialRecord plain = material;
            plain.texture.reset();
            lod.geometries[5] = MakeBoxGeometry(half, at, plain);
            a.levelOfDetail = std::move(lod);
        }
        if (st.values.count("skin")) {
            std::vector<int> bones;
            for (const std::string& name : SplitList(st.values.at("skin"), ',')) {
                // The bone frames must already be stated here; whether they are nodes of the
                // hierarchy is checked in Finish.
                auto it = frames.find(name);
                if (it == frames.end()) return fail(st, "unknown bone frame " + name);
                bones.push_back(it->second);
            }
            if (bones.empty() || bones.size() > 2) return fail(st, "skin takes one or two bones");
            // The atomic is pushed a few lines below, so the present size is its index.
            skins.push_back({static_cast<int>(clump.atomics.size()), bones});
        }
        boxes[st.words[0]] = static_cast<int>(clump.atomics.size());
        clump.atomics.push_back(std::move(a));
        return true;
    }

    // A strip along x,z points at one height, as in "ribbon road frame=root width=4
    // points=0,0;10,0;20,5". Unlike a box's, its repeat= takes a single number.
    bool Ribbon(const Statement& st) {
        if (st.words.size() != 1 || boxes.count(st.words[0])) return fail(st, "ribbon needs a new name");
        auto frame = frames.find(st.values.count("frame") ? st.values.at("frame") : "");
        if (frame == frames.end()) return fail(st, "ribbon needs frame=FRAME");
        float width = 0, y = 0, repeat = 16, color[4] = {255, 255, 255, 255};
        if (!st.values.count("width") || !ParseReals(st.values.at("width"), &width, 1) || width <= 0)
            return fail(st, "ribbon needs width=W");
        if (st.values.count("y") && !ParseReals(st.values.at("y"), &y, 1)) return fail(st, "bad y");
        if (st.values.count("repeat") && (!ParseReals(st.values.at("repeat"), &repeat, 1) || repeat <= 0))
            return fail(st, "bad repeat");
        if (st.values.count("color") && !ParseReals(st.values.at("color"), color, 4)) return fail(st, "bad color");
        std::vector<std::pair<float, float>> line;
        // Without points= the list stays empty, and the count check below refuses it.
        for (const std::string& point : SplitList(st.values.count("points") ? st.values.at("points") : "", ';')) {
            float xz[2];
            if (!ParseReals(point, xz, 2)) return fail(st, "bad point " + point);
            line.push_back({xz[0], xz[1]});
        }
        // Two vertices a point in 16-bit indices.
        if (line.size() < 2 || line.size() > 1000) return fail(st, "a ribbon takes 2 to 1000 points");
        MaterialRecord material = Material(st, color);
        AtomicRecord a;
        a.frame = frame->second;
        a.geometry = static_cast<int32_t>(clump.geometries.size());
        a.name = st.words[0];
        clump.geometries.push_back(MakeRibbonGeometry(line, width, y, repeat, material));
        boxes[st.words[0]] = static_cast<int>(clump.atomics.size());
        clump.atomics.push_back(std::move(a));
        return true;
    }

    // An atomic on a frame for a shape made from the statement.
    bool AddShape(const Statement& st, GeometryRecord g) {
        // Applied before the geometry is stored, so the clump holds the laid form.
        if (st.values.count("laid")) LayDown(g);
        AtomicRecord a;
        // NewShape has already found this frame, so at() does not throw; callers must go through
        // it first.
        a.frame = frames.at(st.values.at("frame"));
        a.geometry = static_cast<int32_t>(clump.geometries.size());
        a.name = st.words[0];
        clump.geometries.push_back(std::move(g));
        boxes[st.words[0]] = static_cast<int>(clump.atomics.size());
        clump.atomics.push_back(std::move(a));
        return true;
    }

    // Checks only and adds nothing to the clump. color keeps the caller's preset when the
    // statement gives none.
    bool NewShape(const Statement& st, float color[4]) {
        if (st.words.size() != 1 || boxes.count(st.words[0])) return fail(st, st.verb + " needs a new name");
        if (!frames.count(st.values.count("frame") ? st.values.at("frame") : ""))
            return fail(st, st.verb + " needs frame=FRAME");
        if (st.values.count("color") && !ParseReals(st.values.at("color"), color, 4)) return fail(st, "bad color");
        return true;
    }

    // A missing key passes and leaves the default in out, whatever least is. least itself is
    // accepted, so the callers use 0.001 where zero must be refused.
    bool Real(const Statement& st, const char* key, float& out, float least) {
        if (st.values.count(key) && (!ParseReals(st.values.at(key), &out, 1) || out < least))
            return fail(st, std::string("bad ") + key);
        return true;
    }

    bool Count(const Statement& st, const char* key, int& out, long most) {
        // Starts from the default, so a missing key writes back the same value.
        long n = out;
        if (st.values.count(key) && (!ParseInt(st.values.at(key), n) || n < 1 || n > most))
            return fail(st, std::string(key) + " takes 1 to " + std::to_string(most));
        out = static_cast<int>(n);
        return true;
    }

    bool Ground(const Statement& st) {
        float color[4] = {255, 255, 255, 255};
        if (!NewShape(st, color)) return false;
        GroundShape shape;
        // size has no usable default here and must be given, while the rest may be left out. This
        // message replaces the one Real or Count wrote.
        if (!st.values.count("size") || !Real(st, "size", shape.size, 1e-3f) || !Real(st, "inner", shape.inner, 0) ||
            !Real(st, "repeat", shape.repeat, 1e-3f) || !Count(st, "cells", shape.cells, 200))
            return fail(st, "ground needs size=S, and a good inner=, repeat= and cells=");
        // Points are pairs such as "0:0;10:2", whose first numbers must strictly increase:
        // "0:0;10:2;10:3" is refused at its third point.
        for (const std::string& point : SplitList(st.values.count("profile") ? st.values.at("profile") : "", ';')) {
            const std::vector<std::string> pair = SplitList(point, ':');
            float out[2];
            if (pair.size() != 2 || !ParseReals(pair[0], &out[0], 1) || !ParseReals(pair[1], &out[1], 1) ||
                (!shape.profile.empty() && out[0] <= shape.profile.back().first))
                return fail(st, "bad profile point " + point);
            shape.profile.push_back({out[0], out[1]});
        }
        if (st.values.count("tile")) {
            if (!ParseReals(st.values.at("tile"), shape.tile, 4)) return fail(st, "bad tile");
            shape.tiled = true;
        }
        if (!Real(st, "hole", shape.hole, 0)) return false;
        // 16-bit indices: the grid and the profile's lines must stay under them.
        const size_t lines = size_t(shape.cells) + 1 + 2 * shape.profile.size();
        // Tiled cells share no corners and take four each: 127 cells a side give 64516 and pass,
        // 128 give 65536 and do not. The product is taken in size_t.
        const size_t corners = shape.tiled ? 4 * size_t(shape.cells) * size_t(shape.cells) : lines * lines;
        if (corners > 65535) return fail(st, "ground has too many vertices");
        return AddShape(st, MakeGroundGeometry(shape, Material(st, color)));
    }

    bool Band(const Statement& st) {
        float color[4] = {255, 255, 255, 255};
        if (!NewShape(st, color)) return false;
        BandShape shape;
        // low has to be read before high, because high is checked against shape.low. With low=5,
        // high=3 is refused and high=5 passes.
        if (!st.values.count("radius") || !Real(st, "radius", shape.radius, 1e-3f) || !st.values.count("low") ||
            !st.values.count("high") || !Real(st, "low", shape.low, -1e9f) || !Real(st, "high", shape.high, shape.low) ||
            !Real(st, "around", shape.around, 1e-3f) || !Real(st, "wobble", shape.wobble, 0) ||
            !Count(st, "sides", shape.sides, 1000))
            return fail(st, "band needs radius=R low=Y high=Y, and a good around=, wobble= and sides=");
        // Count accepts from 1 up, so the least number of sides needs its own check.
        if (shape.sides < 3 || shape.wobble >= 1) return fail(st, "band needs 3 sides or more and a wobble under 1");
        if (st.values.count("v") && !ParseReals(st.values.at("v"), shape.v, 2)) return fail(st, "bad v");
        return AddShape(st, MakeBandGeometry(shape, Material(st, color)));
    }

    // Notes the root and the flags only. The nodes are gathered in Finish, so frames stated after
    // this line still join the hierarchy.
    bool Hierarchy(const Statement& st) {
        auto it = st.words.size() == 1 ? frames.find(st.words[0]) : frames.end();
        if (it == frames.end() || hierarchyFrame >= 0) return fail(st, "hierarchy needs one known frame");
        hierarchyFrame = it->second;
        if (st.values.count("flags")) {
            long flags = 0;
            // Flags with bit 0 set are refused: 4 passes, 5 does not.
            if (!ParseInt(st.values.at("flags"), flags) || flags < 0 || (flags & 0x1)) return fail(st, "bad hierarchy flags");
            hierarchyFlags = static_cast<int32_t>(flags);
        }
        return true;
    }

    // Attaches a named array to a frame or to a box's geometry. Of several kinds given, the first
    // in the order ints, reals, strings, words is taken.
    bool UserData(const Statement& st) {
        if (st.words.size() != 2) return fail(st, "userdata needs a frame or box and a tag");
        UserDataArrayRecord a;
        a.name = st.words[1];
        if (st.values.count("ints")) {
            a.format = kUserDataInts;
            for (const std::string& v : SplitList(st.values.at("ints"), ',')) {
                long n;
                if (!ParseInt(v, n)) return fail(st, "bad integer " + v);
                a.ints.push_back(static_cast<int32_t>(n));
            }
        } else if (st.values.count("reals")) {
            a.format = kUserDataReals;
            for (const std::string& v : SplitList(st.values.at("reals"), ',')) {
                float r;
                if (!ParseReals(v, &r, 1)) return fail(st, "bad real " + v);
                a.reals.push_back(r);
            }
        } else if (st.values.count("strings")) {
            a.format = kUserDataStrings;
            // An empty entry is stored as an absent string: "a,,b" gives three entries, the middle
            // one without a value.
            for (const std::string& v : SplitList(st.values.at("strings"), ','))
                a.strings.push_back(v.empty() ? std::nullopt : std::optional<std::string>(v));
        } else if (st.values.count("words")) {
            // One text of the listed words parted by blanks, as the game's
            // numbered model parts carry them.
            std::string text;
            // A recipe value cannot hold a blank, since statements are cut at blanks, so words=a,b
            // is how the single text "a b" is written.
            for (const std::string& v : SplitList(st.values.at("words"), ','))
                text += (text.empty() ? "" : " ") + v;
            a.format = kUserDataStrings;
            a.strings.push_back(text);
        } else {
            return fail(st, "userdata needs ints=, reals=, strings= or words=");
        }
        // Frames are looked up before boxes, so when both share a name the data goes to the frame.
        if (frames.count(st.words[0]))
            clump.frames[static_cast<size_t>(frames[st.words[0]])].userData.push_back(std::move(a));
        else if (boxes.count(st.words[0]))
            clump.geometries[static_cast<size_t>(clump.atomics[static_cast<size_t>(boxes[st.words[0]])].geometry)]
                .userData.push_back(std::move(a));
        else
            return fail(st, "unknown frame or box " + st.words[0]);
        return true;
    }

    bool FrameAnimation(const Statement& st) {
        auto it = st.words.size() == 2 ? frames.find(st.words[0]) : frames.end();
        // The name must be shorter than kMaxAnimationName, which is itself refused as a length.
        if (it == frames.end() || st.words[1].size() >= kMaxAnimationName) return fail(st, "frameanimation FRAME NAME");
        FrameKeyAnimationRecord a;
        a.name = st.words[1];
        a.keyType = 1;
        // Keys are triples parted by semicolons: "0,0,0;0,1,0" is two keys. Without keys= the
        // animation is stored with none.
        for (const std::string& key : SplitList(st.values.count("keys") ? st.values.at("keys") : "", ';')) {
            float xyz[3];
            if (!ParseReals(key, xyz, 3)) return fail(st, "bad key " + key);
            a.keys.insert(a.keys.end(), xyz, xyz + 3);
        }
        // One segment joins keys 0 and 1, and it needs both to exist. Keys past the second are
        // stored but get no segment.
        if (a.KeyCount() >= 2) a.segments.push_back({0, 1, 1.0f});
        FrameRecord& f = clump.frames[static_cast<size_t>(it->second)];
        // The first animation of a frame creates the record; later ones are added to the same
        // list.
        if (!f.animations) f.animations.emplace();
        f.animations->hasAnimations = true;
        f.animations->keys12.push_back(std::move(a));
        clump.frameAnimationFlag = 1;
        return true;
    }

    // Only frames with a node id count, so one without cuts everything below it out of the
    // hierarchy. Children come in the order they were stated.
    std::vector<int> ChildrenOf(int frame) const {
        std::vector<int> children;
        for (size_t i = 0; i < clump.frames.size(); ++i)
            if (clump.frames[i].parent == frame && clump.frames[i].nodeId) children.push_back(static_cast<int>(i));
        return children;
    }

    // Goes depth first, the parent before its children, and appends to out and nodes together so
    // that entry i of both is the same frame.
    void CollectNodes(int frame, bool hasLaterSibling, std::vector<HierarchyNodeRecord>& out) {
        std::vector<int> children = ChildrenOf(frame);
        // Bit 0 marks a node without children, bit 1 one with a sibling still to come. For a root
        // with leaf children a and b the flags are 0 for the root, 3 for a and 1 for b.
        int32_t flags = (children.empty() ? 0x1 : 0) | (hasLaterSibling ? 0x2 : 0);
        out.push_back({*clump.frames[static_cast<size_t>(frame)].nodeId, static_cast<int32_t>(out.size()), flags});
        nodes.push_back(frame);
        for (size_t i = 0; i < children.size(); ++i) CollectNodes(children[i], i + 1 < children.size(), out);
    }

    // Where a frame sits relative to an ancestor, by positions alone.
    void OffsetFrom(int ancestor, int frame, float out[3]) const {
        // Adds up the positions from the frame to just below the ancestor. If the ancestor is not
        // on the way up, the walk ends past the root and the sum is the offset from the model's
        // origin.
        out[0] = out[1] = out[2] = 0;
        for (int f = frame; f >= 0 && f != ancestor; f = clump.frames[static_cast<size_t>(f)].parent)
            for (int k = 0; k < 3; ++k) out[k] += clump.frames[static_cast<size_t>(f)].position[k];
    }

    // Builds what needs the complete model. The hierarchy comes first because the skins number
    // their bones by the nodes it gathers. last only supplies a line for the errors.
    bool Finish(const Statement& last) {
        if (clump.frames.empty()) return fail(last, "a model needs a frame");
        if (hierarchyFrame >= 0) {
            // CollectNodes reads the node id without checking it; the children are already
            // filtered by theirs.
            if (!clump.frames[static_cast<size_t>(hierarchyFrame)].nodeId) return fail(last, "the hierarchy frame needs node=");
            HierarchyRecord h;
            h.flags = hierarchyFlags;
            CollectNodes(hierarchyFrame, false, h.nodes);
            clump.frames[static_cast<size_t>(hierarchyFrame)].hierarchy = std::move(h);
        }
        for (const auto& [atomic, bones] : skins) {
            if (hierarchyFrame < 0) return fail(last, "a skin needs a hierarchy");
            AtomicRecord& a = clump.atomics[static_cast<size_t>(atomic)];
            GeometryRecord& g = clump.geometries[static_cast<size_t>(a.geometry)];
            SkinRecord skin;
            // Counts all nodes of the hierarchy, not just the one or two bones the skin names.
            skin.boneCount = static_cast<uint32_t>(nodes.size());
            std::vector<uint8_t> nodeOf;
            for (int bone : bones) {
                // A bone's place in nodes is its number. A frame without a node id, or outside the
                // hierarchy, is not found here.
                auto it = std::find(nodes.begin(), nodes.end(), bone);
                if (it == nodes.end()) return fail(last, "a skin bone is not a node of the hierarchy");
                nodeOf.push_back(static_cast<uint8_t>(it - nodes.begin()));
            }
            const MorphTargetRecord& m = g.morphTargets[0];
            for (int v = 0; v < g.vertexCount; ++v) {
                // With two bones, vertices above the sphere's centre follow the second and the
                // rest the first. For a box centred at y 1 and 2 high, the corners at 2 take the
                // second bone and those at 0 the first.
                bool upper = bones.size() == 2 && m.positions[3 * size_t(v) + 1] > m.sphere[1];
                skin.boneIndices.insert(skin.boneIndices.end(), {nodeOf[upper ? 1 : 0], 0, 0, 0});
                // The whole weight goes to one bone, so nothing is blended between the two.
                skin.weights.insert(skin.weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
            }
            for (int node : nodes) {
                SkinBoneRecord bone;
                float offset[3];
                OffsetFrom(a.frame, node, offset);
                // The negated offset carries a point from the atomic's frame into the node's: a
                // node at (0, 2, 0) relative to it gets (0, -2, 0). Only positions are summed,
                // with no rotation.
                for (int k = 0; k < 3; ++k) bone.rows[3][k] = -offset[k];
                skin.bones.push_back(bone);
            }
            g.skin = std::move(skin);
            a.hasRenderRights = true;
            a.rightsPlugin = kPluginSkin;
            a.rightsExtra = 1;
        }
        return true;
    }
};

}  // namespace

// Statements run in order and the first failure ends the parse, with the clump left as filled so
// far. A caller should use it only on true.
bool ParseModelRecipe(const std::string& text, ClumpRecord& clump, std::string& error) {
    clump = {};
    // By position: the clump, the error writer, frames, boxes, skins, hierarchyFrame -1,
    // hierarchyFlags 0 and nodes.
    ModelBuilder b{clump, RecipeError(error), {}, {}, {}, -1, 0, {}};
    Statement last;
    for (const Statement& st : SplitStatements(text)) {
        last = st;
        bool ok = st.verb == "frame"            ? b.Frame(st)
                  : st.verb == "box"            ? b.Box(st)
                  : st.verb == "ribbon"         ? b.Ribbon(st)
                  : st.verb == "ground"         ? b.Ground(st)
                  : st.verb == "band"           ? b.Band(st)
                  : st.verb == "hierarchy"      ? b.Hierarchy(st)
                  : st.verb == "userdata"       ? b.UserData(st)
                  : st.verb == "frameanimation" ? b.FrameAnimation(st)
                                                : b.fail(st, "unknown statement " + st.verb);
        if (!ok) return false;
    }
    return b.Finish(last);
}

// Two passes: the statements are read into keys, then the keys are laid out in the order the
// record needs. Keys of one node keep their order in the text; their times are not sorted or
// compared.
bool ParseAnimationRecipe(const std::string& text, AnimationRecord& animation, std::string& error) {
    animation = {};
    RecipeError fail(error);
    std::vector<std::pair<long, KeyframeRecord>> keys;
    for (const Statement& st : SplitStatements(text)) {
        if (st.verb == "animation") {
            if (st.values.count("duration") && !ParseReals(st.values.at("duration"), &animation.duration, 1))
                return fail(st, "bad duration");
            // Starts at 0 for each animation statement, so a second one without flags= clears the
            // first one's flags, while its duration stays.
            long flags = 0;
            if (st.values.count("flags") && !ParseInt(st.values.at("flags"), flags)) return fail(st, "bad flags");
            animation.flags = static_cast<int32_t>(flags);
        } else if (st.verb == "key") {
            long node;
            KeyframeRecord k;
            if (st.words.size() != 1 || !ParseInt(st.words[0], node) || node < 0) return fail(st, "key needs a node index");
            if (!st.values.count("time") || !ParseReals(st.values.at("time"), &k.time, 1)) return fail(st, "key needs time=");
            if (st.values.count("rot") && !ParseReals(st.values.at("rot"), k.rotation, 4)) return fail(st, "bad rot");
            if (st.values.count("pos") && !ParseReals(st.values.at("pos"), k.translation, 3)) return fail(st, "bad pos");
            keys.push_back({node, k});
        } else {
            return fail(st, "unknown statement " + st.verb);
        }
    }
    // The first key of every node comes first, in node order; each later key
    // names its node's previous one.
    long nodes = 0;
    // The highest index plus one: keys for nodes 0 and 2 give three nodes, and the check below
    // then refuses node 1. With no keys at all there are no nodes, and the parse succeeds.
    for (const auto& [node, k] : keys) nodes = std::max(nodes, node + 1);
    // For each node the index of its newest keyframe, -1 before the first.
    std::vector<int32_t> last(static_cast<size_t>(nodes), -1);
    std::vector<std::pair<long, KeyframeRecord>> later;
    animation.keyframes.resize(static_cast<size_t>(nodes));
    for (const auto& [node, k] : keys) {
        if (last[static_cast<size_t>(node)] < 0) {
            animation.keyframes[static_cast<size_t>(node)] = k;
            // The first key sits at the node's own index, so the two numbers agree here.
            last[static_cast<size_t>(node)] = static_cast<int32_t>(node);
        } else {
            later.push_back({node, k});
        }
    }
    for (size_t n = 0; n < last.size(); ++n)
        if (last[n] < 0) {
            Statement st;
            return fail(st, "node " + std::to_string(n) + " has no keys");
        }
    // Keys for nodes 0, 1, 0, 0 come out as four keyframes: the first of each node at 0 and 1,
    // then node 0's second at 2 with previous 0, and its third at 3 with previous 2.
    for (auto& [node, k] : later) {
        k.previous = last[static_cast<size_t>(node)];
        // Taken before the push, so it is the index this key is about to get.
        last[static_cast<size_t>(node)] = static_cast<int32_t>(animation.keyframes.size());
        animation.keyframes.push_back(k);
    }
    return true;
}

}  // namespace modelfiles
