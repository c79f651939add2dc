// Animation timing without a window: binding an animation row to its file,
// the animation clock, and the events at a fire frame and at the end of an
// animation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/missing_files.h"
#include "core/random.h"
#include "modelfiles/modelfiles.h"
#include "simulation/anim_rows.h"
#include "simulation/display_seam.h"
#include "kit/anim.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "simulation/animation_lengths.h"
#include "simulation/vehicle.h"
#include "tests/simulation/animation_fixture.h"
#include "unit_fixture.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

TEST(AnimationFiles, NameByRowFolderAndCrew) {
    struct Case {
        int row;
        bool crew;
        const char* name;
    } cases[] = {
        {31, false, "models\\rifle\\031.anm"},   {7, false, "models\\rifle\\007.anm"},
        {2531, false, "models\\heavy34\\2531.anm"}, {8005, true, "models\\vehicle\\8005.anm"},
        {6600, false, "models\\heavybritish\\6600.anm"}, {16001, false, "models\\heavyfrench\\16001.anm"},
        {17000, false, "models\\heavy42\\17000.anm"}, {19999, false, "models\\heavybritish\\19999.anm"},
        {20000, false, ""},  // no folder: the fallback plays
    };
    for (const Case& c : cases) EXPECT_EQ(anim_row::file_name(c.row, c.crew), c.name) << c.row;
}

TEST(AnimationState, FourCountedKitDrawsAtConstruction) {
    const int32_t kept = FaceTextureCount;
    FaceTextureCount = 7;
    SeedKitRand(99);
    const uint32_t d[4] = {DrawKitRand(), DrawKitRand(), DrawKitRand(), DrawKitRand()};
    SeedKitRand(99);
    anim_state a;
    EXPECT_EQ(KitRandomDrawCount, 4u);
    EXPECT_EQ(a.face_variant, static_cast<int32_t>(d[0] % 7));
    EXPECT_EQ(a.blood_turn, static_cast<int32_t>(d[1] % 35));
    EXPECT_FLOAT_EQ(a.blood_distance, 0.45f + 0.01f * static_cast<float>(d[2] % 40));
    EXPECT_EQ(a.blood_index, static_cast<int32_t>(d[3] % 6));
    EXPECT_EQ(a.stance, -1);
    EXPECT_EQ(a.inserted_animation, -1);
    EXPECT_EQ(a.direction_field, 1);
    EXPECT_FLOAT_EQ(a.turn_rate, 16.8f);
    EXPECT_FLOAT_EQ(a.camera_distance, 45678.0f);
    FaceTextureCount = kept;
}

TEST_F(AnimationTiming, LengthAndTimePerFrameComeFromTheFile) {
    Row(10, 3, 2, 0.0f, 0, 11, 12, 1);
    WriteAnimation("models\\rifle\\010.anm", 0.737f);
    soldier& u = Rifleman();
    u.anim.animation_time = 5.0f;
    u.anim.fired = 1;
    u.anim.last_whole_frame = 9;
    Play(u, 10);
    EXPECT_EQ(u.anim.animation_row, 10);
    EXPECT_FLOAT_EQ(u.anim.animation_length, 0.737f);
    EXPECT_FLOAT_EQ(u.anim.time_per_frame, 0.737f / 11.0f);
    EXPECT_EQ(u.anim.animation_time, 0.0f);
    EXPECT_EQ(u.anim.fired, 0);
    EXPECT_EQ(u.anim.last_whole_frame, 0);
    EXPECT_EQ(u.anim.last_applied_frame, -1);
    EXPECT_EQ(u.anim.model_time, 0.0f);

    // The same id again reads nothing: the file may be gone meanwhile.
    std::filesystem::remove(std::filesystem::path(std::getenv("QOVA_INSTALL_PATH")) / "models/rifle/010.anm");
    u.anim.animation_time = 0.3f;
    u.set_animation(10);
    EXPECT_FLOAT_EQ(u.anim.animation_length, 0.737f);
    EXPECT_FLOAT_EQ(u.anim.animation_time, 0.3f);
}

