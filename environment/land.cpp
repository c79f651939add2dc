// The land: tiles, window, drawing and hit tests.
#include "environment/land.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

constexpr int kHalfWindow = LandSystemClass::kWindow / 2;
constexpr float kDetailRepeat = 10.0f;
constexpr int32_t kDetailFlags = QV_Util::TextureMipFiles | QV_Util::TextureStage1;

}  // namespace

void LandTile::Assign(const world::Tile& record) {
    column = record.column, row = record.row;
    const float left = float(column) * LandSystemClass::kTileSize, top = float(row) * LandSystemClass::kTileSize;
    for (int l = 0; l < world::kTileLevels; ++l) {
        const world::TileLevel& in = record.levels[l];
        LandTileLevel& out = levels[l];
        out.vertices.resize(in.vertices.size() / 6);
        for (size_t k = 0; k < out.vertices.size(); ++k) {
            const float* p = &in.vertices[6 * k];
            LandVertex& v = out.vertices[k];
            v.x = p[0], v.y = p[1], v.z = p[2], v.nx = p[3], v.ny = p[4], v.nz = p[5];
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
    sphere.SetRadius(Length(hi - lo));
}

LandSystemClass::LandSystemClass()
    : Collideable(CollideLand), Renderable(-900, "LandSystem"), Updateable(1, "LandSystem") {
    detail_ = QV_Util::Texture::Load("detail.bmp", kDetailFlags);
    if (detail_) detail_->AddRef();
}

LandSystemClass::~LandSystemClass() {
    Clear();
    if (detail_) detail_->Release();
}

void LandSystemClass::Clear() {
    std::fill(std::begin(window_), std::end(window_), nullptr);
    tilesX_ = tilesZ_ = 0;
    tiles_.clear();
    heights_.Clear();
    textures_.Clear();
}

bool LandSystemClass::Read(world::Source& file, int32_t version) {
    Clear();
    world::Land land;
    if (!world::ReadLand(file, version, land)) return false;
    for (size_t i = 0; i < land.textures.size(); ++i) {
        const world::LandTexture& t = land.textures[i];
        if (!t.refused) continue;
        char text[160];
        std::snprintf(text, sizeof text, "LandSystemClass::Read() - Land texture %zu level %zu is %d x %d pixels; not loaded.\n",
                      i / world::kTileLevels, i % world::kTileLevels, t.width, t.height);
        win::DebugOutput(text);
    }
    tilesX_ = land.tilesX, tilesZ_ = land.tilesZ;
    heights_.Assign(land.heightWidth, land.heightDepth, std::move(land.heights));
    tiles_.reserve(land.tiles.size());
    for (const world::Tile& record : land.tiles) {
        auto tile = std::make_unique<LandTile>();
        tile->owner = this;
        tile->Assign(record);
        tiles_.push_back(std::move(tile));
    }
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    textures_.Read(land, file.Path(), version, objects.textureManager);
    return true;
}

LandTile* LandSystemClass::TileAt(int column, int row) const {
    if (column < 0 || column >= tilesX_ || row < 0 || row >= tilesZ_) return nullptr;
    return tiles_[size_t(row) * size_t(tilesX_) + size_t(column)].get();
}

const LandTile* LandSystemClass::WindowSlot(int row, int column) const {
    if (row < 0 || row >= kWindow || column < 0 || column >= kWindow) return nullptr;
    return window_[row * kWindow + column];
}

void LandSystemClass::PlaceWindow(float cameraX, float cameraZ) {
    // Far cameras only need an empty window, so the sums are kept in range.
    const int32_t firstColumn = std::clamp(TruncateCoordinate(cameraX / kTileSize), -1000000, 1000000) - kHalfWindow;
    const int32_t firstRow = std::clamp(TruncateCoordinate(cameraZ / kTileSize), -1000000, 1000000) - kHalfWindow;
    for (int r = 0; r < kWindow; ++r) {
        for (int c = 0; c < kWindow; ++c) {
            LandTile* tile = TileAt(firstColumn + c, firstRow + r);
            window_[r * kWindow + c] = tile;
            if (!tile) continue;
            tile->origin[0] = float(tile->column) * kTileSize;
            tile->origin[1] = 0;
            tile->origin[2] = float(tile->row) * kTileSize;
            tile->level = 0;
        }
    }
}

void LandSystemClass::Update(float) {
    if (WorldHeld() || tiles_.empty()) return;
    float x, y, z;
    GetEnvironmentCamera(&x, &y, &z);
    PlaceWindow(x, z);
    textures_.Age();
}

void LandSystemClass::Render() {
    gfx::Device* device = EnvironmentDevice();
    if (device && !tiles_.empty()) DrawTiles(*device);
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    if (env.sky) env.sky->DrawBehindLand();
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
    device->SetStageState(0, gfx::StageState::Address, gfx::AddressClamp);
    if (detail_ && detail_->GetSurface()) {
        device->SetStageState(1, gfx::StageState::TexCoordIndex, 1);
        device->SetStageState(1, gfx::StageState::ColorOp, gfx::OpAddSigned);
        device->SetStageState(1, gfx::StageState::ColorArg1, gfx::ArgTexture);
        device->SetStageState(1, gfx::StageState::ColorArg2, gfx::ArgCurrent);
        device->SetStageState(1, gfx::StageState::MinFilter, gfx::FilterLinear);
        device->SetStageState(1, gfx::StageState::MagFilter, gfx::FilterLinear);
        device->SetTexture(1, detail_->GetSurface());
    }
    device->SetTransform(gfx::Transform::World, gfx::Matrix::Identity());

    gfx::Sphere spheres[kWindow * kWindow];
    int slots[kWindow * kWindow];
    int count = 0;
    for (int k = 0; k < kWindow * kWindow; ++k) {
        if (!window_[k]) continue;
        const BoundingSphere& s = window_[k]->sphere;
        spheres[count] = {{s.centre.x, s.centre.y, s.centre.z}, s.radius};
        slots[count++] = k;
    }
    uint32_t clipped[kWindow * kWindow];
    device->ComputeSphereVisibility(spheres, count, clipped);
    for (int n = 0; n < count; ++n) window_[slots[n]]->visible = clipped[n] == 0;

    for (LandTile* tile : window_) {
        if (!tile || !tile->visible) continue;
        const LandTileLevel& level = tile->levels[tile->level];
        if (level.indices.empty()) continue;
        ManagedTexture* texture = textures_.Find(tile->texture, tile->level);
        device->SetTexture(0, texture ? texture->surface.get() : nullptr);
        device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured3, level.vertices.data(),
                                     int(level.vertices.size()), level.indices.data(), int(level.indices.size()));
    }

    device->SetStageState(1, gfx::StageState::ColorOp, gfx::OpDisable);
}

bool LandSystemClass::Blocks(LandTile& tile, const Vec3& start, const Vec3& end, bool record) {
    const LandTileLevel& level = tile.levels[0];
    const int triangles = int(level.indices.size() / 3);
    if (record)
        return CollectSegmentTriangleHits(start, end, level.vertices.data(), int(sizeof(LandVertex)),
                                          level.indices.data(), triangles, this);
    return SegmentHitsTriangles(start, end, level.vertices.data(), int(sizeof(LandVertex)), level.indices.data(),
                                triangles);
}

bool LandSystemClass::FindAgainstLine(const Vec3& start, const Vec3& end) {
    for (size_t k = 0; k < tiles_.size(); ++k) {
        LandTile& tile = *tiles_[k];
        tile.ComputeSphere();
        BoundingSphere near;
        near.centre = {float(int(k) % tilesX_) * kTileSize + kTileSize / 2, 0,
                       float(int(k) / tilesX_) * kTileSize + kTileSize / 2};
        near.SetRadius(tile.sphere.radius);
        if (!LineNearSphere(start, end, near)) continue;

        const float x0 = float(tile.column) * kTileSize, z0 = float(tile.row) * kTileSize;
        const float x1 = x0 + kTileSize, z1 = z0 + kTileSize;
        auto inside = [&](const Vec3& p) { return p.x > x0 && p.x <= x1 && p.z > z0 && p.z <= z1; };
        int points = int(inside(start)) + int(inside(end));
        if (points < 2) {
            const Vec3 corners[4] = {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}};
            Vec3 crossing;
            for (int e = 0; e < 4; ++e)
                if (SegmentsCrossXZ(start, end, corners[e], corners[(e + 1) % 4], crossing)) ++points;
        }
        if (points > 2) win::DebugOutput("LandSystemClass: FindAgainstLine() - more than 2 intersections.\n");
        if (points > 0 && Blocks(tile, start, end, true)) return true;
    }
    return false;
}

bool LandSystemClass::SegmentBlocked(const Vec3& start, const Vec3& end) {
    for (const auto& tile : tiles_)
        if (LineNearSphere(start, end, tile->sphere) && Blocks(*tile, start, end, false)) return true;
    return false;
}
