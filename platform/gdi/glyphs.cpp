// Glyph rasterising over FreeType: faces, extents and coverage.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "gdi/gdi.h"

namespace gdi {

// Turns characters of one face into pixel extents and 8-bit coverage through FreeType. Create
// opens the library and face, fixes pixel size and slant once, and derives the ascent and descent
// that CharExtent and DrawChar rely on. Both of those load into the face's single glyph slot, so a
// new load overwrites the last one and calls on one Font must not overlap across threads.
struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first: FT_Done_FreeType destroys the faces its library still holds, so the
    // other order would free the face twice. The null checks cover a Create that failed part way.
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    // The glyph of ch in the face's slot; false when the face has none to give.
    bool Load(char16_t ch, FT_Int32 flags) const {
        return FT_Load_Char(face, FT_ULong(ch), flags) == 0;
    }
};

namespace {
// FreeType gives 26.6 fixed point, 64 units to the pixel: 416 is 6.5 pixels, and (416 + 32) >> 6
// rounds it to 7.
int Round26(FT_Pos v) { return int((v + 32) >> 6); }
int Ceil26(FT_Pos v) { return int((v + 63) >> 6); }
}  // namespace

std::unique_ptr<Font> Font::Create(const std::string& faceFile, int characterHeight, bool italic,
                                   std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Font> {
        if (error) *error = why;
        return nullptr;
    };
    if (characterHeight <= 0) return fail("character height must be positive");
    std::unique_ptr<Font> font(new Font);
    font->impl_ = std::make_unique<Impl>();
    Impl& im = *font->impl_;
    if (FT_Init_FreeType(&im.library) != 0) return fail("FreeType cannot start");
    if (FT_New_Face(im.library, faceFile.c_str(), 0, &im.face) != 0)
        return fail("cannot read face " + faceFile);
    if (!FT_IS_SCALABLE(im.face)) return fail("face is not scalable: " + faceFile);
    if (FT_Set_Pixel_Sizes(im.face, 0, FT_UInt(characterHeight)) != 0)
        return fail("face cannot take that height: " + faceFile);
    if (italic) {
        // The slant GDI gives a face that has no italic of its own.
        FT_Matrix shear{0x10000, 0x3400, 0, 0x10000};
        FT_Set_Transform(im.face, &shear, nullptr);
    }
    font->ascent_ = Ceil26(im.face->size->metrics.ascender);
    // The descender is negative below the baseline, so it is negated first; rounding up keeps a
    // partial pixel row inside the cell.
    font->descent_ = Ceil26(-im.face->size->metrics.descender);
    return font;
}

Font::~Font() = default;

bool Font::HasGlyph(char16_t ch) const { return FT_Get_Char_Index(impl_->face, FT_ULong(ch)) != 0; }

void Font::CharExtent(char16_t ch, int* cx, int* cy) const {
    *cx = impl_->Load(ch, FT_LOAD_DEFAULT) ? std::max(0, Round26(impl_->face->glyph->advance.x)) : 0;
    *cy = CellHeight();
}

void Font::DrawChar(Canvas& canvas, char16_t ch, int x, int y) const {
    int cx, cy;
    CharExtent(ch, &cx, &cy);
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + cx, canvas.width), bottom = std::min(y + cy, canvas.height);
    for (int row = top; row < bottom; ++row)
        std::fill_n(&canvas.pixels[size_t(row) * size_t(canvas.width) + size_t(left)],
                    std::max(0, right - left), uint8_t(0));
    if (!impl_->Load(ch, FT_LOAD_RENDER)) return;
    const FT_GlyphSlot slot = impl_->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // A character without ink, such as a space, has no buffer to copy, and its cell stays cleared.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || !bm.buffer) return;
    // bitmap_top counts upwards from the baseline, which lies ascent_ rows below y, hence the
    // subtraction.
    int ox = x + slot->bitmap_left, oy = y + ascent_ - slot->bitmap_top;
    for (int r = 0; r < int(bm.rows); ++r) {
        int py = oy + r;
        if (py < top || py >= bottom) continue;
        const uint8_t* src = bm.buffer + r * bm.pitch;
        for (int c = 0; c < int(bm.width); ++c) {
            int px = ox + c;
            if (px < left || px >= right) continue;
            canvas.pixels[size_t(py) * size_t(canvas.width) + size_t(px)] = src[c];
        }
    }
}

}  // namespace gdi
