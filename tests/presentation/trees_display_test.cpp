// The demo worlds' trees under Xvfb: a world's tree chunk takes the same
// counted draws with a window as without, and the installed game shows the
// trees of each demo world (leaves and bark where they stand, nothing of
// them with the options' trees switch off), a tree beside the camera faded
// over the sky behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "battle/options.h"
#include "battlefield/mini_data.h"
#include "core/random.h"
#include "environment/environment.h"
#include "environment/texture_cache.h"
#include "environment/world_layout.h"
#include "gfx/kit_render.h"
#include "gfx/window.h"
#include "kit/kit.h"
#include "platform/gfx/kit_scene.h"
#include "presentation/tree_draws.h"
#include "presentation/trees.h"
#include "support/game_environment.h"
#include "tests/core/command_run.h"
#include "tests/core/temp_folder.h"
#include "tests/core/window_fixture.h"
#include "tests/shell/game_run.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024, kHeight = 768;

fs::path GameDir() {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    return dir ? fs::path(dir) : fs::path();
}

bool HaveTrees() { return !GameDir().empty() && fs::exists(GameDir() / "models/trees/oak_4.dff"); }

TEST(TreesDisplay, TheCrossroadsTreesTakeTheSameDrawsWithAWindow) {
    if (!HaveTrees()) GTEST_SKIP() << "no built installation";
    std::string error;
    auto window = test_pictures::OpenHiddenWindow(&error);
    ASSERT_TRUE(window) << error;
    gfx::KitRenderer kitDrawing(window->GetDevice());
    gfx_test::KitScene scene;
    const fs::path before = fs::current_path();
    fs::current_path(GameDir());
    setenv("QOVA_INSTALL_PATH", GameDir().c_str(), 1);
    win::ClearPathCache();
    kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
    kit::RegisterImageFormat("bmp", kit::ReadBmp);
    TextureManager::SetQuality(1);
    ASSERT_TRUE(InitGameEnvironment(false, scene.camera, scene.world));
    QV_AI::AIOptionsC* savedOptions = TheOptions;
    TheOptions = new QV_AI::AIOptionsC;
    TheOptions->AddRef();
    reset_tuning_defaults();
    load_tree_and_ground_data();

    std::ifstream in(GameDir() / "models/world/crossroads.wld", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    world::MemorySource source(bytes.data(), bytes.size());
    world::Contents contents;
    ASSERT_TRUE(world::ReadContents(source, contents)) << source.Error();
    // One draw for each terrain-element cell, then the trees'.
    const uint64_t expected = uint64_t(contents.grid.header.columns) * uint64_t(contents.grid.header.rows) +
                              PlantingDraws(contents.trees, TreeRandomHeading != 0);
    for (uint8_t trees : {1, 0}) {
        SCOPED_TRACE(int(trees));
        TheOptions->trees = trees;
        SeedKitRand(9);
        ASSERT_TRUE(LoadEnvironment("models\\world\\crossroads.wld"));
        EXPECT_EQ(KitRandomDrawCount, expected);
        UnloadEnvironment();
    }

    UnloadTreeModels();
    reset_tuning_defaults();
    TheOptions->Release();
    TheOptions = savedOptions;
    ShutdownGameEnvironment();
    kit::SetPathResolver(nullptr);
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
    fs::current_path(before);
}

// The installation with every folder shared and an options file of its own
// whose trees switch is off.
class TreesOffInstall {
public:
    TreesOffInstall() {
        for (const fs::directory_entry& entry : fs::directory_iterator(GameDir())) {
            const std::string name = entry.path().filename().string();
            if (name == "qova" || name == "options.sav") continue;
            fs::create_directory_symlink(entry.path(), folder_.Path() / name);
        }
        // The game writes the default options at its first shutdown.
        const CommandRun first = RunGameCommand("QOVA_QUIT_AFTER_TICKS=2 QOVA_INSTALL_PATH=" + folder_.Path().string() +
                                                " " + (GameDir() / "qova").string());
        std::fstream options(folder_.Path() / "options.sav", std::ios::in | std::ios::out | std::ios::binary);
        // After the header, the class and object names, the version, the two
        // names, the draw distance and the texture detail.
        const std::streamoff treesAt = 8 + (4 + 10) + 4 + 4 + (4 + 6) + (4 + 7) + 4 + 1;
        char trees = 0;
        options.seekg(treesAt);
        options.read(&trees, 1);
        ok_ = first.status == 0 && options && trees == 1;
        if (!ok_) return;
        options.seekp(treesAt);
        options.put(0);
        ok_ = bool(options);
    }
    bool Ok() const { return ok_; }
    std::string Path() const { return folder_.Path().string(); }

private:
    TempFolder folder_;
    bool ok_ = false;
};

struct Shot {
    int status = -1;
    std::string output;
    std::vector<uint8_t> pixels;
};

Shot TakeShot(const std::string& install, const std::string& world, const std::string& view) {
    const std::string file = ::testing::TempDir() + "qova_trees_" + std::to_string(std::hash<std::string>()(install + world + view)) + ".png";
    std::remove(file.c_str());
    // One seed for every shot: the trees' headings and sizes are drawn from
    // it, and how much sky a faded crown lets through depends on them.
    // Only the shot's frame is looked at: the ticks run back to back and
    // draw one frame in kSkippedFrames.
    const CommandRun run = RunGameCommand("QOVA_SEED=1 QOVA_INSTALL_PATH=" + install + " QOVA_WORLD='models\\world\\" + world +
                                          ".wld' QOVA_VIEW=" + view + " QOVA_QUIT_AFTER_TICKS=40 QOVA_SCREENSHOT=30:" +
                                          file + " QOVA_FAST=" + std::to_string(kSkippedFrames) + " " +
                                          (GameDir() / "qova").string());
    Shot shot;
    shot.status = run.status;
    shot.output = run.output;
    int width = 0, height = 0;
    shot.pixels = ReadPng(file, &width, &height);
    if (width != kWidth || height != kHeight) shot.pixels.clear();
    std::remove(file.c_str());
    return shot;
}

// What the trees add to a frame: the pixels that differ from the frame
// without them, and among those the leaf-green, bark-brown and sky-blue ones
// (a faded tree lets the sky through).
struct TreePixels {
    int differing = 0, leaves = 0, bark = 0, skyThrough = 0;
};

TreePixels Compare(const Shot& with, const Shot& without) {
    TreePixels t;
    for (size_t i = 0; i + 3 < with.pixels.size(); i += 4) {
        const int r = with.pixels[i], g = with.pixels[i + 1], b = with.pixels[i + 2];
        const int d = std::abs(r - without.pixels[i]) + std::abs(g - without.pixels[i + 1]) +
                      std::abs(b - without.pixels[i + 2]);
        if (d <= 40) continue;
        ++t.differing;
        if (g > r + 15 && g > b + 15) ++t.leaves;
        if (r > g + 10 && r > b + 10) ++t.bark;
        if (b > 100 && b > r + 10 && g > r) ++t.skyThrough;
    }
    return t;
}

struct TreeView {
    const char* world;
    const char* view;  // eye, yaw and pitch in degrees (yaw 180 looks along +z)
};

TEST(TreesDisplay, EachDemoWorldShowsItsTreesAndNoneWithTheSwitchOff) {
    if (!HaveTrees()) GTEST_SKIP() << "no built installation";
    TreesOffInstall off;
    ASSERT_TRUE(off.Ok());
    const TreeView views[] = {
        // From the south into the village's copse (150-230, 250-330).
        {"village", "190,40,200,180,10"},
        // The crossroads' copse (115-190, 295-360) from the south.
        {"crossroads", "150,40,250,180,10"},
        // The river crossing's wood on the south-west bank (5-115, 115-200).
        {"rivercrossing", "60,40,60,180,10"},
    };
    for (const TreeView& v : views) {
        SCOPED_TRACE(v.world);
        const Shot with = TakeShot(GameDir().string(), v.world, v.view);
        const Shot without = TakeShot(off.Path(), v.world, v.view);
        EXPECT_EQ(with.status, 0) << with.output;
        EXPECT_EQ(without.status, 0) << without.output;
        for (const char* bad : {"Unable to open texture", "Unable to open model models\\trees", "LeakSanitizer"})
            EXPECT_EQ(with.output.find(bad), std::string::npos) << bad;
        ASSERT_FALSE(with.pixels.empty());
        ASSERT_FALSE(without.pixels.empty());
        const TreePixels t = Compare(with, without);
        EXPECT_GT(t.differing, kWidth * kHeight / 50) << t.differing;
        EXPECT_GT(t.leaves, 3000) << t.leaves;
        EXPECT_GT(t.bark, 100) << t.bark;
    }
}

TEST(TreesDisplay, ATreeBesideTheCameraIsDrawnFaded) {
    if (!HaveTrees()) GTEST_SKIP() << "no built installation";
    TreesOffInstall off;
    ASSERT_TRUE(off.Ok());
    // 8.6 south of the village's tree at (169.7, 251.6), looking at it.
    const char* near = "169.7,26,243,180,0";
    // The same tree from 40 away, drawn whole.
    const char* far = "169.7,30,211.6,180,0";
    const TreePixels faded = Compare(TakeShot(GameDir().string(), "village", near), TakeShot(off.Path(), "village", near));
    const TreePixels whole = Compare(TakeShot(GameDir().string(), "village", far), TakeShot(off.Path(), "village", far));
    // The faded crown covers much of the frame and the sky shows through it.
    EXPECT_GT(faded.differing, kWidth * kHeight / 4) << faded.differing;
    EXPECT_GT(faded.skyThrough, 20000) << faded.skyThrough;
    EXPECT_GT(whole.differing, 2000) << whole.differing;
    EXPECT_LT(whole.skyThrough, whole.differing / 20) << whole.skyThrough;
}

}  // namespace
