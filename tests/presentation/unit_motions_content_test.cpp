// The demo's unit motions on the soldier figure: every row of the four
// infantry sets poses the figure with finite matrices all through, deaths
// end on the ground, walks move the feet and shots kick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "kit/anim.h"
#include "kit/clump.h"
#include "modelfiles/modelfiles.h"
#include "simulation/anim_rows.h"
#include "tests/simulation/demo_install.h"

namespace {

// Checks the infantry's animation files against a built figure. The table gives each row's id and
// frame count; the file for that id is loaded, set on the figure's hierarchy and posed at sampled
// times, and the tests then read the node matrices. One hierarchy serves a whole test, so an
// animation has to be set before posing, and unset before it is destroyed. QOVA_GAME_DIR must be
// set, and the tests are skipped when the figure has not been built.
bool Finite(const kit::Matrix& m) {
    for (const kit::V3d& v : {m.right, m.up, m.at, m.pos})
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    return true;
}

// The ids of the animation table's rows, with their frame counts.
std::map<int, int> TableRows(const std::filesystem::path& table) {
    std::map<int, int> rows;
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string id;
        std::getline(f, id, '\t');
        // Blank lines and lines whose first field does not start with a digit, such as headings,
        // give no row. The cast keeps isdigit defined for bytes above 127.
        if (id.empty() || !std::isdigit(static_cast<unsigned char>(id[0]))) continue;
        std::string field;
        int frames = 0;
        // The id was field 0, so k == 6 is the seventh column. A row that ends sooner keeps 0
        // frames.
        for (int k = 1; k <= 6 && std::getline(f, field, '\t'); ++k)
            if (k == 6) frames = std::atoi(field.c_str());
        rows[std::atoi(id.c_str())] = frames;
    }
    return rows;
}

class UnitMotions : public ::testing::Test {
protected:
    void SetUp() override {
        const char* game = std::getenv("QOVA_GAME_DIR");
        ASSERT_NE(game, nullptr);
        root_ = game;
        // A skip leaves SetUp here but TearDown still runs, which is why that one tests figure_
        // for null.
        if (!std::filesystem::exists(root_ / "models" / "22001.dff")) GTEST_SKIP() << "the figures are not built";
        modelfiles::ClumpRecord record;
        ASSERT_TRUE(modelfiles::ReadClumpFile((root_ / "models" / "22001.dff").string(), record));
        figure_ = modelfiles::BuildClump(record);
        ASSERT_NE(figure_, nullptr);
        hierarchy_ = kit::FindHierarchy(figure_->frame);
        ASSERT_NE(hierarchy_, nullptr);
        hierarchy_->flags |= kit::kHierarchyLocalSpace;
    }
    void TearDown() override {
        if (figure_) kit::Clump::Destroy(figure_);
    }
    // The figure posed by the animation at time t.
    const std::vector<kit::Matrix>& Pose(float t) {
        // The time must be set before the matrices are updated. The result is a reference, so
        // callers copy a position out before they pose again.
        hierarchy_->SetTime(t);
        hierarchy_->UpdateMatrices();
        return hierarchy_->Matrices();
    }

    std::filesystem::path root_;
    kit::Clump* figure_ = nullptr;
    kit::AnimHierarchy* hierarchy_ = nullptr;
    DemoInstall install_;
};

