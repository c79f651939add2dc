// Smoke and fire.
#include "presentation/smoke.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/state_hash.h"
#include "battlefield/buildings.h"
#include "battlefield/terrain_map.h"
#include "core/random.h"
#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "gfx/kit_render.h"
#include "kit/texture.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"
#include "simulation/unit_hits.h"
#include "simulation/vehicle.h"

namespace {

struct KindFrames {
    int count;
    const char* texture;  // "%d%d": the frame's tens and units
    const char* mask;
};
constexpr KindFrames kKindFrames[SmokeController::kKinds] = {
    {8, "qv_us_brownsmoke_xr00%d%d", "qv_us_greysmokenew_xr00%d%dmask"},
    {16, "qv_us_whitesmoke_xr00%d%d", "qv_us_greysmokenew_xr00%d%dmask"},
    {8, "qv_us_brownsmoke_xr00%d%d", "qv_us_greysmokenew_xr00%d%dmask"},
    {16, "fire_co00%d%d", "fire_co00%d%dmask"},
    {0, nullptr, nullptr},
};
// Kind 4 draws with kind 1's frames.
int FramesOf(int kind) { return kind == 4 ? 1 : kind; }
bool KnownKind(int kind) { return kind >= 0 && kind < SmokeController::kKinds; }

const gfx::LitTexturedVertex kQuad[4] = {
    {-0.5f, -0.5f, 0, 0, 1, 0, 0, 0},
    {0.5f, -0.5f, 0, 0, 1, 0, 1, 0},
    {-0.5f, 0.5f, 0, 0, 1, 0, 0, 1},
    {0.5f, 0.5f, 0, 0, 1, 0, 1, 1},
};
const uint16_t kQuadIndices[6] = {0, 2, 3, 0, 3, 1};

constexpr float kRise = 0.35f;
constexpr float kSway = 0.0291f;
constexpr float kDriftHeight = 60.0f;

// The end size as the whole radius of a smoke mark.
int WholeRadius(float size) {
    if (!(size > -1.0e6f)) return -1000000;
    return size < 1.0e6f ? static_cast<int>(size) : 1000000;
}

// One camera-facing quad: scaled along the axes that look from the eye at
// the point, there.
void DrawPuffQuad(gfx::Device& d, const Vec3& eye, const Vec3& at, const Vec3& scale, kit::Texture* texture) {
    FrameAxes axes;
    MatrixLookAlong(axes, at - eye);
    gfx::Matrix m;
    const Vec3 rows[3] = {axes.right * scale.x, axes.up * scale.y, axes.at * scale.z};
    for (int r = 0; r < 3; ++r) m.m[r][0] = rows[r].x, m.m[r][1] = rows[r].y, m.m[r][2] = rows[r].z, m.m[r][3] = 0;
    m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z, m.m[3][3] = 1;
    d.SetTransform(gfx::Transform::World, m);
    SetDeviceTexture(texture);
    d.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, kQuad, 4, kQuadIndices, 6);
}

SmokeController* Controller() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects.smokes;
}

void Number(StateFieldVisitor& v, const char* name, int32_t& x, int32_t i = -1) {
    v.Number(name, i, uint32_t(x), 4, 'i', &x);
}
void Number(StateFieldVisitor& v, const char* name, uint8_t& x) { v.Number(name, -1, x, 1, 'u', &x); }
void Number(StateFieldVisitor& v, const char* name, float& x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    v.Number(name, -1, bits, 4, 'f', &x);
}
void Point(StateFieldVisitor& v, const char* name, Vec3& p) {
    v.Enter(name, -1);
    Number(v, "x", p.x);
    Number(v, "y", p.y);
    Number(v, "z", p.z);
    v.Leave();
}