TEST_F(AnimationTiming, FallbacksAndAnUnreadableAnimation) {
    Row(7, 0, 0, 0.0f, 0, 1, 20);
    Row(1, 0, 0, 0.0f, 1, -1, 40);
    soldier& u = Rifleman();
    u.anim.animation_length = 5.0f;
    Play(u, 7);
    EXPECT_EQ(u.anim.animation_length, 0.0f) << "neither the file nor the fallback exists";
    u.update_model();
    EXPECT_EQ(u.anim.animation_id, 1) << "an animation of length 0 ends on its first update";

    WriteAnimation("models\\22001.anm", 1.25f);
    Play(u, 7);
    EXPECT_FLOAT_EQ(u.anim.animation_length, 1.25f) << "missing own file";
    Row(20100, 0, 0, 0.0f, 0, -1, 6);
    u.bind_animation(20100);
    EXPECT_FLOAT_EQ(u.anim.animation_length, 1.25f) << "a row without a folder";
    EXPECT_FLOAT_EQ(u.anim.time_per_frame, 0.25f);
}

// The cache finds a row's file by row and crew flag, and reads it anew
// once told to forget.
TEST_F(AnimationTiming, TheCacheKeepsAnimationsByRow) {
    animation_lengths cache;
    WriteAnimation("models\\rifle\\010.anm", 0.5f);
    const kit::Animation* rifle = cache.row_animation(10, false);
    ASSERT_NE(rifle, nullptr);
    EXPECT_FLOAT_EQ(rifle->duration, 0.5f);
    EXPECT_EQ(cache.row_animation(10, false), rifle);
    EXPECT_EQ(cache.animation("models\\rifle\\010.anm"), rifle);
    EXPECT_EQ(cache.row_animation(10, true), nullptr) << "no models\\vehicle\\010.anm";
    EXPECT_EQ(cache.row_animation(20000, false), nullptr) << "a row without a folder";

    WriteAnimation("models\\vehicle\\010.anm", 2.0f);
    EXPECT_EQ(cache.row_animation(10, true), nullptr) << "kept as first read";
    cache.forget();
    ASSERT_NE(cache.row_animation(10, true), nullptr);
    EXPECT_FLOAT_EQ(cache.row_animation(10, true)->duration, 2.0f);
    EXPECT_FLOAT_EQ(rifle->duration, 0.5f) << "a forgotten animation stays alive";
}

TEST_F(AnimationTiming, ChainsCrewRowsAndBackwardsStart) {
    Row(40, 0, 0, 0.0f, 0, -1, 10, 0, 1, 41);
    Row(41, 0, 0, 0.0f, 0, -1, 10, 0, 1, 42);
    Row(42, 0, 0, 0.0f, 0, -1, 5, 0, 0);
    WriteAnimation("models\\rifle\\040.anm", 3.0f);
    WriteAnimation("models\\rifle\\042.anm", 0.5f);
    soldier& u = Rifleman();
    u.anim.play_direction = 0;
    Play(u, 40);
    EXPECT_EQ(u.anim.animation_row, 42) << "the last row of the chain plays";
    EXPECT_FLOAT_EQ(u.anim.animation_length, 0.5f);
    EXPECT_EQ(u.anim.direction_field, 1) << "the first row's direction";
    EXPECT_FLOAT_EQ(u.anim.model_time, 0.0f);
    u.anim.play_direction = -1;
    Play(u, 40);
    EXPECT_FLOAT_EQ(u.anim.model_time, 0.5f) << "walking backwards through a row of direction 1 starts at the end";

    // A vehicle's crew: a knocked-out vehicle plays its knocked-out row
    // whatever is asked; an immobilised one its immobilised row, except for
    // set base + 11.
    soldier& tank = NewUnit(kLorry, true);
    const int32_t slot = battle->new_vehicle();
    ASSERT_GE(slot, 0);
    vehicle& v = *vehicle_table[slot];
    v.type[10] = 8001;
    tank.own_vehicle = slot;
    WriteModel("models\\vehicle\\" + std::to_string(AnimRowTable[8001]) + ".dff");
    ASSERT_EQ(tank.anim_set_base(), 8000);
    Row(8012, 0, 0, 0.0f, 0, -1, 45);
    Row(8013, 0, 0, 0.0f, 1, -1, 20);
    Row(8028, 0, 0, 0.0f, 0, -1, 15);
    WriteAnimation("models\\vehicle\\8012.anm", 3.0f);
    WriteAnimation("models\\vehicle\\8013.anm", 1.3f);
    WriteAnimation("models\\vehicle\\8028.anm", 0.9f);
    v.immobilised = 1;
    v.immobilised_row = 8013;
    tank.bind_animation(8012);
    EXPECT_EQ(tank.anim.animation_row, 8013);
    EXPECT_FLOAT_EQ(tank.anim.animation_length, 1.3f);
    tank.anim.animation_id = -1;
    tank.bind_animation(8011);
    EXPECT_EQ(tank.anim.animation_row, AnimRowTable[8011]) << "set base + 11 is not replaced";
    v.knocked_out = 1;
    v.knocked_out_row = 8028;
    tank.anim.animation_id = -1;
    tank.bind_animation(8011);
    EXPECT_EQ(tank.anim.animation_row, 8028);
    EXPECT_FLOAT_EQ(tank.anim.animation_length, 0.9f);
}

