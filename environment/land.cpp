// The land: tiles, window, drawing and hit tests.
#include "environment/land.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/texture.h"
#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "environment/sky.h"
#include "environment/texture_cache.h"
#include "environment/world_layout.h"
#include "gfx/device.h"
#include "win/debug.h"

namespace {

// Keeps the land as a grid of tiles, draws those in a window around the camera and tests segments
// against all of them. Read clears the old land and builds tiles, heights, floors and textures;
// Update then moves the window, whose slots point into tiles_, and Render draws it. Render also
// gives the sky the screen rectangle that ground is not proved to cover. That proof rests on
// lowest_, highest_ and cellFloor_, which ComputeFloors takes from the tile vertices, so they must
// be computed again whenever vertices change. Hit tests use level 0 of the tiles and do not depend
// on the window.
constexpr int kHalfWindow = LandSystemClass::kWindow / 2;
constexpr float kDetailRepeat = 10.0f;
// Beyond this distance the detail texture is sampled from mip levels that
// have averaged its noise nearly into its mean: drawn with the mean alone,
// the battle's views change by at most 4 of 255 on all but 1.4 % of their
// pixels (the eye sees no seam).
constexpr float kDetailReach = 300.0f;
constexpr int32_t kDetailFlags = QV_Util::TextureMipFiles | QV_Util::TextureStage1;

}  // namespace

void LandTile::Assign(const world::Tile& record) {
    column = record.column, row = record.row;
    const float left = float(column) * LandSystemClass::kTileSize, top = float(row) * LandSystemClass::kTileSize;
    for (int l = 0; l < world::kTileLevels; ++l) {
        const world::TileLevel& in = record.levels[l];
        LandTileLevel& out = levels[l];
        // The record holds six floats a vertex, position then normal; a remainder short of six is
        // dropped.
        out.vertices.resize(in.vertices.size() / 6);
        for (size_t k = 0; k < out.vertices.size(); ++k) {
            const float* p = &in.vertices[6 * k];
            LandVertex& v = out.vertices[k];
            v.x = p[0], v.y = p[1], v.z = p[2], v.nx = p[3], v.ny = p[4], v.nz = p[5];
            // The first texture spans the tile once, 0 to 1 from its left and top edges; the
            // detail texture repeats ten times over the same length.
            v.u0 = (v.x - left) / LandSystemClass::kTileSize;
            v.v0 = (v.z - top) / LandSystemClass::kTileSize;
            v.u1 = v.u0 * kDetailRepeat, v.v1 = v.v0 * kDetailRepeat;
            v.u2 = v.v2 = 0;
        }
        out.indices = in.indices;
    }
    std::copy(record.origin, record.origin + 3, origin);
    texture = record.texture;
    visible = 1;
    level = 0;
    // Needs the vertices of level 0, so it comes after the copy.
    ComputeSphere();
}

