#pragma once
// The interface toolkit's few touches of the 2D drawing objects (screen
// bitmaps and text fonts), gathered in one place so the windows and gadgets
// read as rules about state, not about pixels.
#include <cstdint>
#include <span>
#include <vector>

#include "core/string.h"
#include "core/texture.h"

namespace QV_Util { class Bitmap; class Font2; }

namespace QV_UI {

// A screen rectangle; both bounds count as inside for hit tests.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

// A new bitmap of that picture (count 0), looked up in the texture folders.
QV_Util::Bitmap* LoadBitmap(const QV_Util::String& fileName, int32_t flags);
// Sets the destination rectangle and marks the geometry dirty.
void PlaceBitmap(QV_Util::Bitmap& bitmap, const Rect& rect);
void SetBitmapAlpha(QV_Util::Bitmap& bitmap, float alpha);
// The picture's size in pixels; 0 x 0 when it was not found.
void BitmapImageSize(const QV_Util::Bitmap& bitmap, int32_t& width, int32_t& height);
// Leaves out what lies under the hidden areas in force.
bool DrawBitmap(QV_Util::Bitmap& bitmap);

// Screen areas that draws still to come will cover opaquely, so bitmaps
// drawn while the scope lasts leave them out; the previous list is put
// back at its end. The list must outlive the scope.
class HiddenAreas {
public:
    explicit HiddenAreas(std::span<const QV_Util::PixelRect> areas);
    ~HiddenAreas();
    HiddenAreas(const HiddenAreas&) = delete;
    HiddenAreas& operator=(const HiddenAreas&) = delete;

private:
    std::span<const QV_Util::PixelRect> before_;
};

// The font's height in pixels (its size).
int32_t FontHeight(const QV_Util::Font2& font);
// Unscaled width of a text in pixels.
int32_t TextWidth(QV_Util::Font2& font, const QV_Util::String& text);
void SplitTextLine(QV_Util::Font2& font, const QV_Util::String& text, float scale, int32_t width,
                   QV_Util::String& line, QV_Util::String& rest);
void SetFontColor(QV_Util::Font2& font, int red, int green, int blue, int alpha);
void DrawFontText(QV_Util::Font2& font, const QV_Util::String& text, float x, float y,
                  float scale, int32_t flags);
// The first lineCount lines of the text split into lines of at most width
// pixels at the scale; fewer where the text ends or no character fits.
std::vector<QV_Util::String> WrapFontText(QV_Util::Font2& font, const QV_Util::String& text, float scale,
                                          int32_t width, int32_t lineCount);
// The text split into lines of at most width pixels at the scale, of which
// the first lineCount are drawn, each 1.75 font sizes below the one before
// (unscaled, as the font's own wrapped drawing); each line is one
// DrawFontText.
void DrawWrappedFontText(QV_Util::Font2& font, const QV_Util::String& text, float x, float y, float scale,
                         int32_t width, int32_t lineCount, int32_t flags);

// Where a test sees every text drawn through DrawFontText: the text, its
// point, scale and flags and the font's colour (alpha, red, green, blue) at
// that moment, as the gadgets' sound player shows their sounds. Null (the
// game's) records nothing.
struct DrawnText {
    QV_Util::String text;
    float x = 0, y = 0, scale = 0;
    int32_t flags = 0;
    uint32_t color = 0;
    const QV_Util::Font2* font = nullptr;
};
using TextRecorder = void (*)(const DrawnText& drawn);
void SetTextRecorder(TextRecorder recorder);

// The 2D render states every window draws in: no depth test or write,
// Gouraud shading, linear filtering, vertex alpha.
void Begin2DDrawing();

}  // namespace QV_UI
