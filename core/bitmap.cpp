// Screen bitmaps: cutting pictures into tiles, the tile geometry and drawing.
#include "core/bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/angles.h"
#include "core/draw_device.h"
#include "core/missing_files.h"
#include "gfx/device.h"

namespace QV_Util {

QV_DEFINE_CLASS(Bitmap, "Bitmap", Object)

namespace {

// Doubles from 1 until n fits: 200 gives 256, 256 stays 256, and zero or less gives 1. It is
// called with tile sizes, at most kTileSize.
int32_t PowerOfTwoAtLeast(int32_t n) {
    int32_t p = 1;
    while (p < n) p *= 2;
    return p;
}

// The size of the last tile of a row or column: the remainder, or a whole tile.
int32_t LastTileSize(int32_t pictureSize) {
    // A remainder of 0 means the last tile is full, not empty.
    int32_t rest = pictureSize % Bitmap::kTileSize;
    return rest == 0 ? Bitmap::kTileSize : rest;
}

// Two triangles over corners numbered left-top 0, right-top 1, left-bottom 2, right-bottom 3.
// Every corner array here must keep that order.
const uint16_t kQuadIndices[6] = {0, 3, 2, 0, 1, 3};

// True when the rectangles share a pixel (an empty one shares none).
bool Overlap(const PixelRect& a, const PixelRect& b) {
    // Strict comparisons, so rectangles that only touch do not overlap: one ending at 10 and one
    // starting at 10 share nothing.
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// A quad for a piece of a tile placed on `whole`, each corner with the
// texture coordinate the whole tile's quad has there (uv: left, top, right,
// bottom); the tile's own edges keep theirs exactly.
void AddPiece(const PixelRect& piece, const PixelRect& whole, const std::array<float, 4>& uv, gfx::Color colour,
              std::vector<gfx::ScreenVertex>& vertices, std::vector<uint16_t>& indices) {
    // Used as divisors below, so the whole rectangle must not be empty; WholePixelTile hands out
    // no empty one.
    const float width = float(whole.right - whole.left), height = float(whole.bottom - whole.top);
    auto u = [&](int32_t x) {
        // Linear between the edges: on a tile from 0 to 256 with u from 0 to 1, x = 64 gets 0.25.
        return x == whole.right ? uv[2] : uv[0] + (uv[2] - uv[0]) * float(x - whole.left) / width;
    };
    auto v = [&](int32_t y) {
        return y == whole.bottom ? uv[3] : uv[1] + (uv[3] - uv[1]) * float(y - whole.top) / height;
    };
    // Each piece's indices start at its own first vertex, so the second piece uses 4, 7, 6, 4, 5,
    // 7. They are 16 bits wide, and the caller keeps the vertex count within that.
    const auto base = uint16_t(vertices.size());
    const int32_t xs[4] = {piece.left, piece.right, piece.left, piece.right};
    const int32_t ys[4] = {piece.top, piece.top, piece.bottom, piece.bottom};
    // The half-pixel shift must be the same as for whole tiles in Draw, or a cut tile would sit
    // beside its neighbours out of line.
    for (int k = 0; k < 4; ++k)
        vertices.push_back({float(xs[k]) - 0.5f, float(ys[k]) - 0.5f, 0.0f, 2.0f, colour, u(xs[k]), v(ys[k])});
    for (uint16_t index : kQuadIndices) indices.push_back(uint16_t(base + index));
}

}  // namespace

Bitmap::Bitmap(const String& name, int32_t flags, const String& maskName)
    : fileName(name), loadFlags(flags) {
    int32_t w = 0, h = 0;
    if (!Texture::GetImageSize(fileName, w, h)) {
        // One that is there but cannot be read is a damaged installation:
        // worth a line, as a missing screen would otherwise show nothing.
        String present = fileName;
        // Searches with a copy, so fileName keeps the name it was given. A picture that is not
        // found at all is passed over without a report.
        if (Texture::FindFullResFile(present))
            ReportUnreadableFile(present.GetNarrow(), "the picture is drawn as nothing");
        return;
    }
    loaded = true;
    destRect = {0, 0, w, h};
    sourceRect = {0, 0, w, h};
    // Rounded up: a picture exactly one tile wide has one column, and one pixel more makes two.
    tilesAcross = (w + kTileSize - 1) / kTileSize;
    tilesDown = (h + kTileSize - 1) / kTileSize;
    tileCount = tilesAcross * tilesDown;
    tiles.resize(size_t(tileCount));
    for (int32_t r = 0; r < tilesDown; ++r)
        for (int32_t c = 0; c < tilesAcross; ++c) {
            Tile& t = tiles[size_t(c + r * tilesAcross)];
            // Only the last column and row can be smaller. The texture is then rounded up to a
            // power of two, so it can be larger than the piece of picture in it, and coordinates
            // must be divided by the texture's size.
            int32_t pw = c == tilesAcross - 1 ? LastTileSize(w) : kTileSize;
            int32_t ph = r == tilesDown - 1 ? LastTileSize(h) : kTileSize;
            t.width = PowerOfTwoAtLeast(pw);
            t.height = PowerOfTwoAtLeast(ph);
            t.rect = {kTileSize * c, kTileSize * r, kTileSize * c + pw, kTileSize * r + ph};
            t.texture = Texture::LoadTile(fileName, t.width, t.height, t.rect, loadFlags | TextureTile, maskName);
            // The bitmap's own reference, given back in the destructor. A tile whose texture did
            // not load stays in the list and is skipped when drawing.
            if (t.texture) t.texture->AddRef();
        }
}

Bitmap::~Bitmap() {
    for (Tile& t : tiles)
        if (t.texture) {
            t.texture->Release();
            t.texture = nullptr;
        }
}

// Clips each tile to sourceRect, maps what is left onto destRect and turns it about the centre of
// destRect. Results are kept in the tiles, so anything that changes the rectangles or the angle
// must set dirty; users of the tiles call this first when it is set.
void Bitmap::UpdateGeometry() {
    const PixelRect& s = sourceRect;
    const PixelRect& d = destRect;
    const float sw = float(s.right - s.left), sh = float(s.bottom - s.top);
    const bool degenerate = s.right - s.left < 1 || s.bottom - s.top < 1;
    const float radians = float(angle) * RadiansPerDegree;
    const float cosA = std::cos(radians), sinA = std::sin(radians);
    const float cx = float(d.left + d.right) / 2, cy = float(d.top + d.bottom) / 2;
    for (Tile& tile : tiles) {
        const PixelRect& t = tile.rect;
        // The source edges are clamped into the tile. For a tile from 256 to 512, a source of 300
        // to 400 keeps 300 and 400, while a source of 0 to 200 clamps both edges to 256 and the
        // tile is hidden.
        int32_t a = std::min(std::max(s.left, t.left), t.right);
        int32_t dd = std::min(std::max(s.right, t.left), t.right);
        int32_t e = std::min(std::max(s.top, t.top), t.bottom);
        int32_t h = std::min(std::max(s.bottom, t.top), t.bottom);
        tile.visible = dd - a >= 1 && h - e >= 1;
        if (!tile.visible) continue;
        // Relative to the texture, not to the piece of picture: 88 pixels shown in a texture 128
        // wide end at 88 / 128 = 0.6875.
        tile.leftU = float(a - t.left) / float(tile.width);
        tile.rightU = float(dd - t.left) / float(tile.width);
        tile.topV = float(e - t.top) / float(tile.height);
        tile.bottomV = float(h - t.top) / float(tile.height);
        const int32_t xs[4] = {a, dd, a, dd}, ys[4] = {e, e, h, h};
        for (int k = 0; k < 4; ++k) {
            Corner c;
            if (!degenerate) {
                // With a source from 0 to 800 and a destination from 0 to 1024, picture column 200
                // lands at 200 / 800 * 1024 = 256.
                c.x = float(xs[k] - s.left) / sw * float(d.right - d.left) + float(d.left);
                c.y = float(ys[k] - s.top) / sh * float(d.bottom - d.top) + float(d.top);
            }
            // Skipped at angle 0, which spares the corners the rounding of the turn;
            // WholePixelTile needs them to be exact whole numbers.
            if (angle != 0) {
                float px = c.x - cx, py = c.y - cy;
                c.x = px * cosA - py * sinA + cx;
                c.y = px * sinA + py * cosA + cy;
            }
            tile.corners[k] = c;
        }
    }
    dirty = false;
}

// Answers true only when every pixel of the area is certain to be covered, and false in any doubt,
// so a false does not mean that something shows through.
bool Bitmap::CoversOpaquely(const PixelRect& area) {
    if (!loaded || alpha < 1.0f || angle != 0) return false;
    // Four times -1 stands for no clipping. Any other value counts as a clip, even one that would
    // not cut anything.
    if (clipRect.left != -1 || clipRect.top != -1 || clipRect.right != -1 || clipRect.bottom != -1) return false;
    if (destRect.left != area.left || destRect.top != area.top || destRect.right != area.right ||
        destRect.bottom != area.bottom)
        return false;
    // The visible flags tested below are only right after the geometry has been brought up to
    // date.
    if (dirty) UpdateGeometry();
    for (const Tile& tile : tiles) {
        const gfx::Texture* surface = tile.texture ? tile.texture->GetSurface() : nullptr;
        // R5G6B5 has no alpha bits, so such a tile cannot be see-through. A tile left out by the
        // source rectangle also gives false.
        if (!tile.visible || !surface || surface->Format() != gfx::PixelFormat::R5G6B5) return false;
    }
    // With no tiles the loop above finds nothing wrong, yet nothing would be drawn.
    return tileCount > 0;
}

std::optional<PixelRect> Bitmap::WholePixelTile(const Tile& tile) const {
    if (angle != 0) return std::nullopt;
    // Corners 0 and 3 are opposite ones, enough to describe a tile that is not turned.
    const Corner& a = tile.corners[0];
    const Corner& b = tile.corners[3];
    const auto whole = [](float f) { return std::abs(f) < 1e6f && f == std::floor(f); };
    // The limit of 1e6 keeps the casts to int32 in range and also turns away NaN. Mirrored and
    // empty rectangles are refused, as AddPiece divides by the width and height.
    if (!whole(a.x) || !whole(a.y) || !whole(b.x) || !whole(b.y) || a.x >= b.x || a.y >= b.y) return std::nullopt;
    return PixelRect{int32_t(a.x), int32_t(a.y), int32_t(b.x), int32_t(b.y)};
}

// Tiles touched by a hidden rectangle are cut so that only the rest is drawn; the others go out as
// one quad each. Hidden rectangles are in the same screen pixels as destRect.
bool Bitmap::Draw(int32_t filter, std::span<const PixelRect> hidden) {
    gfx::Device* device = DrawDevice();
    if (!loaded || !device) return false;
    gfx::Device& dev = *device;
    using gfx::RenderState;
    using gfx::StageState;
    gfx::SavedStates saved(dev);
    const uint32_t texFilter = (filter & 1) ? gfx::FilterLinear : gfx::FilterPoint;
    saved.Set(0, StageState::MinFilter, texFilter);
    saved.Set(0, StageState::MagFilter, texFilter);
    // The bitmap's own alpha, carried in the vertex colour, is multiplied with the texture's, so
    // both can make a pixel transparent.
    saved.Set(0, StageState::AlphaArg1, gfx::ArgDiffuse);
    saved.Set(0, StageState::AlphaArg2, gfx::ArgTexture);
    saved.Set(0, StageState::AlphaOp, gfx::OpModulate);
    saved.Set(RenderState::AlphaBlendEnable, 1);
    saved.Set(RenderState::SrcBlend, gfx::BlendSrcAlpha);
    saved.Set(RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    saved.Set(RenderState::ZWriteEnable, 0);
    saved.Set(RenderState::ZEnable, 0);
    // Culling is not put back: the bitmap leaves it clockwise.
    dev.SetRenderState(RenderState::CullMode, gfx::CullNone);

    // Alpha outside 0..1 would not fit the colour's top byte.
    const int a = int(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    const gfx::Color colour = gfx::MakeColor(red, green, blue, a);
    if (dirty) UpdateGeometry();

    // The clip works through the viewport, so tile corners and texture coordinates need no change
    // for it.
    const bool clipped = !(clipRect.left == -1 && clipRect.top == -1 && clipRect.right == -1 &&
                           clipRect.bottom == -1);
    if (clipped)
        saved.SetViewport({clipRect.left, clipRect.top, clipRect.right - clipRect.left,
                           clipRect.bottom - clipRect.top, 0.0f, 1.0f});

    // In this mode the list is dropped and each visible tile is drawn whole.
    if (dev.PlainDrawing()) hidden = {};
    // Declared outside the loop so that their memory is used again from tile to tile.
    std::vector<gfx::ScreenVertex> pieceVertices;
    std::vector<uint16_t> pieceIndices;
    for (const Tile& tile : tiles) {
        if (!tile.visible || !tile.texture) continue;
        // Empty for a turned tile or one with corners between pixels; such a tile is drawn whole
        // even where it is hidden.
        const std::optional<PixelRect> whole = hidden.empty() ? std::nullopt : WholePixelTile(tile);
        const auto overWhole = [&](const PixelRect& h) { return Overlap(h, *whole); };
        if (whole && std::any_of(hidden.begin(), hidden.end(), overWhole)) {
            const std::vector<PixelRect> pieces = SubtractRects(*whole, hidden);
            // The hidden rectangles cover the whole tile, so there is nothing to draw.
            if (pieces.empty()) continue;
            // One draw for the pieces, however many.
            if (pieces.size() * 4 <= 65536) {
                pieceVertices.clear();
                pieceIndices.clear();
                for (const PixelRect& piece : pieces)
                    AddPiece(piece, *whole, {tile.leftU, tile.topV, tile.rightU, tile.bottomV}, colour,
                             pieceVertices, pieceIndices);
                dev.SetTexture(0, tile.texture->GetSurface());
                dev.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfScreen, pieceVertices.data(),
                                         int(pieceVertices.size()), pieceIndices.data(), int(pieceIndices.size()));
                continue;
            }
        }
        // Also reached by a tile cut into more than 16384 pieces, whose four vertices each would
        // go past what 16-bit indices can address.
        const float us[4] = {tile.leftU, tile.rightU, tile.leftU, tile.rightU};
        const float vs[4] = {tile.topV, tile.topV, tile.bottomV, tile.bottomV};
        gfx::ScreenVertex v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = {tile.corners[k].x - 0.5f, tile.corners[k].y - 0.5f, 0.0f, 2.0f, colour, us[k], vs[k]};
        dev.SetTexture(0, tile.texture->GetSurface());
        dev.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfScreen, v, 4, kQuadIndices, 6);
    }

    dev.SetRenderState(RenderState::CullMode, gfx::CullCW);
    return true;
}

// Cuts the rectangle into bands at the holes' top and bottom edges and collects the gaps in each
// band from left to right. A 10 x 10 square at the origin with a hole from (2, 3) to (5, 6) gives
// four pieces: the full rows 0 to 3, columns 0 to 2 and 5 to 10 of rows 3 to 6, and the full rows
// 6 to 10. The pieces do not overlap.
std::vector<PixelRect> SubtractRects(const PixelRect& from, std::span<const PixelRect> holes) {
    std::vector<PixelRect> out;
    if (from.left >= from.right || from.top >= from.bottom) return out;
    std::vector<PixelRect> cutting;
    std::vector<int32_t> edges{from.top, from.bottom};
    for (const PixelRect& h : holes) {
        if (!Overlap(h, from)) continue;
        // Trimmed to the rectangle, so no edge or gap can fall outside it.
        const PixelRect c{std::max(h.left, from.left), std::max(h.top, from.top), std::min(h.right, from.right),
                          std::min(h.bottom, from.bottom)};
        cutting.push_back(c);
        edges.push_back(c.top);
        edges.push_back(c.bottom);
    }
    if (cutting.empty()) return {from};
    std::sort(edges.begin(), edges.end());
    // Holes often share edges; a repeated one would make a band of no height.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // The sweep below moves only to the right, so it must meet the holes in order of their left
    // edges.
    std::sort(cutting.begin(), cutting.end(), [](const PixelRect& a, const PixelRect& b) { return a.left < b.left; });
    // The rectangles of the band above, still open to grow down.
    size_t openFrom = 0;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int32_t top = edges[e], bottom = edges[e + 1];
        std::vector<std::pair<int32_t, int32_t>> spans;
        int32_t x = from.left;
        for (const PixelRect& c : cutting) {
            // No hole edge lies inside a band, so a hole either spans its full height or misses
            // it.
            if (c.top > top || c.bottom < bottom) continue;
            if (c.left > x) spans.emplace_back(x, c.left);
            // A hole can lie inside a wider one before it: after 0 to 8, a hole from 2 to 4 must
            // leave x at 8.
            x = std::max(x, c.right);
        }
        if (x < from.right) spans.emplace_back(x, from.right);
        const size_t openCount = out.size() - openFrom;
        // The band joins the one above when both have the same gaps. Holes over columns 0 to 2 in
        // rows 0 to 5 and 5 to 9 then leave one tall piece beside them, not two.
        bool same = openCount == spans.size();
        for (size_t k = 0; same && k < spans.size(); ++k)
            same = out[openFrom + k].left == spans[k].first && out[openFrom + k].right == spans[k].second &&
                   out[openFrom + k].bottom == top;
        if (same) {
            for (size_t k = 0; k < spans.size(); ++k) out[openFrom + k].bottom = bottom;
            continue;
        }
        // A fully covered band adds no pieces, so nothing stays open and the pieces above it
        // cannot grow across it.
        openFrom = out.size();
        for (const auto& [left, right] : spans) out.push_back({left, top, right, bottom});
    }
    return out;
}

}  // namespace QV_Util
