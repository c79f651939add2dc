// The demo installation's trees: every kind its tuning file names loads
// five levels and its texture at both qualities, and a world's tree chunk
// takes the same counted draws whatever the trees switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/options.h"
#include "battlefield/mini_data.h"
#include "core/random.h"
#include "core/texture.h"
#include "environment/environment.h"
#include "environment/static_models.h"
#include "environment/texture_cache.h"
#include "environment/world_layout.h"
#include "presentation/trees.h"
#include "presentation/tree_draws.h"
#include "support/demo_installation.h"
#include "support/game_environment.h"

namespace {

// Checks the demo installation's tree models and the random draws that loading its crossroads
// world takes. SetUp starts the game environment and puts in fresh options and default tuning;
// each test then loads the tree tuning itself, because the expected counts and kinds come from it.
// Options, tuning and texture quality are globals, so TearDown puts them back for the tests that
// follow.
class DemoTrees : public DemoInstallation {
protected:
    DemoTrees() : DemoInstallation("models/trees") {}
    void SetUp() override {
        DemoInstallation::SetUp();
        if (game_.empty()) return;
        TextureManager::SetQuality(1);
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        savedOptions_ = TheOptions;
        TheOptions = new QV_AI::AIOptionsC;
        // This reference is the one TearDown gives up with Release before it puts the saved
        // options back.
        TheOptions->AddRef();
        reset_tuning_defaults();
    }
    void TearDown() override {
        if (game_.empty()) return;
        UnloadEnvironment();
        UnloadTreeModels();
        reset_tuning_defaults();
        TheOptions->Release();
        TheOptions = savedOptions_;
        ShutdownGameEnvironment();
        // The model test ends its loop with low resolution on, and that static setting would
        // otherwise carry over into later tests.
        QV_Util::Texture::SetLowResolution(false);
        TextureManager::SetQuality(1);
        DemoInstallation::TearDown();
    }
    // The draws a world's load takes: one for each terrain-element cell,
    // then its tree chunk's by the rules of planting.
    uint64_t LoadDraws(const std::string& world, uint64_t& treeDraws) {
        std::ifstream in(game_ / "models/world" / world, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        world::MemorySource source(bytes.data(), bytes.size());
        world::Contents contents;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only return from a function
        // without a result.
        EXPECT_TRUE(world::ReadContents(source, contents)) << source.Error();
        treeDraws = PlantingDraws(contents.trees, TreeRandomHeading != 0);
        return uint64_t(contents.grid.header.columns) * uint64_t(contents.grid.header.rows) + treeDraws;
    }

    QV_AI::AIOptionsC* savedOptions_ = nullptr;
};

TEST_F(DemoTrees, EveryNamedKindLoadsFiveLevelsAndItsTextureAtBothQualities) {
    load_tree_and_ground_data();
    // With alpha sorting set LoadTreeModels loads nothing, so every check below rests on this
    // being 0.
    ASSERT_EQ(TreeAlphaSort, 0);
    ASSERT_EQ(TreeKindCount, 25);
    for (bool low : {false, true}) {
        SCOPED_TRACE(low);
        QV_Util::Texture::SetLowResolution(low);
        // The second round loads over the first without an unload between them, so a reload has to
        // replace the textures chosen at the other quality.
        LoadTreeModels();
        ASSERT_TRUE(TreeModelsLoaded());
        for (int k = 0; k < 25; ++k) {
            SCOPED_TRACE(TreeKindNames[k].GetNarrow());
            ASSERT_FALSE(TreeKindNames[k].Empty());
            for (int l = 0; l < kTreeLevels; ++l) {
                const StaticMesh* mesh = TreeMesh(k, l);
                ASSERT_NE(mesh, nullptr) << l;
                EXPECT_GT(mesh->vertexCount, 0);
                EXPECT_EQ(mesh->materialCount, 1);
                // Neighbouring levels may have equal counts; they just may not shrink as the level
                // rises. The level below was proved non-null one turn earlier.
                if (l > 0) { EXPECT_GE(mesh->vertexCount, TreeMesh(k, l - 1)->vertexCount) << l; }
            }
            // Level 4, the nearest, is richer than level 0, except the wire's.
            if (k != 24) { EXPECT_GT(TreeMesh(k, 4)->vertexCount, TreeMesh(k, 0)->vertexCount); }
            QV_Util::Texture* texture = TreeTexture(k);
            ASSERT_NE(texture, nullptr);
            const std::string file = texture->GetFileName().GetNarrow();
            EXPECT_NE(file.find(low ? "textureslr\\Trees\\" : "textures\\Trees\\"), std::string::npos) << file;
            EXPECT_EQ(texture->GetHeight(), low ? 64 : 128) << file;
        }
        for (int k = 25; k < kTreeMeshKinds; ++k) EXPECT_EQ(TreeMesh(k, 0), nullptr) << k;
    }
}

TEST_F(DemoTrees, TheCrossroadsTreesTakeTheSameDrawsWithTheTreesSwitchOnAndOff) {
    load_tree_and_ground_data();
    uint64_t treeDraws = 0;
    const uint64_t expected = LoadDraws("crossroads.wld", treeDraws);
    // Without any tree draws the comparison below would only count terrain cells.
    EXPECT_GT(treeDraws, 0u);
    for (uint8_t trees : {1, 0, 1}) {
        SCOPED_TRACE(int(trees));
        TheOptions->trees = trees;
        // The count is compared as a total and not as a difference, so it relies on seeding to
        // start the count again from zero.
        SeedKitRand(5);
        ASSERT_TRUE(LoadEnvironment("models\\world\\crossroads.wld"));
        EXPECT_EQ(KitRandomDrawCount, expected);
        // The switch does not stop planting: the instances exist with it off too, which keeps the
        // random sequence equal for both settings.
        EXPECT_GT(TreeInstanceCount(), 0);
        UnloadEnvironment();
    }
}

}  // namespace
