#pragma once
// LandSystemClass: the ground of the battlefield. It owns the height field,
// the land tiles (180 x 180-unit patches with ready-made meshes in three
// levels of detail) and the land textures; each tick it picks the 19 x 19
// tiles around the camera, each frame it draws the visible ones straight
// through the device, and it answers segment hit tests against the ground.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "environment/collideable.h"
#include "environment/height_field.h"
#include "environment/land_textures.h"
#include "environment/render_list.h"
#include "environment/update_list.h"
#include "gfx/device.h"

namespace world { class Source; struct Tile; }
namespace QV_Util { class Texture; }

class LandSystemClass;

// Position, normal and three texture-coordinate sets, as the device draws.
struct LandVertex {
    float x, y, z, nx, ny, nz;
    float u0, v0, u1, v1, u2, v2;
};
static_assert(sizeof(LandVertex) == 48);

struct LandTileLevel {
    std::vector<LandVertex> vertices;  // at most 361
    std::vector<uint16_t> indices;     // at most 1944, each below the vertex count
};

struct LandTile {
    LandSystemClass* owner = nullptr;
    int32_t column = 0, row = 0;
    LandTileLevel levels[world::kTileLevels];
    float origin[3] = {};
    int32_t texture = 0;
    uint8_t visible = 0;
    int32_t level = 0;
    BoundingSphere sphere;

    // From the decoded record: texture coordinates filled in, the sphere
    // computed.
    void Assign(const world::Tile& record);
    // The box of level 0's 361 vertex slots (slots not read count as the
    // origin); the radius is its whole diagonal.
    void ComputeSphere();
};

class LandSystemClass : public Collideable, public Renderable, public Updateable {
public:
    static constexpr int kWindow = 19;
    static constexpr float kTileSize = 180.0f;

    LandSystemClass();
    ~LandSystemClass() override;

    bool HitSegment(const Vec3& start, const Vec3& end) override { return FindAgainstLine(start, end); }
    bool SegmentBlocked(const Vec3& start, const Vec3& end) override;
    void RecomputeBounds() override {}
    void Render() override;
    int Query() override { return -1; }
    void Update(float seconds) override;
    bool HasTiles() const { return !tiles_.empty(); }
    // A rectangle of the target outside which every pixel of the device's
    // viewport surely shows this land as drawn with the device's view and
    // projection (the whole viewport when that cannot be told).
    gfx::Device::Cut NotSurelyLand(const gfx::Device& device) const;
    // Opaque ground drawn after the land all round it (the world skirt): a
    // square about (centreX, centreZ) from its hole's half-size `inner` out
    // to `outer`, nowhere lower than `floor`. The sky behind the land is
    // left out where that ground surely covers it too. The skirt gives it
    // each frame it draws; the land's next draw uses it once.
    struct GroundBeyond {
        float centreX = 0, centreZ = 0, inner = 0, outer = 0, floor = 0;
    };
    void SetGroundBeyond(const GroundBeyond* ground);
    // NotSurelyLand, counting that ground too where it surely shows.
    gfx::Device::Cut NotSurelyGround(const gfx::Device& device, const GroundBeyond* beyond) const;

    // Reads the land chunk's payload; its texture block is laid out by the
    // file's version. False (and the land left empty) when the chunk is not
    // valid.
    bool Read(world::Source& file, int32_t version);
    // Hits of the segment with the first tile it meets go to HitList.
    bool FindAgainstLine(const Vec3& start, const Vec3& end);
    // The loaded land in 180-unit tiles.
    int TilesX() const { return tilesX_; }
    int TilesZ() const { return tilesZ_; }
    // Frees the tiles, the heights and the textures (per battle).
    void Clear();

    // Fills the window around a camera at (x, z).
    void PlaceWindow(float cameraX, float cameraZ);
    // Window slot (row, column), 0..18; null where the window leaves the land.
    const LandTile* WindowSlot(int row, int column) const;
    const LandTile* Tile(int column, int row) const { return TileAt(column, row); }
    const HeightFieldClass& Heights() const { return heights_; }
    LandTextureSet& Textures() { return textures_; }

private:
    LandTile* TileAt(int column, int row) const;
    void DrawTiles(gfx::Device& device);
    // The visible tiles nearest the eye first, each with its triangles
    // nearest first, so the depth test spares the shading of what nearer
    // ground hides; the picture is the same in any order.
    void OrderNearFirst(std::vector<LandTile*>& tiles, const Vec3& eye);
    const std::vector<uint16_t>& NearFirstIndices(const LandTileLevel& level, const Vec3& eye);
    // How many of the triangles last ordered near first lie nearer than the
    // reach of the detail texture's noise.
    size_t TrianglesWithDetail() const;
    // The detail texture's mean, one texel, for the ground beyond that
    // reach; null without a detail texture.
    gfx::Texture* DetailMean(gfx::Device& device);
    bool Blocks(LandTile& tile, const Vec3& start, const Vec3& end, bool record);

    LandTile* window_[kWindow * kWindow] = {};
    std::vector<std::unique_ptr<LandTile>> tiles_;
    int32_t tilesX_ = 0, tilesZ_ = 0;
    LandTextureSet textures_;
    HeightFieldClass heights_;
    QV_Util::Texture* detail_ = nullptr;
    std::unique_ptr<gfx::Texture> detailMean_;
    float lowest_ = 0, highest_ = 0;  // of every vertex of the land
    // Per 10 x 10 cell of the land, row by row: a height the ground of
    // every level lies at or above there.
    std::vector<float> cellFloor_;
    std::optional<GroundBeyond> beyond_;
    void ComputeFloors();
    std::vector<uint16_t> nearFirst_;
    std::vector<std::pair<float, int>> triangleOrder_;
};
