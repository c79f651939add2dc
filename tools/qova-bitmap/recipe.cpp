// The recipe interpreter: one shape per line, painted in order.
#include "tools/qova-bitmap/recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "gdi/gdi.h"
#include "kit/texture.h"

namespace qova_bitmap {

namespace {

// Turns recipe text into pixels and makes half-size copies of the result. DrawRecipe takes the
// text line by line, has Substitute work out the braces, and hands the line to DrawLine, which
// reads the numbers and paints through Paint, Shade or Blend. Canvas carries the state between
// lines: a size line must come first, a mask line sends later shapes to the mask, and a dither
// line changes how later blends are rounded. The first bad line ends the run with its number and
// reason.
constexpr int kMaxWidth = 1024, kMaxHeight = 768;

struct Colour {
    uint8_t r, g, b;
};

bool ReadColour(std::istringstream& in, Colour& c) {
    // Read as fractions because a worked-out expression may give one: 254.6 becomes 255, while
    // 255.5 rounds to 256 and is refused.
    double v[3];
    if (!(in >> v[0] >> v[1] >> v[2])) return false;
    long r[3];
    for (int i = 0; i < 3; ++i) {
        // Clamped to just outside the valid range first, so a huge number cannot overflow lround
        // yet still fails the test below.
        r[i] = std::lround(std::clamp(v[i], -1.0, 256.0));
        if (r[i] < 0 || r[i] > 255) return false;
    }
    c = {uint8_t(r[0]), uint8_t(r[1]), uint8_t(r[2])};
    return true;
}

// The line with every {expression} replaced by its value.
bool Substitute(const std::string& line, const Variables& variables, std::string& out, std::string& why) {
    out.clear();
    for (size_t at = 0; at < line.size();) {
        size_t open = line.find('{', at);
        if (open == std::string::npos) {
            out += line.substr(at);
            break;
        }
        // The first closing brace ends the expression, so braces do not nest.
        size_t close = line.find('}', open);
        if (close == std::string::npos) return why = "missing }", false;
        out += line.substr(at, open - at);
        double value;
        if (!Evaluate(line.substr(open + 1, close - open - 1), variables, value, why)) return false;
        char text[64];
        double whole = std::round(value);
        // A value within 1e-9 of a whole number is written without decimals, because some fields
        // are read as int: {64/2} must give "32". From "32.000000" an int read would take 32 and
        // leave ".000000" for the next field.
        if (std::fabs(value - whole) < 1e-9 && std::fabs(whole) < 1e15) std::snprintf(text, sizeof text, "%.0f", whole);
        else std::snprintf(text, sizeof text, "%.6f", value);
        out += text;
        at = close + 1;
    }
    return true;
}

// A colour between whole levels, before it is rounded into a pixel.
struct Shade3 {
    double r, g, b;
};

// The canvas lines paint: the picture, or its mask after a mask line.
struct Canvas {
    Picture& p;
    // Points at p.rgba or p.mask, four bytes per pixel, row after row; the Picture must stay in
    // place while the canvas is used.
    std::vector<uint8_t>* pixels;
    std::string folder;  // where a picture line's files are
    // Once set it holds for the rest of the recipe, the mask included.
    bool dither = false;
};

// The 8 x 8 ordered-dither matrix: a ramp rounded against it spreads each
// step over a fine, even pattern instead of one hard edge.
constexpr uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

uint8_t Level(const Canvas& k, int x, int y, double v) {
    // With dithering the threshold runs from 0.5/64 to 63.5/64. A level of 100.25 reaches 101 only
    // where the matrix holds 48 or more, which is 16 pixels of 64, a quarter; a whole level never
    // changes.
    const double threshold = k.dither ? (kBayer[y & 7][x & 7] + 0.5) / 64.0 : 0.5;
    return uint8_t(std::clamp(std::floor(v + threshold), 0.0, 255.0));
}

// Needs x and y inside the picture and a from 0 to 1, as nothing is checked here. The result goes
// through Level, so it follows the dither setting.
void BlendShade(Canvas& k, int x, int y, Shade3 c, double a) {
    uint8_t* px = &(*k.pixels)[(size_t(y) * size_t(k.p.width) + size_t(x)) * 4];
    const double to[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) px[i] = Level(k, x, y, px[i] + (to[i] - px[i]) * a);
    px[3] = 255;
}

// The plain counterpart of BlendShade: it rounds to the nearest level whatever the dither setting.
// The caller must keep x and y inside the picture.
void Blend(Canvas& k, int x, int y, Colour c, double a) {
    uint8_t* px = &(*k.pixels)[(size_t(y) * size_t(k.p.width) + size_t(x)) * 4];
    const uint8_t to[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) px[i] = uint8_t(std::lround(px[i] + (to[i] - px[i]) * a));
    px[3] = 255;
}

void Put(Canvas& k, int x, int y, Colour c) { Blend(k, x, y, c, 1.0); }

// Without dithering the mix is rounded here, as a flat colour would be.
Shade3 Mix(const Canvas& k, Colour a, Colour b, double t) {
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    auto channel = [&](uint8_t x, uint8_t y) {
        // The bytes widen to int before the subtraction, so a falling channel works: 200 to 100 at
        // t 0.25 gives 175.
        const double v = x + (y - x) * t;
        return k.dither ? v : double(std::lround(v));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// Paints every pixel whose centre passes the test.
template <class Inside>
void Paint(Canvas& k, Colour c, Inside inside) {
    // Only pixels of the canvas are visited, so shapes may reach beyond it without being clipped
    // first. Testing at the centre makes a rect from 0 to 2 cover exactly columns 0 and 1.
    for (int y = 0; y < k.p.height; ++y)
        for (int x = 0; x < k.p.width; ++x)
            if (inside(x + 0.5, y + 0.5)) Put(k, x, y, c);
}

// Every pixel gets the colour and opacity the shader gives its centre;
// opacity 0 leaves it alone.
template <class Shader>
void Shade(Canvas& k, Shader shader) {
    for (int y = 0; y < k.p.height; ++y)
        for (int x = 0; x < k.p.width; ++x) {
            // Starts at zero so that a shader returning opacity 0 need not set a colour.
            Shade3 c{};
            double a = shader(x + 0.5, y + 0.5, c);
            if (a > 0) BlendShade(k, x, y, c, a > 1 ? 1 : a);
        }
}

// Finds the nearest point of the segment by projecting onto it and limiting t to 0..1, which gives
// lines round ends. For the segment (0,0) to (10,0) and the point (13,4), t is 1.3, cut to 1, and
// the distance is 5. Equal ends give the distance to that one point.
double SegmentDistance(double px, double py, double x1, double y1, double x2, double y2) {
    double dx = x2 - x1, dy = y2 - y1;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double ex = x1 + t * dx - px, ey = y1 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// Counts the edges that cross the row to the right of the point; an odd count means inside. Areas
// a polygon covers twice are therefore left out. j trails i by one corner, starting at the last,
// which closes the outline.
bool InsidePolygon(const std::vector<double>& v, double x, double y) {
    bool in = false;
    size_t n = v.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        // The first test skips edges that do not cross this row, horizontal ones among them, so yj
        // - yi is never 0 in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// Every alpha byte is 255, so a fresh picture or mask is opaque.
std::vector<uint8_t> Black(int w, int h) {
    std::vector<uint8_t> b(size_t(w) * size_t(h) * 4, 0);
    for (size_t i = 3; i < b.size(); i += 4) b[i] = 255;
    return b;
}

// A label in the game's font (DejaVu Sans, as "Tahoma"), its cell's top
// at Y and X its left end, centre or right end; glyph coverage blends the
// colour over what lies below.
bool DrawText(std::istringstream& in, Canvas& k, Colour c, std::string& why) {
    double x, y;
    int size, align;
    std::string rest;
    const char* usage = "text needs X Y SIZE (1..200) ALIGN (0 left, 1 centre, 2 right) \"LABEL\"";
    if (!(in >> x >> y >> size >> align) || size < 1 || size > 200 || align < 0 || align > 2) return why = usage, false;
    std::getline(in, rest);
    // The first and last quotes bound the label, so it may hold quotes itself; only blanks may
    // stand outside them.
    const size_t open = rest.find('"'), close = rest.rfind('"');
    if (open == std::string::npos || close == open || rest.find_first_not_of(" \t") != open ||
        rest.find_first_not_of(" \t", close + 1) != std::string::npos)
        return why = usage, false;
    const std::string label = rest.substr(open + 1, close - open - 1);
    std::string error;
    std::unique_ptr<gdi::Font> font = gdi::Font::Create(QOVA_TEXT_FACE, size, false, &error);
    if (!font) return why = "text: " + error, false;
    int width = 0;
    // A first pass adds up the widths, so that the glyph canvas can be made exactly wide enough
    // for the second.
    for (unsigned char ch : label) {
        int cx = 0, cy = 0;
        font->CharExtent(char16_t(ch), &cx, &cy);
        width += cx;
    }
    // An empty label is no error: it draws nothing, and no canvas of zero width is made.
    if (width < 1) return true;
    gdi::Canvas glyphs(width, font->CellHeight());
    int pen = 0;
    for (unsigned char ch : label) {
        int cx = 0, cy = 0;
        font->CharExtent(char16_t(ch), &cx, &cy);
        font->DrawChar(glyphs, char16_t(ch), pen, 0);
        pen += cx;
    }
    // A centred label 31 wide at X 100 starts at 84.5, which rounds to 85.
    const int left = int(std::lround(x - (align == 1 ? width / 2.0 : align == 2 ? width : 0)));
    const int top = int(std::lround(y));
    for (int gy = 0; gy < glyphs.height; ++gy)
        for (int gx = 0; gx < glyphs.width; ++gx) {
            const int px = left + gx, py = top + gy;
            const uint8_t a = glyphs.At(gx, gy);
            // Blend does not check its position, so parts of the label beyond the picture are
            // dropped here.
            if (a && px >= 0 && py >= 0 && px < k.p.width && py < k.p.height) Blend(k, px, py, c, a / 255.0);
        }
    return true;
}

// A picture file (PNG or BMP, named from the recipe's folder) scaled
// smoothly into L T R B, from the whole file or its part SL ST SR SB.
bool DrawPicture(std::istringstream& in, Canvas& k, std::string& why) {
    const char* usage = "picture needs L T R B [SL ST SR SB] \"FILE\"";
    std::vector<double> numbers;
    for (double v; in >> v;) numbers.push_back(v);
    // The loop above ends on a failed read at the opening quote; without this reset getline would
    // return nothing.
    in.clear();
    std::string rest;
    std::getline(in, rest);
    const size_t open = rest.find('"'), close = rest.rfind('"');
    if ((numbers.size() != 4 && numbers.size() != 8) || open == std::string::npos || close == open ||
        rest.find_first_not_of(" \t") != open || rest.find_first_not_of(" \t", close + 1) != std::string::npos)
        return why = usage, false;
    const std::string name = rest.substr(open + 1, close - open - 1);
    const std::string path = k.folder.empty() ? name : k.folder + "/" + name;
    const bool png = name.size() > 4 && (name.compare(name.size() - 4, 4, ".png") == 0 || name.compare(name.size() - 4, 4, ".PNG") == 0);
    std::unique_ptr<kit::Image> image = png ? kit::ReadPng(path) : kit::ReadBmp(path);
    if (!image || image->width < 1 || image->height < 1) return why = "picture: " + name + " cannot be read", false;
    const double l = numbers[0], t = numbers[1], r = numbers[2], b = numbers[3];
    double sl = 0, st = 0, sr = image->width, sb = image->height;
    if (numbers.size() == 8) sl = numbers[4], st = numbers[5], sr = numbers[6], sb = numbers[7];
    // The part is limited to the file, but L T R B may reach beyond the canvas, since Shade visits
    // only pixels that exist.
    if (r <= l || b <= t || sr <= sl || sb <= st || sl < 0 || st < 0 || sr > image->width || sb > image->height)
        return why = "picture: the rectangles must not be empty and the part must lie in the file", false;
    // The blend below also asks for column x0 + 1 and row y0 + 1, which at the far edge lie one
    // past the image; clamping repeats the last pixel.
    const auto at = [&](int x, int y) { return image->Pixel(std::clamp(x, 0, image->width - 1), std::clamp(y, 0, image->height - 1)); };
    Shade(k, [&](double x, double y, Shade3& out) {
        if (x < l || x >= r || y < t || y >= b) return 0.0;
        // Bilinear between the four nearest pixel centres of the part.
        const double u = std::clamp(sl + (x - l) / (r - l) * (sr - sl), sl + 0.5, sr - 0.5) - 0.5;
        const double v = std::clamp(st + (y - t) / (b - t) * (sb - st), st + 0.5, sb - 0.5) - 0.5;
        // The clamps above hold the sample half a pixel inside the part, so with whole-number
        // edges its neighbours do not bleed in. A file 2 pixels wide drawn 4 wide gives u = 0,
        // 0.25, 0.75 and 1.
        const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
        const double fx = u - x0, fy = v - y0;
        double c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = (at(x0, y0)[i] * (1 - fx) + at(x0 + 1, y0)[i] * fx) * (1 - fy) +
                   (at(x0, y0 + 1)[i] * (1 - fx) + at(x0 + 1, y0 + 1)[i] * fx) * fy;
        out = {c[0], c[1], c[2]};
        return 1.0;
    });
    return true;
}

// Handles the lines that set state first; every other line must begin with a colour, which is read
// before the shape's name is looked at. On failure why holds the reason, set by the comma
// expressions that also return false.
bool DrawLine(const std::string& op, std::istringstream& in, Canvas& k, std::string& why) {
    Picture& p = k.p;
    if (op == "size") {
        int w, h;
        if (!(in >> w >> h) || w < 1 || h < 1 || w > kMaxWidth || h > kMaxHeight)
            return why = "size must be 1..1024 x 1..768", false;
        // Filled pixels are the sign that a size line has been seen; the mask line uses p.mask in
        // the same way.
        if (!p.rgba.empty()) return why = "only one size line", false;
        p.width = w, p.height = h;
        p.rgba = Black(w, h);
        return true;
    }
    if (p.rgba.empty()) return why = "a size line must come first", false;
    if (op == "mask") {
        if (!p.mask.empty()) return why = "only one mask line", false;
        p.mask = Black(p.width, p.height);
        // No line switches back to the picture, so everything meant for it must come before the
        // mask line.
        k.pixels = &p.mask;
        return true;
    }
    if (op == "mipfiles") return p.mipFiles = true;
    if (op == "dither") return k.dither = true;
    if (op == "picture") return DrawPicture(in, k, why);
    Colour c;
    if (!ReadColour(in, c)) return why = "bad colour", false;
    if (op == "fill") {
        Paint(k, c, [](double, double) { return true; });
    } else if (op == "rect") {
        double l, t, r, b, opacity = 1;
        if (!(in >> l >> t >> r >> b)) return why = "rect needs L T R B [OPACITY]", false;
        // A failed read may have stored 0, which would make the rect invisible, so the default is
        // set again.
        if (!(in >> opacity)) opacity = 1;
        if (opacity < 0 || opacity > 1) return why = "rect's OPACITY must be 0..1", false;
        if (opacity >= 1) Paint(k, c, [&](double x, double y) { return x >= l && x < r && y >= t && y < b; });
        // A veil: blended over what lies below.
        else Shade(k, [&](double x, double y, Shade3& out) {
            out = {double(c.r), double(c.g), double(c.b)};
            return x >= l && x < r && y >= t && y < b ? opacity : 0.0;
        });
    } else if (op == "polygon") {
        std::vector<double> v;
        double value;
        while (in >> value) v.push_back(value);
        // Corners come as X Y pairs, so an odd count of numbers is refused as well.
        if (v.size() < 6 || v.size() % 2) return why = "polygon needs at least 3 corners", false;
        Paint(k, c, [&](double x, double y) { return InsidePolygon(v, x, y); });
    } else if (op == "line") {
        double x1, y1, x2, y2, width;
        if (!(in >> x1 >> y1 >> x2 >> y2 >> width) || width <= 0) return why = "line needs X1 Y1 X2 Y2 WIDTH", false;
        Paint(k, c, [&](double x, double y) { return SegmentDistance(x, y, x1, y1, x2, y2) <= width / 2; });
    } else if (op == "noise") {
        int amount;
        uint32_t seed;
        if (!(in >> amount >> seed) || amount < 0 || amount > 255) return why = "noise needs AMOUNT (0..255) SEED", false;
        // A fixed generator of its own, so the picture is the same on every machine.
        uint32_t state = seed * 2654435761u + 1;
        // The state wraps at 32 bits by design. The low bits of such a generator repeat after
        // short cycles, so they are shifted away.
        auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
        // One number is drawn per pixel, row by row; another order or an extra draw would change
        // every noise picture.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // AMOUNT 10 takes the remainder by 21, 0..20, and shifts it to -10..10. All three
                // channels share the offset, so the grain varies in brightness; AMOUNT 0 is a
                // plain fill.
                int offset = int(next() % uint32_t(2 * amount + 1)) - amount;
                auto channel = [&](uint8_t v) { return uint8_t(std::clamp(v + offset, 0, 255)); };
                Put(k, x, y, {channel(c.r), channel(c.g), channel(c.b)});
            }
    } else if (op == "disc" || op == "ring") {
        double cx, cy, inner = 0, outer;
        if (!(in >> cx >> cy)) return why = op + " needs a centre", false;
        // Only a ring reads INNER; for a disc it stays 0, which every distance passes.
        if (op == "ring" && !(in >> inner)) return why = "ring needs INNER OUTER", false;
        if (!(in >> outer)) return why = op + " needs a radius", false;
        Paint(k, c, [&](double x, double y) {
            double d = std::hypot(x - cx, y - cy);
            return d <= outer && d >= inner;
        });
    } else if (op == "gradient" || op == "radial") {
        Colour c2;
        if (!ReadColour(in, c2)) return why = "bad second colour", false;
        if (op == "gradient") {
            double x1, y1, x2, y2;
            // Equal points would make len2 zero and the division below meaningless.
            if (!(in >> x1 >> y1 >> x2 >> y2) || (x1 == x2 && y1 == y2))
                return why = "gradient needs two different points X1 Y1 X2 Y2", false;
            double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
            Shade(k, [&](double x, double y, Shade3& out) {
                // The pixel's place along the line from the first point to the second: 0 at one, 1
                // at the other. Between X 0 and 4 on a level line, the first pixel centre, 0.5,
                // gives 0.125. Pixels before or past the ends keep what they had.
                double t = ((x - x1) * dx + (y - y1) * dy) / len2;
                if (t < 0 || t > 1) return 0.0;
                out = Mix(k, c, c2, t);
                return 1.0;
            });
        } else {
            double cx, cy, radius;
            if (!(in >> cx >> cy >> radius) || radius <= 0) return why = "radial needs CX CY RADIUS", false;
            Shade(k, [&](double x, double y, Shade3& out) {
                double d = std::hypot(x - cx, y - cy);
                if (d > radius) return 0.0;
                // The first colour sits at the centre and the second at the rim; pixels outside
                // the radius are left alone.
                out = Mix(k, c, c2, d / radius);
                return 1.0;
            });
        }
    } else if (op == "soft") {
        double cx, cy, rx, ry, opacity;
        if (!(in >> cx >> cy >> rx >> ry >> opacity) || rx <= 0 || ry <= 0 || opacity < 0 || opacity > 1)
            return why = "soft needs CX CY RX RY OPACITY (0..1)", false;
        Shade(k, [&](double x, double y, Shade3& out) {
            double ex = (x - cx) / rx, ey = (y - cy) / ry;
            double d2 = ex * ex + ey * ey;
            if (d2 >= 1) return 0.0;
            out = {double(c.r), double(c.g), double(c.b)};
            // Fades smoothly to nothing at the rim: halfway out d2 is 0.25, leaving 0.75 * 0.75 =
            // 0.5625 of OPACITY.
            return opacity * (1 - d2) * (1 - d2);
        });
    } else if (op == "text") {
        return DrawText(in, k, c, why);
    } else {
        return why = "unknown shape \"" + op + "\"", false;
    }
    return true;
}

}  // namespace

// Averages blocks of 2 x 2 pixels. An odd last column or row is dropped, 5 becoming 2, while a
// side of 1 stays 1, so repeated halving ends at 1 x 1. mipFiles is not copied to the result.
Picture HalfSize(const Picture& picture) {
    Picture half;
    half.width = picture.width > 1 ? picture.width / 2 : 1;
    half.height = picture.height > 1 ? picture.height / 2 : 1;
    auto shrink = [&](const std::vector<uint8_t>& from) {
        std::vector<uint8_t> to = Black(half.width, half.height);
        for (int y = 0; y < half.height; ++y)
            for (int x = 0; x < half.width; ++x)
                for (int i = 0; i < 3; ++i) {
                    int sum = 0, n = 0;
                    // The limits matter when a side is 1: the block then has fewer pixels, and n
                    // counts those really added, always at least one.
                    for (int sy = 2 * y; sy < std::min(2 * y + 2, picture.height); ++sy)
                        for (int sx = 2 * x; sx < std::min(2 * x + 2, picture.width); ++sx, ++n)
                            sum += from[(size_t(sy) * size_t(picture.width) + size_t(sx)) * 4 + size_t(i)];
                    // Adding n / 2 rounds to nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2,
                    // not 1.
                    to[(size_t(y) * size_t(half.width) + size_t(x)) * 4 + size_t(i)] = uint8_t((sum + n / 2) / n);
                }
        return to;
    };
    half.rgba = shrink(picture.rgba);
    if (!picture.mask.empty()) half.mask = shrink(picture.mask);
    return half;
}

bool DrawRecipe(const std::string& text, Picture& picture, std::string* error, const Variables& variables,
                const std::string& folder) {
    // Drops whatever the caller's picture held. After a failure it may be partly painted, so it is
    // fit for use only when the result is true.
    picture = Picture{};
    Canvas canvas{picture, &picture.rgba, folder};
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines count too, so the number in an error matches the recipe file.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string why, worked;
        std::istringstream first(line);
        std::string op;
        // Skipped before Substitute runs, so braces in a comment are never worked out.
        if (!(first >> op) || op[0] == '#') continue;
        bool ok = Substitute(line, variables, worked, why);
        // The finished line is read from its start again, which moves past the shape's name and
        // leaves the stream at its first value.
        std::istringstream in(worked);
        in >> op;
        if (!ok || !DrawLine(op, in, canvas, why)) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    // Reached without pixels only when the recipe held nothing but blank and comment lines, as
    // DrawLine refuses any other line before size.
    if (picture.rgba.empty()) {
        if (error) *error = "no size line";
        return false;
    }
    return true;
}

}  // namespace qova_bitmap
