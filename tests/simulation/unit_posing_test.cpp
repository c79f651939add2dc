// Posing a unit's figure without a window: the hierarchy's clock, the blend
// into a new animation and its shortcut, and the weapon and muzzle-flash
// nodes scaled in the posed matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/angles.h"
#include "core/random.h"
#include "kit/anim.h"
#include "kit/clump.h"
#include "kit/geometry.h"
#include "kit/skin.h"
#include "kit/spline.h"
#include "simulation/battle_effects.h"
#include "simulation/display_seam.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/weapon_rows.h"
#include "tests/simulation/animation_fixture.h"
#include "tools/lib/model_recipe.h"
#include "win/paths.h"

namespace {

constexpr int kNodes = 22;

// A figure of `nodes` nodes below a root, node 0 at (0, 1, 0) and every
// other node a child of it, 0.1 higher than the one before; a box skinned
// to node 12 (to the last node of a smaller figure).
std::string FigureRecipe(int nodes) {
    std::ostringstream r;
    r << "frame root\n";
    r << "frame n0 parent=root pos=0,1,0 node=0\n";
    for (int i = 1; i < nodes; ++i) r << "frame n" << i << " parent=n0 pos=0," << 0.1f * i << ",0 node=" << i << "\n";
    r << "hierarchy n0\n";
    r << "box gun frame=root size=0.1,0.1,0.8 at=0,2.2,0.4 skin=n" << std::min(12, nodes - 1) << "\n";
    return r.str();
}

// Every node keyed at 0 and at the duration with the same rotation and
// translation; node 0 gets `rot0` and `pos0`, the others their rest place.
std::string AnimationRecipe(float duration, const std::string& rot0, const std::string& pos0, int nodes = kNodes) {
    std::ostringstream r;
    r << "animation duration=" << duration << "\n";
    for (float t : {0.0f, duration})
        for (int i = 0; i < nodes; ++i) {
            r << "key " << i << " time=" << t;
            if (i == 0)
                r << " rot=" << rot0 << " pos=" << pos0 << "\n";
            else
                r << " rot=0,0,0,1 pos=0," << 0.1f * i << ",0\n";
        }
    return r.str();
}

std::filesystem::path InstallPath(std::string game_path) {
    std::replace(game_path.begin(), game_path.end(), '\\', '/');
    return std::filesystem::path(std::getenv("QOVA_INSTALL_PATH")) / game_path;
}

// The binds the drawn model is told of.
class RecordingBinds : public DisplaySeam {
public:
    void BindModelHierarchy(soldier&, int32_t holder, const kit::AnimHierarchy* hierarchy) override {
        binds.push_back({holder, hierarchy});
    }
    std::vector<std::pair<int32_t, const kit::AnimHierarchy*>> binds;
};

class UnitPosing : public AnimationTiming {
protected:
    void SetUp() override {
        AnimationTiming::SetUp();
        SetDisplaySeam(&display_);
        WriteFigure("models\\unit_dff\\1003.dff", kNodes);
        // Rest (41): node 0 still at its place; a second rest (17): node 0
        // turned a quarter about y and 2 along x.
        WriteRecipeAnimation("models\\rifle\\041.anm", AnimationRecipe(1.0f, "0,0,0,1", "0,1,0"));
        WriteRecipeAnimation("models\\rifle\\017.anm", AnimationRecipe(1.0f, "0,0.70710678,0,0.70710678", "2,1,0"));
        Row(41, 0, 0, 0.0f, 1, -1, 16);
        Row(17, 0, 0, 0.0f, 1, -1, 16);
    }
    void TearDown() override {
        SetDisplaySeam(nullptr);
        AnimationTiming::TearDown();
    }
    static void WriteFigure(const std::string& game_path, int nodes) {
        modelfiles::ClumpRecord clump;
        std::string error;
        ASSERT_TRUE(modelfiles::ParseModelRecipe(FigureRecipe(nodes), clump, error)) << error;
        std::filesystem::create_directories(InstallPath(game_path).parent_path());
        ASSERT_TRUE(modelfiles::WriteClumpFile(InstallPath(game_path).string(), clump));
        if (AnimationLengths) AnimationLengths->forget();
    }
    static void WriteRecipeAnimation(const std::string& game_path, const std::string& recipe) {
        modelfiles::AnimationRecord a;
        std::string error;
        ASSERT_TRUE(modelfiles::ParseAnimationRecipe(recipe, a, error)) << error;
        std::filesystem::create_directories(InstallPath(game_path).parent_path());
        ASSERT_TRUE(modelfiles::WriteAnimationRecordFile(InstallPath(game_path).string(), a));
        if (AnimationLengths) AnimationLengths->forget();
    }
    static kit::AnimHierarchy* Hierarchy(soldier& u) {
        return static_cast<kit::AnimHierarchy*>(u.anim.hierarchies[u.model_slot]);
    }
    // A path the model walks, so that the play direction counts.
    static void GivePath(soldier& u) {
        u.path_spline.reset(kit::Spline::Create({kit::V3d(0, 0, 0), kit::V3d(0, 0, -50)}));
        u.path_length_units = 50.0f;
    }