void VisitPuff(StateFieldVisitor& v, SmokePuff& p, int32_t i) {
    v.Enter("puff", i);
    Number(v, "dead", p.dead);
    Number(v, "age", p.age);
    Number(v, "frame_timer", p.frame_timer);
    Number(v, "lifetime", p.lifetime);
    Point(v, "position", p.position);
    Point(v, "origin", p.origin);
    Number(v, "sway", p.sway);
    Number(v, "target_frame", p.target_frame);
    Number(v, "frame", p.frame);
    Number(v, "kind", p.kind);
    v.Leave();
}

void VisitEmitter(StateFieldVisitor& v, SmokeEmitter& e, int32_t i) {
    v.Enter("emitter", i);
    Number(v, "active", e.active);
    Number(v, "finished", e.finished);
    Point(v, "position", e.position);
    Number(v, "emissions_left", e.emissions_left);
    Number(v, "emission_timer", e.emission_timer);
    Number(v, "emission_interval", e.emission_interval);
    Number(v, "lifetime", e.lifetime);
    Number(v, "start_size", e.start_size);
    Number(v, "end_size", e.end_size);
    Number(v, "kind", e.kind);
    Number(v, "live_puffs", e.live_puffs);
    v.Number("puff_count", -1, uint64_t(e.puffs.size()), 4, 'i', nullptr);
    for (size_t p = 0; p < e.puffs.size(); ++p) VisitPuff(v, e.puffs[p], int32_t(p));
    v.Leave();
}

}  // namespace

SmokeController::SmokeController() : Renderable(122, "Smokes"), Updateable(-890, "Smokes") {
    char name[64], mask[64];
    for (int k = 0; k < kKinds; ++k)
        for (int f = 0; f < kKindFrames[k].count; ++f) {
            std::snprintf(name, sizeof name, kKindFrames[k].texture, f / 10, f % 10);
            std::snprintf(mask, sizeof mask, kKindFrames[k].mask, f / 10, f % 10);
            frames_[k][f] = kit::ReadTexture(name, mask);
        }
}

SmokeController::~SmokeController() {
    for (auto& kind : frames_)
        for (kit::Texture*& t : kind)
            if (t) t->Release();
}

int SmokeController::FrameCount(int kind) { return KnownKind(kind) ? kKindFrames[FramesOf(kind)].count : 16; }

kit::Texture* SmokeController::FrameTexture(int kind, int frame) const {
    if (!KnownKind(kind)) return nullptr;
    frame = std::abs(frame);
    return frame < 16 ? frames_[FramesOf(kind)][frame] : nullptr;
}

void SmokeController::ClearMarks() {
    if (!TheTerrainMap) return;
    for (const SmokeEmitter& e : emitters_)
        if (e.active) TheTerrainMap->clear_smoke(e.position, WholeRadius(e.end_size));
}

void SmokeController::PutMarks() {
    if (!TheTerrainMap) return;
    for (const SmokeEmitter& e : emitters_)
        if (e.active) TheTerrainMap->add_smoke(e.position, WholeRadius(e.end_size));
}

int32_t SmokeController::AddSmoke(int32_t particles, float x, float y, float z, float duration, int32_t count,
                                  float size1, float size2, int32_t kind) {
    ClearMarks();
    int32_t n = 0;
    for (int32_t i = 0; i < kEmitters; ++i)
        if (!emitters_[i].active) {
            n = i;
            break;
        }
    // A busy emitter 0 is stopped before it restarts, so its fire leaves
    // no burning bit behind and the count stays the number active.
    SmokeEmitter& e = emitters_[n];
    if (e.active) {
        Stop(e);
        --count_;
    }
    Start(e, particles, {x, y, z}, duration, count, size1, size2, kind);
    ++count_;
    PutMarks();
    return n;
}