void LandTile::ComputeSphere() {
    const std::vector<LandVertex>& v = levels[0].vertices;
    Vec3 lo = {0, 0, 0}, hi = {0, 0, 0};
    bool first = v.size() == size_t(world::kMaxTileVertices);
    for (const LandVertex& p : v) {
        if (first) {
            lo = hi = {p.x, p.y, p.z};
            first = false;
            continue;
        }
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    sphere.centre = (lo + hi) * 0.5f;
    // The whole diagonal of the box goes in, twice the distance from its centre to a corner.
    sphere.SetRadius(Length(hi - lo));
}

LandSystemClass::LandSystemClass()
    : Collideable(CollideLand), Renderable(-900, "LandSystem"), Updateable(1, "LandSystem") {
    detail_ = QV_Util::Texture::Load("detail.bmp", kDetailFlags);
    // This reference is given back by the Release in the destructor.
    if (detail_) detail_->AddRef();
}

LandSystemClass::~LandSystemClass() {
    Clear();
    if (detail_) detail_->Release();
}

void LandSystemClass::Clear() {
    // The slots are plain pointers into tiles_, so they are emptied before the tiles are
    // destroyed.
    std::fill(std::begin(window_), std::end(window_), nullptr);
    tilesX_ = tilesZ_ = 0;
    tiles_.clear();
    cellFloor_.clear();
    beyond_.reset();
    heights_.Clear();
    textures_.Clear();
}

// A failed read leaves the land empty, as Clear has already dropped the old one. Success replaces
// everything, including the window, which stays empty until the next Update.
bool LandSystemClass::Read(world::Source& file, int32_t version) {
    Clear();
    world::Land land;
    if (!world::ReadLand(file, version, land)) return false;
    for (size_t i = 0; i < land.textures.size(); ++i) {
        const world::LandTexture& t = land.textures[i];
        // A refused texture is only reported; the rest of the land still loads.
        if (!t.refused) continue;
        char text[160];
        // Textures are stored kTileLevels to a land texture, so the quotient names the texture and
        // the remainder its level.
        std::snprintf(text, sizeof text, "LandSystemClass::Read() - Land texture %zu level %zu is %d x %d pixels; not loaded.\n",
                      i / world::kTileLevels, i % world::kTileLevels, t.width, t.height);
        win::DebugOutput(text);
    }
    tilesX_ = land.tilesX, tilesZ_ = land.tilesZ;
    // The heights are moved out, so land.heights must not be read after this.
    heights_.Assign(land.heightWidth, land.heightDepth, std::move(land.heights));
    tiles_.reserve(land.tiles.size());
    for (const world::Tile& record : land.tiles) {
        auto tile = std::make_unique<LandTile>();
        tile->owner = this;
        tile->Assign(record);
        tiles_.push_back(std::move(tile));
    }
    // Reads the vertices and indices of every tile, so it has to follow the loop that adds them.
    ComputeFloors();
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    textures_.Read(land, file.Path(), version, objects.textureManager);
    return true;
}

// Tiles lie row by row: with tilesX_ = 5, column 2 of row 1 is tile 7. Places off the land give
// null, which lets PlaceWindow reach past the edges.
LandTile* LandSystemClass::TileAt(int column, int row) const {
    if (column < 0 || column >= tilesX_ || row < 0 || row >= tilesZ_) return nullptr;
    return tiles_[size_t(row) * size_t(tilesX_) + size_t(column)].get();
}

// Null means either a slot outside the window or a slot that lies off the land.
const LandTile* LandSystemClass::WindowSlot(int row, int column) const {
    if (row < 0 || row >= kWindow || column < 0 || column >= kWindow) return nullptr;
    return window_[row * kWindow + column];
}

void LandSystemClass::PlaceWindow(float cameraX, float cameraZ) {
    // Far cameras only need an empty window, so the sums are kept in range.
    const int32_t firstColumn = std::clamp(TruncateCoordinate(cameraX / kTileSize), -1000000, 1000000) - kHalfWindow;
    // The camera's tile lands in slot kHalfWindow of each direction. Truncation counts a camera
    // just below 0 as in column or row 0.
    const int32_t firstRow = std::clamp(TruncateCoordinate(cameraZ / kTileSize), -1000000, 1000000) - kHalfWindow;
    for (int r = 0; r < kWindow; ++r) {
        for (int c = 0; c < kWindow; ++c) {
            LandTile* tile = TileAt(firstColumn + c, firstRow + r);
            window_[r * kWindow + c] = tile;
            if (!tile) continue;
            tile->origin[0] = float(tile->column) * kTileSize;
            tile->origin[1] = 0;
            tile->origin[2] = float(tile->row) * kTileSize;
            // The window shows its tiles at level 0; drawing and the cover test both read this
            // field, so they agree on which triangles are on screen.
            tile->level = 0;
        }
    }
}

void LandSystemClass::Update(float) {
    // While the world is held the window stays where it was and the textures do not age.
    if (WorldHeld() || tiles_.empty()) return;
    float x, y, z;
    GetEnvironmentCamera(&x, &y, &z);
    PlaceWindow(x, z);
    textures_.Age();
}

void LandSystemClass::Render() {
    gfx::Device* device = EnvironmentDevice();
    // The land goes first, so that the sky can be limited to what the land may have left open.
    if (device && !tiles_.empty()) DrawTiles(*device);
    // The skirt's ground of the frame before, if it drew then: once.
    const std::optional<GroundBeyond> beyond = std::exchange(beyond_, std::nullopt);
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    // beyond_ has been taken by now, so a frame without a sky does not leave it for a later one.
    if (!env.sky) return;
    if (device && !tiles_.empty()) {
        // The cut may be larger than the open part of the screen but must not be smaller, or sky
        // would be missing there.
        const gfx::Device::Cut open = NotSurelyGround(*device, beyond ? &*beyond : nullptr);
        env.sky->DrawBehindLand(&open);
    } else {
        env.sky->DrawBehindLand(nullptr);
    }
}

namespace {

constexpr float kCell = 10.0f;
constexpr int kCellsPerTile = int(LandSystemClass::kTileSize / kCell);
// NotSurelyGround steps through the cells in blocks of this size. If it did not divide the tile,
// the last block at the land's far edge would index cells that do not exist.
constexpr int kPieceCells = 3;  // divides kCellsPerTile

}  // namespace

// Finds the lowest and highest vertex of the land and, for each cell, a height that no triangle
// over it goes below. All levels count, so the floors hold whichever level a tile is drawn at.
void LandSystemClass::ComputeFloors() {
    const int columns = tilesX_ * kCellsPerTile, rows = tilesZ_ * kCellsPerTile;
    bool first = true;
    for (const auto& tile : tiles_)
        for (const LandTileLevel& level : tile->levels)
            for (const LandVertex& v : level.vertices) {
                lowest_ = first ? v.y : std::min(lowest_, v.y);
                highest_ = first ? v.y : std::max(highest_, v.y);
                first = false;
            }
    // Cells start at the top and are only lowered; one that no triangle touches keeps highest_.
    cellFloor_.assign(size_t(std::max(columns, 0)) * size_t(std::max(rows, 0)), highest_);
    // Each triangle lowers the floor of every cell its box touches.
    constexpr float kSlack = 0.01f;
    for (const auto& tile : tiles_)
        for (const LandTileLevel& level : tile->levels)
            for (size_t t = 0; t + 2 < level.indices.size(); t += 3) {
                const LandVertex* v[3] = {&level.vertices[level.indices[t]], &level.vertices[level.indices[t + 1]],
                                          &level.vertices[level.indices[t + 2]]};
                // The lowest corner stands for the whole triangle, even in cells where its surface
                // is higher. Floors may come out too low, which only makes the cover test more
                // cautious.
                const float low = std::min({v[0]->y, v[1]->y, v[2]->y});
                auto cell = [](float a) { return TruncateCoordinate(std::floor(a / kCell)); };
                // The slack also takes in neighbours that the box merely touches: x from 10 to 20
                // becomes 9.99 to 20.01 and lowers cells 0, 1 and 2. The limits drop cells outside
                // the land.
                const int i0 = std::max(cell(std::min({v[0]->x, v[1]->x, v[2]->x}) - kSlack), 0);
                const int i1 = std::min(cell(std::max({v[0]->x, v[1]->x, v[2]->x}) + kSlack), columns - 1);
                const int j0 = std::max(cell(std::min({v[0]->z, v[1]->z, v[2]->z}) - kSlack), 0);
                const int j1 = std::min(cell(std::max({v[0]->z, v[1]->z, v[2]->z}) + kSlack), rows - 1);
                for (int j = j0; j <= j1; ++j)
                    for (int i = i0; i <= i1; ++i) {
                        float& floor = cellFloor_[size_t(j) * size_t(columns) + size_t(i)];
                        floor = std::min(floor, low);
                    }
            }
}

namespace {

// A rectangle of ground with a height that the land over it does not go below.
struct GroundPiece {
    float x0, x1, z0, z1, floor;
};

// Multiplies a row vector by the matrix, with the translation in the last row. The fourth
// component is not computed, so a caller with a perspective matrix divides by it itself, as
// ScreenX does.
Vec3 Through(const gfx::Matrix& m, const Vec3& p, float w = 1) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + w * m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + w * m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + w * m.m[3][2]};
}

