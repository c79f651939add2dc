#pragma once
// Picture recipes: a small text language that draws a 24-bit picture from
// filled shapes, so interface art lives in the source tree as text.
//
//   # comment
//   size W H                       the canvas, black (1..1024 x 1..768)
//   fill R G B                     the whole canvas
//   rect R G B L T R B [OPACITY]   pixels L <= x < R, T <= y < B; with
//                                  OPACITY (0..1) blended over what lies
//                                  below
//   polygon R G B X1 Y1 X2 Y2 ...  filled (even-odd), at least 3 corners
//   line R G B X1 Y1 X2 Y2 WIDTH   a thick segment with round ends
//   disc R G B CX CY RADIUS
//   ring R G B CX CY INNER OUTER
//   gradient R G B R2 G2 B2 X1 Y1 X2 Y2
//                                  the first colour at (X1, Y1) to the second
//                                  at (X2, Y2), over the band between the
//                                  lines through the ends across the segment
//   radial R G B R2 G2 B2 CX CY RADIUS
//                                  the first colour at the centre to the
//                                  second at the radius, inside it
//   soft R G B CX CY RX RY OPACITY  an ellipse blended over what lies below,
//                                  OPACITY (0..1) at its centre fading
//                                  smoothly to nothing at its rim
//   mask                           later lines paint the companion mask
//                                  picture (black at first; its grey level
//                                  is the texture's alpha)
//   noise R G B AMOUNT SEED        each pixel R G B plus one seeded offset
//                                  in -AMOUNT..AMOUNT (grey noise)
//   text R G B X Y SIZE ALIGN "LABEL"
//                                  a label in the game's font (DejaVu Sans)
//                                  at SIZE pixels, its top at Y; X is its
//                                  left end (ALIGN 0), centre (1) or right
//                                  end (2)
//   picture L T R B [SL ST SR SB] "FILE"
//                                  a PNG or 24-bit BMP file (named from the
//                                  recipe's folder) scaled smoothly
//                                  (bilinear) into pixels L <= x < R,
//                                  T <= y < B: the whole file, or its part
//                                  SL <= x < SR, ST <= y < SB
//   dither                         later gradients, radials, soft shapes
//                                  and pictures round each pixel against
//                                  an 8 x 8 ordered-dither pattern, so a
//                                  slow ramp shows no bands
//   mipfiles                       also write the halved pictures
//                                  "<out>_MIP2.bmp", "_MIP3" ... down to 1 x 1
//
// A pixel belongs to a shape when its centre (x + 0.5, y + 0.5) does.
// Later shapes paint over earlier ones. Colours are 0..255 (fractions
// round to the nearest).
//
// Any number may be written as an expression in braces, worked out before
// the line is read: {32 + 20 * t}, {mix(255, 90, t)}. Expressions have
// + - * /, parentheses, the variables the caller gives (a sequence of
// frames has f the frame, n the count, t = f / (n - 1) running 0..1 and
// p = f / n running round once) and the functions sin cos sqrt abs floor
// pow min max clamp(x, lo, hi), mix(a, b, t) and hash(x), a fixed number
// 0..1 for each whole x, the same on every machine.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qova_bitmap {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
    std::vector<uint8_t> mask;  // the same layout; empty without a mask line
    bool mipFiles = false;
};

// Half the size (at least 1 x 1), each pixel the mean of the 2 x 2 block
// it covers: the low-resolution copy of a texture and each mip level. The
// mask too.
Picture HalfSize(const Picture& picture);

using Variables = std::map<std::string, double>;

// Draws the recipe text; false with a one-line reason in *error. A
// picture line's file is named from folder (empty: the working folder).
bool DrawRecipe(const std::string& text, Picture& picture, std::string* error,
                const Variables& variables = {}, const std::string& folder = {});

// The value of an expression (without its braces); false with a reason.
bool Evaluate(const std::string& expression, const Variables& variables, double& value, std::string& why);

}  // namespace qova_bitmap
