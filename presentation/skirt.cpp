// The world skirt.
#include "presentation/skirt.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "core/angles.h"
#include "core/texture.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/static_models.h"
#include "gfx/device.h"
#include "presentation/static_drawing.h"

// Draws the ground that surrounds the land, from up to four static meshes centred on it. The
// constructor reads the meshes, cuts each into pieces with bounding spheres and measures whether
// the first two form a closed square ring. Render sets the states and world transform, narrows the
// device's cut to where the land may not cover, tells the land of the measured ring, and draws
// each mesh through DrawInView, which can drop pieces out of view. Hide and the destructor
// withdraw that ground from the land again.
SkirtClass* TheSkirt = nullptr;

namespace {

constexpr const char* kModels[SkirtClass::kSlots] = {
    "models\\World\\world_skirt1.dff", "models\\World\\world_skirt2.dff", "models\\World\\world_skirt3.dff",
    "models\\World\\world_skirt4.dff"};
constexpr const char* kTextures[SkirtClass::kSlots] = {"Textures\\skirt_grass.bmp", "skirt_h.bmp", "skirt_h.bmp",
                                                       "skirt_h.bmp"};
// Quarter turn in pitch that lays the meshes down. Render and MeasureGround must use the same one,
// or the measured ring would not be the one drawn.
constexpr float kStandUp = HalfPi;

// A point's half-size of the square about the centre it lies on.
float SquareRadius(float x, float z) { return std::max(std::abs(x), std::abs(z)); }

// Tells the land what ground its next draw may count on (none: null).
void GiveLandGround(const LandSystemClass::GroundBeyond* ground) {
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    if (env.land) env.land->SetGroundBeyond(ground);
}

}  // namespace

SkirtClass::SkirtClass() : Renderable(-8, "Skirt") {
    for (int i = 0; i < kSlots; ++i) {
        meshes_[i] = ReadStaticMesh(kModels[i]);
        if (!meshes_[i]) continue;
        textures_[i] = QV_Util::Texture::Load(QV_Util::String(kTextures[i]),
                                              QV_Util::TextureTile | QV_Util::TextureColourKey);
        if (textures_[i]) textures_[i]->AddRef();
    }
    // Gives the whole first mesh one normal, in mesh space before the quarter turn, so its shading
    // does not vary with the normals in the file.
    if (meshes_[0])
        for (StaticMesh::Vertex& v : meshes_[0]->vertices) {
            v.nx = 0;
            v.ny = 0;
            v.nz = 1;
        }
    for (int i = 0; i < kSlots; ++i)
        if (meshes_[i]) pieces_[i] = CutIntoPieces(*meshes_[i]);
    ground_ = MeasureGround(meshes_[0], meshes_[1]);
}

