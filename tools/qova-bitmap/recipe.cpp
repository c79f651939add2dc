// The recipe interpreter: one shape per line, painted in order.
#include "tools/qova-bitmap/recipe.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qova_bitmap {

namespace {

constexpr int kMaxWidth = 1024, kMaxHeight = 768;

struct Colour {
    uint8_t r, g, b;
};

bool ReadColour(std::istringstream& in, Colour& c) {
    int r, g, b;
    if (!(in >> r >> g >> b)) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    c = {uint8_t(r), uint8_t(g), uint8_t(b)};
    return true;
}

void Put(Picture& p, int x, int y, Colour c) {
    uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
    px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = 255;
}

// Paints every pixel whose centre passes the test.
template <class Inside>
void Paint(Picture& p, Colour c, Inside inside) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (inside(x + 0.5, y + 0.5)) Put(p, x, y, c);
}

double SegmentDistance(double px, double py, double x1, double y1, double x2, double y2) {
    double dx = x2 - x1, dy = y2 - y1;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double ex = x1 + t * dx - px, ey = y1 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

bool InsidePolygon(const std::vector<double>& v, double x, double y) {
    bool in = false;
    size_t n = v.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

bool DrawLine(const std::string& op, std::istringstream& in, Picture& p, std::string& why) {
    if (op == "size") {
        int w, h;
        if (!(in >> w >> h) || w < 1 || h < 1 || w > kMaxWidth || h > kMaxHeight)
            return why = "size must be 1..1024 x 1..768", false;
        p.width = w, p.height = h;
        p.rgba.assign(size_t(w) * h * 4, 0);
        for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
        return true;
    }
    if (p.rgba.empty()) return why = "a size line must come first", false;
    if (op == "mipfiles") return p.mipFiles = true;
    Colour c;
    if (!ReadColour(in, c)) return why = "bad colour", false;
    if (op == "fill") {
        Paint(p, c, [](double, double) { return true; });
    } else if (op == "rect") {
        double l, t, r, b;
        if (!(in >> l >> t >> r >> b)) return why = "rect needs L T R B", false;
        Paint(p, c, [&](double x, double y) { return x >= l && x < r && y >= t && y < b; });
    } else if (op == "polygon") {
        std::vector<double> v;
        double value;
        while (in >> value) v.push_back(value);
        if (v.size() < 6 || v.size() % 2) return why = "polygon needs at least 3 corners", false;
        Paint(p, c, [&](double x, double y) { return InsidePolygon(v, x, y); });
    } else if (op == "line") {
        double x1, y1, x2, y2, width;
        if (!(in >> x1 >> y1 >> x2 >> y2 >> width) || width <= 0) return why = "line needs X1 Y1 X2 Y2 WIDTH", false;
        Paint(p, c, [&](double x, double y) { return SegmentDistance(x, y, x1, y1, x2, y2) <= width / 2; });
    } else if (op == "noise") {
        int amount;
        uint32_t seed;
        if (!(in >> amount >> seed) || amount < 0 || amount > 255) return why = "noise needs AMOUNT (0..255) SEED", false;
        // A fixed generator of its own, so the picture is the same on every machine.
        uint32_t state = seed * 2654435761u + 1;
        auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                int offset = int(next() % uint32_t(2 * amount + 1)) - amount;
                auto channel = [&](uint8_t v) { return uint8_t(std::clamp(v + offset, 0, 255)); };
                Put(p, x, y, {channel(c.r), channel(c.g), channel(c.b)});
            }
    } else if (op == "disc" || op == "ring") {
        double cx, cy, inner = 0, outer;
        if (!(in >> cx >> cy)) return why = op + " needs a centre", false;
        if (op == "ring" && !(in >> inner)) return why = "ring needs INNER OUTER", false;
        if (!(in >> outer)) return why = op + " needs a radius", false;
        Paint(p, c, [&](double x, double y) {
            double d = std::hypot(x - cx, y - cy);
            return d <= outer && d >= inner;
        });
    } else {
        return why = "unknown shape \"" + op + "\"", false;
    }
    return true;
}

}  // namespace

Picture Halve(const Picture& picture) {
    Picture out;
    out.width = std::max(1, picture.width / 2), out.height = std::max(1, picture.height / 2);
    out.rgba.assign(size_t(out.width) * out.height * 4, 255);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int k = 0; k < 3; ++k) {
                int sum = 0, n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        int sx = std::min(picture.width - 1, 2 * x + dx), sy = std::min(picture.height - 1, 2 * y + dy);
                        sum += picture.rgba[(size_t(sy) * picture.width + sx) * 4 + k], ++n;
                    }
                out.rgba[(size_t(y) * out.width + x) * 4 + k] = uint8_t((sum + n / 2) / n);
            }
    return out;
}

bool DrawRecipe(const std::string& text, Picture& picture, std::string* error) {
    picture = Picture{};
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string op;
        if (!(in >> op) || op[0] == '#') continue;
        std::string why;
        if (!DrawLine(op, in, picture, why)) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    if (picture.rgba.empty()) {
        if (error) *error = "no size line";
        return false;
    }
    return true;
}

}  // namespace qova_bitmap
