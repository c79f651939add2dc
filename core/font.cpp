// Text fonts: building the glyph texture, drawing, measuring and wrapping.
#include "core/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/draw_device.h"
#include "gdi/gdi.h"
#include "gfx/device.h"
#include "win/cp1252.h"
#include "win/paths.h"

namespace QV_Util {

// Builds a texture of glyphs for a face, size and style, and draws, measures and wraps text with
// it. GetFont searches a global linked list by key and builds a font only when the key is new;
// Build fills the atlas and records the states that DrawText uses. Glyph rectangles are kept as
// fractions of the texture, and measuring and drawing both turn them back into pixels, so the two
// agree. The device has to be set before a new font is built and must outlive the fonts, which
// call it when deleted.
QV_DEFINE_CLASS(Font2, "Font2", Object)

namespace {

struct FontManager {
    gfx::Device* device = nullptr;
    bool initialised = false;
    bool hasFormat = false;
    gfx::PixelFormat glyphFormat{};
    Font2* head = nullptr;
};
FontManager g_fonts;

// The faces the game asks for and the files in the installation that serve
// them; an unknown face gets the first, as GDI substitutes a default.
struct FaceFiles {
    const char* face;
    const char* regular;
    const char* bold;
};
const FaceFiles kFaces[] = {
    {"Tahoma", "fonts\\DejaVuSans.ttf", "fonts\\DejaVuSans-Bold.ttf"},
};

std::string FaceFile(const String& face, bool bold) {
    const FaceFiles* chosen = &kFaces[0];
    for (const FaceFiles& f : kFaces)
        if (face == String(f.face)) chosen = &f;
    return win::ResolvePath(bold ? chosen->bold : chosen->regular);
}

// Succeeds even when no format suits, so GetFont tests hasFormat as well. Without a device,
// initialised stays false and the next call tries again.
bool InitManager() {
    FontManager& m = g_fonts;
    if (m.initialised) return true;
    m.device = DrawDevice();
    if (!m.device) return false;
    m.hasFormat = false;
    for (gfx::PixelFormat format : m.device->TextureFormats()) {
        const gfx::PixelFormatInfo& info = gfx::DescribePixelFormat(format);
        uint32_t a = info.alphaMask;
        // Clearing the lowest set bit must leave something, which asks for two or more alpha bits:
        // 0xF000 leaves 0xE000 and passes, 0x8000 leaves 0 and fails. With no break, the last
        // match wins.
        if (info.bits == 16 && a != 0 && (a & (a - 1)) != 0) {
            m.glyphFormat = format;
            m.hasFormat = true;
        }
    }
    m.initialised = true;
    return true;
}

bool IsWhite(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int ChannelShift(uint32_t mask) {
    int s = 0;
    for (; mask && !(mask & 1); mask >>= 1) ++s;
    return s;
}

}  // namespace

String Font2::MakeKey(const String& face, int32_t size, int32_t style) {
    String key = face + String(int(size));
    if (style & FontBold) key += String(" Bold");
    if (style & FontItalic) key += String(" Italic");
    if (style & FontZEnable) key += String(" Z-Enable");
    return key;
}

Font2::Font2(const String& key, int32_t size, int32_t style) : key_(key), size_(size), style_(style) {}

Font2::~Font2() {
    // A font whose Build failed was never linked: it has no prev_ and is not the head, so the head
    // stays as it is.
    if (prev_) prev_->next_ = next_;
    else if (g_fonts.head == this) g_fonts.head = next_;
    if (next_) next_->prev_ = prev_;
    if (device_) {
        if (savedState_) device_->DeleteStateBlock(savedState_);
        if (drawingState_) device_->DeleteStateBlock(drawingState_);
    }
}

Font2* Font2::First() { return g_fonts.head; }

Font2* Font2::GetFont(const String& face, int32_t size, int32_t style) {
    String key = MakeKey(face, size, style);
    for (Font2* f = g_fonts.head; f; f = f->next_)
        if (f->key_ == key) return f;
    if (!InitManager() || !g_fonts.hasFormat) return nullptr;
    auto* font = new Font2(key, size, style);
    // Linked only after Build succeeds, so the search above never finds a half-built font; on
    // failure the destructor deletes the state blocks already recorded.
    if (!font->Build(face)) {
        delete font;
        return nullptr;
    }
    font->next_ = g_fonts.head;
    if (font->next_) font->next_->prev_ = font;
    g_fonts.head = font;
    return font;
}

void Font2::ShutdownManager() {
    g_fonts.device = nullptr;
    g_fonts.initialised = false;
}

bool Font2::Build(const String& face) {
    gfx::Device& dev = *g_fonts.device;
    device_ = &dev;
    const int32_t W = textureWidth_, H = textureHeight_;
    texture_ = dev.CreateTexture(W, H, g_fonts.glyphFormat, 1, 0);
    if (!texture_) return false;

    // The character height at the game's 120 pixels an inch.
    double pixels = double(size_) * std::trunc(double(scale_) * 120.0) / 72.0;
    // Size 12 with scale_ 1 gives 12 * 120 / 72 = 20 pixels. The range is negated as a whole so
    // that a value that is not a number fails too.
    if (!(pixels >= 1.0 && pixels <= 4096.0)) return false;
    auto raster = gdi::Font::Create(FaceFile(face, style_ & FontBold), int(std::lround(pixels)),
                                    (style_ & FontItalic) != 0);
    if (!raster) return false;

    // Pack the code page's characters row by row; the atlas ends at its
    // bottom edge and characters past it have no glyph.
    gdi::Canvas canvas(W, H);
    int x = 0, y = 0, used = 0;
    for (int byte = 32; byte < 256; ++byte) {
        char16_t ch = win::Cp1252ToUnicode(uint8_t(byte));
        if (ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) continue;  // no character there
        int cx, cy;
        raster->CharExtent(ch, &cx, &cy);
        if (cx + 1 > W) continue;
        // Each cell takes one spare column and row, which keeps neighbours apart when the texture
        // is filtered. In a texture 256 wide, a glyph 8 wide at x = 250 needs 259 and moves to the
        // next row.
        if (x + cx + 1 > W) {
            x = 0;
            y += cy + 1;
        }
        if (y + cy > H) break;
        raster->DrawChar(canvas, ch, x, y);
        // Keyed by the Unicode character, as the text is, not by the code-page byte. A glyph 16
        // wide at x = 64 of 256 spans 0.25 to 0.3125.
        glyphs_[ch] = {float(x) / float(W), float(y) / float(H), float(x + cx) / float(W),
                       float(y + cy) / float(H)};
        used = std::max(used, y + cy);
        x += cx + 1;
    }

    // Four-bit coverage in the alpha, white colour. A new texture is all
    // zeros, as empty canvas converts: only the rows glyphs lie in need it.
    gfx::LockedRect locked = texture_->Lock(0);
    if (!locked.bits) return false;
    const gfx::PixelFormatInfo& f = gfx::DescribePixelFormat(g_fonts.glyphFormat);
    const uint32_t white = f.redMask | f.greenMask | f.blueMask;
    const int alphaShift = ChannelShift(f.alphaMask);
    for (int row = 0; row < used; ++row) {
        auto* out = static_cast<uint8_t*>(locked.bits) + size_t(row) * size_t(locked.pitch);
        for (int col = 0; col < W; ++col) {
            // Coverage 200 becomes 12; with alpha mask 0xF000 and white 0x0FFF the texel is
            // 0xCFFF. Coverage below 16 becomes a texel of 0, the same as in the rows not written.
            uint32_t n = canvas.At(col, row) >> 4;
            uint16_t texel = n == 0 ? 0 : uint16_t(((n << alphaShift) & f.alphaMask) | white);
            std::memcpy(out + size_t(col) * 2, &texel, 2);
        }
    }
    texture_->Unlock(0);

    vertices_ = dev.CreateVertexBuffer(gfx::FvfScreen, kVertexCount);
    if (!vertices_ || !vertices_->Valid()) return false;

    // The same states in both blocks: one is applied to draw, the other
    // captures what it changes and puts it back.
    using gfx::RenderState;
    using gfx::StageState;
    auto record = [&]() {
        dev.BeginStateBlock();
        dev.SetTexture(0, texture_.get());
        dev.SetRenderState(RenderState::ZEnable, (style_ & FontZEnable) ? 1 : 0);
        dev.SetRenderState(RenderState::AlphaBlendEnable, 1);
        dev.SetRenderState(RenderState::SrcBlend, gfx::BlendSrcAlpha);
        dev.SetRenderState(RenderState::DestBlend, gfx::BlendInvSrcAlpha);
        dev.SetRenderState(RenderState::AlphaTestEnable, 1);
        // Drops pixels that come out almost transparent, empty texels among them. The faintest
        // stored alpha, 1 of 15, is 17 of 255 and passes when the text colour has full alpha.
        dev.SetRenderState(RenderState::AlphaRef, 8);
        dev.SetRenderState(RenderState::AlphaFunc, gfx::CmpGreaterEqual);
        dev.SetRenderState(RenderState::FillMode, gfx::FillSolid);
        dev.SetRenderState(RenderState::CullMode, gfx::CullCCW);
        dev.SetRenderState(RenderState::FogEnable, 0);
        dev.SetStageState(0, StageState::ColorOp, gfx::OpModulate);
        dev.SetStageState(0, StageState::ColorArg1, gfx::ArgTexture);
        dev.SetStageState(0, StageState::ColorArg2, gfx::ArgDiffuse);
        dev.SetStageState(0, StageState::AlphaOp, gfx::OpModulate);
        dev.SetStageState(0, StageState::AlphaArg1, gfx::ArgTexture);
        dev.SetStageState(0, StageState::AlphaArg2, gfx::ArgDiffuse);
        dev.SetStageState(0, StageState::MinFilter, gfx::FilterPoint);
        dev.SetStageState(0, StageState::MagFilter, gfx::FilterPoint);
        dev.SetStageState(0, StageState::MipFilter, gfx::FilterNone);
        dev.SetStageState(0, StageState::TexCoordIndex, 0);
        dev.SetStageState(1, StageState::ColorOp, gfx::OpDisable);
        dev.SetStageState(1, StageState::AlphaOp, gfx::OpDisable);
        return dev.EndStateBlock();
    };
    savedState_ = record();
    drawingState_ = record();
    return savedState_ != 0 && drawingState_ != 0;
}

bool Font2::GetGlyph(char16_t ch, GlyphRect& rect) const {
    auto it = glyphs_.find(ch);
    // A character without a glyph gets an all-zero rectangle, so callers that ignore the result
    // see zero width and height.
    rect = it == glyphs_.end() ? GlyphRect{} : it->second;
    return it != glyphs_.end();
}

float Font2::LineHeight() const {
    GlyphRect space;
    GetGlyph(u' ', space);
    return (space.bottom - space.top) * float(textureHeight_);
}

// Unscaled width of one line of text (no line feeds expected).
float Font2::Width(const char16_t* text, size_t count) const {
    float width = 0;
    GlyphRect g;
    // Control characters add no width because DrawText skips them as well.
    for (size_t i = 0; i < count; ++i)
        if (text[i] >= 32) {
            GetGlyph(text[i], g);
            width += (g.right - g.left) * float(textureWidth_);
        }
    return width;
}

// Unscaled width of the widest line of text, whole pixels.
int32_t Font2::WidestLine(const char16_t* text, size_t count) const {
    float widest = 0;
    size_t start = 0;
    // Runs one step past the text so that the last line, which no line feed ends, is measured too.
    for (size_t i = 0; i <= count; ++i)
        if (i == count || text[i] == u'\n') {
            widest = std::max(widest, Width(text + start, i - start));
            start = i + 1;
        }
    return int32_t(widest);
}

int32_t Font2::MeasureText(const String& text, int32_t& width, int32_t& height) const {
    width = height = 0;
    if (text.Empty()) return 0;
    const std::u16string& t = text.Text();
    const int lines = 1 + int(std::count(t.begin(), t.end(), u'\n'));
    width = WidestLine(t.data(), t.size());
    height = int32_t(LineHeight() * float(lines));
    return height;
}

bool Font2::DrawText(const String& text, float x, float y, float sx, float sy, int32_t flags) {
    if (text.Empty() || !device_) return false;
    gfx::Device& dev = *device_;
    // Capture has to come before apply: it stores the current value of each state the block holds,
    // and the apply overwrites them. The linear filters set next belong to the same block, so the
    // last apply undoes them too.
    dev.CaptureStateBlock(savedState_);
    dev.ApplyStateBlock(drawingState_);
    if (flags & TextLinear) {
        dev.SetStageState(0, gfx::StageState::MinFilter, gfx::FilterLinear);
        dev.SetStageState(0, gfx::StageState::MagFilter, gfx::FilterLinear);
    }
    // Moves the text as a whole, so its lines still share one left edge. TextCentre shifts both
    // axes and wins over TextRight: a text 100 wide at x = 400 with sx 1 starts at 350.
    if (flags & (TextCentre | TextRight)) {
        int32_t w, h;
        MeasureText(text, w, h);
        if (flags & TextCentre) {
            x -= sx * float(w) / 2;
            y -= sy * float(h) / 2;
        } else {
            x -= sx * float(w);
        }
    }
    const float lineStart = x;
    const float lineHeight = LineHeight();
    const float W = float(textureWidth_), H = float(textureHeight_);

    auto* v = static_cast<gfx::ScreenVertex*>(vertices_->Lock(true));
    int n = 0;
    GlyphRect g;
    for (char16_t ch : text.Text()) {
        if (ch == u'\n') {
            x = lineStart;
            y += sy * lineHeight;
            continue;
        }
        if (ch < 32) continue;
        GetGlyph(ch, g);
        const float w = sx * (g.right - g.left) * W, h = sy * (g.bottom - g.top) * H;
        if (ch != u' ') {
            // The half pixel puts the edges between pixel centres that lie on whole numbers: at x
            // = 10 and width 8 they are 9.5 and 17.5, so unscaled text gives pixels 10 to 17 one
            // texel column each.
            const float x0 = x - 0.5f, y0 = y - 0.5f, x1 = x + w - 0.5f, y1 = y + h - 0.5f;
            const gfx::ScreenVertex bl{x0, y1, 0.9f, 1.0f, color, g.left, g.bottom};
            const gfx::ScreenVertex tl{x0, y0, 0.9f, 1.0f, color, g.left, g.top};
            const gfx::ScreenVertex br{x1, y1, 0.9f, 1.0f, color, g.right, g.bottom};
            const gfx::ScreenVertex tr{x1, y0, 0.9f, 1.0f, color, g.right, g.top};
            // Both triangles run clockwise on the screen, as the recorded state culls
            // counter-clockwise ones.
            v[n++] = bl, v[n++] = tl, v[n++] = br;
            v[n++] = tr, v[n++] = br, v[n++] = tl;
            // Tested after each six vertices, so kVertexCount has to be a multiple of 6, or the
            // writes would run past the buffer.
            if (n == kVertexCount) {
                vertices_->Unlock();
                dev.DrawPrimitiveVB(gfx::Primitive::TriangleList, *vertices_, 0, n);
                v = static_cast<gfx::ScreenVertex*>(vertices_->Lock(true));
                n = 0;
            }
        }
        x += w;
    }
    vertices_->Unlock();
    if (n > 0) dev.DrawPrimitiveVB(gfx::Primitive::TriangleList, *vertices_, 0, n);
    dev.ApplyStateBlock(savedState_);
    return true;
}

// Adds whole words while the line still fits, then cuts. With room for 7 equally wide characters
// of "the big hill", the candidates end at 3, 7 and 12; 12 is too wide, so line is "the big" and
// rest is "hill". line must not be the same object as text, since rest is cut from text after line
// is set.
void Font2::SplitLine(const String& text, float sx, int32_t width, String& line, String& rest) const {
    const std::u16string& t = text.Text();
    const size_t n = t.size();
    // Measured as MeasureText would: a line feed inside starts a line.
    auto fits = [&](size_t count) { return sx * float(WidestLine(t.data(), count)) <= float(width); };
    size_t acceptedEnd = 0, candidateEnd = 0, pos = 0;
    for (;;) {
        // The earlier candidate is known to fit here, because one that does not leaves the loop.
        acceptedEnd = candidateEnd;
        while (pos < n && IsWhite(t[pos])) ++pos;
        while (pos < n && !IsWhite(t[pos])) ++pos;
        candidateEnd = pos;
        bool candidateFits = fits(candidateEnd);
        if (pos >= n) {
            if (candidateFits) {
                line = text;
                rest = String();
                return;
            }
            break;
        }
        if (!candidateFits) break;
    }
    if (acceptedEnd > 0) {
        // The white space at the break belongs to neither part, so the next line starts on a word.
        size_t after = acceptedEnd;
        while (after < n && IsWhite(t[after])) ++after;
        line = String(std::u16string_view(t).substr(0, acceptedEnd));
        rest = String(std::u16string_view(t).substr(after));
        return;
    }
    // The first word alone is too wide, so it is cut at the longest prefix that fits, at least one
    // character. candidateEnd itself has already failed, so the search starts one below it.
    for (size_t k = candidateEnd; k-- > 1;)
        if (fits(k)) {
            line = String(std::u16string_view(t).substr(0, k));
            rest = String(std::u16string_view(t).substr(k));
            return;
        }
    // Not one character fits; the empty line with rest equal to text tells DrawWrappedText to
    // stop.
    line = String();
    rest = text;
}

void Font2::DrawWrappedText(const String& text, int32_t x, int32_t y, float sx, float sy,
                            int32_t width, int32_t lineCount, int32_t firstLine, int32_t flags) {
    String remaining = text, line, rest;
    int32_t skipped = 0, drawn = 0;
    // Lines before firstLine are split but not drawn, since where a line starts depends on the
    // ones before it.
    while (drawn < lineCount && !remaining.Empty()) {
        SplitLine(remaining, sx, width, line, rest);
        // Not even one character fits: every further split would be the same.
        if (line.Empty() && rest == remaining) break;
        if (skipped < firstLine) {
            ++skipped;
        } else {
            DrawText(line, float(x), float(y), sx, sy, flags);
            // Size 12 moves down 21 pixels. y is cut to a whole number each time, so size 11 from
            // 100 goes to 119 and then 138.
            y = int32_t(float(y) + float(size_) * 1.75f);
            ++drawn;
        }
        remaining = rest;
    }
}

}  // namespace QV_Util
