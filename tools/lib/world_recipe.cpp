// Worlds from text recipes.
#include "tools/lib/world_recipe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "core/angles.h"
#include "kit/texture.h"
#include "modelfiles/modelfiles.h"

namespace world {

namespace {

constexpr int kGridPerTile = 72;  // 180 / 2.5
constexpr int kTextureSides[kTileLevels] = {128, 64, 32};

// Unsigned arithmetic wraps, so negative coordinates are fine and the same inputs give the same
// value on every run. The closing shifts carry high bits down into the low ones, which Unit and
// the choice of tree kinds read.
uint32_t Hash(int32_t x, int32_t z, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(z) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// 24 bits fit a float exactly, so the largest value stays just below 1 instead of rounding up to
// it.
float Unit(uint32_t h) { return float(h & 0xFFFFFF) / float(0x1000000); }

// Value noise between 0 and 1, smooth between lattice points.
float ValueNoise(float x, float z, uint32_t seed) {
    // floor, unlike a plain cast, also rounds down below zero: x = -0.25 lies in cell -1 at 0.75,
    // so the noise runs on smoothly across 0.
    float fx = std::floor(x), fz = std::floor(z);
    int32_t ix = int32_t(fx), iz = int32_t(fz);
    float tx = x - fx, tz = z - fz;
    // This curve is flat at both ends, so the slope does not break where two lattice cells meet.
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    float a = Unit(Hash(ix, iz, seed)), b = Unit(Hash(ix + 1, iz, seed));
    float c = Unit(Hash(ix, iz + 1, seed)), d = Unit(Hash(ix + 1, iz + 1, seed));
    return (a + (b - a) * tx) * (1 - tz) + (c + (d - c) * tx) * tz;
}

// Arithmetic in x and z: + - * / ^, parentheses, pi, and sin cos abs min
// max sqrt noise(x, z, scale[, seed]).
class Formula {
public:
    // No tree is built: the text is parsed again at every point, and each parsing method returns
    // the value of what it has just read. The order of precedence is the call chain Sum, Product,
    // Power, Unary, Atom.
    Formula(const std::string& text, uint32_t seed) : text_(text), seed_(seed) {}
    // One trial at 0, 0 finds every error of form, because the path through the text does not
    // depend on x and z.
    bool Check(std::string& error) {
        Eval(0, 0);
        if (!error_.empty()) error = error_;
        return error_.empty();
    }
    // Restarts the reading position but not the error, so the first error found stays.
    float Eval(float x, float z) {
        x_ = x, z_ = z, at_ = 0;
        float v = Sum();
        Space();
        if (at_ != text_.size() && error_.empty()) error_ = "unexpected \"" + text_.substr(at_) + "\" in the formula";
        return v;
    }

private:
    void Space() {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    }
    // Moves on only when the character matches, so callers can try one operator after another.
    bool Take(char c) {
        Space();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    // Works from left to right: 8-3-2 is 3.
    float Sum() {
        float v = Product();
        for (;;) {
            if (Take('+')) v += Product();
            else if (Take('-')) v -= Product();
            else return v;
        }
    }
    float Product() {
        float v = Power();
        for (;;) {
            if (Take('*')) v *= Power();
            else if (Take('/')) {
                float d = Power();
                // Division by 0 gives 0, so a formula such as 100/x still has a finite height on
                // the map's edge.
                v = d == 0 ? 0 : v / d;
            } else return v;
        }
    }
    // The exponent calls Power again, so powers group from the right: 2^3^2 is 2^9 = 512. A sign
    // belongs to the base, so -2^2 is 4, and 2^-1 is allowed.
    float Power() {
        float v = Unary();
        if (Take('^')) v = std::pow(v, Power());
        return v;
    }
    float Unary() {
        if (Take('-')) return -Unary();
        if (Take('+')) return Unary();
        return Atom();
    }
    float Atom() {
        Space();
        if (Take('(')) {
            float v = Sum();
            if (!Take(')')) Error("a \")\" is missing");
            return v;
        }
        size_t start = at_;
        if (at_ < text_.size() && (std::isdigit(uint8_t(text_[at_])) || text_[at_] == '.')) {
            while (at_ < text_.size() && (std::isdigit(uint8_t(text_[at_])) || text_[at_] == '.')) ++at_;
            // Only digits and points make up a number; "1e3" reads as 1 and leaves "e3" to be
            // reported as unexpected.
            return std::strtof(text_.substr(start, at_ - start).c_str(), nullptr);
        }
        while (at_ < text_.size() && std::isalpha(uint8_t(text_[at_]))) ++at_;
        std::string name = text_.substr(start, at_ - start);
        if (name == "x") return x_;
        if (name == "z") return z_;
        if (name == "pi") return Pi;
        if (name.empty()) return Error("a value is missing"), 0;
        std::vector<float> args;
        if (!Take('(')) return Error("\"" + name + "\" is not known"), 0;
        // Each argument is a full expression, so calls may be nested.
        do args.push_back(Sum());
        while (Take(','));
        if (!Take(')')) return Error("a \")\" is missing"), 0;
        auto need = [&](size_t lo, size_t hi) {
            if (args.size() < lo || args.size() > hi) Error("\"" + name + "\" takes " + std::to_string(lo) + " values");
            // Fills the list up to four values even after an error, so the indexing below stays in
            // range while the parse runs to its end.
            args.resize(4, 1.0f);
        };
        if (name == "sin") return need(1, 1), std::sin(args[0]);
        if (name == "cos") return need(1, 1), std::cos(args[0]);
        if (name == "abs") return need(1, 1), std::fabs(args[0]);
        // A negative argument counts as 0, so the root is a number at every point of the map.
        if (name == "sqrt") return need(1, 1), std::sqrt(std::max(args[0], 0.0f));
        if (name == "min") return need(2, 2), std::min(args[0], args[1]);
        if (name == "max") return need(2, 2), std::max(args[0], args[1]);
        if (name == "noise") {
            // Has to be read before need() pads the list, after which there are four values either
            // way.
            bool seeded = args.size() == 4;
            need(3, 4);
            float scale = args[2] == 0 ? 1 : args[2];
            return ValueNoise(args[0] / scale, args[1] / scale, seeded ? uint32_t(args[3]) : seed_);
        }
        return Error("\"" + name + "\" is not known"), 0;
    }
    void Error(const std::string& text) {
        // Later errors usually follow from the first, so only the first is kept.
        if (error_.empty()) error_ = text;
    }

    std::string text_;
    uint32_t seed_;
    size_t at_ = 0;
    float x_ = 0, z_ = 0;
    std::string error_;
};

// noise sets how strongly PaintTexel varies the shade; 0 gives an even colour.
struct Colour {
    float rgb[3];
    float noise = 0;
};

// A building or object before its height is known.
struct Placed {
    Object record;
    // Without a given y the height waits for Finish, since the land's heights do not exist while
    // statements are still being read.
    bool hasY = false;
};

// A shape of the land as the recipe drew it: the grid takes the cells whose
// centres lie in it, the land texture its true outline with a soft edge, so
// roads, fields and banks follow their curves rather than the cells' steps.
struct LandShape {
    // The defaults describe element 0 over all the land; Finish relies on this when it adds a base
    // shape.
    uint8_t element = 0;
    enum Kind { kAll, kBox, kStrip } kind = kAll;
    // In the order lowest x, lowest z, highest x, highest z. Strip bounds already include the half
    // width.
    float box[4] = {0, 0, 0, 0};  // the box, or the strip's bounds
    float half = 0;
    std::vector<std::pair<float, float>> line;
};

// Squared distance from a point to a polyline.
float LineDistance2(const std::vector<std::pair<float, float>>& line, float x, float z) {
    // A line with fewer than two points has no segment and stays at this distance, so it covers
    // nothing.
    float best = 1e30f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        float ax = line[i].first, az = line[i].second;
        float dx = line[i + 1].first - ax, dz = line[i + 1].second - az;
        float len2 = dx * dx + dz * dz;
        // Where the nearest point falls along the segment, held to its ends so that strips get
        // round caps. A segment of no length counts as its first point.
        float t = len2 > 0 ? std::clamp(((x - ax) * dx + (z - az) * dz) / len2, 0.0f, 1.0f) : 0;
        float ex = ax + t * dx - x, ez = az + t * dz - z;
        best = std::min(best, ex * ex + ez * ez);
    }
    return best;
}

// How much of the shape covers a point, 0 to 1 across an edge SOFT wide.
float Coverage(const LandShape& s, float x, float z, float soft) {
    if (s.kind == LandShape::kAll) return 1;
    // A cheap test first: the distance to a long strip is costly to work out for every texel of
    // the land.
    if (x < s.box[0] - soft || x > s.box[2] + soft || z < s.box[1] - soft || z > s.box[3] + soft) return 0;
    // The distance past the outline, negative inside. For a box it is the largest overhang of the
    // four sides.
    float d = s.kind == LandShape::kBox ? std::max({s.box[0] - x, x - s.box[2], s.box[1] - z, z - s.box[3]})
                                        : std::sqrt(LineDistance2(s.line, x, z)) - s.half;
    // The soft edge straddles the outline: with soft = 1.6, d = -0.8 gives 1, d = 0 gives 0.5 and
    // d = 0.8 gives 0.
    return std::clamp(0.5f - d / soft, 0.0f, 1.0f);
}

// Holds the points as given until Finish can work out their heights and directions.
struct DividerPlan {
    Divider divider;
    std::vector<std::pair<float, float>> points;
};

// Statement takes one line at a time; Finish runs once after the last and makes all that needs the
// whole recipe: heights, tiles, land textures and the height of placed things. Grid cells are
// painted straight away, so a later statement covers an earlier one.
class Builder {
public:
    // The names and the recipe are held by reference and must outlive the builder.
    Builder(const std::string& baseDir, const std::string& modelDir, const std::vector<std::string>& names, Recipe& out)
        : base_(baseDir), models_(modelDir.empty() ? baseDir : modelDir), names_(names), out_(out) {}

    bool Statement(const std::vector<std::string>& w);
    bool Finish();
    std::string error;

private:
    // Returns false so that a check can be written as a condition followed by || Fail(...).
    bool Fail(const std::string& text) {
        error = text;
        return false;
    }
    bool Number(const std::string& s, float& v) {
        char* end = nullptr;
        v = std::strtof(s.c_str(), &end);
        return (!s.empty() && end && *end == '\0') || Fail("\"" + s + "\" is not a number");
    }
    bool Numbers(const std::string& s, float* v, size_t n) {
        std::stringstream in(s);
        std::string part;
        size_t k = 0;
        while (std::getline(in, part, ',')) {
            // The count is tested before the write, so a surplus number does not run past the end
            // of v.
            if (k == n || !Number(part, v[k++])) return Fail("\"" + s + "\" needs " + std::to_string(n) + " numbers");
        }
        return k == n || Fail("\"" + s + "\" needs " + std::to_string(n) + " numbers");
    }
    // An id is the name's place in the list and must fit a byte. When a name occurs twice, the
    // first one wins.
    bool Element(const std::string& name, uint8_t& id) {
        for (size_t i = 0; i < names_.size() && i < 255; ++i)
            if (names_[i] == name) return id = uint8_t(i), true;
        return Fail("\"" + name + "\" is not an element of the element file");
    }
    // Pictures named in an included file are also looked up from the main recipe's folder, not
    // from the folder of the included file.
    std::string Path(const std::string& p) const {
        return std::filesystem::path(p).is_absolute() ? p : (std::filesystem::path(base_) / p).string();
    }
    // columns_ stays 0 until "size" has been read, so it doubles as the mark that the grid exists.
    bool NeedSize() { return columns_ > 0 || Fail("\"size\" must come first"); }
    // Options name=value after the fixed words.
    static std::map<std::string, std::string> Options(const std::vector<std::string>& w, size_t from) {
        std::map<std::string, std::string> o;
        for (size_t i = from; i < w.size(); ++i) {
            size_t eq = w[i].find('=');
            // A word without "=" is stored with an empty value and serves as a switch, such as
            // "off" for a light.
            o[w[i].substr(0, eq)] = eq == std::string::npos ? "" : w[i].substr(eq + 1);
        }
        return o;
    }
    // Building 0 leaves a cell's building byte as it was, so roads and areas painted later change
    // the element under a building but not its id.
    void Paint(const std::function<bool(float, float)>& inside, uint8_t element, uint8_t building = 0) {
        for (int j = 0; j < rows_; ++j)
            for (int i = 0; i < columns_; ++i) {
                // Cells are judged by their centres, so a shape that only clips a cell's corner
                // does not take it.
                float x = (i + 0.5f) * kCellSize, z = (j + 0.5f) * kCellSize;
                if (!inside(x, z)) continue;
                uint8_t* c = &out_.contents.grid.cells[size_t(i + columns_ * j) * kCellBytes];
                c[0] = element;
                if (building) c[1] = building;
            }
    }
    float Ground(float x, float z) const;
    void PaintTexel(float x, float z, int gx, int gz, float rgb[3]) const;
    bool Building(const std::vector<std::string>& w, bool building);
    bool Footprint(const std::string& model, float box[4]);

    std::string base_, models_;
    const std::vector<std::string>& names_;
    Recipe& out_;
    int tilesX_ = 0, tilesZ_ = 0, columns_ = 0, rows_ = 0;
    // A height formula and a "trees" statement take the seed as it stands at their line, while the
    // land texture takes the final one in Finish.
    uint32_t seed_ = 1;
    std::unique_ptr<Formula> formula_;
    // A height picture wins over a formula, and a texture picture over the painted shapes,
    // whatever their order in the recipe.
    std::unique_ptr<kit::Image> heightPicture_, texturePicture_;
    float low_ = 0, high_ = 0;
    std::map<uint8_t, Colour> colours_;
    std::vector<LandShape> shapes_;
    // The order is kept through to the output, since a building's place here gives the id written
    // into its grid cells.
    std::vector<Placed> buildings_, objects_;
    std::vector<DividerPlan> dividers_;
    int lights_ = 0;
};

std::unique_ptr<kit::Image> ReadPicture(const std::string& path) {
    // The lowered copy serves only to compare the ending; the file is opened under the name as
    // given. Any ending but .png is read as BMP.
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".png") return kit::ReadPng(path);
    return kit::ReadBmp(path);
}

bool Builder::Footprint(const std::string& model, float box[4]) {
    modelfiles::ClumpRecord clump;
    std::string path = std::filesystem::path(model).is_absolute() ? model : (std::filesystem::path(models_) / model).string();
    if (!modelfiles::ReadClumpFile(path, clump)) return Fail("the model \"" + model + "\" cannot be read");
    // Starts inside out, so the first vertex sets all four sides; a box still inside out at the
    // end means there was no vertex.
    box[0] = box[1] = 1e30f;
    box[2] = box[3] = -1e30f;
    for (const modelfiles::AtomicRecord& a : clump.atomics) {
        if (a.geometry < 0 || size_t(a.geometry) >= clump.geometries.size()) continue;
        // The frame's offset from the root, rotations aside.
        float ox = 0, oz = 0;
        // Adds up the offsets from the atomic's frame through its parents to the root. The limit
        // of 64 steps ends the walk if the parents form a ring.
        for (int32_t f = a.frame, guard = 0; f >= 0 && size_t(f) < clump.frames.size() && guard < 64; ++guard) {
            ox += clump.frames[size_t(f)].position[0];
            oz += clump.frames[size_t(f)].position[2];
            f = clump.frames[size_t(f)].parent;
        }
        for (const modelfiles::MorphTargetRecord& m : clump.geometries[size_t(a.geometry)].morphTargets)
            for (size_t v = 0; v + 2 < m.positions.size(); v += 3) {
                box[0] = std::min(box[0], m.positions[v] + ox);
                box[1] = std::min(box[1], m.positions[v + 2] + oz);
                box[2] = std::max(box[2], m.positions[v] + ox);
                box[3] = std::max(box[3], m.positions[v + 2] + oz);
            }
    }
    return box[0] <= box[2] || Fail("the model \"" + model + "\" has no vertices");
}

bool Builder::Building(const std::vector<std::string>& w, bool building) {
    if (!NeedSize()) return false;
    if (w.size() < 4) return Fail("\"" + w[0] + "\" needs a file name, x and z");
    Placed p;
    // Leaves room for the prefix added below and one byte more.
    if (w[1].size() > size_t(kObjectNameBytes - kObjectPrefixLength - 1)) return Fail("the name is too long");
    std::string name = "models\\" + w[1];
    std::memcpy(p.record.name, name.c_str(), name.size());
    if (!Number(w[2], p.record.position[0]) || !Number(w[3], p.record.position[2])) return false;
    auto o = Options(w, 4);
    float degrees = 0;
    if (o.count("heading") && !Number(o["heading"], degrees)) return false;
    p.record.heading = degrees * Pi / 180.0f;
    if (o.count("y")) {
        if (!Number(o["y"], p.record.position[1])) return false;
        p.hasY = true;
    }
    // Only a building with model= marks the grid; without it the building is placed but paints no
    // floor and no id.
    if (building && o.count("model")) {
        float box[4];
        if (!Footprint(o["model"], box)) return false;
        uint8_t floor;
        if (!Element(o.count("floor") ? o["floor"] : "building_floor", floor)) return false;
        // Cells whose centres lie in the model's box turned by the heading.
        float s = std::sin(p.record.heading), c = std::cos(p.record.heading);
        float px = p.record.position[0], pz = p.record.position[2];
        // Ids start at 1, because Paint takes 0 as no building. This has to be worked out before
        // the building joins the list below.
        uint8_t id = uint8_t(buildings_.size() + 1);
        Paint(
            [&](float x, float z) {
                float dx = x - px, dz = z - pz;
                // Turns the map point back by the heading into the model's own axes, where the box
                // is upright. At a heading of 90 degrees, a point 10 along x from the building
                // becomes about lx = 0, lz = 10.
                float lx = dx * c - dz * s, lz = dx * s + dz * c;
                return lx >= box[0] && lx <= box[2] && lz >= box[1] && lz <= box[3];
            },
            floor, id);
    }
    (building ? buildings_ : objects_).push_back(p);
    return true;
}

// The line must hold at least one word; RunStatements skips empty ones. A statement that fails may
// already have stored some of its values, which does no harm to a caller that stops there.
bool Builder::Statement(const std::vector<std::string>& w) {
    const std::string& k = w[0];
    auto need = [&](size_t n) { return w.size() >= n + 1 || Fail("\"" + k + "\" needs " + std::to_string(n) + " values"); };
    Contents& c = out_.contents;
    if (k == "size") {
        float x, z;
        if (!need(2) || !Number(w[1], x) || !Number(w[2], z)) return false;
        if (x < 1 || z < 1 || x > 64 || z > 64) return Fail("the size must be 1 to 64 tiles each way");
        // Fractions are cut off: a size of 2.5 gives 2 tiles and 144 columns.
        tilesX_ = int(x), tilesZ_ = int(z);
        columns_ = tilesX_ * kGridPerTile, rows_ = tilesZ_ * kGridPerTile;
        c.grid.header = {columns_, rows_, {0, 0, 0}};
        // Zeroed cells are element 0 without a building. A second "size" wipes everything painted
        // into the grid before it.
        c.grid.cells.assign(size_t(columns_) * size_t(rows_) * kCellBytes, 0);
        return true;
    }
    if (k == "seed") {
        float s;
        if (!need(1) || !Number(w[1], s)) return false;
        seed_ = uint32_t(s);
        return true;
    }
    if (k == "height") {
        std::string text;
        // The line was split at blanks, so a formula written with spaces is joined again here.
        for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
        // The formula copies the seed now, so a "seed" line has to stand before "height" to affect
        // its noise.
        formula_ = std::make_unique<Formula>(text, seed_);
        return formula_->Check(error);
    }
    // The two numbers are the heights for picture values 0 and 255: with 10 and 60, a value of 51
    // becomes 20.
    if (k == "heightmap") {
        if (!need(3) || !Number(w[2], low_) || !Number(w[3], high_)) return false;
        heightPicture_ = ReadPicture(Path(w[1]));
        return heightPicture_ != nullptr || Fail("the picture \"" + w[1] + "\" cannot be read");
    }
    if (k == "landtexture") {
        if (!need(1)) return false;
        texturePicture_ = ReadPicture(Path(w[1]));
        return texturePicture_ != nullptr || Fail("the picture \"" + w[1] + "\" cannot be read");
    }
    if (k == "element" || k == "area" || k == "strip" || k == "water") {
        uint8_t e;
        if (!NeedSize() || !need(1) || !Element(w[1], e)) return false;
        LandShape shape;
        shape.element = e;
        if (k == "element") {
            // Replaces all earlier shapes, just as the paint covers every cell, so the grid and
            // the land texture stay in step. An "element" line therefore belongs before areas and
            // strips.
            shapes_.assign(1, shape);
            return Paint([](float, float) { return true; }, e), true;
        }
        if (k == "area" || k == "water") {
            float a[4];
            if (!need(5) || !Number(w[2], a[0]) || !Number(w[3], a[1]) || !Number(w[4], a[2]) || !Number(w[5], a[3]))
                return false;
            // The corners go lowest first; with x or z swapped, no cell can pass both tests.
            Paint([&](float x, float z) { return x >= a[0] && x <= a[2] && z >= a[1] && z <= a[3]; }, e);
            shape.kind = LandShape::kBox;
            std::copy(a, a + 4, shape.box);
            shapes_.push_back(shape);
            if (k == "area") return true;
            // The water surface model stands as a static object at the centre.
            std::string file = w.size() > 6 ? w[6] : "water_pond.DFF";
            std::string cx = std::to_string((a[0] + a[2]) / 2), cz = std::to_string((a[1] + a[3]) / 2);
            // Placed like any "object" line without y, so it gets the height of the ground at the
            // centre of the box.
            return Building({"object", file, cx, cz}, false);
        }
        float width;
        if (!need(4) || !Number(w[2], width)) return false;
        std::vector<std::pair<float, float>> line;
        for (size_t i = 3; i < w.size(); ++i) {
            float p[2];
            if (!Numbers(w[i], p, 2)) return false;
            line.push_back({p[0], p[1]});
        }
        float half = width / 2;
        shape.kind = LandShape::kStrip;
        shape.half = half;
        shape.line = line;
        shape.box[0] = shape.box[1] = 1e30f;
        shape.box[2] = shape.box[3] = -1e30f;
        // The bounds grow by half the width on every side, because Coverage rejects points outside
        // them before it measures the line.
        for (const auto& [px, pz] : line) {
            shape.box[0] = std::min(shape.box[0], px - half), shape.box[1] = std::min(shape.box[1], pz - half);
            shape.box[2] = std::max(shape.box[2], px + half), shape.box[3] = std::max(shape.box[3], pz + half);
        }
        shapes_.push_back(shape);
        // Comparing squares avoids a square root for every cell.
        Paint([&](float x, float z) { return LineDistance2(line, x, z) <= half * half; }, e);
        return true;
    }
    if (k == "colour") {
        uint8_t e;
        Colour col;
        if (!need(4) || !Element(w[1], e)) return false;
        for (int i = 0; i < 3; ++i)
            if (!Number(w[size_t(2 + i)], col.rgb[i])) return false;
        if (w.size() > 5 && !Number(w[5], col.noise)) return false;
        // Colours belong to the element, not to a shape, and are used only in Finish: the last one
        // given counts for the whole map, even for shapes drawn before it.
        colours_[e] = col;
        return true;
    }
    if (k == "building" || k == "object") return Building(w, k == "building");
    if (k == "tree") {
        Tree t;
        float kind;
        if (!need(4) || !Number(w[1], t.x) || !Number(w[2], t.z) || !Number(w[3], kind) || !Number(w[4], t.scale))
            return false;
        t.kind = int32_t(kind);
        c.trees.push_back(t);
        return true;
    }
    if (k == "trees") {
        float a[4], count;
        if (!need(5)) return false;
        for (int i = 0; i < 4; ++i)
            if (!Number(w[size_t(1 + i)], a[i])) return false;
        if (!Number(w[5], count) || count < 0 || count > 100000) return Fail("a tree count of 0 to 100000 is needed");
        auto o = Options(w, 6);
        std::vector<int32_t> kinds;
        std::stringstream in(o.count("kinds") ? o["kinds"] : "0");
        for (std::string part; std::getline(in, part, ',');) {
            float v;
            if (!Number(part, v)) return false;
            kinds.push_back(int32_t(v));
        }
        float scale[2] = {1, 1}, seed = float(seed_);
        if (o.count("scale") && !Numbers(o["scale"], scale, 2)) return false;
        if (o.count("seed") && !Number(o["seed"], seed)) return false;
        for (int i = 0; i < int(count); ++i) {
            uint32_t s = uint32_t(seed);
            // Each property has its own hash of the tree's number, so raising the count adds trees
            // without moving those already there.
            Tree t;
            t.x = a[0] + (a[2] - a[0]) * Unit(Hash(i, 0, s));
            t.z = a[1] + (a[3] - a[1]) * Unit(Hash(i, 1, s));
            // Repeating a kind gives it more weight: kinds=1,1,2 picks 1 about twice as often as
            // 2.
            t.kind = kinds[Hash(i, 2, s) % kinds.size()];
            t.scale = scale[0] + (scale[1] - scale[0]) * Unit(Hash(i, 3, s));
            c.trees.push_back(t);
        }
        return true;
    }
    if (k == "divider") {
        DividerPlan d;
        // Five values are the texture, height, thickness and at least two points.
        if (!need(5)) return false;
        if (w[1].size() >= size_t(kDividerNameBytes)) return Fail("the texture name is too long");
        std::memcpy(d.divider.texture, w[1].c_str(), w[1].size());
        if (!Number(w[2], d.divider.height) || !Number(w[3], d.divider.thickness)) return false;
        for (size_t i = 4; i < w.size(); ++i) {
            float p[2];
            if (!Numbers(w[i], p, 2)) return false;
            d.points.push_back({p[0], p[1]});
        }
        if (d.points.size() > size_t(kMaxDividerPoints)) return Fail("a divider holds at most 256 points");
        d.divider.id = int32_t(dividers_.size());
        dividers_.push_back(d);
        return true;
    }
    if (k == "light") {
        if (!need(1)) return false;
        if (lights_ == kLightCount) return Fail("at most 64 lights");
        Light& l = c.lights.lights[lights_++];
        // A name that is too long is cut here, whereas a divider's texture name is refused.
        std::memcpy(l.name, w[1].c_str(), std::min(w[1].size(), size_t(kLightNameBytes - 1)));
        auto o = Options(w, 2);
        l.enabled = o.count("off") ? 0 : 1;
        l.inWorld = o.count("inworld") ? 1 : 0;
        std::string type = o.count("type") ? o["type"] : "directional";
        // Any type other than point and spot counts as directional.
        l.type = type == "point" ? 1 : type == "spot" ? 2 : 3;
        float colour[3] = {1, 1, 1};
        if (o.count("colour") && !Numbers(o["colour"], colour, 3)) return false;
        for (int i = 0; i < 3; ++i) l.diffuse[i] = colour[i];
        l.diffuse[3] = 1;
        l.attenuation[0] = 1;
        if (o.count("pos") && !Numbers(o["pos"], l.position, 3)) return false;
        if (o.count("dir") && !Numbers(o["dir"], l.direction, 3)) return false;
        if (o.count("radius") && !Number(o["radius"], l.radius)) return false;
        float cone[2] = {0, 0};
        if (o.count("cone") && !Numbers(o["cone"], cone, 2)) return false;
        l.innerCone = cone[0], l.outerCone = cone[1];
        return true;
    }
    if (k == "ambient") {
        if (!need(3)) return false;
        for (int i = 0; i < 3; ++i)
            if (!Number(w[size_t(1 + i)], c.lights.ambient[i])) return false;
        c.lights.ambient[3] = 1;
        return true;
    }
    if (k == "fog") {
        float v[5];
        if (!need(5)) return false;
        for (int i = 0; i < 5; ++i)
            if (!Number(w[size_t(1 + i)], v[i])) return false;
        for (int i = 0; i < 3; ++i) c.settings.fog[i] = int32_t(v[i]);
        c.settings.fogStart = v[3], c.settings.fogEnd = v[4];
        return true;
    }
    if (k == "sky") {
        if (!need(3)) return false;
        char* names[3] = {c.settings.cloud, c.settings.background, c.settings.horizon};
        for (int i = 0; i < 3; ++i) {
            if (w[size_t(1 + i)].size() >= size_t(kSettingsNameBytes)) return Fail("a sky texture name is too long");
            // Clears the whole field first, so a shorter name leaves no tail of an earlier one
            // behind.
            std::memset(names[i], 0, kSettingsNameBytes);
            std::memcpy(names[i], w[size_t(1 + i)].c_str(), w[size_t(1 + i)].size());
        }
        return true;
    }
    if (k == "form") {
        if (!need(1)) return false;
        // These switches choose older layouts of the written file. They may be combined over
        // several lines; of the two old-header forms the last one counts.
        LegacyForms& f = out_.legacy;
        if (w[1] == "old-header-short") f.oldHeaderWord = 1;
        else if (w[1] == "old-header-long") f.oldHeaderWord = 2;
        else if (w[1] == "land-prefix") f.landPrefix = true;
        else if (w[1] == "version-1") f.version1 = true;
        else if (w[1] == "header-after-land") f.headerAfterLand = true;
        else return Fail("\"" + w[1] + "\" is not a form");
        return true;
    }
    return Fail("\"" + k + "\" is not a statement");
}

// The height under a map point, on the triangles of the height field.
float Builder::Ground(float x, float z) const {
    const Land& land = out_.contents.land;
    // Held just short of the last point, so i + 1 and j + 1 stay inside the field. Points off the
    // map take the height of its edge.
    float gx = std::clamp(x / 10.0f, 0.0f, float(land.heightWidth - 1) - 0.001f);
    float gz = std::clamp(z / 10.0f, 0.0f, float(land.heightDepth - 1) - 0.001f);
    int i = int(gx), j = int(gz);
    float fx = gx - i, fz = gz - j;
    auto h = [&](int a, int b) { return land.heights[size_t(a + land.heightWidth * b)]; };
    // Each square is split along the diagonal from i, j to i + 1, j + 1, the same one Finish uses
    // for the tile triangles, so things stand on the drawn surface. With heights 0 at i, j, 10 at
    // i + 1, j and 20 at i + 1, j + 1, fx = 0.5 and fz = 0.25 give 0 + 5 + 2.5 = 7.5.
    if (fx >= fz) return h(i, j) + (h(i + 1, j) - h(i, j)) * fx + (h(i + 1, j + 1) - h(i + 1, j)) * fz;
    return h(i, j) + (h(i + 1, j + 1) - h(i, j + 1)) * fx + (h(i, j + 1) - h(i, j)) * fz;
}

// The land texture's colour at a map point: the recipe's shapes in their
// order, each over the last with its soft edge, each element in its colour
// with a fine grain (texel gx, gz of the whole land, the same on both sides
// of a tile edge) and a broad mottling so that no stretch looks stamped.
void Builder::PaintTexel(float x, float z, int gx, int gz, float rgb[3]) const {
    constexpr float kSoftEdge = 1.6f;
    float grain = 2 * Unit(Hash(gx, gz, seed_)) - 1;
    // Two sizes of noise with different seeds, weighted to a sum of 1, so the mix stays between 0
    // and 1.
    float broad = 0.6f * ValueNoise(x / 19, z / 19, seed_ + 7) + 0.4f * ValueNoise(x / 61, z / 61, seed_ + 11);
    float mottle = 2 * broad - 1;
    rgb[0] = rgb[1] = rgb[2] = 0;
    for (const LandShape& s : shapes_) {
        float a = Coverage(s, x, z, kSoftEdge);
        if (a <= 0) continue;
        uint8_t e = s.element;
        auto found = colours_.find(e);
        // An element without a colour line gets one made from its id, so that neighbouring ids can
        // be told apart: id 7 gives 0.5, 0.4, 0.3.
        Colour c = found != colours_.end()
                       ? found->second
                       : Colour{{0.3f + 0.1f * (e % 5), 0.4f + 0.07f * (e % 7), 0.2f + 0.1f * (e % 3)}, 0.1f};
        // With noise 0.1 the shade stays between 0.85 and 1.15.
        float shade = 1 + c.noise * (0.6f * grain + 0.9f * mottle);
        // Blends towards the shape's colour by its coverage, so a fully covered texel forgets the
        // shapes below it.
        for (int k = 0; k < 3; ++k) rgb[k] += (c.rgb[k] * shade - rgb[k]) * a;
    }
}

// The order matters: heights come first, because the tile normals and every call to Ground read
// them, then tiles with their textures, then the things that stand on the land.
bool Builder::Finish() {
    if (!NeedSize()) return false;
    // Land no statement painted is element 0, as the grid's cells are.
    if (shapes_.empty() || shapes_.front().kind != LandShape::kAll) shapes_.insert(shapes_.begin(), LandShape{});
    Contents& c = out_.contents;
    Land& land = c.land;
    land.extendedPrefix = out_.legacy.landPrefix;
    land.tilesX = tilesX_, land.tilesZ = tilesZ_;
    // 18 steps of 10 units to a tile, with edge points shared by neighbours: two tiles have 37
    // points, not 38.
    land.heightWidth = tilesX_ * 18 + 1, land.heightDepth = tilesZ_ * 18 + 1;
    land.heights.assign(size_t(land.heightWidth) * size_t(land.heightDepth), 0.0f);
    for (int j = 0; j < land.heightDepth; ++j)
        for (int i = 0; i < land.heightWidth; ++i) {
            float h = 0;
            if (heightPicture_) {
                const kit::Image& p = *heightPicture_;
                int px = std::min(p.width - 1, i * p.width / land.heightWidth);
                int pz = std::min(p.height - 1, j * p.height / land.heightDepth);
                // Only the first channel of the pixel is read, so the picture is expected to be
                // grey.
                h = low_ + (high_ - low_) * float(p.Pixel(px, pz)[0]) / 255.0f;
            } else if (formula_) {
                // May give no number, as (0-1)^0.5 does; the test below is written as not h >= 0
                // so that it refuses this along with negative heights.
                h = formula_->Eval(10.0f * i, 10.0f * j);
            }
            // The terrain map keeps heights unsigned.
            if (!(h >= 0))
                return Fail("the height at " + std::to_string(10 * i) + ", " + std::to_string(10 * j) + " is below 0");
            land.heights[size_t(i + land.heightWidth * j)] = h;
        }
    auto height = [&](int i, int j) {
        // On the map's border the missing neighbour is replaced by the border point itself, so
        // normals can be worked out there as well.
        i = std::clamp(i, 0, land.heightWidth - 1), j = std::clamp(j, 0, land.heightDepth - 1);
        return land.heights[size_t(i + land.heightWidth * j)];
    };
    // Tiles: level 0 every point, levels 1 and 2 every second and third.
    land.tiles.clear();
    land.entries.clear();
    out_.images.clear();
    for (int r = 0; r < tilesZ_; ++r)
        for (int col = 0; col < tilesX_; ++col) {
            Tile& t = land.tiles.emplace_back();
            t.column = col, t.row = r;
            t.origin[0] = col * kTileSize, t.origin[2] = r * kTileSize;
            // Row by row, the same order in which the entries and images are added below.
            t.texture = r * tilesX_ + col;
            for (int l = 0; l < kTileLevels; ++l) {
                // Gives 19, 10 and 7 points a side. The steps 1, 2 and 3 all divide 18, so each
                // level ends exactly on the tile's edge.
                int step = l + 1, n = 18 / step + 1;
                TileLevel& level = t.levels[l];
                for (int b = 0; b < n; ++b)
                    for (int a = 0; a < n; ++a) {
                        int i = col * 18 + a * step, j = r * 18 + b * step;
                        // The slope over two steps of 10 units, taken from the full field at every
                        // level and across tile borders, so neighbouring tiles agree on their
                        // normals. Ground falling by 10 a point along x gives nx = 1 and a normal
                        // of about 0.71, 0.71, 0.
                        float nx = (height(i - 1, j) - height(i + 1, j)) / 20.0f;
                        float nz = (height(i, j - 1) - height(i, j + 1)) / 20.0f;
                        float len = std::sqrt(nx * nx + 1 + nz * nz);
                        // Six floats a vertex: position, then normal. Positions are map
                        // coordinates, not offsets from the tile's origin.
                        level.vertices.insert(level.vertices.end(),
                                              {10.0f * i, height(i, j), 10.0f * j, nx / len, 1 / len, nz / len});
                    }
                for (int b = 0; b + 1 < n; ++b)
                    for (int a = 0; a + 1 < n; ++a) {
                        // At most 19 * 19 = 361 vertices, well within 16 bits. The two triangles
                        // share the diagonal that Ground assumes.
                        uint16_t v = uint16_t(a + n * b);
                        level.indices.insert(level.indices.end(), {v, uint16_t(v + n + 1), uint16_t(v + 1), v,
                                                                   uint16_t(v + n), uint16_t(v + n + 1)});
                    }
            }
            // Its land texture, painted from the grid or the picture.
            land.entries.push_back({t.texture, {0, 0, 0}});
            LandImage top;
            top.width = top.height = kTextureSides[0];
            // Texels run from edge to edge of the tile, so the last texel
            // of one tile and the first of the next sample the same ground
            // and no seam shows between them.
            constexpr int kLast = kTextureSides[0] - 1;
            for (int v = 0; v <= kLast; ++v)
                for (int u = 0; u <= kLast; ++u) {
                    float x = col * kTileSize + u * kTileSize / kLast;
                    float z = r * kTileSize + v * kTileSize / kLast;
                    float rgb[3];
                    if (texturePicture_) {
                        const kit::Image& p = *texturePicture_;
                        // The picture is stretched over the whole land. At the far edge the
                        // quotient reaches the full width, which the min brings back to the last
                        // pixel.
                        int px = std::min(p.width - 1, int(x / (tilesX_ * kTileSize) * p.width));
                        int pz = std::min(p.height - 1, int(z / (tilesZ_ * kTileSize) * p.height));
                        for (int k = 0; k < 3; ++k) rgb[k] = p.Pixel(px, pz)[k] / 255.0f;
                    } else {
                        PaintTexel(x, z, col * kLast + u, r * kLast + v, rgb);
                    }
                    // Clamps, then rounds to the nearest step: 0.5 in 5 bits is 0.5 * 31 + 0.5 =
                    // 16.
                    auto q = [](float f, int bits) { return uint16_t(std::clamp(f, 0.0f, 1.0f) * ((1 << bits) - 1) + 0.5f); };
                    top.pixels.push_back(uint16_t(q(rgb[0], 5) << 11 | q(rgb[1], 6) << 5 | q(rgb[2], 5)));
                }
            // Each tile adds its images largest first, so those of one tile lie together in the
            // list.
            out_.images.push_back(top);
            for (int l = 1; l < kTileLevels; ++l) {
                LandImage small;
                int side = kTextureSides[l];
                small.width = small.height = side;
                // Maps the first texel to 0 and the last to 127, with rounding between: for side
                // 64, 1 becomes 2 and 63 becomes 127. Keeping the outer texels lets the smaller
                // images meet at tile borders without a seam too.
                auto at = [&](int i) { return (i * (kTextureSides[0] - 1) + (side - 1) / 2) / (side - 1); };
                for (int v = 0; v < side; ++v)
                    for (int u = 0; u < side; ++u)
                        small.pixels.push_back(top.pixels[size_t(at(u) + kTextureSides[0] * at(v))]);
                out_.images.push_back(small);
            }
        }
    for (Placed& p : buildings_) {
        // The land's heights are complete by now, so Ground can be asked.
        if (!p.hasY) p.record.position[1] = Ground(p.record.position[0], p.record.position[2]);
        c.buildings.push_back(p.record);
    }
    for (Placed& p : objects_) {
        if (!p.hasY) p.record.position[1] = Ground(p.record.position[0], p.record.position[2]);
        c.objects.push_back(p.record);
    }
    for (DividerPlan& d : dividers_) {
        size_t n = d.points.size();
        for (size_t i = 0; i < n; ++i) {
            DividerPoint p{};
            float x = d.points[i].first, z = d.points[i].second;
            // The first and last points have a neighbour on one side only and stand in for the
            // other. Inner points take the direction from the previous point to the next, which
            // turns the wall gradually at a bend.
            size_t next = i + 1 < n ? i + 1 : i, prev = i > 0 ? i - 1 : i;
            float dx = d.points[next].first - d.points[prev].first, dz = d.points[next].second - d.points[prev].second;
            float len = std::sqrt(dx * dx + dz * dz);
            // Points that coincide leave the direction at zero instead of dividing by zero.
            if (len > 0) dx /= len, dz /= len;
            // For a divider running along x, left is 0, 0, 1 and right is 0, 0, -1.
            float up[3] = {0, 1, 0}, left[3] = {-dz, 0, dx}, right[3] = {dz, 0, -dx}, to[3] = {dx, 0, dz};
            float pos[3] = {x, Ground(x, z), z};
            std::memcpy(p.up, up, sizeof up);
            std::memcpy(p.left, left, sizeof left);
            std::memcpy(p.right, right, sizeof right);
            std::memcpy(p.toNext, to, sizeof to);
            std::memcpy(p.position, pos, sizeof pos);
            d.divider.points.push_back(p);
        }
        c.dividers.push_back(d.divider);
    }
    c.version = out_.legacy.version1 ? kOldTextureVersion : kCurrentVersion;
    return true;
}

}  // namespace

bool ReadElementNames(const std::string& path, std::vector<std::string>& names) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    // The first four lines of the file are passed over. A file that ends before that still
    // succeeds, with an empty list.
    for (int skipped = 0; skipped < 4 && std::getline(in, line); ++skipped) {
    }
    names.clear();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Empty lines are kept as empty names, because an element's id is its line's place: the
        // fifth line of the file is id 0.
        names.push_back(line.substr(0, line.find('\t')));
    }
    return true;
}