void SmokeController::Start(SmokeEmitter& e, int32_t particles, const Vec3& at, float duration, int32_t count,
                            float size1, float size2, int32_t kind) {
    e.lifetime = duration;
    e.emissions_left = count;
    e.position = at;
    e.start_size = size1;
    e.end_size = size2;
    e.kind = kind;
    SmokePuff dead;
    dead.kind = kind;
    e.puffs.assign(size_t(particles > 0 ? particles : 0), dead);
    e.emission_timer = 0;
    e.emission_interval = particles > 0 ? duration / float(particles) : duration;
    e.material = gfx::Material{};
    e.material.diffuse = e.material.ambient = e.material.specular = e.material.emissive = {1, 1, 1, 1};
    e.live_puffs = 0;
    if (kind == kFire) {
        DamageNearestBuilding(at, 1.0f, 0);
        apply_area_damage(at, size2);
        if (TheTerrainMap) TheTerrainMap->mark_burning(at, size2, true);
    }
    e.active = 1;
    e.finished = 0;
}

void SmokeController::Stop(SmokeEmitter& e) {
    e.emissions_left = 0;
    if (e.kind == kFire && TheTerrainMap) TheTerrainMap->mark_burning(e.position, e.end_size, false);
    e.active = 0;
    e.finished = 0;
}

void SmokeController::Remove(int index) {
    if (index < 0 || index >= kEmitters) return;
    ClearMarks();
    SmokeEmitter& e = emitters_[index];
    if (e.active) {
        Stop(e);
        --count_;
    }
    PutMarks();
}

void SmokeController::RemoveAll() {
    for (int i = 0; i < kEmitters; ++i) Remove(i);
    Clear();
}

// What a stopped emitter keeps is listed with the battle's state, so the
// next battle must not start from it.
void SmokeController::Clear() {
    for (SmokeEmitter& e : emitters_) e = SmokeEmitter{};
    count_ = 0;
}

void SmokeController::UpdatePuff(SmokePuff& p, float seconds) {
    p.frame_timer += seconds;
    p.age += seconds;
    const bool fire = p.kind == kFire;
    if (p.age > p.lifetime) {
        p.dead = 1;
    } else {
        const int frames = FrameCount(p.kind);
        while (p.frame_timer >= kFrameSeconds) {
            p.frame_timer -= kFrameSeconds;
            ++p.frame;
            if (fire) {
                if (p.frame >= 16) p.frame = 0;
            } else if (p.frame == frames) {
                // Back down through the frames, then up again.
                p.frame = 2 - p.frame;
            }
        }
        if (fire && p.frame == p.target_frame) p.frame = p.target_frame = DrawCrtRand() % 16;
    }
    switch (p.kind) {
    case 1:
        p.position.x += kRise * seconds;
        p.position.y += 0.006f;
        break;
    case kFire:
        if (std::abs(std::trunc(p.origin.x - p.position.x)) >= 1.0f) p.sway = -p.sway;
        p.position.x += kRise * p.sway;
        break;
    default:
        p.position.y += kRise * seconds;
        p.position.x += kRise * 0.04f * std::fmin(p.position.y, kDriftHeight) * seconds;
        break;
    }
}

void SmokeController::Emit(SmokeEmitter& e) {
    --e.emissions_left;
    e.emission_timer -= e.emission_interval;
    SmokePuff* p = nullptr;
    for (SmokePuff& q : e.puffs)
        if (q.dead) {
            p = &q;
            break;
        }
    // No free puff: the emission is used all the same.
    if (!p) return;
    p->dead = 0;
    p->age = 0;
    p->lifetime = e.lifetime;
    p->position = e.position;
    ++e.live_puffs;
    if (e.kind == kFire) {
        p->origin = e.position;
        p->frame = p->target_frame = DrawCrtRand() % 16;
        p->frame_timer = 0;
        p->sway = kSway;
        DamageNearestBuilding(p->position, 1.0f, 0);
        return;
    }
    if (e.kind != 1) p->position.y += 0.5f;
    p->position.x += 0.02f * float(DrawCrtRand() % 100);
    p->frame = p->target_frame = DrawCrtRand() % FrameCount(e.kind);
    p->frame_timer = 0.01f * float(DrawCrtRand() % 100) * kFrameSeconds;
}