// A chain is followed for at most 64 links: a longer one plays its 65th row,
// one whose links lead back round ends there too. A chain followed without
// end would never return, so the binding runs in a child that an alarm
// stops: this fails in seconds rather than hanging the run.
TEST_F(AnimationTiming, AChainIsFollowedForAtMostSixtyFourLinks) {
    for (int id = 100; id < 170; ++id) Row(id, 0, 0, 0.0f, 0, -1, 10, 0, 1, id + 1);
    Row(170, 0, 0, 0.0f, 0, -1, 10);
    Row(180, 0, 0, 0.0f, 0, -1, 10, 0, 1, 181);
    Row(181, 0, 0, 0.0f, 0, -1, 10, 0, 1, 180);
    WriteAnimation("models\\rifle\\164.anm", 1.0f);
    WriteAnimation("models\\rifle\\180.anm", 2.0f);
    soldier& u = Rifleman();
    EXPECT_EXIT(
        {
            alarm(20);
            Play(u, 100);
            const int32_t long_chain = u.anim.animation_row;
            Play(u, 180);
            // 64 links from 100 reach 164; an even number of them from 180
            // come back to 180.
            std::_Exit(long_chain == 164 && u.anim.animation_row == 180 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AnimationTiming, LoopingNeverEndsAndShortAnimationsStepEveryTick) {
    struct Case {
        int loop;
        float length;
        int frames;
        bool ends;
    } cases[] = {{1, 1.0f, 20, false}, {0, 1.0f, 20, true}, {1, 0.3f, 2, false}};
    for (const Case& c : cases) {
        Row(17, 0, 0, 0.0f, c.loop, 1, c.frames);
        Row(1, 0, 0, 0.0f, 1, -1, 40);
        WriteAnimation("models\\rifle\\017.anm", c.length);
        soldier& u = Rifleman();
        u.action = 0;
        Play(u, 17);
        int ended_at = -1;
        for (int tick = 1; tick <= 200 && ended_at < 0; ++tick) {
            const int frame = u.anim.frame_index;
            u.update_model();
            if (u.anim.animation_id != 17) ended_at = tick;
            else if (c.length < 0.5f) { EXPECT_EQ(u.anim.frame_index, frame + 1) << tick; }
        }
        if (c.ends) {
            EXPECT_EQ(ended_at, 15) << "1.0 s of 0.067-s ticks";
        } else {
            EXPECT_EQ(ended_at, -1) << c.length;
        }
    }
}

TEST_F(AnimationTiming, AFireFrameExpendsOneRound) {
    Row(10, 3, 2, 0.0f, 1, -1, 12, 1);
    WriteAnimation("models\\rifle\\010.anm", 0.737f);
    for (int weapon_class : {0, 5}) {
        soldier& u = Rifleman();
        u.anim_class = weapon_class;
        AnimRowTable[10 + weapon_class * 500] = 10;
        Play(u, 10);
        ASSERT_EQ(u.anim.animation_id, 10 + weapon_class * 500);
        const weapon_slot& record = *weapon_slot_table[u.weapon_slots[0]];
        const int32_t loaded = record.magazine_rounds;
        float seconds = 0;
        bool reached = false;
        int last_whole = 0;
        for (int tick = 1; tick <= 10; ++tick) {
            seconds += 0.067f;
            const int whole = static_cast<int>(seconds * 14.925373f);
            reached = reached || whole >= 3;
            // The flash shows on new whole frames 3 and 4, its scale a
            // counted kit draw.
            const uint64_t draws = KitRandomDrawCount;
            u.update_model();
            const bool flash = whole != last_whole && whole >= 3 && whole < 5;
            EXPECT_EQ(KitRandomDrawCount - draws, flash ? 1u : 0u) << "tick " << tick;
            last_whole = whole;
            const int32_t expected = reached && weapon_class == 0 ? loaded - 1 : loaded;
            EXPECT_EQ(record.magazine_rounds, expected) << "class " << weapon_class << " tick " << tick;
        }
    }
}

// The end of a fire animation spends a round only for the heavy classes
// (5, 7, 11-19); the others spent theirs at the fire frame, so a rifleman's
// shot costs one round, not two.
TEST_F(AnimationTiming, TheEndOfAFireAnimationSpendsARoundOnlyForTheHeavyClasses) {
    Row(10, 3, 2, 0.0f, 0, -1, 12, 1);
    Row(11, 0, 0, 0.0f, 0, 1, 20);
    struct Case {
        int anim_class, spent;
    } cases[] = {{0, 0}, {1, 0}, {9, 0}, {5, 1}, {7, 1}, {11, 1}, {19, 1}};
    for (const Case& c : cases) {
        soldier& u = Rifleman();
        u.anim_class = c.anim_class;
        Burst(u, 3);
        u.fire.fire_slot = 0;
        const weapon_slot& record = *weapon_slot_table[u.weapon_slots[0]];
        const int32_t loaded = record.magazine_rounds;
        u.anim.animation_id = u.anim_set_base() + 10;
        u.anim.animation_row = 10;
        u.on_animation_end();
        EXPECT_EQ(loaded - record.magazine_rounds, c.spent) << "class " << c.anim_class;
    }
}

TEST_F(AnimationTiming, BurstsEndAfterTheirLength) {
    Row(10, 3, 2, 0.0f, 0, -1, 12, 1);
    Row(11, 0, 0, 0.0f, 0, 1, 20);
    soldier& u = Rifleman();
    Burst(u, 3);
    for (int shot = 1; shot <= 3; ++shot) {
        u.anim.animation_id = 10;
        u.anim.animation_row = 10;
        u.on_animation_end();
        EXPECT_EQ(u.fire.firing, shot < 3 ? 1 : 0) << shot;
        EXPECT_EQ(u.fire.shots_fired, shot < 3 ? shot : 0) << shot;
    }

    // A crewman fires on his vehicle's fire frame, that of either mount
    // set's fire row (the set's 10 and 28); his burst runs a shot longer.
    soldier& gun = NewUnit(kGun, true);
    const int32_t slot = battle->new_vehicle();
    ASSERT_GE(slot, 0);
    vehicle& v = *vehicle_table[slot];
    v.unit = &gun;
    v.type[10] = 8061;
    gun.own_vehicle = slot;
    Row(8070, 2, 3, 0.0f, 0, -1, 15, 1);
    Row(8088, 2, 3, 0.0f, 0, -1, 15, 1);
    soldier& crew = Rifleman();
    crew.own_vehicle = slot;
    for (const int32_t row : {8070, 8088}) {
        SCOPED_TRACE(row);
        Burst(crew, 3);
        for (int shot = 1; shot <= 4; ++shot) {
            gun.anim.animation_row = row;
            gun.anim.fired = 0;
            gun.anim.last_whole_frame = 0;
            gun.anim.frame_time = 1.5f;
            crew.reload_pending = 1;
            crew.crew_fire_on_frame();
            EXPECT_EQ(crew.reload_pending, 1) << "frame 1 is before the fire frame";
            gun.anim.frame_time = 2.2f;
            crew.crew_fire_on_frame();
            EXPECT_EQ(crew.reload_pending, 0);
            EXPECT_EQ(gun.anim.fired, 1);
            EXPECT_EQ(crew.fire.firing, shot < 4 ? 1 : 0) << shot;
            EXPECT_EQ(crew.fire.shots_fired, shot < 4 ? shot : 0) << shot;
        }
    }
}

TEST_F(AnimationTiming, TheEndOfAnimations) {
    Row(46, 0, 0, 0.0f, 0, 1, 30);
    Row(47, 0, 0, 0.0f, 0, -1, 20);
    Row(53, 0, 0, 0.0f, 0, -1, 20);
    Row(70, 0, 0, 0.0f, 0, -1, 20);
    soldier& u = Rifleman();
    u.casualty_state = 5;
    u.action = UNIT_ACT_DEATH;
    u.anim.animation_id = 46;
    u.anim.animation_row = 46;
    u.anim.speed_factor_b = 1.0f;
    u.on_animation_end();
    EXPECT_EQ(u.status, 5);
    EXPECT_EQ(u.anim.speed_factor_b, 0.0f) << "the pose freezes";
    EXPECT_EQ(u.anim.animation_id, 46) << "nothing follows";

    struct Case {
        int rel, action, queued_type, queued_p1;
    } cases[] = {
        {47, UNIT_ACT_REST, UNIT_ACT_REST, 0},          // a reload ends in aim, stored as rest
        {70, UNIT_ACT_MOVE_AVG, UNIT_ACT_MOVE_AVG, 1},  // a wound while moving moves on
        {70, UNIT_ACT_REST, UNIT_ACT_REST, 0},
        {53, UNIT_ACT_MOVE_AVG, UNIT_ACT_MOVE_AVG, 1},  // over a wall
    };
    for (const Case& c : cases) {
        soldier& w = Rifleman();
        w.clear_actions();
        w.action = c.action;
        w.anim.animation_id = c.rel;
        w.anim.animation_row = c.rel;
        w.on_animation_end();
        EXPECT_EQ(w.actions[0].type, c.queued_type) << c.rel;
        EXPECT_EQ(w.actions[0].p1, c.queued_p1) << c.rel;
    }
}

TEST_F(AnimationTiming, HandToHandBlows) {
    Row(36, 0, 0, 0.0f, 0, -1, 20);
    struct Case {
        int target_health_after;  // the target's health when the blow falls
        int burst;
        int queued_type, queued_p1;
        bool firing;
    } cases[] = {
        {1, 3, UNIT_ACT_H2H, 50, true},      // the target fights on
        {3, 3, UNIT_ACT_REST, 1200, false},  // incapacitated: the burst ends
        {1, 1, UNIT_ACT_REST, 1200, false},  // the burst's last blow
        {4, 3, UNIT_ACT_REST, 0, false},     // already dead: nothing struck; the burst ends with its aimed rest
    };
    for (const Case& c : cases) {
        soldier& u = Rifleman();
        soldier& t = Rifleman();
        t.health = c.target_health_after;
        u.clear_actions();
        Burst(u, c.burst);
        u.fire.target_unit = t.index;
        u.anim.animation_id = 36;
        u.anim.animation_row = 36;
        u.on_animation_end();
        EXPECT_EQ(u.actions[0].type, c.queued_type) << c.target_health_after;
        EXPECT_EQ(u.actions[0].p1, c.queued_p1) << c.target_health_after;
        EXPECT_EQ(u.fire.firing != 0, c.firing) << c.target_health_after;
    }
}

}  // namespace

namespace {

// The record keeps its id where a row's model number stands: only a value
// that differs from the row's id names a model or the companion.
TEST_F(AnimationTiming, TheModelPositionCountsOnlyWhereItDiffersFromTheId) {
    WriteAnimation("models\\22001.anm", 1.0f);
    Row(2, 0, 0, 0.0f, 0, -1, 10);
    Row(1010, 0, 0, 0.0f, 0, -1, 10);
    Row(12, 0, 0, 0.0f, 0, -1, 10);
    Anim_data_base[12][0] = 2;
    EXPECT_EQ(anim_row::model_number(2), 0);
    EXPECT_EQ(anim_row::model_number(1010), 0);
    EXPECT_EQ(anim_row::model_number(12), 2);
    soldier& u = Rifleman();
    u.weapon_model = 1003;
    u.anim.animation_id = -1;
    u.bind_animation(2);
    EXPECT_EQ(u.anim.companion_model, 0);  // the table's row 2 adds no companion
    EXPECT_EQ(u.anim.clumps[2], nullptr);
    EXPECT_EQ(u.anim.model_id, 1003);
    Play(u, 12);
    EXPECT_EQ(u.anim.companion_model, 26666);
    Anim_data_base[12][0] = 4321;  // a model that is not there
    Play(u, 12);
    EXPECT_EQ(u.anim.model_id, 22001);
    EXPECT_EQ(u.anim.companion_model, 0);
}

// What the display is asked to load and show.
class RecordingModels : public DisplaySeam {
public:
    void LoadUnitModel(soldier&, int32_t holder, int32_t model, int32_t mode) override {
        calls.push_back("load " + std::to_string(holder) + " " + std::to_string(model) + " " + std::to_string(mode));
    }
    void UnloadUnitModel(soldier&, int32_t holder) override { calls.push_back("unload " + std::to_string(holder)); }
    void ShowModelError(const char* text) override { calls.push_back(text); }
    std::vector<std::string> calls;
};

class ModelHolders : public AnimationTiming {
protected:
    void SetUp() override {
        AnimationTiming::SetUp();
        SetDisplaySeam(&display_);
        WriteModel("models\\unit_dff\\1003.dff");
        WriteModel("models\\unit_dff\\1004.dff");
        WriteModel("models\\unit_dff\\26666.dff");
        Row(41, 0, 0, 0.0f, 0, -1, 10);
        Row(17, 0, 0, 0.0f, 0, -1, 10);
        Row(12, 0, 0, 0.0f, 0, -1, 10);
        Anim_data_base[12][0] = 2;  // with the companion
        WriteAnimation("models\\rifle\\041.anm", 0.5f);
        WriteAnimation("models\\rifle\\017.anm", 0.25f);
        WriteAnimation("models\\rifle\\012.anm", 0.75f);
        WriteAnimation("models\\rifle\\012b.anm", 1.5f);
        WriteAnimation("models\\22001.anm", 2.0f);
    }
    void TearDown() override {
        SetDisplaySeam(nullptr);
        AnimationTiming::TearDown();
    }
    static float Length(const soldier& u, int h) {
        const auto* a = static_cast<const kit::Animation*>(u.anim.animations[h]);
        return a ? a->duration : -1.0f;
    }
    RecordingModels display_;
};

TEST_F(ModelHolders, OneModelManyRowsAndANewWeaponSwapsHolders) {
    soldier& u = Rifleman();
    u.weapon_model = 1003;
    Play(u, 41);
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"load 1 1003 -1"}));
    EXPECT_EQ(u.model_slot, 1);
    void* clump = u.anim.clumps[1];
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(u.anim.root_frames[1], static_cast<kit::Clump*>(clump)->frame);
    EXPECT_FLOAT_EQ(Length(u, 1), 0.5f);
    // A new row on the same model reads only its animation.
    u.anim.common_animation = u.set_animation(17) - u.anim_set_base();
    EXPECT_EQ(u.anim.clumps[1], clump);
    EXPECT_FLOAT_EQ(Length(u, 1), 0.25f);
    EXPECT_EQ(display_.calls.size(), 1u);
    // The same id again loads nothing.
    u.set_animation(17);
    EXPECT_EQ(display_.calls.size(), 1u);
    // A new weapon's model goes into the other holder; the old one empties.
    u.weapon_model = 1004;
    Play(u, 41);
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"load 1 1003 -1", "unload 1", "load 0 1004 -1"}));
    EXPECT_EQ(u.model_slot, 0);
    EXPECT_EQ(u.anim.clumps[1], nullptr);
    EXPECT_EQ(u.anim.model_id, 1004);
}