// The point of world space at normalised device coordinates (x, y, depth).
bool Unproject(const gfx::Matrix& inverse, float x, float y, float depth, Vec3& out) {
    float p[4];
    for (int k = 0; k < 4; ++k)
        p[k] = x * inverse.m[0][k] + y * inverse.m[1][k] + depth * inverse.m[2][k] + inverse.m[3][k];
    // Rejects points at or behind the eye's plane; written as a negation so that NaN fails too.
    if (!(p[3] > 0)) return false;
    out = {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

// The rays of one row of pixels sink to a piece's floor along a line of
// the ground; the pixels whose rays reach it over the piece and nearer
// than the far plane surely show land (their rays start over all of it).
class RowOfRays {
public:
    RowOfRays(const gfx::Matrix& view, const gfx::Matrix& viewProjection, const gfx::Viewport& viewport,
              const Vec3& eye, float far)
        : view_(view), viewProjection_(viewProjection), viewport_(viewport), eye_(eye), far_(far) {}
    // The directions of the row's first and last pixel; false when either
    // does not point down.
    bool Aim(const Vec3& first, const Vec3& last) {
        first_ = first, last_ = last;
        // Add divides by both y values, so a level ray has to be refused along with a rising one.
        return first.y < 0 && last.y < 0;
    }
    // Adds the pixels (first, last) of the row that show the piece's land.
    void Add(const GroundPiece& piece) {
        // Follows the ray down to the floor's height: from an eye at 100 with y = -2, a floor at
        // 20 is reached after 40 times the direction.
        const Vec3 a = eye_ + first_ * ((piece.floor - eye_.y) / first_.y);
        const Vec3 b = eye_ + last_ * ((piece.floor - eye_.y) / last_.y);
        // The row's rays meet the floor along the line from a to b; u0 and u1 bound the part still
        // accepted and each condition narrows them.
        float u0 = 0, u1 = 1;
        // Keeps the part of a + u (b - a) where value(u) = from + u * slope is at most limit.
        auto keep = [&](float from, float slope, float limit) {
            if (slope == 0) {
                // The value is the same all along the line and over the limit, so nothing is left:
                // u1 falls below u0.
                if (from > limit) u1 = -1;
            } else if (slope > 0) {
                // With a.x = 0, b.x = 100 and x1 = 60 this gives u1 = 0.6; x0 = 20, passed
                // negated, then gives u0 = 0.2 in the other branch.
                u1 = std::min(u1, (limit - from) / slope);
            } else {
                u0 = std::max(u0, (limit - from) / slope);
            }
        };
        keep(a.x, b.x - a.x, piece.x1);
        // A lower bound is passed as an upper one by negating value, slope and limit.
        keep(-a.x, a.x - b.x, -piece.x0);
        keep(a.z, b.z - a.z, piece.z1);
        keep(-a.z, a.z - b.z, -piece.z0);
        const float depthA = Through(view_, a).z, depthB = Through(view_, b).z;
        // Depth in view space also changes evenly from a to b, so the far plane is one more
        // condition of the same kind.
        keep(depthA, depthB - depthA, far_);
        if (!(u0 <= u1)) return;
        // The ends are the end pixels' own rays, whatever rounding says.
        const float left = float(viewport_.x) + 0.5f, right = float(viewport_.x + viewport_.width) - 0.5f;
        // Screen x does not change evenly with u under perspective, so the ends are projected
        // instead of interpolated.
        float x0 = u0 == 0 ? left : ScreenX(a + (b - a) * u0), x1 = u1 == 1 ? right : ScreenX(a + (b - a) * u1);
        if (x0 > x1) std::swap(x0, x1);
        // Pixel i's centre is i + 0.5.
        const float first = std::ceil(x0 - 0.5f), last = std::floor(x1 - 0.5f);
        // Ends that are not finite are dropped before the conversion to int; a lost span only
        // leaves pixels counted as open.
        if (std::isfinite(first) && std::isfinite(last) && first <= last)
            spans_.push_back({int(std::max(first, -1.0f)), int(std::min(last, float(viewport_.x + viewport_.width)))});
    }
    // Widens [first, last] to the pixels of the row the spans added leave
    // uncovered; true when they cover it all. Clears the spans.
    bool Covered(int& first, int& last) {
        // In order of their starts, one pass finds every gap; next is the first pixel not yet
        // known to be covered.
        std::sort(spans_.begin(), spans_.end());
        const int end = viewport_.x + viewport_.width;
        int next = viewport_.x;
        bool all = true;
        auto gap = [&](int from, int to) {
            if (from > to) return;
            // The range only grows, so calls for several rows gather one range that holds the gaps
            // of them all.
            first = std::min(first, from), last = std::max(last, to);
            all = false;
        };
        for (const auto& [from, to] : spans_) {
            // In a viewport of pixels 0 to 99, spans 0 to 39 and 50 to 99 leave the gap 40 to 49.
            if (from > next) gap(next, std::min(from, end) - 1);
            // The larger end is kept because a span may lie wholly inside an earlier one.
            next = std::max(next, to + 1);
            if (next >= end) break;
        }
        gap(next, end - 1);
        // The next row, or a second try at this one, starts without spans.
        spans_.clear();
        return all;
    }

private:
    float ScreenX(const Vec3& p) const {
        // The fourth component of the projected point, which Through leaves out.
        const float w = p.x * viewProjection_.m[0][3] + p.y * viewProjection_.m[1][3] +
                        p.z * viewProjection_.m[2][3] + viewProjection_.m[3][3];
        const float x = Through(viewProjection_, p).x / w;
        // Maps -1 to 1 onto the viewport's width: x = 0 in a viewport 800 wide is 400 from its
        // left edge.
        return float(viewport_.x) + (x + 1) * 0.5f * float(viewport_.width);
    }
    // The matrices and the viewport are held by reference and must outlive this object; eye and
    // directions are copies.
    const gfx::Matrix& view_;
    const gfx::Matrix& viewProjection_;
    const gfx::Viewport& viewport_;
    Vec3 eye_;
    float far_;
    Vec3 first_{}, last_{};
    std::vector<std::pair<int, int>> spans_;
};

}  // namespace

// Copies the ground, so the caller's object need not last; null withdraws it. Render uses the copy
// for one frame and then drops it.
void LandSystemClass::SetGroundBeyond(const GroundBeyond* ground) {
    if (ground)
        beyond_ = *ground;
    else
        beyond_.reset();
}

gfx::Device::Cut LandSystemClass::NotSurelyLand(const gfx::Device& device) const {
    // Without ground beyond the land, only the window's own tiles can cover a pixel.
    return NotSurelyGround(device, nullptr);
}

// Returns a rectangle outside which every pixel is proved to show ground. It follows each row's
// rays down to floors at or below the surface: a ray that starts above the land and reaches such a
// floor over it must have met the surface on the way. Where a condition of the proof fails, the
// whole viewport is returned.
gfx::Device::Cut LandSystemClass::NotSurelyGround(const gfx::Device& device, const GroundBeyond* beyond) const {
    const gfx::Viewport& vp = device.GetViewport();
    const gfx::Device::Cut all{vp.x, vp.y, vp.width, vp.height};
    // The window's tiles have to make one whole rectangle of drawn ground.
    int c0 = 0, c1 = -1, r0 = 0, r1 = -1, count = 0;
    for (const LandTile* t : window_) {
        if (!t) continue;
        // DrawTiles skips a tile without indices, which would leave a hole in the ground.
        if (t->levels[t->level].indices.empty()) return all;
        if (count++ == 0) c0 = c1 = t->column, r0 = r1 = t->row;
        c0 = std::min(c0, t->column), c1 = std::max(c1, t->column);
        r0 = std::min(r0, t->row), r1 = std::max(r1, t->row);
    }
    // Each slot holds a different tile, so a count equal to the area of the bounds means no gaps:
    // columns 2 to 4 and rows 1 to 2 need six tiles.
    if (count == 0 || vp.width <= 0 || vp.height <= 0 || count != (c1 - c0 + 1) * (r1 - r0 + 1)) return all;
    const gfx::Matrix& view = device.GetTransform(gfx::Transform::View);
    const gfx::Matrix viewProjection = view * device.GetTransform(gfx::Transform::Projection);
    gfx::Matrix inverse, viewInverse;
    if (!gfx::InvertMatrix(viewProjection, inverse) || !gfx::InvertMatrix(view, viewInverse)) return all;
    // The eye is the origin of view space, taken back to the world.
    const Vec3 eye = Through(viewInverse, {0, 0, 0});
    Vec3 farPoint{};
    if (!Unproject(inverse, 0, 0, 1, farPoint)) return all;
    // Kept off the edges: the near plane lies a little ahead of the eye.
    constexpr float kMargin = 2.0f;
    // Drawn in by the margin on all sides, with a floor as much below the lowest vertex.
    const GroundPiece whole{float(c0) * kTileSize + kMargin, float(c1 + 1) * kTileSize - kMargin,
                            float(r0) * kTileSize + kMargin, float(r1 + 1) * kTileSize - kMargin, lowest_ - kMargin};
    // The eye has to be above all the land and over the window; otherwise a ray could reach a
    // floor without having crossed the surface from above.
    if (!(eye.y > highest_ + kMargin) || !(eye.x > whole.x0 && eye.x < whole.x1 && eye.z > whole.z0 && eye.z < whole.z1))
        return all;
    // The ground beyond counts where nothing lets a ray through between it
    // and the land: every tile drawn and its hole under the land. A ray
    // that sinks below both over that square has met one of them.
    std::optional<GroundPiece> skirt;
    const float landX = float(tilesX_) * kTileSize, landZ = float(tilesZ_) * kTileSize;
    // The window must hold the entire land, and the square hole of half-width inner must lie
    // within it, so that land and outer ground join without a gap.
    if (beyond && c0 == 0 && r0 == 0 && c1 == tilesX_ - 1 && r1 == tilesZ_ - 1 && beyond->inner < beyond->outer &&
        beyond->centreX - beyond->inner >= 0 && beyond->centreX + beyond->inner <= landX &&
        beyond->centreZ - beyond->inner >= 0 && beyond->centreZ + beyond->inner <= landZ)
        skirt = GroundPiece{beyond->centreX - beyond->outer, beyond->centreX + beyond->outer,
                            beyond->centreZ - beyond->outer, beyond->centreZ + beyond->outer,
                            std::min(beyond->floor, lowest_) - kMargin};
    // Pieces of the window a few cells square, each with its own floor.
    std::vector<GroundPiece> pieces;
    const int columns = tilesX_ * kCellsPerTile;
    for (int j = r0 * kCellsPerTile; j < (r1 + 1) * kCellsPerTile; j += kPieceCells)
        for (int i = c0 * kCellsPerTile; i < (c1 + 1) * kCellsPerTile; i += kPieceCells) {
            // Blocks at the window's border are cut back to the margin that whole keeps.
            GroundPiece piece{std::max(float(i) * kCell, whole.x0), std::min(float(i + kPieceCells) * kCell, whole.x1),
                              std::max(float(j) * kCell, whole.z0), std::min(float(j + kPieceCells) * kCell, whole.z1),
                              highest_};
            for (int jj = j; jj < j + kPieceCells; ++jj)
                for (int ii = i; ii < i + kPieceCells; ++ii)
                    piece.floor = std::min(piece.floor, cellFloor_[size_t(jj) * size_t(columns) + size_t(ii)]);
            // The same margin as for whole, so that a ray passes clearly below the surface.
            piece.floor -= kMargin;
            pieces.push_back(piece);
        }
    // The depth of the far plane is measured along the view axis and shortened by the margin, so
    // land about to be clipped does not count.
    RowOfRays rays(view, viewProjection, vp, eye, Through(view, farPoint).z - kMargin);
    auto direction = [&](float px, float y, Vec3& out) {
        const float x = (px - float(vp.x)) / float(vp.width) * 2 - 1;
        Vec3 a{}, b{};
        // Depth 0 is the near plane and 1 the far plane; the line between the two points is the
        // pixel's ray.
        if (!Unproject(inverse, x, y, 0, a) || !Unproject(inverse, x, y, 1, b)) return false;
        out = b - a;
        return true;
    };
    // Starts as an empty range, which Covered widens; lowest stays above the viewport until a row
    // is found open.
    int first = vp.x + vp.width, last = vp.x - 1, lowest = vp.y - 1;
    // From the bottom up, so the first row that does not point down ends the search for all rows
    // above it.
    for (int row = vp.y + vp.height - 1; row >= vp.y; --row) {
        // Rows count downward while y points up: row 0 of 600 has its centre at about 0.998.
        const float y = 1 - (float(row) + 0.5f - float(vp.y)) / float(vp.height) * 2;
        Vec3 left{}, right{};
        if (!direction(float(vp.x) + 0.5f, y, left) || !direction(float(vp.x + vp.width) - 0.5f, y, right) ||
            !rays.Aim(left, right)) {
            // This row's rays and those above rise: all of them count.
            first = vp.x, last = vp.x + vp.width - 1, lowest = std::max(lowest, row);
            break;
        }
        // Most rows show land all along with all of it taken as flat at
        // its lowest; the rest are tried piece by piece.
        int ignored = 0;
        if (skirt) rays.Add(*skirt);
        rays.Add(whole);
        // The range of this quick try is thrown away, since the finer pieces may still close its
        // gaps.
        if (rays.Covered(ignored, ignored)) continue;
        // Covered cleared the spans, so the skirt has to be added again.
        if (skirt) rays.Add(*skirt);
        for (const GroundPiece& piece : pieces) rays.Add(piece);
        if (!rays.Covered(first, last)) lowest = std::max(lowest, row);
    }
    // No row was left open, so the cut is empty.
    if (lowest < vp.y) return {vp.x, vp.y, 0, 0};
    // Runs from the top of the viewport to the lowest open row, as wide as the gaps of all rows
    // together.
    return {first, vp.y, last - first + 1, lowest - vp.y + 1};
}

void LandSystemClass::DrawTiles(gfx::Device& d) {
    gfx::Device* device = &d;
    gfx::SavedStates saved(d);
    saved.Keep(0, gfx::StageState::Address);
    saved.Set(1, gfx::StageState::MipFilter, gfx::FilterLinear);
    gfx::Material material;
    material.diffuse = material.ambient = material.specular = {1, 1, 1, 1};
    device->SetMaterial(material);
    device->SetStageState(0, gfx::StageState::TexCoordIndex, 0);
    // The first texture ends with the tile; clamping keeps filtering at the border from fetching
    // texels of the opposite edge.
    device->SetStageState(0, gfx::StageState::Address, gfx::AddressClamp);
    // Without a detail texture the tiles are drawn with their first texture alone.
    if (detail_ && detail_->GetSurface()) {
        device->SetStageState(1, gfx::StageState::TexCoordIndex, 1);
        device->SetStageState(1, gfx::StageState::ColorOp, gfx::OpAddSigned);
        device->SetStageState(1, gfx::StageState::ColorArg1, gfx::ArgTexture);
        device->SetStageState(1, gfx::StageState::ColorArg2, gfx::ArgCurrent);
        device->SetStageState(1, gfx::StageState::MinFilter, gfx::FilterLinear);
        device->SetStageState(1, gfx::StageState::MagFilter, gfx::FilterLinear);
        device->SetTexture(1, detail_->GetSurface());
    }
    // Tile vertices are already in world coordinates.
    device->SetTransform(gfx::Transform::World, gfx::Matrix::Identity());

    gfx::Sphere spheres[kWindow * kWindow];
    int slots[kWindow * kWindow];
    int count = 0;
    for (int k = 0; k < kWindow * kWindow; ++k) {
        if (!window_[k]) continue;
        const BoundingSphere& s = window_[k]->sphere;
        spheres[count] = {{s.centre.x, s.centre.y, s.centre.z}, s.radius};
        // Empty slots are left out of the sphere list, so slots leads from a result back to its
        // place in the window.
        slots[count++] = k;
    }
    uint32_t clipped[kWindow * kWindow];
    device->ComputeSphereVisibility(spheres, count, clipped);
    // Only a result of 0 makes the tile visible.
    for (int n = 0; n < count; ++n) window_[slots[n]]->visible = clipped[n] == 0;

    std::vector<LandTile*> drawn;
    for (LandTile* tile : window_)
        if (tile && tile->visible && !tile->levels[tile->level].indices.empty()) drawn.push_back(tile);
    // Plain drawing keeps the window's order and the stored indices; otherwise tiles, and the
    // triangles within each, go from near to far.
    const bool nearFirst = !device->PlainDrawing();
    Vec3 eye{};
    if (nearFirst) {
        GetEnvironmentCamera(&eye.x, &eye.y, &eye.z);
        OrderNearFirst(drawn, eye);
    }
    // Far off the detail texture shows its mean alone: one texel fetched
    // in place of its filtered mip levels.
    gfx::Texture* detail = device->GetTexture(1);
    // Null unless triangles are sorted and the device asks for it; every triangle is then drawn
    // with the full detail texture.
    gfx::Texture* mean = nearFirst && device->Lean(gfx::Device::LeanDetailNear) ? DetailMean(*device) : nullptr;
    auto useDetail = [&](bool full) {
        device->SetTexture(1, full ? detail : mean);
        const uint32_t filter = full ? gfx::FilterLinear : gfx::FilterPoint;
        device->SetStageState(1, gfx::StageState::MinFilter, filter);
        device->SetStageState(1, gfx::StageState::MagFilter, filter);
    };
    for (LandTile* tile : drawn) {
        const LandTileLevel& level = tile->levels[tile->level];
        ManagedTexture* texture = textures_.Find(tile->texture, tile->level);
        device->SetTexture(0, texture ? texture->surface.get() : nullptr);
        // Must come before TrianglesWithDetail, which reads the order that this call leaves in
        // triangleOrder_.
        const std::vector<uint16_t>& indices = nearFirst ? NearFirstIndices(level, eye) : level.indices;
        // Indices come three to a triangle: 40 triangles within reach make the first 120 indices
        // the near part.
        const int near = mean ? int(3 * TrianglesWithDetail()) : int(indices.size());
        const int count = int(indices.size());
        if (near > 0)
            device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured3, level.vertices.data(),
                                         int(level.vertices.size()), indices.data(), near);
        // All triangles were near, so the texture on stage 1 need not change.
        if (near == count) continue;
        useDetail(false);
        device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured3, level.vertices.data(),
                                     int(level.vertices.size()), indices.data() + near, count - near);
        // The next tile starts with its near triangles and expects the full texture.
        useDetail(true);
    }

    // Keeps the detail stage out of whatever is drawn next.
    device->SetStageState(1, gfx::StageState::ColorOp, gfx::OpDisable);
}

