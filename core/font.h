#pragma once
// QV_Util::Font2, the interface's text fonts.
//
// A font is made once per face, size and style: every character of code
// page 1252 is rasterised and packed into one 1024 x 1024 16-bit texture
// whose alpha is the glyph's four-bit coverage (the colour is white), and
// texts are drawn as pre-transformed quads batched in the font's own vertex
// buffer of 300 vertices, between two state blocks recorded once: drawing a
// text allocates nothing. Fonts are shared by their key ("Tahoma20 Bold");
// GetFont returns them without a reference and the holder adds one. A font
// must be released before the device it was made on goes away.
#include <cstdint>
#include <map>
#include <memory>

#include "core/object.h"

namespace gfx {
class Device;
class Texture;
class VertexBuffer;
}  // namespace gfx

namespace QV_Util {

enum FontStyle : int32_t { FontBold = 1, FontItalic = 2, FontZEnable = 4 };
enum TextFlags : int32_t { TextCentre = 1, TextRight = 2, TextLinear = 8 };

class Font2 : public Object {
    QV_DECLARE_CLASS(Font2)

public:
    static constexpr int kVertexCount = 300;
    static constexpr int32_t kTextureSize = 1024;

    // Glyph rectangle in texture coordinates.
    struct GlyphRect {
        float left = 0, top = 0, right = 0, bottom = 0;
    };

    ~Font2() override;

    // The font of that key, made on first request through the environment
    // library's device; null when it cannot be made.
    static Font2* GetFont(const String& face, int32_t size, int32_t style);
    // Forgets the device (the utility library's shutdown calls it).
    static void ShutdownManager();
    // "<face><size>" then " Bold", " Italic", " Z-Enable" for the style bits.
    static String MakeKey(const String& face, int32_t size, int32_t style);

    // Draws text with its top-left at (x, y), or centred on it (TextCentre),
    // or right-aligned to x (TextRight); false for an empty text.
    bool DrawText(const String& text, float x, float y, float scaleX, float scaleY, int32_t flags);
    // Unscaled size in texture pixels; returns the height. A line feed
    // starts a line; other characters below 32 count nothing.
    int32_t MeasureText(const String& text, int32_t& width, int32_t& height) const;
    // The longest run of whole words from the start of text whose width
    // times scaleX is at most width (a word too wide alone is cut), and the
    // text after it.
    void SplitLine(const String& text, float scaleX, int32_t width, String& line, String& rest) const;
    // Splits text into lines of at most width, skips firstLine of them and
    // draws up to lineCount, each size x 1.75 pixels below the previous.
    void DrawWrappedText(const String& text, int32_t x, int32_t y, float scaleX, float scaleY,
                         int32_t width, int32_t lineCount, int32_t firstLine, int32_t flags);

    const String& GetKey() const { return key_; }
    int32_t GetSize() const { return size_; }
    gfx::Texture* GetGlyphTexture() const { return texture_.get(); }
    // False (and an empty rectangle) for a character without a glyph.
    bool GetGlyph(char16_t ch, GlyphRect& rect) const;
    // The height of a line: the space's glyph height in texture pixels.
    float LineHeight() const;

    static Font2* First();
    Font2* Next() const { return next_; }

    // ARGB that every glyph is multiplied by; holders set it before drawing.
    uint32_t color = 0xFFFFFFFF;

private:
    Font2(const String& key, int32_t size, int32_t style);
    bool Build(const String& face);
    float Width(const char16_t* text, size_t count) const;
    int32_t WidestLine(const char16_t* text, size_t count) const;

    String key_;
    int32_t size_ = 0, style_ = 0;
    gfx::Device* device_ = nullptr;
    std::unique_ptr<gfx::Texture> texture_;
    std::unique_ptr<gfx::VertexBuffer> vertices_;
    int32_t textureWidth_ = kTextureSize, textureHeight_ = kTextureSize;
    float scale_ = 1.0f;
    std::map<char16_t, GlyphRect> glyphs_;
    uint32_t savedState_ = 0, drawingState_ = 0;
    Font2* prev_ = nullptr;
    Font2* next_ = nullptr;
};

}  // namespace QV_Util