TEST_F(UnitMotions, EveryInfantryRowPosesTheFigureAndDeathsEndOnTheGround) {
    const std::map<int, int> rows = TableRows(root_ / "data" / "base" / "animdatabase.azz");
    ASSERT_FALSE(rows.empty());
    int checked = 0, deaths = 0;
    // Each set spans 500 ids from its base, so 500 covers 500 to 999; ids 1000 to 1499 belong to
    // none of the four.
    for (const int set : {0, 500, 1500, 4000}) {
        for (const auto& [id, frames] : rows) {
            if (id < set || id >= set + 500) continue;
            const std::string name = anim_row::file_name(id, false);
            kit::Animation* a = modelfiles::LoadAnimationFile(name);
            ASSERT_NE(a, nullptr) << name;
            // The first frame stands at time 0, so N frames span N - 1 steps: 4 frames last 0.201
            // s. The max keeps a row of 0 frames from asking for a negative length.
            EXPECT_NEAR(a->duration, 0.067f * float(std::max(frames - 1, 0)), 1e-4f) << name;
            ASSERT_EQ(a->NumNodes(), hierarchy_->NumNodes()) << name;
            hierarchy_->SetAnimation(a);
            // The small slack lets the summed float steps still reach the last frame.
            for (float t = 0.0f; t <= a->duration + 1e-4f; t += 0.067f)
                for (const kit::Matrix& m : Pose(t)) ASSERT_TRUE(Finite(m)) << name << " at " << t;
            const int n = id - set;
            if (n == 12 || n == 13 || n == 35 || n == 39 || n == 46) {
                // The pelvis, the figure's root node, lies within 0.5 of the ground.
                EXPECT_LE(Pose(a->duration)[0].pos.y, 0.5f) << name;
                // The body must already be down at four fifths of the motion, not just in its last
                // pose.
                EXPECT_LE(Pose(a->duration * 0.8f)[0].pos.y, 0.5f) << name << " before the end";
                ++deaths;
            }
            hierarchy_->SetAnimation(nullptr);
            kit::Animation::Destroy(a);
            ++checked;
        }
    }
    // This is a total over the four sets, 880 rows, not a minimum for each one.
    EXPECT_GE(checked, 4 * 220);
    EXPECT_EQ(deaths, 4 * 5);
}

TEST_F(UnitMotions, WalksSwingTheFeetAndShotsKick) {
    struct Case {
        const char* file;
        float sweep;  // the right foot's least travel along z
    } walks[] = {
        {"models\\rifle\\019.anm", 0.3f},  // walk, stride 1.6
        {"models\\rifle\\015.anm", 0.3f},  // run, stride 4.0
        {"models\\rifle\\002.anm", 0.2f},  // crouched walk, stride 1.2
    };
    for (const Case& c : walks) {
        kit::Animation* a = modelfiles::LoadAnimationFile(c.file);
        ASSERT_NE(a, nullptr) << c.file;
        hierarchy_->SetAnimation(a);
        float lo = 1e9f, hi = -1e9f;
        // Steps of 0.02 s also sample between the frames, which are 0.067 s apart.
        for (float t = 0.0f; t <= a->duration; t += 0.02f) {
            const float z = Pose(t)[16].pos.z;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
        EXPECT_GE(hi - lo, c.sweep) << c.file;
        hierarchy_->SetAnimation(nullptr);
        kit::Animation::Destroy(a);
    }
    // The standing shot (fire frame 3, 0.201 s): the right hand still up
    // to frame 2, kicked on the fire frame.
    kit::Animation* fire = modelfiles::LoadAnimationFile("models\\rifle\\044.anm");
    ASSERT_NE(fire, nullptr);
    hierarchy_->SetAnimation(fire);
    // Node 10 is the right hand. Frame k stands at k * 0.067 s, so 0.134 is frame 2 and 0.201 the
    // fire frame.
    const kit::V3d before = Pose(0.0f)[10].pos;
    const kit::V3d still = Pose(0.134f)[10].pos;
    const kit::V3d kicked = Pose(0.201f)[10].pos;
    EXPECT_NEAR(before.y, still.y, 1e-3f);
    // Absolute values let the kick go either way along y or z; sideways movement in x does not
    // count.
    EXPECT_GT(std::fabs(kicked.y - still.y) + std::fabs(kicked.z - still.z), 0.02f);
    hierarchy_->SetAnimation(nullptr);
    kit::Animation::Destroy(fire);
}

}  // namespace