// A binary search, valid only while triangleOrder_ is sorted by distance as NearFirstIndices
// leaves it.
size_t LandSystemClass::TrianglesWithDetail() const {
    return size_t(std::partition_point(triangleOrder_.begin(), triangleOrder_.end(),
                                       [](const std::pair<float, int>& t) {
                                           // The stored distances are squared, so the limit is
                                           // 90000: a triangle at 299 keeps its detail, one at
                                           // exactly 300 does not.
                                           return t.first < kDetailReach * kDetailReach;
                                       }) -
                  triangleOrder_.begin());
}

// Makes a texture of one texel with the detail texture's average colour and keeps it until it is
// no longer attached. Null on failure, which makes DrawTiles use the full texture throughout.
gfx::Texture* LandSystemClass::DetailMean(gfx::Device& device) {
    gfx::Texture* detail = detail_ ? detail_->GetSurface() : nullptr;
    if (!detail) return nullptr;
    if (detailMean_ && detailMean_->Attached()) return detailMean_.get();
    // The last level of the chain holds the picture at its smallest: its
    // mean is the whole picture's.
    const int last = detail->Levels() - 1;
    if (!detail->Lock(last).bits) return nullptr;
    const int w = detail->Width(last), h = detail->Height(last), n = w * h;
    int sum[4] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const gfx::Color c = detail->ReadTexel(last, x, y);
            // Each of the four 8-bit channels is summed by itself, so none carries into its
            // neighbour.
            for (int k = 0; k < 4; ++k) sum[k] += int((c >> (8 * k)) & 255);
        }
    detail->Unlock(last);
    gfx::Color mean = 0;
    // Adding n / 2 rounds to the nearest value: a sum of 11 over 4 texels gives 3, where plain
    // division would give 2.
    for (int k = 0; k < 4; ++k) mean |= gfx::Color((sum[k] + n / 2) / n) << (8 * k);
    auto texture = device.CreateTexture(1, 1, gfx::PixelFormat::A8R8G8B8, 1, 0);
    gfx::LockedRect to = texture ? texture->Lock(0) : gfx::LockedRect{};
    if (!to.bits) return nullptr;
    std::memcpy(to.bits, &mean, sizeof mean);
    texture->Unlock(0);
    // Stored only once it has been filled, so a failed lock leaves no blank texture behind.
    detailMean_ = std::move(texture);
    return detailMean_.get();
}

