#pragma once
// Picture recipes: a small text language that draws a 24-bit picture from
// filled shapes, so interface art lives in the source tree as text.
//
//   # comment
//   size W H                       the canvas, black (1..1024 x 1..768)
//   fill R G B                     the whole canvas
//   rect R G B L T R B             pixels L <= x < R, T <= y < B
//   polygon R G B X1 Y1 X2 Y2 ...  filled (even-odd), at least 3 corners
//   line R G B X1 Y1 X2 Y2 WIDTH   a thick segment with round ends
//   disc R G B CX CY RADIUS
//   ring R G B CX CY INNER OUTER
//   noise R G B AMOUNT SEED        each pixel R G B plus one seeded offset
//                                  in -AMOUNT..AMOUNT (grey noise)
//   mipfiles                       also write the halved pictures
//                                  "<out>_MIP2.bmp", "_MIP3" ... down to 1 x 1
//
// A pixel belongs to a shape when its centre (x + 0.5, y + 0.5) does.
// Later shapes paint over earlier ones. Colours are 0..255.
#include <cstdint>
#include <string>
#include <vector>

namespace qova_bitmap {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
    bool mipFiles = false;
};

// The picture halved (2 x 2 pixels averaged; a side of 1 stays 1).
Picture Halve(const Picture& picture);

// Draws the recipe text; false with a one-line reason in *error.
bool DrawRecipe(const std::string& text, Picture& picture, std::string* error);

}  // namespace qova_bitmap
