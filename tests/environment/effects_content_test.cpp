// The effect pools' textures in the built installation: every name the
// pools read is found by the kit at both texture qualities, with its mask.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "environment/effect_pools.h"
#include "environment/texture_cache.h"
#include "kit/texture.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;

// Builds the names in the exact order the pools must list them, since the caller compares whole
// vectors. Dirt gives 15 names. Explosions give, for each of four kinds, two fire runs of 45
// frames and then 16 smoke frames: 106 a kind, 424 in all.
std::vector<std::string> Expected(bool explosions) {
    std::vector<std::string> names;
    char name[64];
    if (!explosions) {
        for (int f = 0; f < 15; ++f) {
            std::snprintf(name, sizeof name, "DirtKick\\Dirt_a_00%02d", f);
            names.push_back(name);
        }
        return names;
    }
    const char* fire[] = {"AP_exp\\exp_ap", "HE_exp\\exp_he", "fire_exp\\exp_fe", "SM_exp\\exp_he"};
    const char* smoke[] = {"AP_exp\\smk_ap1_", "HE_exp\\smk_he1_", "fire_exp\\smk_fe2_", "SM_exp\\smk_he1_"};
    for (int k = 0; k < 4; ++k) {
        for (int s = 1; s <= 2; ++s)
            for (int f = 0; f < 45; ++f) {
                // The literal 00 before %02d makes four digits: kind 0, run 2, frame 7 gives
                // AP_exp\exp_ap2_0007.
                std::snprintf(name, sizeof name, "%s%d_00%02d", fire[k], s, f);
                names.push_back(name);
            }
        for (int f = 0; f < 16; ++f) {
            std::snprintf(name, sizeof name, "%s00%02d", smoke[k], f);
            names.push_back(name);
        }
    }
    return names;
}

void ExpectAllFound(const std::vector<EffectTexture>& textures, bool explosions, int width) {
    std::vector<std::string> names;
    for (const EffectTexture& t : textures) {
        // Slots without a name are passed over; a name missing by mistake still shows in the final
        // comparison.
        if (t.name.empty()) continue;
        names.push_back(t.name);
        EXPECT_EQ(t.mask.substr(0, t.name.size()), t.name);
        EXPECT_TRUE(t.mask == t.name + "Mask" || t.mask == t.name + "mask") << t.mask;
        // A failed ASSERT leaves this helper only, so the calling test still reaches its cleanup.
        ASSERT_NE(t.texture, nullptr) << t.name;
        ASSERT_TRUE(t.texture->image);
        EXPECT_EQ(t.texture->image->width, width) << t.name;
        // The mask gave alpha: the corners are clear.
        EXPECT_LT(t.texture->image->Pixel(0, 0)[3], 16) << t.name;
    }
    EXPECT_EQ(names, Expected(explosions));
}

TEST(EffectsContent, EveryTextureThePoolsReadIsFoundAtBothQualities) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    if (!dir || !fs::exists(fs::path(dir) / "textures/effects/DirtKick")) GTEST_SKIP() << "no built installation";
    setenv("QOVA_INSTALL_PATH", dir, 1);
    // Paths resolved under the previous install path must be forgotten once the variable changes.
    win::ClearPathCache();
    kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
    kit::RegisterImageFormat("bmp", kit::ReadBmp);
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        // The quality is set before both controllers are built, and they are destroyed before the
        // next round, so each round reads its textures at its own size: 32 wide at 0, 64 at 1.
        TextureManager::SetQuality(quality);
        DirtKickupController dirt;
        GrenadeExplosionController explosions;
        ExpectAllFound(dirt.Textures(), false, quality ? 64 : 32);
        ExpectAllFound(explosions.Textures(), true, quality ? 64 : 32);
    }
    // Quality, resolver and install path are process-wide, so they are put back for the tests that
    // follow.
    TextureManager::SetQuality(1);
    kit::SetPathResolver(nullptr);
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

}  // namespace
