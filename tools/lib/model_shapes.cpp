// Shapes of the model recipe beyond the plain box: a box whose faces are lit
// and textured each on its own, a gabled roof, a flat ribbon along a line
// (a river's surface), and the world skirt's wide ground and upright bands.
#include <algorithm>
#include <cmath>

#include "core/angles.h"

#include "tools/lib/model_recipe.h"

namespace modelfiles {

namespace {

// Vertices with their normals and texture coordinates, and triangles turned
// so that their front faces the way of their normals (the box's winding).
class Mesh {
public:
    explicit Mesh(const MaterialRecord& material) {
        g_.flags = kGeoNormals | 0x02 | 0x20 | kGeoTextured;
        g_.texCoordSets = 1;
        g_.texCoords.assign(1, {});
        g_.materials.push_back(material);
        g_.materialSlots.push_back(0);
    }
    uint16_t Vertex(const float p[3], const float n[3], float u, float v) {
        m_.positions.insert(m_.positions.end(), p, p + 3);
        m_.normals.insert(m_.normals.end(), n, n + 3);
        g_.texCoords[0].insert(g_.texCoords[0].end(), {u, v});
        return static_cast<uint16_t>(m_.positions.size() / 3 - 1);
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        const float* p = m_.positions.data();
        float e1[3], e2[3];
        for (int k = 0; k < 3; ++k) e1[k] = p[3 * b + k] - p[3 * a + k], e2[k] = p[3 * c + k] - p[3 * a + k];
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        const float* n = &m_.normals[3 * size_t(a)];
        if (cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2] < 0) std::swap(b, c);
        g_.triangles.push_back({{a, b, c}, 0});
    }
    // A flat four-cornered face, corners in order round it from its low
    // edge; the picture's top row at the high edge, as a wall is drawn.
    void Quad(const float (&c)[4][3], const float n[3]) {
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        uint16_t v[4];
        for (int i = 0; i < 4; ++i) v[i] = Vertex(c[i], n, uv[i][0], uv[i][1]);
        Triangle(v[0], v[1], v[2]);
        Triangle(v[0], v[2], v[3]);
    }
    GeometryRecord Done() {
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t i = 0; i < m_.positions.size(); ++i) {
            lo[i % 3] = std::min(lo[i % 3], m_.positions[i]);
            hi[i % 3] = std::max(hi[i % 3], m_.positions[i]);
        }
        float d2 = 0;
        for (int k = 0; k < 3; ++k) {
            m_.sphere[k] = 0.5f * (lo[k] + hi[k]);
            d2 += (hi[k] - lo[k]) * (hi[k] - lo[k]);
        }
        m_.sphere[3] = 0.5f * std::sqrt(d2);
        g_.vertexCount = static_cast<int32_t>(m_.positions.size() / 3);
        g_.triangleCount = static_cast<int32_t>(g_.triangles.size());
        g_.morphTargets.push_back(std::move(m_));
        return std::move(g_);
    }

private:
    GeometryRecord g_;
    MorphTargetRecord m_;
};

}  // namespace

GeometryRecord MakeFacetedBoxGeometry(const float size[3], const float centre[3], const MaterialRecord& material) {
    Mesh mesh(material);
    // Each face: its axis and side; the texture's u runs along the face's
    // first other axis, v down it, so walls stand upright on any side.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2) {
            const int a = axis == 1 ? 0 : (axis == 0 ? 2 : 0), b = axis == 1 ? 2 : 1;
            float n[3] = {0, 0, 0};
            n[axis] = float(side);
            float c[4][3];
            const float du[4] = {-1, 1, 1, -1}, dv[4] = {-1, -1, 1, 1};
            for (int i = 0; i < 4; ++i) {
                c[i][axis] = centre[axis] + 0.5f * side * size[axis];
                c[i][a] = centre[a] + 0.5f * du[i] * size[a];
                c[i][b] = centre[b] + 0.5f * dv[i] * size[b];
            }
            mesh.Quad(c, n);
        }
    return mesh.Done();
}