// Joins both meshes' corners in the ground plane, counts how often each edge is used and sums the
// triangle areas. When a check fails it yields no value, and Render then tells the land of no
// ground.
std::optional<SkirtClass::Ground> SkirtClass::MeasureGround(const StaticMesh* far, const StaticMesh* near) {
    if (!far || !near) return std::nullopt;
    // Trusted only as a square ring: the edges of one triangle (the rims)
    // all on the square of the hole or the outer one, and the triangles'
    // area the ring's, so that no gap lies between.
    const gfx::Matrix laid = gfx::RotationYawPitchRoll(0, kStandUp, 0);
    std::map<std::pair<float, float>, int> corners;
    std::vector<std::pair<float, float>> points;
    std::map<std::pair<int, int>, int> edges;
    Ground g;
    bool first = true;
    double area = 0;
    for (const StaticMesh* mesh : {far, near}) {
        std::vector<int> corner(mesh->vertices.size());
        for (size_t k = 0; k < mesh->vertices.size(); ++k) {
            const StaticMesh::Vertex& v = mesh->vertices[k];
            const float x = v.x * laid.m[0][0] + v.y * laid.m[1][0] + v.z * laid.m[2][0];
            const float y = v.x * laid.m[0][1] + v.y * laid.m[1][1] + v.z * laid.m[2][1];
            const float z = v.x * laid.m[0][2] + v.y * laid.m[1][2] + v.z * laid.m[2][2];
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
            g.floor = first ? y : std::min(g.floor, y);
            first = false;
            // Rounded, so that the two models' shared corners meet.
            const std::pair<float, float> key{std::round(x * 100) / 100, std::round(z * 100) / 100};
            // To two decimals 12.304 and 12.296 both give 12.30 and become one corner. Unjoined,
            // the seam between the meshes would count as a rim.
            const auto [at, added] = corners.try_emplace(key, int(points.size()));
            if (added) points.push_back(key);
            corner[k] = at->second;
        }
        for (const StaticMesh::Material& part : mesh->materials) {
            // Held to the indices present and to whole triangles: a count of 10 gives 9, a
            // negative one 0.
            const size_t count = std::min(size_t(std::max(part.indexCount, 0)), part.indices.size()) / 3 * 3;
            for (size_t t = 0; t < count; t += 3) {
                int c[3];
                for (int e = 0; e < 3; ++e) {
                    const size_t k = part.indices[t + size_t(e)];
                    if (k >= corner.size()) return std::nullopt;
                    c[e] = corner[k];
                }
                for (int e = 0; e < 3; ++e) {
                    // Ordered low to high, so an edge counts the same whichever way a triangle
                    // runs along it. Ends that rounding merged make no edge.
                    const auto [lo, hi] = std::minmax(c[e], c[(e + 1) % 3]);
                    if (lo != hi) ++edges[{lo, hi}];
                }
                const auto& [ax, az] = points[size_t(c[0])];
                const auto& [bx, bz] = points[size_t(c[1])];
                const auto& [cx, cz] = points[size_t(c[2])];
                // Half the cross product, without its sign, so winding does not matter and
                // overlapping triangles add up instead of cancelling.
                area += std::abs((double(bx) - ax) * (double(cz) - az) - (double(cx) - ax) * (double(bz) - az)) / 2;
            }
        }
    }
    std::vector<float> rims;
    // An edge used once borders a single triangle and so lies on a rim; inner edges are shared.
    for (const auto& [edge, uses] : edges)
        if (uses == 1)
            for (int end : {edge.first, edge.second})
                rims.push_back(SquareRadius(points[size_t(end)].first, points[size_t(end)].second));
    if (rims.empty()) return std::nullopt;
    const auto [low, high] = std::minmax_element(rims.begin(), rims.end());
    g.inner = *low;
    g.outer = *high;
    constexpr float kOn = 0.02f;
    for (float r : rims)
        if (std::abs(r - g.inner) > kOn && std::abs(r - g.outer) > kOn) return std::nullopt;
    // A square of half-size r has the area 4 * r * r. With inner 10 and outer 30 the ring is 3200,
    // and the triangles' sum may differ by 0.32 at most; a larger gap or overlap is turned down.
    const double ring = 4.0 * (double(g.outer) * g.outer - double(g.inner) * g.inner);
    if (!(g.inner < g.outer) || std::abs(area - ring) > ring * 1e-4) return std::nullopt;
    return g;
}

// The land must stop counting on the skirt at once, as Render returns early from now on.
void SkirtClass::Hide() {
    hidden_ = 1;
    GiveLandGround(nullptr);
}

