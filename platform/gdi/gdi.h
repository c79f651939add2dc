#pragma once
// platform/gdi: what the game asks of GDI, which is rasterising the glyphs
// of a font face into a bitmap (for font textures), over FreeType.
//
// A `Font` is what CreateFont makes: a face file at a character height in
// pixels (the em height; GDI's negative height), antialiased, optionally
// slanted. Its cell height is ascent plus descent (GDI's text height), and
// the extent of one character is its advance width by that cell height (what
// GetTextExtentPoint32 answers for a one-character text). `DrawChar` is an
// opaque, clipped ExtTextOut of white text on black into an 8-bit coverage
// canvas (a white-on-black DIB holds the same coverage in every channel).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gdi {

// Top row first, one coverage byte (0 none .. 255 full) a pixel.
struct Canvas {
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    int width, height;
    std::vector<uint8_t> pixels;
    uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class Font {
public:
    // Null with a one-line reason in *error when the file cannot be read
    // as a scalable face or the height is not positive.
    static std::unique_ptr<Font> Create(const std::string& faceFile, int characterHeight,
                                        bool italic, std::string* error = nullptr);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int CellHeight() const { return ascent_ + descent_; }
    // True when the face has a glyph of its own for the character.
    bool HasGlyph(char16_t ch) const;
    // Advance width (whole pixels) and cell height of one character.
    void CharExtent(char16_t ch, int* cx, int* cy) const;
    // Clears the cell (x, y, x + cx, y + cy) and draws the character with
    // its cell's top-left at (x, y); nothing lands outside the cell or the
    // canvas.
    void DrawChar(Canvas& canvas, char16_t ch, int x, int y) const;

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int ascent_ = 0, descent_ = 0;
};

}  // namespace gdi