    RecordingBinds display_;
};

float RowLength(const kit::Matrix& m, int row) {
    const kit::V3d v = row == 0 ? m.right : row == 1 ? m.up : m.at;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST_F(UnitPosing, TheHierarchysClockFollowsTheAnimationForwardsAndBackwards) {
    soldier& u = Rifleman();
    Play(u, 41);
    kit::AnimHierarchy* h = Hierarchy(u);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->NumNodes(), kNodes);
    for (int tick = 1; tick <= 5; ++tick) {
        u.update_model();
        EXPECT_NEAR(h->time, 0.067f * tick, 1e-5f) << tick;
        EXPECT_NEAR(h->time, u.anim.animation_time, 1e-5f);
        EXPECT_FLOAT_EQ(u.anim.model_time, h->time) << "the hashed copy";
    }
    // Direction value 0 with play direction 0: from the length backwards.
    Row(17, 0, 0, 0.0f, 1, -1, 16, 0, 0);
    soldier& back = Rifleman();
    GivePath(back);
    back.anim.play_direction = 0;
    Play(back, 17);
    kit::AnimHierarchy* b = Hierarchy(back);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->time, 1.0f);
    for (int tick = 1; tick <= 4; ++tick) {
        back.update_model();
        EXPECT_NEAR(b->time, 1.0f - 0.067f * tick, 1e-5f) << tick;
    }
}

TEST_F(UnitPosing, InfantryIsPosedWhenTheFrameChangesCrewEveryTick) {
    // Three frames over one second: the frame index moves after 0.5 s.
    Row(41, 0, 0, 0.0f, 1, -1, 3);
    soldier& man = Rifleman();
    GivePath(man);
    man.anim.play_direction = 1;
    Play(man, 41);
    soldier& crew = Rifleman();
    GivePath(crew);
    crew.anim.play_direction = 1;
    Play(crew, 41);
    crew.vehicle_kind = 1;  // a gun's crew
    std::vector<float> man_times, crew_times;
    for (int tick = 1; tick <= 8; ++tick) {
        man.update_model();
        crew.update_model();
        man_times.push_back(Hierarchy(man)->time);
        crew_times.push_back(Hierarchy(crew)->time);
    }
    // Tick 1 poses the new animation; ticks 2-7 stay in frame 0; tick 8
    // (0.536 s) reaches frame 1 and applies all the time kept.
    for (int tick = 1; tick <= 7; ++tick) EXPECT_NEAR(man_times[size_t(tick - 1)], 0.067f, 1e-5f) << tick;
    EXPECT_NEAR(man_times[7], 0.536f, 1e-5f);
    for (int tick = 1; tick <= 8; ++tick) EXPECT_NEAR(crew_times[size_t(tick - 1)], 0.067f * tick, 1e-5f) << tick;
}