void SmokeController::Update(float seconds) {
    if (WorldHeld()) return;
    wreckSeconds_ += seconds;
    for (int i = 0; i < kEmitters; ++i) {
        SmokeEmitter& e = emitters_[i];
        if (!e.active || e.finished) continue;
        int32_t live = 0;
        for (SmokePuff& p : e.puffs) {
            if (p.dead) continue;
            UpdatePuff(p, seconds);
            if (!p.dead) ++live;
        }
        e.live_puffs = live;
        if (e.emissions_left > 0) {
            e.emission_timer += seconds;
            while (e.emission_timer > e.emission_interval && e.emissions_left > 0) Emit(e);
        }
        if (e.emissions_left <= 0 && e.live_puffs == 0) {
            e.finished = 1;
            Remove(i);
        }
    }
}

float SmokeController::PuffAlpha(int kind, float t) {
    if (kind == 1) return 1.0f;
    if (kind == kFire) return 0.5f;
    return t <= 0.25f ? 4.0f * t : 1.0f - (t - 0.25f) * 1.3333334f;
}

void SmokeController::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    using gfx::RenderState;
    using gfx::StageState;
    const uint32_t source = d->GetRenderState(RenderState::SrcBlend);
    const uint32_t destination = d->GetRenderState(RenderState::DestBlend);
    const uint32_t blend = d->GetRenderState(RenderState::AlphaBlendEnable);
    const uint32_t depthWrite = gfx::GetKitRenderState(*d, gfx::KitState::ZWriteEnable);
    const uint32_t depthTest = gfx::GetKitRenderState(*d, gfx::KitState::ZTestEnable);
    const uint32_t alphaOp = d->GetStageState(0, StageState::AlphaOp);
    const uint32_t alphaArg1 = d->GetStageState(0, StageState::AlphaArg1);
    const uint32_t alphaArg2 = d->GetStageState(0, StageState::AlphaArg2);
    const gfx::Material material = d->GetMaterial();
    const gfx::Matrix world = d->GetTransform(gfx::Transform::World);

    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    EnvApplyLights();
    if (objects.settings) objects.settings->ApplyFog();
    gfx::SetKitRenderState(*d, gfx::KitState::ZWriteEnable, 0);
    d->SetStageState(0, StageState::AlphaOp, gfx::OpModulate);
    d->SetStageState(0, StageState::AlphaArg1, gfx::ArgTexture);
    d->SetStageState(0, StageState::AlphaArg2, gfx::ArgDiffuse);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::SrcBlend, gfx::BlendSrcAlpha);
    d->SetRenderState(RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    d->SetRenderState(RenderState::CullMode, gfx::CullNone);

    float cx, cy, cz;
    GetEnvironmentCamera(&cx, &cy, &cz);
    for (SmokeEmitter& e : emitters_) {
        if (!e.active || e.finished) continue;
        for (const SmokePuff& p : e.puffs) {
            if (p.dead) continue;
            const float t = p.lifetime != 0 ? p.age / p.lifetime : 1.0f;
            e.material.diffuse.a = PuffAlpha(e.kind, t);
            d->SetMaterial(e.material);
            const float size = e.start_size + t * (e.end_size - e.start_size);
            Vec3 scale;
            switch (e.kind) {
            case 0: scale = {size, 1.5f * size + 5.0f * t, size}; break;
            case 1: scale = {3.0f * size + 4.0f * t, size, size}; break;
            case kFire: scale = {size, size, size}; break;
            default: scale = {size, 1.5f * size + 50.0f * t, size}; break;
            }
            DrawPuffQuad(*d, Vec3{cx, cy, cz}, p.position, scale, FrameTexture(e.kind, p.frame));
        }
    }
    DrawWrecks(*d, Vec3{cx, cy, cz});

    d->SetTransform(gfx::Transform::World, world);
    EnvRestoreLights();
    if (objects.settings) objects.settings->EndFog();
    d->SetRenderState(RenderState::SrcBlend, source);
    d->SetRenderState(RenderState::DestBlend, destination);
    d->SetRenderState(RenderState::AlphaBlendEnable, blend);
    gfx::SetKitRenderState(*d, gfx::KitState::ZWriteEnable, depthWrite);
    gfx::SetKitRenderState(*d, gfx::KitState::ZTestEnable, depthTest);
    d->SetStageState(0, StageState::AlphaOp, alphaOp);
    d->SetStageState(0, StageState::AlphaArg1, alphaArg1);
    d->SetStageState(0, StageState::AlphaArg2, alphaArg2);
    d->SetMaterial(material);
    d->SetRenderState(RenderState::CullMode, gfx::CullCW);
}