namespace {

// Runs the statements of one recipe text; "include FILE" runs another
// recipe's statements in its place (a shared palette), four deep at most.
bool RunStatements(Builder& b, const std::string& text, const std::string& baseDir, const std::string& where,
                   int depth, std::string& error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A "#" starts a comment anywhere, even inside a word, so names with that sign cannot be
        // used.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        const std::string at = where + "line " + std::to_string(number) + ": ";
        if (w[0] == "include") {
            if (w.size() != 2) return error = at + "\"include\" needs one file name", false;
            // The main recipe has depth 0. The limit also ends a file that includes itself.
            if (depth == 4) return error = at + "includes are nested too deep", false;
            // Relative to the folder of the file being read, so an included file can include its
            // own neighbours.
            std::filesystem::path file = std::filesystem::path(baseDir) / w[1];
            std::ifstream included(file, std::ios::binary);
            if (!included) return error = at + "\"" + w[1] + "\" cannot be read", false;
            std::string body{std::istreambuf_iterator<char>(included), std::istreambuf_iterator<char>()};
            if (!RunStatements(b, body, file.parent_path().string(), at + w[1] + " ", depth + 1, error)) return false;
            continue;
        }
        if (!b.Statement(w)) return error = at + b.error, false;
    }
    return true;
}

}  // namespace

