// Shell holes.
#include "presentation/shell_holes.h"

#include "battle/life_cycle.h"
#include "battle/state_fields.h"
#include "core/random.h"
#include "environment/env_device.h"
#include "gfx/kit_render.h"
#include "kit/texture.h"
#include "presentation/marker_quad.h"

ShellHole* TheShellHoles = nullptr;

namespace {

struct HoleTextureNames {
    const char* texture;
    const char* mask;
};
constexpr HoleTextureNames kHoleTextures[ShellHole::kTextures] = {
    {"Blast_A", "Blast_A_Mask"}, {"Blast_B", "Blast_B_Mask"}, {"Blast_C", "Blast_C_Mask"},
    {"Burn_a", "burn_a_Mask"},   {"Burn_a", "burn_a_Mask"},
};

// A hole of radius 4.7 covers the quad's side of 2.2.
constexpr float kSizePerRadius = 0.21276596f;
constexpr int kBurningKind = 2;

}  // namespace

ShellHole::ShellHole() : Renderable(-891, "ShellHole") {
    for (int i = 0; i < kTextures; ++i) textures_[i] = kit::ReadTexture(kHoleTextures[i].texture, kHoleTextures[i].mask);
    register_battle_state_part(battle_state_part::shell_holes, VisitState);
}

ShellHole::~ShellHole() {
    if (TheShellHoles == this) register_battle_state_part(battle_state_part::shell_holes, nullptr);
    for (kit::Texture*& t : textures_)
        if (t) t->Release(), t = nullptr;
}

int ShellHole::AddHole(const Vec3& position, int kind, float rotation, float radius, uint8_t burn) {
    return TheShellHoles ? TheShellHoles->Add(position, kind, rotation, radius, burn) : -1;
}

int ShellHole::Add(const Vec3& position, int kind, float rotation, float radius, uint8_t burn) {
    if (holesAdded_ >= kSlots || nextFree_ < 0 || nextFree_ >= kSlots) return -1;
    const int slot = nextFree_;
    Decal& d = decals_[slot];
    d.position = position;
    if (!burn) d.texture = int32_t(DrawKitRand() & 1);
    else if (kind == kBurningKind) d.texture = 3 + int32_t(DrawKitRand() & 1);
    else d.texture = 2;
    d.size = radius * kSizePerRadius;
    d.turn = rotation;
    d.active = 1;
    FindFreeSlot();
    ++holesAdded_;
    return slot;
}

void ShellHole::FindFreeSlot() {
    nextFree_ = -1;
    if (holesAdded_ == kSlots - 1) {
        nextFree_ = 0;
    } else if (holesAdded_ < kSlots) {
        for (int i = 0; i < kSlots; ++i)
            if (!decals_[i].active) {
                nextFree_ = i;
                break;
            }
    }
}

bool ShellHole::RemoveHole(int slot) {
    if (slot < 0 || slot >= kSlots || !decals_[slot].active) return false;
    decals_[slot].active = 0;
    nextFree_ = slot;
    return true;
}

void ShellHole::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (!d || !BattleScene || holesAdded_ == 0) return;
    // The world transform is put back too, so the pass leaves the device as
    // it found it rather than with its last decal's transform.
    const MarkerPassStates saved(*d);
    SetMarkerDepth(*d, false);
    d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    d->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    for (int i = 0; i < kSlots; ++i)
        if (decals_[i].active) DrawHole(i);
}

void ShellHole::DrawHole(int slot) {
    gfx::Device* d = EnvironmentDevice();
    if (!d || slot < 0 || slot >= kSlots) return;
    const Decal& h = decals_[slot];
    gfx::Matrix m = gfx::ScalingMatrix(h.size, 1.0f, h.size);
    if (h.turn != 0) m = m * gfx::RotationYawPitchRoll(h.turn, 0, 0);
    m = m * gfx::TranslationMatrix(h.position.x, h.position.y, h.position.z);
    const int t = h.texture >= 0 && h.texture < kTextures ? h.texture : 0;
    DrawMarkerQuad(*d, m, textures_[t]);
}

void ShellHole::VisitState(StateFieldVisitor& visitor) {
    ShellHole* s = TheShellHoles;
    if (!s) return;
    StateFields f(visitor);
    f("shell_holes.holes_added", s->holesAdded_);
}