void LandSystemClass::OrderNearFirst(std::vector<LandTile*>& tiles, const Vec3& eye) {
    // By the distance from the eye to the tile's square on the ground.
    auto distance = [&](const LandTile* t) {
        const float x0 = float(t->column) * kTileSize, z0 = float(t->row) * kTileSize;
        // Zero while the eye is between the tile's two sides, otherwise the distance to the nearer
        // one. An eye 30 off in x and 40 off in z gives 900 + 1600 = 2500.
        const float dx = std::max({x0 - eye.x, 0.0f, eye.x - x0 - kTileSize});
        const float dz = std::max({z0 - eye.z, 0.0f, eye.z - z0 - kTileSize});
        return dx * dx + dz * dz;
    };
    // Tiles at equal distance keep their order in the window.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [&](const LandTile* a, const LandTile* b) { return distance(a) < distance(b); });
}

// Sorts a level's triangles by the squared distance from the eye to their centres. The result
// refers to nearFirst_, which the next call overwrites, so a tile must be drawn before the next
// one is sorted.
const std::vector<uint16_t>& LandSystemClass::NearFirstIndices(const LandTileLevel& level, const Vec3& eye) {
    const std::vector<uint16_t>& in = level.indices;
    const size_t triangles = in.size() / 3;
    triangleOrder_.resize(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        Vec3 centre{0, 0, 0};
        for (size_t k = 0; k < 3; ++k) {
            const LandVertex& v = level.vertices[in[3 * t + k]];
            centre = centre + Vec3{v.x, v.y, v.z};
        }
        const Vec3 d = centre * (1.0f / 3.0f) - eye;
        triangleOrder_[t] = {d.x * d.x + d.y * d.y + d.z * d.z, int(t)};
    }
    // Pairs with equal distances fall back on the triangle number, so the order is the same each
    // time for the same eye.
    std::sort(triangleOrder_.begin(), triangleOrder_.end());
    nearFirst_.resize(triangles * 3);
    for (size_t t = 0; t < triangles; ++t)
        std::copy_n(&in[3 * size_t(triangleOrder_[t].second)], 3, &nearFirst_[3 * t]);
    return nearFirst_;
}

