// Projectiles.
#include "environment/projectiles.h"

#include <algorithm>
#include <cmath>

#include "core/angles.h"
#include "core/texture.h"
#include "environment/clump.h"
#include "environment/effect_slots.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "environment/static_models.h"
#include "gfx/device.h"
#include "gfx/kit_render.h"
#include "kit/math.h"

namespace {

// Flies and draws thrown grenades from a fixed array of slots. Launch works out the whole throw at
// once, upward speed, flight time and level speed, and stores it in a slot; Update then moves each
// active slot step by step until its time is over, and Render draws whatever is still active. The
// side kept in a slot picks the mesh and texture, which the constructor loads once and the
// destructor lets go.
constexpr const char* kModels[2] = {"models\\qv_us_grenade_xr.dff", "models\\qv_ge_grenade_xr.dff"};
constexpr const char* kTextures[2] = {"qv_us_grenade_xr.bmp", "qv_ge_grenade_xr.bmp"};

// The model brought to grenade size in a wrapper that lives only while
// the mesh is copied out.
StaticMesh* ReadGrenadeMesh(const char* path) {
    ClumpWrapperClass wrapper;
    if (!wrapper.LoadClump(path, ClumpWrapperClass::NoParts)) return nullptr;
    // Scaling has to precede the extraction, since the mesh is copied from the clump as it stands;
    // the copy then outlives the unloaded wrapper.
    ScaleClumpToSize(wrapper.GetClump(), ProjectileController::kModelSize);
    StaticMesh* mesh = ExtractStaticMesh(wrapper.GetClump());
    wrapper.UnloadClump();
    return mesh;
}

}  // namespace

// Render priority 0 places the grenades in the pass after the world, as only negative priorities
// are drawn before it.
ProjectileController::ProjectileController() : Renderable(0, "Projectiles"), Updateable(2, "Projectiles") {
    for (int side = 0; side < 2; ++side) {
        meshes_[side] = ReadGrenadeMesh(kModels[side]);
        textures_[side] = QV_Util::Texture::Load(QV_Util::String(kTextures[side]), QV_Util::TextureTile);
        if (textures_[side]) textures_[side]->AddRef();
    }
}

ProjectileController::~ProjectileController() {
    for (int side = 0; side < 2; ++side) {
        if (meshes_[side]) meshes_[side]->Free();
        delete meshes_[side];
        if (textures_[side]) textures_[side]->Release();
    }
}

namespace {

float RiseSpeed(float apexHeight, const Vec3& start, const Vec3& target) {
    // The apex is the higher of the target and start plus apexHeight. From height 0 to a target at
    // 10 with apexHeight 8 it is 10, and the speed is sqrt(2 * 9.8 * 10) = 14.
    const float apex = std::max(target.y, start.y + apexHeight);
    // A throw that rises nowhere takes no time rather than no number.
    return std::sqrt(2.0f * ProjectileController::kGravity * std::max(0.0f, apex - start.y));
}

}  // namespace

float ProjectileController::ArcFlightTime(float apexHeight, const Vec3& start, const Vec3& target) {
    // Rise and fall take equally long, so this is the time until the grenade is back at its
    // starting height: 2 * 14 / 9.8, about 2.86 seconds.
    return 2.0f * RiseSpeed(apexHeight, start, target) / kGravity;
}

int ProjectileController::Launch(int side, float apexHeight, const Vec3& start, const Vec3& target) {
    const float vy = RiseSpeed(apexHeight, start, target);
    const float time = ArcFlightTime(apexHeight, start, target);
    const int n = FirstFreeSlot(slots_);
    ProjectileSlot& s = slots_[n];
    s.side = side;
    s.position = start;
    // Level speed is constant, so the target's x and z are reached just as the time runs out: 30
    // units in 2.86 seconds is about 10.5 per second. A flight time of zero gives no level speed
    // instead of a division by zero.
    s.velocity = {time > 0 ? (target.x - start.x) / time : 0.0f, vy, time > 0 ? (target.z - start.z) / time : 0.0f};
    s.flight_time = time;
    s.elapsed = 0;
    s.target = target;
    s.active = 1;
    return n;
}

void ProjectileController::Stop(int n) {
    if (n >= 0 && n < kSlots) slots_[n].active = 0;
}

void ProjectileController::StopAll() {
    for (ProjectileSlot& s : slots_) s.active = 0;
}

void ProjectileController::Update(float seconds) {
    // While the world is held, elapsed stands still too, so a grenade resumes its flight with its
    // remaining time intact.
    if (WorldHeld()) return;
    for (ProjectileSlot& s : slots_) {
        if (!s.active) continue;
        s.spin[0] += seconds * s.spin_rate[0];
        s.spin[1] += seconds * s.spin_rate[1];
        s.spare = 0;
        s.velocity.y -= seconds * kGravity;
        s.position = s.position + s.velocity * seconds;
        float ground = 0;
        GetGroundHeight(s.position.x, s.position.z, &ground);
        // Only a falling grenade is held at the ground, so one thrown from below it can still
        // rise. Only the height is corrected; x and z go on changing until the time is over.
        if (s.position.y <= ground && s.velocity.y < 0) s.position.y = ground;
        s.elapsed += seconds;
        if (s.elapsed > s.flight_time) s.active = 0;
    }
}

void ProjectileController::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    EnvApplyLights();
    if (objects.settings) objects.settings->ApplyFog();
    gfx::SavedStates saved(*d);
    saved.Keep({gfx::RenderState::DestBlend, gfx::RenderState::SrcBlend, gfx::RenderState::AlphaBlendEnable});
    saved.KeepMaterial();
    saved.Keep(gfx::Transform::World);

    for (const ProjectileSlot& s : slots_) {
        // Launch stores the side unchecked, and it indexes two-element arrays below.
        if (!s.active || (s.side != 0 && s.side != 1)) continue;
        const StaticMesh* mesh = meshes_[s.side];
        if (!mesh) continue;
        gfx::Material fading;
        fading.diffuse = fading.ambient = fading.specular = {1, 1, 1, 1};
        // Alpha grows with the flight, from 0 at the launch through 0.25 halfway to 0.5 at the
        // end.
        fading.diffuse.a = s.flight_time > 0 ? s.elapsed * 0.5f / s.flight_time : 0.0f;
        d->SetMaterial(fading);

        kit::Matrix m = kit::RotationMatrix({0, 1, 0}, s.spin[1] * DegreesPerRadian);
        m = kit::Multiply(m, kit::RotationMatrix({0, 0, -1}, s.spin[0] * DegreesPerRadian));
        // The position is set after the rotations are multiplied, so the grenade turns about its
        // own origin and not about the world's.
        m.pos = {s.position.x, s.position.y, s.position.z};
        d->SetTransform(gfx::Transform::World, gfx::KitRenderer::FromKit(m));

        d->SetTexture(0, textures_[s.side] ? textures_[s.side]->GetSurface() : nullptr);
        for (const StaticMesh::Material& part : mesh->materials)
            if (part.indexCount > 0)
                d->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, mesh->vertices.data(),
                                        mesh->vertexCount, part.indices.data(), part.indexCount);
    }

    // The loop has no early return, so the lights and fog applied above are always ended here.
    EnvRestoreLights();
    if (objects.settings) objects.settings->EndFog();
}
