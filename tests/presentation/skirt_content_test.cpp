// The demo installation's world skirt: its two grounds make one square
// ring under the edge of every demo land and out past the far clip, and no
// texel they show is the colour key, so the sky they cover can be left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/texture.h"
#include "environment/environment.h"
#include "environment/static_models.h"
#include "presentation/skirt.h"
#include "support/demo_installation.h"
#include "support/game_environment.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;

class DemoSkirt : public DemoInstallation {
protected:
    DemoSkirt() : DemoInstallation("models/world/world_skirt1.dff") {}
    void SetUp() override {
        DemoInstallation::SetUp();
        if (!game_.empty()) { ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world)); }
    }
    void TearDown() override {
        if (!game_.empty()) ShutdownGameEnvironment();
        DemoInstallation::TearDown();
    }
};

// The texels of a picture file the mesh's coordinates reach (all of it
// where they wrap), black counted.
int KeyedTexels(const std::string& path, const StaticMesh& mesh) {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> texels(size_t(QV_Util::kMaxPictureWidth) * size_t(QV_Util::kMaxPictureHeight));
    if (!QV_Util::Texture::ReadBmp(QV_Util::String(path.c_str()), w, h, texels.data())) return -1;
    float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
    for (const StaticMesh::Vertex& v : mesh.vertices) {
        u0 = std::min(u0, v.u), u1 = std::max(u1, v.u), v0 = std::min(v0, v.v), v1 = std::max(v1, v.v);
    }
    if (u0 < 0 || u1 > 1) u0 = 0, u1 = 1;
    if (v0 < 0 || v1 > 1) v0 = 0, v1 = 1;
    int keyed = 0;
    for (int y = int(std::floor(v0 * float(h))); y <= std::min(int(v1 * float(h)), h - 1); ++y)
        for (int x = int(std::floor(u0 * float(w))); x <= std::min(int(u1 * float(w)), w - 1); ++x)
            if ((texels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu) == 0) ++keyed;
    return keyed;
}

TEST_F(DemoSkirt, ItsGroundIsOneRingUnderEveryLandsEdgeWithNoKeyedTexel) {
    SkirtClass skirt;
    const std::optional<SkirtClass::Ground>& g = skirt.GroundMeasured();
    ASSERT_TRUE(g.has_value());
    // The near ground's hole is the village's 360 square, the far ground
    // reaches 1,800 each way, and the lowest ground lies 3 under.
    EXPECT_FLOAT_EQ(g->inner, 180);
    EXPECT_FLOAT_EQ(g->outer, 1800);
    EXPECT_NEAR(g->floor, -3, 1e-3);
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        ASSERT_NE(skirt.Mesh(slot), nullptr);
        ASSERT_NE(skirt.Texture(slot), nullptr);
        const std::string file = win::ResolvePath(skirt.Texture(slot)->GetFileName().GetNarrow());
        const std::string stem = file.substr(0, file.size() - 4);
        int levels = 0;
        for (int level = 1; level < 10; ++level) {
            const std::string path = level == 1 ? file : stem + "_MIP" + std::to_string(level) + ".bmp";
            if (level > 1 && !fs::exists(path)) continue;
            EXPECT_EQ(KeyedTexels(path, *skirt.Mesh(slot)), 0) << path;
            ++levels;
        }
        EXPECT_GT(levels, 1) << "its mip files";
    }
}

}  // namespace
