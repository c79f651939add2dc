// Birds.
#include "presentation/birds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/angles.h"
#include "environment/clump.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/texture_cache.h"
#include "gfx/device.h"
#include "kit/spline.h"

namespace {

// Keeps a flock of flat birds gliding over the land and draws them. The controller places the
// birds and holds the one texture and mesh they share, then passes its update and render calls on
// to the birds in use. A bird follows a curve of its own and, near the end, lays a new one from
// the spot it has reached, so its path runs on without a jump. Drawing bends the shared mesh to
// the bird's wing phase just before sending it.
constexpr float kWingBeat = TwoPi;  // one beat a second
// Share of the curve flown per second: 0.99 / 0.02 gives about 49.5 seconds between one plan and
// the next.
constexpr float kCurveSpeed = 0.02f;
constexpr float kCurveEnd = 0.99f;

// The dark bird: wing tips, head, tail and wing roots in the plane y = 0.
constexpr float kDarkBird[9][2] = {{-0.5f, 0},      {0.5f, 0},      {0, -0.2f},     {-0.1f, 0.2f}, {0.1f, 0.2f},
                                   {-0.03f, -0.06f}, {-0.06f, 0.06f}, {0.03f, -0.06f}, {0.06f, 0.06f}};
// Three triangles: one wing (0, 5, 6), the body from head to tail (2, 4, 3) and the other wing (1,
// 8, 7).
constexpr uint16_t kDarkBirdIndices[9] = {0, 5, 6, 2, 4, 3, 1, 8, 7};

EnvironmentObjects Environment() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects;
}

Vec3 CameraPosition() {
    Vec3 p{};
    GetEnvironmentCamera(&p.x, &p.y, &p.z);
    return p;
}

void PlaceMatrix(Matrix4& m, const Vec3& position) {
    MatrixIdentity(m);
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
}

}  // namespace

float AnimalController::RandomFraction() { return float(random_.Draw() % 10000) * 0.0001f; }

Vec3 AnimalController::RandomOffset(float length) {
    Vec3 out;
    // Turning about the y axis leaves y at 0, so only x and z vary with the draw.
    VectorRotateY(out, {0, 0, -1}, RandomFraction() * TwoPi);
    return out * length;
}

AnimalController::AnimalController() : Updateable(8, "Animals"), Renderable(8, "Animals") {
    const Vec3 camera = CameraPosition();
    for (Bird& b : birds_) {
        b.kind = 0;
        b.owner = this;
        PlaceMatrix(b.world, camera);
        b.curvePoint = b.aimPoint = camera;
        for (Vec3& p : b.controlPoints) p = camera;
    }
    LoadKind(0);
    for (int i = 0; i < kStartBirds; ++i) {
        const float z = float(random_.Draw() % 800);
        const float x = float(random_.Draw() % 800);
        AddBird(0, {x, 50, z}, camera);
    }
}

AnimalController::~AnimalController() {
    if (kind_.texture)
        if (TextureManager* manager = Environment().textureManager) manager->Release(kind_.texture);
    kind_.texture = nullptr;
    for (Bird& b : birds_) {
        kit::Spline::Destroy(b.curve);
        b.curve = nullptr;
    }
}

// The new bird takes slot count_, one less than the value returned. It has no curve yet, so its
// first update plans one from this position.
int AnimalController::AddBird(int32_t kind, const Vec3& position, const Vec3& aimPoint) {
    if (count_ >= kMaxBirds) return count_;
    Bird& b = birds_[count_];
    b.kind = kind;
    b.owner = this;
    PlaceMatrix(b.world, position);
    b.curvePoint = position;
    b.aimPoint = aimPoint;
    return ++count_;
}

void AnimalController::LoadKind(int32_t kind) {
    if (kind != 0 || kind_.texture) return;
    if (TextureManager* manager = Environment().textureManager) kind_.texture = manager->Load("DarkBird.bmp", "", 2);
    kind_.vertexCount = 9;
    kind_.indexCount = 9;
    for (int i = 0; i < 9; ++i) {
        const float x = kDarkBird[i][0], z = kDarkBird[i][1];
        // Position, normal straight up, then u and v: x from -0.5 to 0.5 and z from -0.2 to 0.2
        // both map to 0 to 1. The tail corner (-0.1, 0.2) gets u 0.4, v 1.
        const float v[8] = {x, 0, z, 0, 1, 0, x + 0.5f, (z + 0.2f) * 2.5f};
        std::copy(v, v + 8, kind_.vertices[i]);
        kind_.indices[i] = kDarkBirdIndices[i];
    }
}