// Tests level 0 whatever level is drawn. With record the hits are collected under this land;
// without it the test ends at the first triangle hit.
bool LandSystemClass::Blocks(LandTile& tile, const Vec3& start, const Vec3& end, bool record) {
    const LandTileLevel& level = tile.levels[0];
    const int triangles = int(level.indices.size() / 3);
    if (record)
        return CollectSegmentTriangleHits(start, end, level.vertices.data(), int(sizeof(LandVertex)),
                                          level.indices.data(), triangles, this);
    return SegmentHitsTriangles(start, end, level.vertices.data(), int(sizeof(LandVertex)), level.indices.data(),
                                triangles);
}

// Records the hits of the first tile, in storage order, that the segment strikes, and tests no
// tile after it; that need not be the tile nearest the start.
bool LandSystemClass::FindAgainstLine(const Vec3& start, const Vec3& end) {
    for (size_t k = 0; k < tiles_.size(); ++k) {
        LandTile& tile = *tiles_[k];
        tile.ComputeSphere();
        BoundingSphere near;
        // Centred on the tile's square at height 0, unlike the tile's own sphere. With tilesX_ =
        // 5, tile 7 is column 2 of row 1.
        near.centre = {float(int(k) % tilesX_) * kTileSize + kTileSize / 2, 0,
                       float(int(k) / tilesX_) * kTileSize + kTileSize / 2};
        near.SetRadius(tile.sphere.radius);
        if (!LineNearSphere(start, end, near)) continue;

        const float x0 = float(tile.column) * kTileSize, z0 = float(tile.row) * kTileSize;
        const float x1 = x0 + kTileSize, z1 = z0 + kTileSize;
        // Open at the low sides and closed at the high ones, so a point on a shared edge belongs
        // to one tile only.
        auto inside = [&](const Vec3& p) { return p.x > x0 && p.x <= x1 && p.z > z0 && p.z <= z1; };
        // Ends inside the square and crossings of its sides are counted together; a total of 0
        // means that the segment misses the tile on the ground plane, and its triangles are not
        // tested.
        int points = int(inside(start)) + int(inside(end));
        if (points < 2) {
            const Vec3 corners[4] = {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}};
            Vec3 crossing;
            // The sides run round the square, each starting where the last one ended; a crossing
            // at a side's far end is left to the next side.
            for (int e = 0; e < 4; ++e)
                if (SegmentsCrossXZ(start, end, corners[e], corners[(e + 1) % 4], crossing)) ++points;
        }
        if (points > 2) win::DebugOutput("LandSystemClass: FindAgainstLine() - more than 2 intersections.\n");
        if (points > 0 && Blocks(tile, start, end, true)) return true;
    }
    return false;
}

// Answers yes or no without recording hits, so the order of the tiles does not affect the result.
// It relies on the spheres already stored in the tiles.
bool LandSystemClass::SegmentBlocked(const Vec3& start, const Vec3& end) {
    for (const auto& tile : tiles_)
        if (LineNearSphere(start, end, tile->sphere) && Blocks(*tile, start, end, false)) return true;
    return false;
}
