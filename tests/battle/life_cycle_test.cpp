// A battle's life without a window: creation, start, map preview, switches
// and teardown, seen through a seam that records what the battle asks of
// the world, the camera and the computer player.
#include "battle/life_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/battle_world.h"
#include "battle/custom_battle_file.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/cover_map.h"
#include "battlefield/data_base.h"
#include "battlefield/debris.h"
#include "battlefield/map_bounds.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "battlefield/victory_flags.h"
#include "shell/battle_seam.h"
#include "simulation/battle_effects.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/unit_behaviour_tables.h"
#include "win/message_box.h"

namespace {

// The boxes of the missing world; the debris and flag models a bare test
// installation lacks bring boxes of their own.
inline std::vector<win::MessageBoxRecord> NoWorldBoxes(const win::MessageBoxCapture& boxes) {
    std::vector<win::MessageBoxRecord> out;
    // Matches on the exact text, so a test can count the missing-world boxes alone, whatever other
    // boxes the capture holds.
    for (const auto& box : boxes.Boxes())
        if (box.text == "Need a Main World at this time QLT") out.push_back(box);
    return out;
}

// Both halves in one: the display half records, the lock-step steps do the
// game's work but for the computer player.
class RecordingSeam : public BattleLifeCycleSeam, public GameBattleLockStep {
public:
    void Trace(const std::string& text) override { trace.push_back(text); }
    // Records the call and then passes it on to the base, whose message box the capture picks up.
    // Tests can therefore check both the order of the call among the others and the text the
    // player would see.
    void ShowErrorMessage(const char* text) override {
        calls.push_back("error");
        BattleLifeCycleSeam::ShowErrorMessage(text);
    }
    void SetCameraPosition(float x, float y, float z) override { camera = {x, y, z}; }
    void SetCameraAngles(float yaw, float pitch, float roll) override { angles = {yaw, pitch, roll}; }
    // A reset is stored as 2 in the same field that SetCameraFollowMode writes, so followMode
    // shows only the last of the two calls.
    void ResetCameraFollow() override { followMode = 2; }
    void SetCameraFollowMode(int32_t mode) override { followMode = mode; }
    void InitPlayers() override { calls.push_back("CPlayerManager::Init"); }
    void PostPlayerInput(int32_t input) override { calls.push_back("input " + std::to_string(input)); }

    std::vector<std::string> trace, calls;
    // The starting values of -1 match none that the tests expect. An expected 0, such as the third
    // camera angle or the preview's follow mode, is thus met only if the call really came.
    Vec3 camera = {-1, -1, -1}, angles = {-1, -1, -1};
    int32_t followMode = -1;
};

class LifeCycle : public ::testing::Test {
protected:
    // Tables, options and seam are in place before any test builds a battle. TheOptions points at
    // the fixture's own member, so a test changes options_ and the next build sees it.
    void SetUp() override {
        create_data_base_tables();
        options_.fire_modifier_level = 5;
        options_.game_mode = 0;
        TheOptions = &options_;
        Install(seam_);
        // A map of 360 x 180; no world is loaded, so nothing fills it anew.
        MapBoundsRecord bounds;
        // These two extents put the map centre at 360 / 2 = 180 and 180 / 2 = 90, the x and z that
        // the camera tests expect.
        bounds.landExtentX = 360;
        bounds.landExtentZ = 180;
        MapBounds::SetForTest(bounds);
    }
    // The battle goes first, while the seam, options and tables it was built with are still there.
    // The forces, both seam pointers, the bounds and TheOptions are globals that outlive the
    // fixture, so each is reset to keep the next test from seeing this one's set-up or a dangling
    // pointer.
    void TearDown() override {
        destroy_battle();
        set_battle_forces({});
        SetBattleLifeCycleSeam(nullptr);
        SetBattleLockStep(nullptr);
        MapBounds::SetForTest({});
        TheOptions = nullptr;
        free_data_base_tables();
    }
    // One object serves as both halves. Only its address is handed over, so it must stay alive
    // until another seam is installed or both pointers are cleared.
    static void Install(RecordingSeam& seam) {
        SetBattleLifeCycleSeam(&seam);
        SetBattleLockStep(&seam);
    }
    // The first player0 entries belong to player 0 on side 0, the rest to player 1 on side 1:
    // Forces(3, 2) gives the owners 0, 0, 0, 1, 1. The false flag means that no start point is
    // given, so the build picks one.
    static std::vector<battle_force_entry> Forces(int player0, int player1) {
        std::vector<battle_force_entry> forces;
        for (int i = 0; i < player0 + player1; ++i) forces.push_back({i < player0 ? 0 : 1, i < player0 ? 0 : 1, 7, false, {}});
        return forces;
    }
    // Copies the globals' values at the moment of the call, so it has to be called again after
    // every build or teardown. A kept result would still show the old pointers.
    static std::vector<const void*> BattleObjects() {
        return {TheTerrainMap, TheCoverMap, TheSectorMap, TheRegionMap, TheDebris, TheVictoryFlags, TheScenario};
    }
    // Empties the scenario's queue while reading it, so a second call returns only what was posted
    // in between. Subject and priority are dropped.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        QV_Util::String text;
        int32_t subject, priority;
        while (TheScenario->messages.pop_message(text, subject, priority)) out.push_back(text.GetNarrow());
        return out;
    }