void AnimalController::Update(float seconds) {
    if (WorldHeld()) return;
    for (int i = 0; i < count_; ++i) birds_[i].Update(seconds);
}

void AnimalController::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    gfx::SavedStates saved(*d);
    saved.Keep(gfx::Transform::World);
    // The mesh is a single layer, so both faces must show for a bird to be seen from above and
    // below.
    d->SetRenderState(gfx::RenderState::CullMode, gfx::CullNone);
    for (int i = 0; i < count_; ++i) birds_[i].Draw();
    d->SetRenderState(gfx::RenderState::CullMode, gfx::CullCW);
}

void Bird::Update(float seconds) {
    const EnvironmentObjects objects = Environment();
    if (WorldHeld() || !objects.land || !owner) return;
    wingPhase += seconds * kWingBeat;
    if (curve) {
        progress += seconds * kCurveSpeed;
        const bool finished = progress >= kCurveEnd;
        // The last step is held at 0.99 and still places the bird, so the next curve starts
        // exactly where this one left it.
        if (finished) progress = kCurveEnd;
        const kit::V3d p = curve->Point(progress);
        const kit::V3d t = curve->Tangent(progress);
        const Vec3 point{p.x, p.y, p.z};
        FrameAxes axes;
        // The head lies at negative z in the mesh, so the z axis is set against the flight
        // direction to fly head first.
        MatrixLookAlong(axes, {-t.x, -t.y, -t.z});
        Matrix4 m;
        MatrixIdentity(m);
        const Vec3* rows[4] = {&axes.right, &axes.up, &axes.at, &point};
        for (int r = 0; r < 4; ++r) {
            m.m[r][0] = rows[r]->x;
            m.m[r][1] = rows[r]->y;
            m.m[r][2] = rows[r]->z;
        }
        MatrixCopyAffine(m, world);
        curvePoint = point;
        if (!finished) return;
    }
    progress = 0;
    controlPoints[0] = curvePoint;
    for (int i = 1; i < 4; ++i) {
        const Vec3& before = controlPoints[i - 1];
        // The whole walk is laid out first and kept inside the land afterwards, so a point beyond
        // the edge still serves as the base of the next.
        controlPoints[i].x = before.x + owner->RandomOffset(50).x;
        controlPoints[i].y = before.y + owner->RandomOffset(50).y;
        controlPoints[i].z = before.z + owner->RandomOffset(50).z;
    }
    const WorldExtent extent = GetWorldExtent();
    const float width = float(extent.landTilesX) * LandSystemClass::kTileSize;
    const float depth = float(extent.landTilesZ) * LandSystemClass::kTileSize;
    for (int i = 1; i < 4; ++i) {
        Vec3& c = controlPoints[i];
        c.x = std::clamp(c.x, 0.0f, width);
        c.z = std::clamp(c.z, 0.0f, depth);
        float ground = 0;
        if (!GetGroundHeight(c.x, c.z, &ground)) ground = 0;
        // Replaces the height from the walk: ground 12 and fraction 0.5 give 12 + 30 + 5 = 47.
        c.y = ground + 30 + 10 * owner->RandomFraction();
    }
    // The bird owns its curve, so the old one goes before the pointer is overwritten.
    kit::Spline::Destroy(curve);
    std::vector<kit::V3d> points;
    for (const Vec3& c : controlPoints) points.emplace_back(c.x, c.y, c.z);
    curve = kit::Spline::Create(points);
}

void Bird::Draw() {
    gfx::Device* d = EnvironmentDevice();
    if (!d || !owner || !Environment().land) return;
    AnimalController::Kind& k = owner->GetKind();
    // The wing tips are written into the mesh all birds share, so this must come right before this
    // bird's draw call. A quarter beat in they stand at 0.3, at three quarters at -0.3.
    k.vertices[0][1] = k.vertices[1][1] = std::sin(wingPhase) * 0.3f;
    gfx::Matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = world.m[r][c];
    d->SetTransform(gfx::Transform::World, m);
    d->SetTexture(0, k.texture ? k.texture->surface.get() : nullptr);
    d->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, k.vertices, k.vertexCount, k.indices,
                            k.indexCount);
}
