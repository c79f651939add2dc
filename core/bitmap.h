#pragma once
// QV_Util::Bitmap, a 2D picture on the screen: every window background,
// button image, cursor, map picture and fade of the interface.
//
// The picture is cut into tiles of at most 256 x 256 pixels, each a shared
// Texture of power-of-two size, drawn as pre-transformed quads through the
// device with a colour and alpha, a source and a destination rectangle, an
// optional clip rectangle and rotation. Holders write the fields directly
// and set `dirty` after changing a rectangle or the angle; colour and alpha
// are taken at every draw.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/object.h"
#include "core/texture.h"

namespace QV_Util {

class Bitmap : public Object {
    QV_DECLARE_CLASS(Bitmap)

public:
    static constexpr int kMaxTiles = 12;  // 4 x 3 tiles hold the largest picture read
    static constexpr int kTileSize = 256;

    struct Corner {
        float x = 0, y = 0;
    };

    // Looks the picture up in the full-resolution folders; a picture that is
    // missing or too large leaves the bitmap not loaded (it draws nothing).
    Bitmap(const String& fileName, int32_t flags = 0, const String& maskName = String());
    ~Bitmap() override;

    // False when not loaded; filter bit 0 selects linear (1) or point (0).
    // Pixels inside the hidden rectangles (ones that later draws cover
    // opaquely) are left out of tiles placed on whole pixels; the rest come
    // out as a whole draw would make them.
    bool Draw(int32_t filter, std::span<const PixelRect> hidden = {});
    // Recomputes tile visibility, texture coordinates and screen corners.
    void UpdateGeometry();
    // True when a draw would hide every pixel of the rectangle under it:
    // placed on it unrotated and unclipped, at full alpha, every tile drawn
    // and without alpha bits.
    bool CoversOpaquely(const PixelRect& area);

    String fileName;
    int32_t loadFlags = 0;
    bool dirty = true;
    bool loaded = false;
    int32_t tilesAcross = 0, tilesDown = 0, tileCount = 0;
    float alpha = 1.0f;
    int32_t red = 255, green = 255, blue = 255;
    PixelRect destRect;
    PixelRect sourceRect;
    PixelRect clipRect{-1, -1, -1, -1};  // all -1: no clipping
    // One per tile (at most kMaxTiles), index column + row x across; only
    // as many as the picture needs, so that a small button holds one.
    struct Tile {
        int32_t width = 0, height = 0;  // texture size
        PixelRect rect;                 // in the picture
        Texture* texture = nullptr;     // holds a reference
        bool visible = false;
        float leftU = 0, topV = 0, rightU = 0, bottomV = 0;
        Corner corners[4];  // top-left, top-right, bottom-left, bottom-right
    };
    std::vector<Tile> tiles;
    int32_t angle = 0;  // degrees, clockwise on the screen

private:
    // The tile's screen rectangle when it lies unrotated on whole pixels.
    std::optional<PixelRect> WholePixelTile(const Tile& tile) const;
};

// The part of `from` outside every hole, as rectangles that do not overlap
// (left and top inside, right and bottom outside), band by band from the top,
// left to right; a band's rectangle grows down while the bands below it have
// the same span.
std::vector<PixelRect> SubtractRects(const PixelRect& from, std::span<const PixelRect> holes);

}  // namespace QV_Util