    QV_AI::AIOptionsC options_;
    RecordingSeam seam_;
    win::MessageBoxCapture boxes_;
};

TEST_F(LifeCycle, TeardownFreesEveryObjectAndIsHarmlessTwiceOrWithoutABattle) {
    // No battle has been built yet at this point: teardown must cope with globals that were never
    // set.
    destroy_battle();
    EXPECT_EQ(BattleScene, 0);

    create_battle();
    EXPECT_EQ(BattleScene, 1);
    for (const void* object : BattleObjects()) EXPECT_NE(object, nullptr);
    destroy_battle();
    destroy_battle();
    EXPECT_EQ(BattleScene, 0);
    // The globals have to be null and not merely freed, as a later build or teardown finds the old
    // objects through them.
    for (const void* object : BattleObjects()) EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(TheMovementGrid.built());
}

// Without the lock-step steps a battle would silently be another one: both
// builders refuse with the box, build and free nothing; with the steps the
// same call builds.
TEST_F(LifeCycle, WithoutTheLockStepStepsNoBattleIsBuilt) {
    // Only the lock-step half is taken away. The display half stays installed, so the refusal can
    // still be traced and its box shown.
    SetBattleLockStep(nullptr);
    for (bool preview : {false, true}) {
        seam_.trace.clear();
        EXPECT_FALSE(preview ? create_map_preview() : create_battle()) << preview;
        EXPECT_EQ(BattleScene, 0);
        for (const void* object : BattleObjects()) EXPECT_EQ(object, nullptr) << preview;
        // The trace must hold exactly this one line, which shows that the refusal came before any
        // traced build step. The trace is cleared for each pass but the calls are not, hence the
        // two errors counted after the loop.
        EXPECT_EQ(seam_.trace, std::vector<std::string>{std::string(preview ? "create_map_preview" : "create_battle") +
                                                        " refused: The battle's lock-step steps are not installed: "
                                                        "no battle is built."});
    }
    ASSERT_EQ(boxes_.Boxes().size(), 2u);
    for (const auto& box : boxes_.Boxes())
        EXPECT_EQ(box.text, "The battle's lock-step steps are not installed: no battle is built.");
    EXPECT_EQ(seam_.calls, (std::vector<std::string>{"error", "error"}));

    SetBattleLockStep(&seam_);
    EXPECT_TRUE(create_battle());
    EXPECT_EQ(BattleScene, 1);
    for (const void* object : BattleObjects()) EXPECT_NE(object, nullptr);
}

// The old scenario frees its groups and teams but not its units: the next
// battle frees them, with their weapon-slot records, before replacing it.
// The sanitizer's leak check at exit is what fails without that.
TEST_F(LifeCycle, ASecondBattleFreesTheUnitsOfTheFirst) {
    create_battle();
    for (int i = 0; i < 3; ++i) {
        int32_t unit = TheScenario->new_unit(1101, false);
        // The returned value is used as an index into unit_table on the next line, so a negative
        // one has to end the test here.
        ASSERT_GE(unit, 0);
        unit_table[unit]->weapon_slots[0] = TheScenario->new_weapon_slots();
    }
    create_battle();
    EXPECT_EQ(TheScenario->unit_count, 0);
    EXPECT_EQ(TheScenario->weapon_slot_count, 0);
    // Walks the whole table and not just the three slots filled above, so a unit left anywhere is
    // noticed although unit_count already reads 0.
    for (soldier* unit : unit_table) EXPECT_EQ(unit, nullptr);
}