TEST_F(UnitPosing, TheShortcutCutsTheTimedEntryAndBlendsIntoTheNewPose) {
    soldier& u = Rifleman();
    Play(u, 41);
    for (int tick = 0; tick < 3; ++tick) u.update_model();
    Play(u, 17);  // the same model: 41 becomes the animation being blended
    u.clear_actions();
    u.actions[0] = {-1, 208, 300, 7, 0, 0};
    u.actions[1] = {UNIT_ACT_MOVE_AVG, -1, 100, 0, 0, 0};
    // 14, a heavy weapon's walk, always cuts.
    ASSERT_TRUE(u.cut_short_for_animation(14));
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_MOVE_AVG);
    EXPECT_EQ(u.actions[0].p1, 100 + 300 + 560);
    EXPECT_EQ(u.actions[0].p2, 7);
    EXPECT_EQ(u.action_history[0].value, 208) << "the head was popped";
    EXPECT_FLOAT_EQ(u.anim.blend_duration, 0.56f);
    EXPECT_FLOAT_EQ(u.anim.blend_time_left, 0.56f);

    // At 0.28 s of it node 0 is half way from 41's pose (at rest, 1 up) to
    // 17's (a quarter turn about y, 2 along x): an eighth turn, 1 along x.
    u.anim.blend_time_left = 0.28f;
    display_.binds.clear();
    u.update_model();
    auto* out = static_cast<kit::AnimHierarchy*>(u.anim.blend_output);
    ASSERT_NE(out, nullptr);
    ASSERT_FALSE(display_.binds.empty());
    EXPECT_EQ(display_.binds.front().second, out) << "the drawn model shows the blend";
    const kit::Matrix& m = out->Matrices()[0];
    const float c = std::sqrt(0.5f);
    EXPECT_NEAR(m.pos.x, 1.0f, 1e-4f);
    EXPECT_NEAR(m.pos.y, 1.0f, 1e-4f);
    EXPECT_NEAR(m.pos.z, 0.0f, 1e-4f);
    EXPECT_NEAR(m.right.x, c, 1e-4f);
    EXPECT_NEAR(std::fabs(m.right.z), c, 1e-4f);
    EXPECT_NEAR(m.up.y, 1.0f, 1e-4f);
    EXPECT_NEAR(u.anim.blend_time_left, 0.28f - 0.067f, 1e-5f);
    EXPECT_NEAR(Hierarchy(u)->time, 0.0f, 1e-6f) << "the clock waits while blending";

    // Run out: the drawn model goes back to the model's own hierarchy.
    for (int tick = 0; tick < 5; ++tick) u.update_model();
    EXPECT_EQ(u.anim.blend_time_left, 0.0f);
    ASSERT_FALSE(display_.binds.empty());
    EXPECT_EQ(display_.binds.back().first, u.model_slot);
    EXPECT_EQ(display_.binds.back().second, Hierarchy(u));
}

TEST_F(UnitPosing, TheShortcutsThreeCases) {
    struct Case {
        const char* name;
        int id;
        int head_request;
        int next_type;
        bool cuts;
    } cases[] = {
        {"a turn before a move after a rest", 50, 41, UNIT_ACT_MOVE_AVG, true},
        {"a turn after a rest with no move next", 50, 41, UNIT_ACT_REST, false},
        {"a turn after a random rest request", 4, 208, 20, true},
        {"stop walking, then a rest", 41, 20, UNIT_ACT_REST, true},
        {"stop walking, then a turn", 30, 3, UNIT_ACT_REST, false},
        {"a heavy weapon's walk of another set", 1018, 77, UNIT_ACT_REST, true},
        {"a rest after a rest", 41, 41, UNIT_ACT_MOVE_AVG, false},
        {"past the numbers", 230, 20, UNIT_ACT_REST, false},
    };
    for (const Case& c : cases) {
        soldier& u = Rifleman();
        u.clear_actions();
        u.actions[0] = {-1, c.head_request, -750, 0, 0, 0};
        u.actions[1] = {c.next_type, -1, 0, 0, 0, 0};
        EXPECT_EQ(u.cut_short_for_animation(c.id), c.cuts) << c.name;
        EXPECT_EQ(u.anim.blend_time_left, c.cuts ? 0.56f : 0.0f) << c.name;
        EXPECT_EQ(u.actions[0].type, c.cuts ? c.next_type : -1) << c.name;
    }
    soldier& crew = Rifleman();
    crew.vehicle_kind = 2;
    crew.actions[0] = {-1, 20, -750, 0, 0, 0};
    EXPECT_FALSE(crew.cut_short_for_animation(14)) << "crew never blends";
}