// The missing model is named in the log under its own name, once, and the
// default figure that stands in for it under none.
TEST_F(ModelHolders, AMissingModelPlaysTheFallbackAndItsAnimationOnly) {
    ForgetMissingFilesForTest();
    win::DebugOutputCapture log;
    soldier& u = Rifleman();
    u.weapon_model = 999;
    Play(u, 41);
    EXPECT_EQ(log.Text(), "Unable to open model models\\unit_dff\\999.dff\n");
    EXPECT_EQ(u.anim.model_id, 22001);
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"load 1 22001 -1"}));
    EXPECT_FLOAT_EQ(Length(u, 1), 2.0f);  // not 041.anm
    EXPECT_FLOAT_EQ(u.anim.animation_length, 2.0f);
}

TEST_F(ModelHolders, TheCompanionComesIntoHolderTwoAndGoesWithTheNextAnimation) {
    soldier& u = Rifleman();
    u.weapon_model = 1003;
    Play(u, 12);
    ASSERT_NE(u.anim.clumps[2], nullptr);
    EXPECT_FLOAT_EQ(Length(u, 2), 1.5f);  // its "b" animation
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"load 1 1003 -1", "load 2 26666 -1"}));
    Play(u, 41);
    EXPECT_EQ(u.anim.clumps[2], nullptr);
    EXPECT_EQ(display_.calls.back(), "unload 2");
}

