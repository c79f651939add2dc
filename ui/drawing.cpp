// The toolkit's calls into screen bitmaps and text fonts.
#include "ui/drawing.h"

#include "core/bitmap.h"
#include "core/draw_device.h"
#include "core/font.h"
#include "gfx/device.h"

namespace QV_UI {

namespace {
TextRecorder g_textRecorder = nullptr;
// Shared by each DrawBitmap call. The span only points at the caller's rectangles and owns
// nothing; while it is empty, nothing is left out.
std::span<const QV_Util::PixelRect> g_hidden;
}  // namespace

void SetTextRecorder(TextRecorder recorder) { g_textRecorder = recorder; }

QV_Util::Bitmap* LoadBitmap(const QV_Util::String& fileName, int32_t flags) {
    return new QV_Util::Bitmap(fileName, flags, QV_Util::String());
}

void PlaceBitmap(QV_Util::Bitmap& bitmap, const Rect& rect) {
    bitmap.destRect = QV_Util::PixelRect{rect.left, rect.top, rect.right, rect.bottom};
    bitmap.dirty = true;
}

void SetBitmapAlpha(QV_Util::Bitmap& bitmap, float alpha) { bitmap.alpha = alpha; }

void BitmapImageSize(const QV_Util::Bitmap& bitmap, int32_t& width, int32_t& height) {
    // The right and bottom edges of the source rectangle are exclusive here, so 0 to 64 is 64
    // pixels wide, unlike the inclusive bounds of the hit tests.
    width = bitmap.loaded ? bitmap.sourceRect.right - bitmap.sourceRect.left : 0;
    height = bitmap.loaded ? bitmap.sourceRect.bottom - bitmap.sourceRect.top : 0;
}

bool DrawBitmap(QV_Util::Bitmap& bitmap) { return bitmap.Draw(0, g_hidden); }

// The old list is saved in the initialiser, before the body replaces it. Scopes may nest, but must
// end in reverse order, or an outer list would be put back too early or too late.
HiddenAreas::HiddenAreas(std::span<const QV_Util::PixelRect> areas) : before_(g_hidden) { g_hidden = areas; }
HiddenAreas::~HiddenAreas() { g_hidden = before_; }

int32_t FontHeight(const QV_Util::Font2& font) { return font.GetSize(); }

int32_t TextWidth(QV_Util::Font2& font, const QV_Util::String& text) {
    int32_t width = 0, height = 0;
    font.MeasureText(text, width, height);
    return width;
}

void SplitTextLine(QV_Util::Font2& font, const QV_Util::String& text, float scale, int32_t width,
                   QV_Util::String& line, QV_Util::String& rest) {
    font.SplitLine(text, scale, width, line, rest);
}

void SetFontColor(QV_Util::Font2& font, int red, int green, int blue, int alpha) {
    // Packs alpha, red, green and blue from the top byte down: red 255, green 128, blue 0, alpha
    // 255 give 0xFFFF8000. Each value keeps just its low 8 bits, so 256 wraps to 0 instead of
    // stopping at 255.
    font.color = (uint32_t(alpha & 255) << 24) | (uint32_t(red & 255) << 16) |
                 (uint32_t(green & 255) << 8) | uint32_t(blue & 255);
}

void DrawFontText(QV_Util::Font2& font, const QV_Util::String& text, float x, float y, float scale,
                  int32_t flags) {
    // The recorder gets the colour the font holds now, so SetFontColor has to come before the draw
    // it is meant for.
    if (g_textRecorder) g_textRecorder(DrawnText{text, x, y, scale, flags, font.color, &font});
    font.DrawText(text, x, y, scale, scale, flags);
}

std::vector<QV_Util::String> WrapFontText(QV_Util::Font2& font, const QV_Util::String& text, float scale,
                                          int32_t width, int32_t lineCount) {
    std::vector<QV_Util::String> lines;
    QV_Util::String remaining = text, line, rest;
    // A lineCount of zero or less, or an empty text, gives no lines. Text still left after the
    // last allowed line is dropped.
    while (int32_t(lines.size()) < lineCount && !remaining.Empty()) {
        font.SplitLine(remaining, scale, width, line, rest);
        // Not even one character fits: every further split would be the same.
        if (line.Empty() && rest == remaining) break;
        lines.push_back(line);
        remaining = rest;
    }
    return lines;
}

void DrawWrappedFontText(QV_Util::Font2& font, const QV_Util::String& text, float x, float y, float scale,
                         int32_t width, int32_t lineCount, int32_t flags) {
    for (const QV_Util::String& line : WrapFontText(font, text, scale, width, lineCount)) {
        DrawFontText(font, line, x, y, scale, flags);
        // The step is cut to a whole pixel on each line, so the fractions are lost line by line:
        // with size 13 the step is 22.75, and lines starting at 100 fall on 122 and 144, not 145.
        y = float(int32_t(y + float(font.GetSize()) * 1.75f));
    }
}

void Begin2DDrawing() {
    gfx::Device* device = QV_Util::DrawDevice();
    if (!device) return;
    device->SetRenderState(gfx::RenderState::ZEnable, 0);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    device->SetRenderState(gfx::RenderState::ShadeMode, gfx::ShadeGouraud);
    device->SetStageState(0, gfx::StageState::MinFilter, gfx::FilterLinear);
    device->SetStageState(0, gfx::StageState::MagFilter, gfx::FilterLinear);
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
}

}  // namespace QV_UI