// At the battle's start the rests a man may start on (crouched: 1, 17,
// 124-127) are read and his figure is built ahead, so that his first bind
// reads no file: with every file gone after it, each rest still plays on
// the rifle's figure for its own length.
TEST_F(UnitPosing, TheFirstRestsAreReadAndTheFigureBuiltAtTheStart) {
    const int rests[] = {1, 17, 124, 125, 126, 127};
    for (int id : rests) {
        Row(id, 0, 0, 0.0f, 1, -1, 16);
        char name[32];
        std::snprintf(name, sizeof name, "models\\rifle\\%03d.anm", id);
        WriteRecipeAnimation(name, AnimationRecipe(0.5f + 0.1f * float(id % 7), "0,0,0,1", "0,1,0"));
    }
    soldier& u = Rifleman();
    ASSERT_NE(AnimationLengths, nullptr);
    u.prepare_first_animations();
    std::filesystem::remove_all(InstallPath("models"));
    win::ClearPathCache();
    for (int id : rests) {
        Play(u, id);
        ASSERT_NE(Hierarchy(u), nullptr) << id;
        EXPECT_EQ(u.anim.model_id, 1003) << id;
        EXPECT_FLOAT_EQ(u.anim.animation_length, 0.5f + 0.1f * float(id % 7)) << id;
    }
}

// The same start reads every file the man's set defines, so that no later
// change of animation reads one: the walk (19), a fire (44) and a row
// chained on to another (60 -> 61, which plays 61's file) still play for
// their own lengths with every file gone.
TEST_F(UnitPosing, EveryFileOfTheMansSetIsReadAtTheStart) {
    struct Case {
        int id, file;
        float seconds;
    };
    const Case cases[] = {{19, 19, 0.8f}, {44, 44, 0.6f}, {60, 61, 1.4f}};
    bool defined[MaxAnimRecords];
    std::copy(std::begin(AnimRecordRead), std::end(AnimRecordRead), defined);
    for (const Case& c : cases) {
        Row(c.file, 0, 0, 0.0f, 1, -1, 16);
        if (c.id != c.file) Row(c.id, 0, 0, 0.0f, 1, -1, 16, 0, 1, c.file);
        AnimRecordRead[c.id] = true;
        char name[32];
        std::snprintf(name, sizeof name, "models\\rifle\\%03d.anm", c.file);
        WriteRecipeAnimation(name, AnimationRecipe(c.seconds, "0,0,0,1", "0,1,0"));
    }
    soldier& u = Rifleman();
    u.prepare_first_animations();
    std::filesystem::remove_all(InstallPath("models"));
    win::ClearPathCache();
    for (const Case& c : cases) {
        u.anim.animation_id = -1;
        u.bind_animation(c.id);
        EXPECT_EQ(u.anim.animation_row, c.file) << c.id;
        EXPECT_FLOAT_EQ(u.anim.animation_length, c.seconds) << c.id;
    }
    std::copy(std::begin(defined), std::end(defined), std::begin(AnimRecordRead));
}

// A cache made while another is alive takes the animation the other read,
// the same object, unless the file was written again since (beside it and
// renamed over it, as the game writes): then its new length is read.
TEST_F(UnitPosing, ACacheBesideAnotherTakesItsFilesUnlessRewritten) {
    const std::string walk = "models\\rifle\\019.anm";
    WriteRecipeAnimation(walk, AnimationRecipe(0.8f, "0,0,0,1", "0,1,0"));
    animation_lengths first;
    const kit::Animation* read = first.animation(walk);
    ASSERT_NE(read, nullptr);
    animation_lengths second;
    EXPECT_EQ(second.animation(walk), read);
    modelfiles::AnimationRecord again;
    std::string error;
    ASSERT_TRUE(modelfiles::ParseAnimationRecipe(AnimationRecipe(1.6f, "0,0,0,1", "0,1,0"), again, error)) << error;
    ASSERT_TRUE(modelfiles::WriteAnimationRecordFile(InstallPath(walk).string(), again));
    animation_lengths third;
    float seconds = 0;
    ASSERT_TRUE(third.length(walk, seconds));
    EXPECT_FLOAT_EQ(seconds, 1.6f);
    EXPECT_TRUE(second.length(walk, seconds));
    EXPECT_FLOAT_EQ(seconds, 0.8f) << "a battle keeps what it read";
}