GeometryRecord MakeRoofGeometry(const float size[3], const float centre[3], int ridgeAxis,
                                const MaterialRecord& material) {
    Mesh mesh(material);
    const int along = ridgeAxis, across = ridgeAxis == 0 ? 2 : 0;
    const float low = centre[1] - 0.5f * size[1], high = centre[1] + 0.5f * size[1];
    const float half = 0.5f * size[across], run = 0.5f * size[along];
    const float slope = std::sqrt(half * half + size[1] * size[1]);
    // The two slopes, from the eaves up to the ridge.
    for (int side = -1; side <= 1; side += 2) {
        float n[3] = {0, 0, 0};
        n[1] = half / slope;
        n[across] = side * size[1] / slope;
        float c[4][3];
        const float ends[4] = {-1, 1, 1, -1};
        for (int i = 0; i < 4; ++i) {
            c[i][along] = centre[along] + ends[i] * run;
            c[i][across] = centre[across] + (i < 2 ? side * half : 0);
            c[i][1] = i < 2 ? low : high;
        }
        mesh.Quad(c, n);
    }
    // The gable ends and the soffit under the eaves.
    for (int end = -1; end <= 1; end += 2) {
        float n[3] = {0, 0, 0};
        n[along] = float(end);
        float p[3][3];
        for (int i = 0; i < 3; ++i) {
            p[i][along] = centre[along] + end * run;
            p[i][across] = centre[across] + (i == 0 ? -half : i == 1 ? half : 0);
            p[i][1] = i < 2 ? low : high;
        }
        mesh.Triangle(mesh.Vertex(p[0], n, 0, 1), mesh.Vertex(p[1], n, 1, 1), mesh.Vertex(p[2], n, 0.5f, 0));
    }
    float down[3] = {0, -1, 0}, c[4][3];
    const float du[4] = {-1, 1, 1, -1}, dv[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        c[i][along] = centre[along] + du[i] * run;
        c[i][across] = centre[across] + dv[i] * half;
        c[i][1] = low;
    }
    mesh.Quad(c, down);
    return mesh.Done();
}

GeometryRecord MakeRibbonGeometry(const std::vector<std::pair<float, float>>& line, float width, float y,
                                  float repeat, const MaterialRecord& material) {
    Mesh mesh(material);
    const float up[3] = {0, 1, 0}, half = 0.5f * width;
    float along = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // The mitred side at this point: the mean of the two segments'
        // directions, widened so that the ribbon keeps its width.
        float dir[2] = {0, 0};
        for (size_t s = i > 0 ? i - 1 : i; s <= i && s + 1 < line.size(); ++s) {
            float dx = line[s + 1].first - line[s].first, dz = line[s + 1].second - line[s].second;
            float len = std::sqrt(dx * dx + dz * dz);
            if (len > 0) dir[0] += dx / len, dir[1] += dz / len;
        }
        float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
        if (len > 0) dir[0] /= len, dir[1] /= len;
        float widen = 1;
        if (i > 0 && i + 1 < line.size()) {
            float dx = line[i + 1].first - line[i].first, dz = line[i + 1].second - line[i].second;
            float seg = std::sqrt(dx * dx + dz * dz);
            if (seg > 0) widen = 1 / std::max(0.5f, (dx * dir[0] + dz * dir[1]) / seg);
        }
        if (i > 0) {
            float dx = line[i].first - line[i - 1].first, dz = line[i].second - line[i - 1].second;
            along += std::sqrt(dx * dx + dz * dz);
        }
        for (int side = -1; side <= 1; side += 2) {
            const float p[3] = {line[i].first - side * dir[1] * half * widen, y,
                                line[i].second + side * dir[0] * half * widen};
            mesh.Vertex(p, up, along / repeat, (side + 1) * half / repeat);
        }
    }
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const uint16_t a = uint16_t(2 * i), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
        mesh.Triangle(a, b, c);
        mesh.Triangle(b, d, c);
    }
    return mesh.Done();
}