TEST_F(LifeCycle, WithoutAWorldTheBoxComesOnceAndTheBattleStillStarts) {
    set_battle_forces(Forces(1, 1));
    create_battle();
    ASSERT_EQ(NoWorldBoxes(boxes_).size(), 1u);
    EXPECT_EQ(NoWorldBoxes(boxes_)[0].text, "Need a Main World at this time QLT");
    EXPECT_EQ(NoWorldBoxes(boxes_)[0].title, "QOVA Application Error");
    EXPECT_EQ(TheScenario->group_count, 2);
    // The player set-up follows the error in the record: the start reports the missing world and
    // carries on instead of giving up.
    EXPECT_EQ(seam_.calls, (std::vector<std::string>{"error", "CPlayerManager::Init"}));
    EXPECT_NE(std::find(seam_.trace.begin(), seam_.trace.end(), "start_battle 8 ShowErrorMessage"), seam_.trace.end());
    EXPECT_EQ(BattleScene, 1);
}

// Each case applies its switches in order to a new battle. A switch returns true even when it
// changes nothing: pausing before the beginning leaves the battle not running and posts no
// message. Once stopped, a battle is not set running again by unpause, and a second stop does not
// announce the end twice.
TEST_F(LifeCycle, SwitchesFollowTheBattleStates) {
    struct Case {
        const char* name;
        std::vector<bool (scenario::*)()> switches;
        bool running;
        std::vector<std::string> messages;
    } cases[] = {
        {"pause, unpause before begin", {&scenario::pause, &scenario::unpause}, false, {}},
        {"begin", {&scenario::begin}, true, {"The battle has begun!"}},
        {"begin, pause", {&scenario::begin, &scenario::pause}, false, {"The battle has begun!"}},
        {"begin, pause, unpause", {&scenario::begin, &scenario::pause, &scenario::unpause}, true,
         {"The battle has begun!"}},
        {"begin, stop, unpause", {&scenario::begin, &scenario::stop, &scenario::unpause}, false,
         {"The battle has begun!", "The battle has ended!"}},
        {"begin, stop, stop", {&scenario::begin, &scenario::stop, &scenario::stop}, false,
         {"The battle has begun!", "The battle has ended!"}},
    };
    for (const Case& c : cases) {
        // A fresh scenario for each case, so neither the running state nor unread messages carry
        // over from the case before.
        create_battle();
        for (auto sw : c.switches) EXPECT_TRUE((TheScenario->*sw)()) << c.name;
        EXPECT_EQ(TheScenario->running, c.running) << c.name;
        EXPECT_EQ(Messages(), c.messages) << c.name;
    }
    // The fixture's game mode is 0, not basic training, so begin must not have posted input 8 as
    // its last call.
    EXPECT_TRUE(seam_.calls.empty() || seam_.calls.back() != "input 8");
}

TEST_F(LifeCycle, BeginInBasicTrainingTellsThePlayerManager) {
    // The mode has to be set before the build, which turns it into the scenario's basic_training
    // flag.
    options_.game_mode = 3;
    create_battle();
    EXPECT_TRUE(TheScenario->basic_training);
    // Drops the error and the player set-up recorded during the build, so that the comparison
    // below sees only what begin itself calls.
    seam_.calls.clear();
    TheScenario->begin();
    EXPECT_EQ(seam_.calls, std::vector<std::string>{"input 8"});
}

TEST_F(LifeCycle, ActionRatesAndTheBattleSettingsStartAfresh) {
    const float rates[31] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                             1, 1, 8, 4, 16, 24, 0, 0, 0, 2, 2, 1, 0};
    // Filled with -1, which is none of the expected rates, so that an entry the reset skips is
    // caught even where the expected rate is 0.
    for (float& r : ActionRates) r = -1;
    reset_action_rates();
    for (int code = 0; code < 31; ++code) EXPECT_EQ(ActionRates[code], rates[code]) << code;

    scenario* s = create_battle_scenario();
    // A newly created scenario has a unit count of -1. It becomes 0 only through
    // reset_battle_settings, so the counts are not usable before that call.
    EXPECT_EQ(s->unit_count, -1);
    reset_battle_settings();
    EXPECT_EQ(s->cycle_level, 2);
    EXPECT_EQ(s->cycle_unit, -2);
    EXPECT_EQ(s->cycle_team, -2);
    EXPECT_EQ(s->cycle_group, 0);
    for (int32_t count : {s->team_count, s->group_count, s->unit_count, s->weapon_slot_count, s->vehicle_count})
        EXPECT_EQ(count, 0);
    EXPECT_EQ(s->side_count, 2);
    EXPECT_EQ(s->reserved[0], 2);
    EXPECT_EQ(s->reserved[1], 0);
    const float heights[4] = {0.67f, 1.5f, 2.0f, 3.0f};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->posture_heights[i], heights[i]);
}