SkirtClass::Pieces SkirtClass::CutIntoPieces(const StaticMesh& mesh) {
    // A grid of cells over the mesh's box, as flat as the box: a piece is
    // the triangles whose centres share a cell.
    constexpr int kCells = 8;
    Pieces out;
    if (mesh.vertices.empty()) return out;
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = (&mesh.vertices[0].x)[k];
    for (const StaticMesh::Vertex& v : mesh.vertices)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], (&v.x)[k]);
            hi[k] = std::max(hi[k], (&v.x)[k]);
        }
    auto cell = [&](const float* p, int k) {
        const float span = hi[k] - lo[k];
        // A centre 250 into a span of 800 gives 2.5, so cell 2; the far edge gives 8 and is
        // clamped to 7. A flat axis has no span to divide by and uses cell 0.
        return span > 0 ? std::clamp(int((p[k] - lo[k]) / span * kCells), 0, kCells - 1) : 0;
    };
    std::vector<int> pieceOfCell(kCells * kCells * kCells, -1);
    struct Box {
        float lo[3], hi[3];
    };
    std::vector<Box> boxes;
    for (const StaticMesh::Material& part : mesh.materials) {
        std::vector<uint16_t>& pieces = out.pieceOfTriangle.emplace_back();
        const int triangles = std::min(part.indexCount, int32_t(part.indices.size())) / 3;
        for (int t = 0; t < triangles; ++t) {
            float centre[3] = {0, 0, 0};
            for (int c = 0; c < 3; ++c) {
                const StaticMesh::Vertex& v = mesh.vertices[std::min<size_t>(part.indices[3 * t + c], mesh.vertices.size() - 1)];
                for (int k = 0; k < 3; ++k) centre[k] += (&v.x)[k] / 3;
            }
            // Cells are numbered x first: (2, 0, 5) is (2 * 8 + 0) * 8 + 5 = 133. Pieces get their
            // numbers as cells are first met, so empty cells take none.
            int& piece = pieceOfCell[size_t((cell(centre, 0) * kCells + cell(centre, 1)) * kCells + cell(centre, 2))];
            if (piece < 0) {
                piece = int(boxes.size());
                boxes.push_back({{centre[0], centre[1], centre[2]}, {centre[0], centre[1], centre[2]}});
            }
            Box& box = boxes[size_t(piece)];
            for (int c = 0; c < 3; ++c) {
                const StaticMesh::Vertex& v = mesh.vertices[std::min<size_t>(part.indices[3 * t + c], mesh.vertices.size() - 1)];
                for (int k = 0; k < 3; ++k) {
                    box.lo[k] = std::min(box.lo[k], (&v.x)[k]);
                    box.hi[k] = std::max(box.hi[k], (&v.x)[k]);
                }
            }
            pieces.push_back(uint16_t(piece));
        }
    }
    for (const Box& b : boxes) {
        // A 3 by 4 by 0 box has the diagonal 5 and gets the radius 2.5 * 1.001 + 0.01, about
        // 2.5125.
        const float d[3] = {b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]};
        // A little over half the diagonal, against rounding.
        out.spheres.push_back({{(b.lo[0] + b.hi[0]) / 2, (b.lo[1] + b.hi[1]) / 2, (b.lo[2] + b.hi[2]) / 2},
                               0.5f * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * 1.001f + 0.01f});
    }
    return out;
}

// The spheres are in mesh space, so the mesh's world transform must be on the device before this
// runs. Kept triangles stay in their old order, and the lists in out are cleared rather than
// replaced, so their memory can serve again next time.
void SkirtClass::TrianglesInView(gfx::Device& device, const StaticMesh& mesh, const Pieces& pieces,
                                 std::vector<std::vector<uint16_t>>& out) {
    std::vector<uint32_t> outside(pieces.spheres.size());
    device.ComputeSphereVisibility(pieces.spheres.data(), int(pieces.spheres.size()), outside.data());
    out.resize(mesh.materials.size());
    for (size_t m = 0; m < mesh.materials.size(); ++m) {
        const std::vector<uint16_t>& in = mesh.materials[m].indices;
        std::vector<uint16_t>& kept = out[m];
        kept.clear();
        const std::vector<uint16_t>& piece = pieces.pieceOfTriangle[m];
        for (size_t t = 0; t < piece.size(); ++t)
            if (outside[piece[t]] == 0) kept.insert(kept.end(), &in[3 * t], &in[3 * t + 3]);
    }
}

