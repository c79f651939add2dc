// Shell holes.
#include "presentation/shell_holes.h"

#include "battle/life_cycle.h"
#include "environment/env_device.h"
#include "gfx/kit_render.h"
#include "kit/texture.h"
#include "presentation/marker_quad.h"
#include "simulation/battle_effects.h"

// Draws the shell holes of the battle being shown as flat textured quads. Render leaves early when
// there is no device, scene, battle or hole, sets the blend states for the pass and calls DrawHole
// for each active slot. DrawHole sets no blend state itself, so it counts on those Render has set.
ShellHole* TheShellHoles = nullptr;

namespace {

struct HoleTextureNames {
    const char* texture;
    const char* mask;
};
// The row is the decal's texture index; rows 3 and 4 name the same pictures.
constexpr HoleTextureNames kHoleTextures[ShellHole::kTextures] = {
    {"Blast_A", "Blast_A_Mask"}, {"Blast_B", "Blast_B_Mask"}, {"Blast_C", "Blast_C_Mask"},
    {"Burn_a", "burn_a_Mask"},   {"Burn_a", "burn_a_Mask"},
};

}  // namespace

ShellHole::ShellHole() : Renderable(-891, "ShellHole") {
    for (int i = 0; i < kTextures; ++i) textures_[i] = kit::ReadTexture(kHoleTextures[i].texture, kHoleTextures[i].mask);
}

ShellHole::~ShellHole() {
    for (kit::Texture*& t : textures_)
        if (t) t->Release(), t = nullptr;
}

void ShellHole::Render() {
    gfx::Device* d = EnvironmentDevice();
    const BattleEffects* shown = ShownBattleEffects();
    if (!d || !BattleScene || !shown || shown->shell_holes.HolesAdded() == 0) return;
    // The world transform is put back too, so the pass leaves the device as
    // it found it rather than with its last decal's transform.
    const MarkerPassStates saved(*d);
    SetMarkerDepth(*d, false);
    d->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    d->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    for (int i = 0; i < ShellHoleList::kSlots; ++i)
        if (shown->shell_holes.GetDecal(i).active) DrawHole(i);
}

void ShellHole::DrawHole(int slot) {
    gfx::Device* d = EnvironmentDevice();
    const BattleEffects* shown = ShownBattleEffects();
    if (!d || !shown || slot < 0 || slot >= ShellHoleList::kSlots) return;
    const ShellHoleList::Decal& h = shown->shell_holes.GetDecal(slot);
    gfx::Matrix m = gfx::ScalingMatrix(h.size, 1.0f, h.size);
    // Size, turn, then position: the quad is scaled and turned about its own origin before it is
    // moved out.
    if (h.turn != 0) m = m * gfx::RotationYawPitchRoll(h.turn, 0, 0);
    m = m * gfx::TranslationMatrix(h.position.x, h.position.y, h.position.z);
    // An index outside 0 to 4, such as -1 or 7, draws with the first texture rather than reading
    // past the array.
    const int t = h.texture >= 0 && h.texture < kTextures ? h.texture : 0;
    DrawMarkerQuad(*d, m, textures_[t]);
}