TEST_F(LifeCycle, TheForcesStepBySixAndTheFireModifierFollowsTheOptions) {
    set_battle_forces(Forces(3, 2));
    // Both pairs fit the level less 6: 0 gives -6 and 9 gives 3. The second build replaces the
    // first, so the group count below is 5 and not 10.
    for (auto [level, modifier] : {std::pair{0, -6.0f}, std::pair{9, 3.0f}}) {
        options_.fire_modifier_level = level;
        create_battle();
        EXPECT_EQ(FireModifier, modifier) << level;
    }
    ASSERT_EQ(TheScenario->group_count, 5);
    const int32_t owners[5] = {0, 0, 0, 1, 1};
    // Group n starts at 56 + 6n in both x and y, so the fifth stands at 56 + 24 = 80, while z
    // stays at 100. The steps run on across the change of player.
    const float steps[5] = {56, 62, 68, 74, 80};
    for (int n = 0; n < 5; ++n) {
        const full_group* group = group_table[n];
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->owning_player, owners[n]);
        EXPECT_EQ(group->side, owners[n]);
        EXPECT_EQ(group->start_position.x, steps[n]);
        EXPECT_EQ(group->start_position.y, steps[n]);
        EXPECT_EQ(group->start_position.z, 100.0f);
    }
}

TEST_F(LifeCycle, AGivenStartPointIsKept) {
    // The true flag marks the point as given, so it is taken over unchanged instead of the stepped
    // one. Owner 1 is paired with side 0 here, which shows that the owner comes from the first
    // field.
    set_battle_forces({{1, 0, 7, true, {12, 3, 45}}});
    create_battle();
    ASSERT_NE(group_table[0], nullptr);
    EXPECT_EQ(group_table[0]->start_position.x, 12);
    EXPECT_EQ(group_table[0]->start_position.y, 3);
    EXPECT_EQ(group_table[0]->start_position.z, 45);
    EXPECT_EQ(group_table[0]->owning_player, 1);
}

// The set-up asks for more groups than the table holds: the build stops at
// the full table instead of writing past it.
TEST_F(LifeCycle, AFullGroupTableBuildsNoFurtherGroup) {
    set_battle_forces(Forces(MaxGroups + 5, 0));
    create_battle();
    EXPECT_EQ(TheScenario->group_count, MaxGroups);
}

TEST_F(LifeCycle, TeamsWithoutStoredPositionsStandOnTheDiagonal) {
    create_battle();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(TheScenario->new_team(), i);
    team_table[1]->start_position = {30, 0, 40};
    team_table[2]->start_position = {70, 0, 80};
    TheScenario->place_teams();
    // Team i without a position goes to 50 + 50i on both axes. Team 3 gets 200 although teams 1
    // and 2 have positions of their own: the step follows the team's index, not the number of
    // teams placed this way.
    const float expected[4][2] = {{50, 50}, {30, 40}, {70, 80}, {200, 200}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(team_table[i]->destination.x, expected[i][0]) << i;
        EXPECT_EQ(team_table[i]->destination.z, expected[i][1]) << i;
    }
}

TEST_F(LifeCycle, TheCameraLooksAtTheMapCentreFromFiftyUp) {
    create_battle();
    EXPECT_EQ(seam_.camera.x, 180);
    EXPECT_EQ(seam_.camera.y, 50);
    EXPECT_EQ(seam_.camera.z, 90);
    EXPECT_EQ(seam_.angles.x, 0.01f);
    EXPECT_EQ(seam_.angles.y, 0.01f);
    EXPECT_EQ(seam_.angles.z, 0.0f);
    EXPECT_EQ(seam_.followMode, 2);
}