bool ParseWorldRecipe(const std::string& text, const std::string& baseDir, const std::vector<std::string>& elementNames,
                      Recipe& out, std::string& error, const std::string& modelDir) {
    // Starts from an empty recipe; after a failure, out holds whatever was built up to that point.
    out = Recipe{};
    Builder b(baseDir, modelDir, elementNames, out);
    if (!RunStatements(b, text, baseDir, "", 0, error)) return false;
    if (!b.Finish()) {
        // Errors from Finish concern the whole recipe and carry no line number.
        error = b.error;
        return false;
    }
    return true;
}

// Writes the chunks in a fixed order that only the header can change. The images must be in the
// tile order Finish gives them, since they are handed over beside the land and not inside it.
std::vector<uint8_t> WriteWorld(const Recipe& recipe) {
    const Contents& c = recipe.contents;
    const LegacyForms& legacy = recipe.legacy;
    Writer w;
    int32_t version = legacy.version1 ? kOldTextureVersion : kCurrentVersion;
    // Called exactly once, either at the start or just after the land.
    auto header = [&] {
        if (legacy.oldHeaderWord) WriteOldHeaderChunk(w, version, legacy.oldHeaderWord);
        else WriteHeaderChunk(w, version);
    };
    if (!legacy.headerAfterLand) header();
    WriteSettingsChunk(w, c.settings);
    WriteLandChunk(w, c.land, recipe.images);
    if (legacy.headerAfterLand) header();
    WriteGridChunk(w, c.grid);
    WriteLightsChunk(w, c.lights);
    // Each divider gets a chunk of its own, while buildings, objects and trees each share one.
    for (const Divider& d : c.dividers) WriteDividerChunk(w, d);
    WriteObjectsChunk(w, kChunkBuildings, c.buildings);
    WriteObjectsChunk(w, kChunkObjects, c.objects);
    WriteTreesChunk(w, c.trees);
    WriteEndChunk(w);
    return w.bytes;
}

}  // namespace world