GeometryRecord MakeGroundGeometry(const GroundShape& shape, const MaterialRecord& material) {
    Mesh mesh(material);
    // Grid lines at even steps and, unless each cell is tiled, at every bend
    // of the profile, so that the bends (the land's edge above all) lie on
    // vertices.
    const float half = 0.5f * shape.size, in = 0.5f * shape.inner;
    std::vector<float> lines;
    for (int i = 0; i <= shape.cells; ++i) lines.push_back(-half + shape.size * float(i) / float(shape.cells));
    if (!shape.tiled)
        for (const auto& [out, height] : shape.profile)
            for (float side : {-1.0f, 1.0f})
                if (in + out > 0 && in + out < half) lines.push_back(side * (in + out));
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    const auto height = [&](float x, float z) {
        const float out = std::max(std::fabs(x), std::fabs(z)) - in;
        const auto& p = shape.profile;
        if (p.empty()) return 0.0f;
        if (out <= p.front().first) return p.front().second;
        for (size_t i = 1; i < p.size(); ++i)
            if (out <= p[i].first)
                return p[i - 1].second +
                       (p[i].second - p[i - 1].second) * (out - p[i - 1].first) / (p[i].first - p[i - 1].first);
        return p.back().second;
    };
    const float up[3] = {0, 1, 0};
    const size_t n = lines.size();
    // A cell in the hole: all of it inside the hole's square.
    const auto inHole = [&](size_t i, size_t j) {
        if (shape.hole <= 0) return false;
        const float reach = std::max({std::fabs(lines[i]), std::fabs(lines[i + 1]), std::fabs(lines[j]),
                                      std::fabs(lines[j + 1])});
        return reach <= 0.5f * shape.hole;
    };
    if (shape.tiled) {
        const float* t = shape.tile;
        for (size_t j = 0; j + 1 < n; ++j)
            for (size_t i = 0; i + 1 < n; ++i) {
                if (inHole(i, j)) continue;
                uint16_t c[4];
                for (int k = 0; k < 4; ++k) {
                    const size_t a = i + size_t(k & 1), b = j + size_t(k >> 1);
                    const float p[3] = {lines[a], height(lines[a], lines[b]), lines[b]};
                    c[k] = mesh.Vertex(p, up, (k & 1) ? t[2] : t[0], (k >> 1) ? t[3] : t[1]);
                }
                mesh.Triangle(c[0], c[1], c[2]);
                mesh.Triangle(c[1], c[3], c[2]);
            }
        return mesh.Done();
    }
    for (float z : lines)
        for (float x : lines) {
            const float p[3] = {x, height(x, z), z};
            mesh.Vertex(p, up, x / shape.repeat, z / shape.repeat);
        }
    for (size_t j = 0; j + 1 < n; ++j)
        for (size_t i = 0; i + 1 < n; ++i) {
            if (inHole(i, j)) continue;
            const auto a = uint16_t(j * n + i), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
            mesh.Triangle(a, b, c);
            mesh.Triangle(b, d, c);
        }
    return mesh.Done();
}

GeometryRecord MakeBandGeometry(const BandShape& shape, const MaterialRecord& material) {
    Mesh mesh(material);
    // Lit as ground is, as the land before it.
    const float up[3] = {0, 1, 0};
    for (int i = 0; i <= shape.sides; ++i) {
        const float a = 2.0f * Pi * float(i) / float(shape.sides);
        // A slow, fixed waver of the radius, the same where the ring closes.
        const float r = shape.radius * (1 + shape.wobble * (0.6f * std::sin(3 * a) + 0.4f * std::sin(7 * a + 1)));
        const float u = shape.around * float(i) / float(shape.sides);
        const float top[3] = {r * std::cos(a), shape.high, r * std::sin(a)};
        const float foot[3] = {r * std::cos(a), shape.low, r * std::sin(a)};
        mesh.Vertex(top, up, u, shape.v[0]);
        mesh.Vertex(foot, up, u, shape.v[1]);
    }
    for (int i = 0; i < shape.sides; ++i) {
        const auto a = uint16_t(2 * i), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
        mesh.Triangle(a, b, c);
        mesh.Triangle(b, d, c);
    }
    return mesh.Done();
}

void LayDown(GeometryRecord& g) {
    // (x, y, z) to (x, z, -y): the quarter turn about x that the drawing's
    // own quarter turn undoes.
    const auto turn = [](float* v) {
        const float y = v[1];
        v[1] = v[2];
        v[2] = -y;
    };
    for (MorphTargetRecord& m : g.morphTargets) {
        for (size_t i = 0; i + 2 < m.positions.size(); i += 3) turn(&m.positions[i]);
        for (size_t i = 0; i + 2 < m.normals.size(); i += 3) turn(&m.normals[i]);
        turn(m.sphere);
    }
}

}  // namespace modelfiles