// The keep outlives the battle that read: once it has ended, the next takes
// the same file without reading it. The file is written over in place with
// a longer one of the same size and time, which a read would see.
TEST_F(UnitPosing, ABattleThatEndedLeavesItsFilesToTheNext) {
    const std::string walk = "models\\rifle\\019.anm";
    WriteRecipeAnimation(walk, AnimationRecipe(0.8f, "0,0,0,1", "0,1,0"));
    float seconds = 0;
    {
        animation_lengths first;
        ASSERT_TRUE(first.length(walk, seconds));
        ASSERT_FLOAT_EQ(seconds, 0.8f);
    }
    const std::filesystem::path file = InstallPath(walk);
    const std::filesystem::path longer = file.string() + ".longer";
    modelfiles::AnimationRecord record;
    std::string error;
    ASSERT_TRUE(modelfiles::ParseAnimationRecipe(AnimationRecipe(1.6f, "0,0,0,1", "0,1,0"), record, error)) << error;
    ASSERT_TRUE(modelfiles::WriteAnimationRecordFile(longer.string(), record));
    ASSERT_EQ(std::filesystem::file_size(longer), std::filesystem::file_size(file));
    const auto written = std::filesystem::last_write_time(file);
    std::filesystem::copy_file(longer, file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(longer);
    std::filesystem::last_write_time(file, written);
    animation_lengths second;
    ASSERT_TRUE(second.length(walk, seconds));
    EXPECT_FLOAT_EQ(seconds, 0.8f) << "the file was read again";
    second.forget();
    animation_lengths third;
    ASSERT_TRUE(third.length(walk, seconds));
    EXPECT_FLOAT_EQ(seconds, 1.6f) << "forget() drops the keep too";
}

TEST_F(UnitPosing, ABlendOfHierarchiesOfDifferentSizesEndsAtOnce) {
    soldier& u = Rifleman();
    Play(u, 41);
    Play(u, 17);
    // One step made the pair; then the source is swapped for a bigger one.
    u.anim.blend_duration = u.anim.blend_time_left = 0.56f;
    u.update_model();
    ASSERT_GT(u.anim.blend_time_left, 0.0f);
    auto* source = static_cast<kit::AnimHierarchy*>(u.anim.blend_source);
    ASSERT_NE(source, nullptr);
    kit::AnimHierarchy::Destroy(source);
    u.anim.blend_source = kit::AnimHierarchy::Create(kNodes + 3, nullptr, nullptr, 0, 36);
    display_.binds.clear();
    u.update_model();
    EXPECT_EQ(u.anim.blend_time_left, 0.0f);
    ASSERT_FALSE(display_.binds.empty());
    EXPECT_EQ(display_.binds.back().second, Hierarchy(u));
}

// Frame 5 fires with 3 flash frames: the flash shows at the updates that
// see the new whole frames 5, 6 and 7 with 0.75 + 0.01 x (draw mod 50),
// the kit generator seeded 1 drawing 2078917053, 143302914, 1027100827.
TEST_F(UnitPosing, TheFlashNodeFlickersOnTheFireFramesOnly) {
    Row(10, 5, 3, 0.0f, 0, -1, 12, 1);
    WriteRecipeAnimation("models\\rifle\\010.anm", AnimationRecipe(0.737f, "0,0,0,1", "0,1,0"));
    soldier& u = Rifleman();
    Play(u, 10);
    kit::AnimHierarchy* h = Hierarchy(u);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(u.anim.weapon_node_matrix, &h->Matrices()[12]);
    u.anim.fired = 1;  // the shot itself is another test's
    SeedKitRand(1);
    struct Step {
        float frames;
        float scale;
    } steps[] = {{4.0f, 0.0f}, {5.0f, 0.78f}, {5.5f, 0.0f}, {6.0f, 0.89f}, {7.0f, 1.02f}, {8.0f, 0.0f}, {9.0f, 0.0f}};
    for (const Step& s : steps) {
        u.anim.frame_time = s.frames;
        h->UpdateMatrices();
        u.anim.update_weapon_nodes(h, u);
        EXPECT_NEAR(u.anim.flash_scale, s.scale, 1e-5f) << s.frames;
        EXPECT_NEAR(RowLength(h->Matrices()[13], 0), s.scale, 1e-5f) << s.frames;
        EXPECT_NEAR(RowLength(h->Matrices()[12], 0), 1.0f, 1e-5f) << "the weapon stays";
    }
    EXPECT_EQ(KitRandomDrawCount, 3u);

    // A fire kind of 2 never flashes.
    Row(10, 5, 3, 0.0f, 0, -1, 12, 2);
    for (float f : {5.0f, 6.0f}) {
        u.anim.frame_time = f;
        h->UpdateMatrices();
        u.anim.update_weapon_nodes(h, u);
        EXPECT_EQ(u.anim.flash_scale, 0.0f);
        EXPECT_NEAR(RowLength(h->Matrices()[13], 0), 0.0f, 1e-6f);
    }
}

TEST_F(UnitPosing, ASurrenderedRiflemansWeaponCollapsesToOnePoint) {
    soldier& u = Rifleman();
    Play(u, 41);
    u.surrendered = 1;
    u.update_model();
    kit::AnimHierarchy* h = Hierarchy(u);
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(RowLength(h->Matrices()[12], 0), 0.0f, 1e-6f);
    // The drawn box skinned to node 12 lands on the node's origin.
    modelfiles::ClumpRecord record;
    std::string error;
    ASSERT_TRUE(modelfiles::ParseModelRecipe(FigureRecipe(kNodes), record, error)) << error;
    kit::Clump* drawn = modelfiles::BuildClump(record);
    ASSERT_NE(drawn, nullptr);
    ASSERT_FALSE(drawn->atomics.empty());
    std::vector<kit::V3d> positions;
    ASSERT_TRUE(kit::SkinVertices(*drawn->atomics[0]->geometry, *h, positions, nullptr));
    ASSERT_EQ(positions.size(), 8u);
    for (const kit::V3d& p : positions) {
        EXPECT_NEAR(p.x, positions[0].x, 1e-5f);
        EXPECT_NEAR(p.y, positions[0].y, 1e-5f);
        EXPECT_NEAR(p.z, positions[0].z, 1e-5f);
    }
    // Node 12 stands 1.2 above node 0, itself 1 above the root.
    EXPECT_NEAR(positions[0].y, 2.2f, 1e-4f);
    kit::Clump::Destroy(drawn);
}

TEST_F(UnitPosing, WeaponNodesByClassAndNoneForCrew) {
    soldier& u = Rifleman();
    u.anim_class = 1;
    Play(u, 41);
    kit::AnimHierarchy* h = Hierarchy(u);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(u.anim.node_count, kNodes);
    EXPECT_EQ(u.anim.weapon_node_matrix, &h->Matrices()[20]);
    u.surrendered = 1;
    h->UpdateMatrices();
    u.anim.update_weapon_nodes(h, u);
    EXPECT_NEAR(RowLength(h->Matrices()[20], 0), 0.0f, 1e-6f);
    EXPECT_NEAR(RowLength(h->Matrices()[12], 0), 1.0f, 1e-6f);

    // Outside the table: no weapon node, nothing scaled.
    u.anim_class = 20;
    u.anim.find_weapon_node(h, u);
    EXPECT_EQ(u.anim.weapon_node_matrix, nullptr);
    h->UpdateMatrices();
    u.anim.update_weapon_nodes(h, u);
    for (int n : {12, 13, 20, 21}) EXPECT_NEAR(RowLength(h->Matrices()[size_t(n)], 0), 1.0f, 1e-6f) << n;

    soldier& crew = Rifleman();
    crew.vehicle_kind = 2;
    crew.anim.find_weapon_node(h, crew);
    EXPECT_EQ(crew.anim.weapon_node_matrix, nullptr);
    EXPECT_EQ(crew.anim.node_count, kNodes);

    kit::AnimHierarchy* big = kit::AnimHierarchy::Create(40, nullptr, nullptr, 0, 36);
    u.anim_class = 0;
    u.anim.find_weapon_node(big, u);
    EXPECT_EQ(u.anim.node_count, 35);
    EXPECT_EQ(u.anim.weapon_node_matrix, &big->Matrices()[12]);
    kit::AnimHierarchy::Destroy(big);

    // A hierarchy without the class's nodes has none.
    kit::AnimHierarchy* small = kit::AnimHierarchy::Create(13, nullptr, nullptr, 0, 36);
    u.anim.find_weapon_node(small, u);
    EXPECT_EQ(u.anim.weapon_node_matrix, nullptr);
    kit::AnimHierarchy::Destroy(small);
}

// A man's shot leaves from his model's weapon node as the battle posed it:
// lying, his tracer and the round he launches start low in front of him,
// not 1 above where he lies. A figure without the node shoots from 1 above
// him.
TEST_F(UnitPosing, AMansShotLeavesFromHisModelsWeaponNodeElseOneAboveHim) {
    struct Case {
        const char* name;
        int nodes;
        Vec3 muzzle;
    } cases[] = {
        // Node 0 turned a quarter about x lies 0.2 up: node 12, 1.2 along
        // its up, lies 1.2 ahead of it, and he faces +x.
        {"lying, the weapon node", kNodes, {21.2f, 0.2f, 20.0f}},
        {"a figure without node 12", 12, {20.0f, 1.0f, 20.0f}},
    };
    // Fire row 10 shoots on frame 2; a rifle round of type 0 explodes.
    Row(10, 2, 1, 0.0f, 0, -1, 12, 1);
    Weapon_data_base->rows[kRifle][weapon_pos::area_radius] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFigure("models\\unit_dff\\1003.dff", c.nodes);
        WriteRecipeAnimation("models\\rifle\\010.anm",
                             AnimationRecipe(0.737f, "0.70710678,0,0,0.70710678", "0,0.2,0", c.nodes));
        BattleEffects effects;
        TheBattleEffects = &effects;
        soldier& u = Rifleman();
        u.position = {20.0f, 0.0f, 20.0f};
        u.facing = Pi / 2;
        u.fire.fire_slot = 0;
        u.fire.indirect = 0;
        u.fire.ammo_type = 0;
        u.fire.aim_point = {80.0f, 0.0f, 20.0f};
        Play(u, 10);
        for (int tick = 0; tick < 12 && !effects.tracers.Slot(0).active; ++tick) u.update_model();
        TheBattleEffects = nullptr;
        const TracerSlot& tracer = effects.tracers.Slot(0);
        ASSERT_TRUE(tracer.active) << "the fire frame shot";
        EXPECT_NEAR(tracer.start.x, c.muzzle.x, 1e-4f);
        EXPECT_NEAR(tracer.start.y, c.muzzle.y, 1e-4f);
        EXPECT_NEAR(tracer.start.z, c.muzzle.z, 1e-4f);
        ASSERT_NE(FirstRoundInFlight, nullptr);
        EXPECT_NEAR(FirstRoundInFlight->from.x, c.muzzle.x, 1e-4f);
        EXPECT_NEAR(FirstRoundInFlight->from.y, c.muzzle.y, 1e-4f);
        EXPECT_NEAR(FirstRoundInFlight->from.z, c.muzzle.z, 1e-4f);
        clear_rounds_in_flight();
    }
}

TEST_F(UnitPosing, TheNodeTableResetsToOnesAndZeros) {
    soldier& u = Rifleman();
    u.anim.nodes[3].reals[1] = 7.0f;
    u.anim.nodes[34].words[2] = 9;
    u.anim.reset_node_table();
    for (const anim_node_entry& n : u.anim.nodes) {
        EXPECT_EQ(n.reals[0], 1.0f);
        EXPECT_EQ(n.reals[1], 1.0f);
        EXPECT_EQ(n.words[0], 0u);
        EXPECT_EQ(n.words[1], 0u);
        EXPECT_EQ(n.words[2], 0u);
    }
}

}  // namespace