TEST_F(ModelHolders, WithoutAnyModelTheUnitSaysSoOnceAndKeepsItsAnimation) {
    std::filesystem::remove(std::filesystem::path(std::getenv("QOVA_INSTALL_PATH")) / "models/22001.dff");
    if (AnimationLengths) AnimationLengths->forget();
    soldier& u = Rifleman();
    u.weapon_model = 999;
    for (int k = 0; k < 3; ++k) {
        u.anim.common_animation = -1;
        EXPECT_EQ(u.set_animation(41), 41);
    }
    EXPECT_EQ(u.anim.animation_id, -1);
    EXPECT_EQ(display_.calls, (std::vector<std::string>{"Couldn't load anim: which_anim = 41   "}));
}

// A node's world position: its place below the root, carried to where the
// unit stands and faces (heading 0 faces -z, the files face +z).
TEST_F(ModelHolders, ANodesPositionIsWhereTheUnitStands) {
    std::string rel = "models/unit_dff/1005.dff";
    modelfiles::ClumpRecord clump;
    clump.frames.push_back(modelfiles::FrameRecord{});
    modelfiles::FrameRecord arm;
    arm.parent = 0;
    arm.position[0] = 1.0f;
    arm.position[1] = 2.0f;
    arm.position[2] = 3.0f;
    clump.frames.push_back(arm);
    ASSERT_TRUE(modelfiles::WriteClumpFile(
        (std::filesystem::path(std::getenv("QOVA_INSTALL_PATH")) / rel).string(), clump));
    soldier& u = Rifleman();
    u.weapon_model = 1005;
    u.position = {10, 0, 20};
    u.facing = 0;
    Play(u, 41);
    Vec3 at{-1, -1, -1};
    ASSERT_TRUE(get_model_node_position(at, u, u.model_slot, 1));
    EXPECT_NEAR(at.x, 10 - 1.0f, 1e-4f);
    EXPECT_NEAR(at.y, 2.0f, 1e-4f);
    EXPECT_NEAR(at.z, 20 - 3.0f, 1e-4f);
    EXPECT_FALSE(get_model_node_position(at, u, u.model_slot, 2));
    EXPECT_FALSE(get_model_node_position(at, u, 2, 0));
}

}  // namespace