WreckPuff SmokeController::WreckPuffAt(const WreckPlume& plume, int index, float seconds) {
    WreckPuff puff;
    const float spacing = plume.lifetime / float(plume.puffs);
    puff.age = std::fmod(seconds + float(index) * spacing, plume.lifetime);
    const float t = puff.age / plume.lifetime;
    const float rise = plume.rise * puff.age;
    // The smoke's drift strengthens with height, as a smoke puff's does.
    const float drift = plume.drift * 0.5f * plume.rise * puff.age * puff.age;
    puff.offset = Vec3{drift, plume.base + rise, 0.0f};
    puff.size = plume.size1 + t * (plume.size2 - plume.size1);
    puff.alpha = plume.kind == kFire ? plume.alpha : plume.alpha * PuffAlpha(0, t);
    // Each puff starts its frames at its own place; smoke runs them up and
    // back down, fire round.
    const int frames = FrameCount(plume.kind);
    const int step = index * 3 + int(puff.age / kFrameSeconds);
    if (plume.kind == kFire || frames < 2) {
        puff.frame = step % frames;
    } else {
        const int round = 2 * (frames - 1);
        const int at = step % round;
        puff.frame = at < frames ? at : round - at;
    }
    return puff;
}

void SmokeController::DrawWrecks(gfx::Device& d, const Vec3& eye) {
    gfx::Material material;
    for (int slot = 0; slot < MaxVehicles; ++slot) {
        const vehicle* v = vehicle_table[slot];
        if (!v || !v->knocked_out_or_destroyed()) continue;
        const soldier* unit = unit_at(v->unit_index);
        if (!unit) continue;
        // Wrecks side by side do not puff in step.
        const float phase = float(slot) * 1.37f;
        for (const WreckPlume* plume : {&kWreckSmoke, &kWreckFire}) {
            if (plume->kind == kFire && !v->destroyed) continue;
            const float shade = plume->kind == kFire ? 1.0f : kWreckShade;
            material.diffuse = material.ambient = gfx::ColorValue{shade, shade, shade, 1};
            for (int i = 0; i < plume->puffs; ++i) {
                const WreckPuff p = WreckPuffAt(*plume, i, wreckSeconds_ + phase);
                material.diffuse.a = p.alpha;
                d.SetMaterial(material);
                const float tall = plume->kind == kFire ? p.size : 1.5f * p.size;
                DrawPuffQuad(d, eye, unit->position + p.offset, Vec3{p.size, tall, p.size},
                             FrameTexture(plume->kind, p.frame));
            }
        }
    }
}

void SmokeController::RegisterBattleState() {
    if (SmokeController* s = Controller()) s->Clear();
    register_battle_state_part(battle_state_part::smoke, VisitState);
}

void SmokeController::VisitState(StateFieldVisitor& v) {
    SmokeController* s = Controller();
    if (!s) return;
    Number(v, "smoke.count", s->count_);
    for (int32_t i = 0; i < kEmitters; ++i) VisitEmitter(v, s->emitters_[i], i);
}