TEST_F(LifeCycle, TheMapPreviewLeavesTheBattleFlagAndFreesTheCamera) {
    for (uint8_t before : {uint8_t(0), uint8_t(1)}) {
        // Set by hand to 0 and then to 1, so the check tells a flag left alone from one that the
        // preview writes with a fixed value.
        BattleScene = before;
        seam_.trace.clear();
        create_map_preview();
        EXPECT_EQ(BattleScene, before);
        EXPECT_EQ(seam_.followMode, 0);
        EXPECT_EQ(seam_.camera.x, 180);
        EXPECT_EQ(seam_.camera.z, 90);
        EXPECT_EQ(TheCoverMap, nullptr);
        EXPECT_EQ(TheDebris, nullptr);
        EXPECT_EQ(TheVictoryFlags, nullptr);
        EXPECT_EQ(TheScenario->unit_count, 0);
        EXPECT_EQ(seam_.trace.back(), "create_map_preview 8 CameraClass::ResetFollow") << before;
    }
    // One box for each of the two previews; the second is built while the first one's scenario
    // still exists.
    EXPECT_EQ(NoWorldBoxes(boxes_).size(), 2u);
}

}  // namespace

namespace {

class SixFaces : public RecordingSeam {
public:
    int CountFaceTextures() override { return 6; }
};

class RecordingSkins : public DisplaySeam {
public:
    // Keeps every call, so comparing with a single true also proves that the build set the
    // selection exactly once.
    void SetSkinSelection(bool set) override { calls.push_back(set); }
    std::vector<bool> calls;
};

// The count the battle start stores is the one the units draw their faces
// below; the battle build sets the skin selection for the unit models.
TEST_F(LifeCycle, UnitsDrawFacesBelowTheCountTheStartStored) {
    // Both recorders are locals, so they have to be uninstalled before the test returns, or the
    // globals would point at dead objects.
    SixFaces faces;
    RecordingSkins skins;
    Install(faces);
    SetDisplaySeam(&skins);
    create_battle();
    SetDisplaySeam(nullptr);
    EXPECT_EQ(FaceTextureCount, 6);
    EXPECT_EQ(skins.calls, std::vector<bool>{true});
    std::vector<int> seen(6, 0);
    // A new anim_state already carries its face when constructed. If the six faces are equally
    // likely, the chance that a given one is missing after 200 draws is (5/6)^200, about 1 in
    // 10^16, so the check that each was seen does not fail by bad luck.
    for (int i = 0; i < 200; ++i) {
        anim_state a;
        ASSERT_GE(a.face_variant, 0);
        ASSERT_LT(a.face_variant, 6);
        ++seen[static_cast<size_t>(a.face_variant)];
    }
    for (int v = 0; v < 6; ++v) EXPECT_GT(seen[static_cast<size_t>(v)], 0) << v;
    // The battle is destroyed while its own seam is still installed, and only then does the
    // fixture's seam return for TearDown. The face count is a global that would otherwise stay at
    // 6 for later tests.
    destroy_battle();
    Install(seam_);
    FaceTextureCount = 1;
}

// The battle's world goes with what the battle had in flight over it: the
// next world starts with no round, tracer, dirt or smoke of the last.
TEST_F(LifeCycle, UnloadingTheBattlesWorldClearsItsRoundsTracersDirtAndSmoke) {
    create_battle();
    ASSERT_NE(TheBattleEffects, nullptr);
    // The reference is read again after the unload: unloading the world empties the effects but
    // leaves the object that holds them alive.
    BattleEffects& effects = *TheBattleEffects;
    effects.tracers.Add({0, 0, 0}, {50, 0, 0}, 0, 7, 2, true);
    effects.dirt.Add({5, 0, 5}, 0.5f, 0, 0.030303f);
    effects.smoke.AddSmoke(4, 50, 0, 50, 6, 4, 1, 2, 1);
    ASSERT_EQ(effects.smoke.Count(), 1);
    FirstRoundInFlight = new round_in_flight;
    // Marks a world as loaded without loading one. Otherwise WorldLoaded would be false from the
    // start and the check after the unload would prove nothing.
    SetWorldLoadedForTest(true);
    UnloadBattleWorld();
    EXPECT_FALSE(WorldLoaded());
    EXPECT_EQ(FirstRoundInFlight, nullptr);
    EXPECT_EQ(effects.tracers.Slot(0).active, 0);
    EXPECT_EQ(effects.dirt.Slot(0).active, 0);
    EXPECT_EQ(effects.smoke.Count(), 0);
    EXPECT_EQ(effects.smoke.Emitter(0).active, 0);
}

}  // namespace
