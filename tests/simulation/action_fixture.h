/*
 * Lets a test drive a soldier's actions and read back, as lines of text, which moves, plans and
 * cover searches were asked for. SetUp puts recording lambdas into the global ActionRequests; they
 * append to the shared doubles object, and the move lambdas also write the result into the soldier
 * at once, so no travel has to be simulated. The test sets the path and cover answers in that same
 * object, and counts sounds from the device's call log. The group fixture goes up first and comes
 * down last, with the globals set here reset in between.
 */
#pragma once
// The group fixture's battle, running, with the game's display seam on a
// recording audio device (effects folder holding only "Snd801.wav"), the idle routines built, a
// table of turn lengths set by the test, and recording doubles in place of
// the moves and paths the runner asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/options.h"
#include "group_fixture.h"
#include "shell/display_seam.h"
#include "simulation/idle_routines.h"
#include "simulation/unit_actions.h"
#include "support/recording_display.h"
#include "tests/shell/audio_fixture.h"
#include "view/camera.h"

namespace action_fixture {

// The using-declaration makes WriteWave public here, so ActionFixture can call it without deriving
// from AudioFixture.
struct AudioHelpers : AudioFixture {
    using AudioFixture::WriteWave;
};

// What the doubles were asked, one line a call, and what they answer.
struct Doubles {
    std::vector<std::string> calls;
    // While false, first_path_point reports no path and leaves the caller's point untouched.
    bool give_path = false;
    Vec3 path_point = {0, 0, 0};
    // Returned by choose_cover_cell as it stands; a negative value also leaves the caller's point
    // untouched, while 0 or more hands out cell_point.
    int32_t cell = -1;
    Vec3 cell_point = {0, 0, 0};
};
inline Doubles doubles;

inline bool Free(const unit_action& a) { return a.type == -1 && a.value == -1; }

// Coordinates are cut toward zero and the height is dropped: "move_to" with {3.7, 5, -9.9} gives
// "move_to 3 -9".
inline std::string At(const char* what, const Vec3& p) {
    return std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.z));
}

inline action_requests Recording() {
    action_requests r;
    r.move_to = [](soldier& u, const Vec3& p, float heading) {
        doubles.calls.push_back(At("move_to", p));
        u.position = p;
        u.facing = heading;
    };
    // Changes the anchor alone; position keeps its old value, unlike after move_to.
    r.teleport_to = [](soldier& u, const Vec3& p) {
        doubles.calls.push_back(At("teleport_to", p));
        u.anchor = p;
    };
    r.place_at = [](soldier& u, const Vec3& p) {
        doubles.calls.push_back(At("place_at", p));
        u.reserved_position = p;
    };
    r.plan_move = [](soldier&, const Vec3& from, const Vec3& to) {
        // Both halves form one line, such as "plan_move 0 0 to 5 -5".
        doubles.calls.push_back(At("plan_move", from) + At(" to", to));
    };
    // Leaves no line in calls, so tests comparing the whole list need not allow for it.
    r.first_path_point = [](const soldier&, Vec3& p) {
        if (doubles.give_path) p = doubles.path_point;
        return doubles.give_path;
    };
    r.end_leg_where_standing = [](soldier&) { doubles.calls.push_back("end_leg_where_standing"); };
    r.choose_cover_cell = [](soldier&, Vec3& p, int32_t radius, float, int32_t stance_class, int32_t) {
        doubles.calls.push_back("choose_cover_cell " + std::to_string(radius) + " " + std::to_string(stance_class));
        if (doubles.cell >= 0) p = doubles.cell_point;
        return doubles.cell;
    };
    return r;
}

}  // namespace action_fixture

class ActionFixture : public GroupFixture {
protected:
    static constexpr float kPi = 3.14159265358979f;

    void SetUp() override {
        GroupFixture::SetUp();
        // The object outlives each test, so calls and answers from the previous one must be
        // dropped.
        action_fixture::doubles = {};
        ActionRequests = action_fixture::Recording();
        IdleRoutines.build();
        TurnAnimDurations[0] = 2.001f;
        TurnAnimDurations[1] = 0.903f;
        TurnAnimDurations[2] = 1.2345f;

        AudioFixture::now = 100000;
        win::SetTimeSourceForTest(&AudioFixture::Now);
        SetAudioDeviceFactoryForTest(&AudioFixture::MakeDevice);
        // Process id and test name keep tests running side by side out of each other's folders.
        root_ = std::filesystem::temp_directory_path() /
                ("qova_actions_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Music");
        std::filesystem::create_directories(root_ / "Effects");
        action_fixture::AudioHelpers::WriteWave((root_ / "Music" / "music0.wav").string(), 100);
        action_fixture::AudioHelpers::WriteWave((root_ / "Effects" / "Snd801.wav").string(), 500);
        ASSERT_TRUE(open_audio(0, 24, (root_ / "Music").string().c_str(), (root_ / "Effects").string().c_str(), nullptr,
                               true));
        // Drops what opening the audio logged, so Plays counts only sounds started afterwards.
        AudioFixture::device->ClearCalls();
        options_.SetDefaults();
        TheOptions = &options_;
        battle->running = true;
        CameraClass::SetPosition(0, 10, 0);
        CameraClass::SetAngles(0, 0, 0);
    }

    void TearDown() override {
        ActionRequests = default_action_requests();
        IdleRoutines = idle_routine_table{};
        // Resets every entry to 1, not just the three that SetUp changes.
        for (float& t : TurnAnimDurations) t = 1.0f;
        close_audio();
        SetAudioDeviceFactoryForTest(nullptr);
        win::SetTimeSourceForTest(nullptr);
        std::filesystem::remove_all(root_);
        TheOptions = nullptr;
        GroupFixture::TearDown();
    }

    // Sounds the device started.
    static int Plays() {
        // Searching from position 0 backwards can match only at the start, so this is a prefix
        // test.
        int n = 0;
        for (const std::string& c : AudioFixture::device->Calls()) n += c.rfind("Play ", 0) == 0;
        return n;
    }

    // A fit man at the origin facing 0 (along -z), with an empty queue.
    soldier& Man(int32_t stance = 2) {
        soldier& u = NewUnit(kRifleman, false);
        Ready(u);
        u.anim.stance = stance;
        u.anim_class = 0;
        return u;
    }

    // The vehicle unit of a new lorry (drives) or gun group.
    soldier& VehicleUnit(int code) {
        full_group* g = Build(code);
        soldier& u = *g->first_unit;
        Ready(u);
        return u;
    }

    static void Ready(soldier& u) {
        u.position = {0, 0, 0};
        u.reserved_position = {0, 0, 0};
        u.facing = 0;
        u.status = 1;
        u.health = 1;
        u.action = u.previous_action = UNIT_ACT_REST;
        u.aboard_vehicle = 0;
        u.path = nullptr;
        u.move_direction = 1;
        u.clear_actions();
        u.clear_pending_states();
    }

    // A point 10 units away at a heading given in degrees.
    static Vec3 AtDegrees(float degrees) {
        // 0 degrees gives {0, 0, -10} and 90 gives {10, 0, 0}, up to rounding.
        const float h = degrees * kPi / 180.0f;
        return {10.0f * std::sin(h), 0.0f, -10.0f * std::cos(h)};
    }

    QV_AI::AIOptionsC options_;
    std::filesystem::path root_;
    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans both.
    DisplaySeamScope display_{&TheGameDisplaySeam};
};
