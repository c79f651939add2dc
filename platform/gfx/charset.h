#pragma once
// The raster character set: fixed cells of 8 x 14 pixels from our own
// bitmap font, printed at a pixel position in a character colour on a cell
// colour (a cell colour of alpha 0 leaves the background showing).
#include <memory>
#include <string_view>

#include "gfx/device.h"

namespace gfx {

class CharSet {
public:
    static constexpr int CellWidth = 8;
    static constexpr int CellHeight = 14;

    // Null when the device cannot make the glyph texture.
    static std::unique_ptr<CharSet> Create(Device& device, Color character, Color cell);
    ~CharSet();

    void SetColors(Color character, Color cell);
    // Prints one line with its first cell's top-left corner at (x, y);
    // characters outside 32..126 print as '?'. The device's states are
    // left as they were.
    void Print(std::string_view text, int x, int y);

private:
    CharSet(Device& device) : device_(device) {}
    void Fill();

    Device& device_;
    std::unique_ptr<Texture> texture_;
    Color character_ = 0, cell_ = 0;
    StateBlockHandle saved_ = 0, drawing_ = 0;
};

}  // namespace gfx