void SkirtClass::DrawInView(gfx::Device& device, int slot) {
    const StaticMesh& mesh = *meshes_[slot];
    // Without the cull switch, or when the pieces do not match the materials, as with a mesh that
    // has materials but no vertices, the mesh goes to DrawStaticMesh whole.
    if (!device.Lean(gfx::Device::LeanSkirtCull) || pieces_[slot].pieceOfTriangle.size() != mesh.materials.size()) {
        DrawStaticMesh(device, mesh);
        return;
    }
    TrianglesInView(device, mesh, pieces_[slot], inView_);
    for (const std::vector<uint16_t>& indices : inView_)
        if (!indices.empty())
            device.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, mesh.vertices.data(),
                                        mesh.vertexCount, indices.data(), int(indices.size()));
}

SkirtClass::~SkirtClass() {
    // Comes first, so that the land no longer counts on ground whose meshes are about to go.
    GiveLandGround(nullptr);
    for (QV_Util::Texture*& t : textures_) ReleaseTexture(t);
    for (StaticMesh*& mesh : meshes_) DeleteStaticMesh(mesh);
}

void SkirtClass::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d || hidden_) return;
    using gfx::RenderState;
    using gfx::StageState;
    // These states are set before saved exists, so it does not restore them; the lines at the end
    // set several of them again by value. What saved looks after is the world transform.
    d->SetStageState(0, StageState::AlphaArg1, gfx::ArgCurrent);
    d->SetStageState(0, StageState::MinFilter, gfx::FilterPoint);
    d->SetStageState(0, StageState::MagFilter, gfx::FilterPoint);
    d->SetRenderState(RenderState::CullMode, gfx::CullNone);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::AlphaTestEnable, 1);
    d->SetRenderState(RenderState::AlphaFunc, gfx::CmpNotEqual);
    d->SetRenderState(RenderState::AlphaRef, 0);
    gfx::SavedStates saved(*d);
    const WorldExtent extent = GetWorldExtent();
    const float half = LandSystemClass::kTileSize * 0.5f;
    // Centres the skirt on the land: 40 tiles put the middle at 20 tile sizes.
    saved.Set(gfx::Transform::World,
                    gfx::RotationYawPitchRoll(0, kStandUp, 0) *
                        gfx::TranslationMatrix(float(extent.landTilesX) * half, 0, float(extent.landTilesZ) * half));
    // Where the land surely shows, the skirt lies beyond it or under its
    // edge, below the land's lowest, so the depth test would throw all of
    // it away there; cut to the rest of the screen, the rasteriser never
    // reaches those pixels. With nothing left, nothing is drawn.
    const std::optional<gfx::Device::Cut> cut = d->CurrentCut();
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    // Any of the first three tests draws the skirt without narrowing; otherwise the cut is
    // narrowed, and false means nothing is left to draw.
    const bool shows = d->PlainDrawing() || !env.land || !env.land->HasTiles() ||
                       d->NarrowDrawCut(env.land->NotSurelyLand(*d));
    // The ground drawn now covers the sky the land's next draw leaves out.
    if (ground_) {
        const LandSystemClass::GroundBeyond beyond{float(extent.landTilesX) * half, float(extent.landTilesZ) * half,
                                                   ground_->inner, ground_->outer, ground_->floor};
        GiveLandGround(&beyond);
    }
    for (int i = 0; i < kSlots && shows; ++i) {
        const StaticMesh* mesh = meshes_[i];
        if (!mesh) continue;
        // Slots 2 and 3 name the same picture as slot 1, so nothing is bound for them here.
        if (i < 2) d->SetTexture(0, textures_[i] ? textures_[i]->GetSurface() : nullptr);
        DrawInView(*d, i);
    }
    // Undoes the narrowing, which would otherwise clip whatever is drawn next.
    d->RestoreCut(cut);
    d->SetStageState(0, StageState::MinFilter, gfx::FilterLinear);
    d->SetStageState(0, StageState::MagFilter, gfx::FilterLinear);
    d->SetRenderState(RenderState::CullMode, gfx::CullCW);
    d->SetStageState(0, StageState::Address, gfx::AddressWrap);
    d->SetStageState(0, StageState::AlphaArg2, gfx::ArgTexture);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);
    d->SetRenderState(RenderState::AlphaTestEnable, 0);
}
