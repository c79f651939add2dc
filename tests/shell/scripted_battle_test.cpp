// Scripted battles run windowless in this process on the game's own code:
// the same script runs to the same states, another seed does not, the
// thinking step and the orders keep their rhythm, and what is shown or
// heard never changes the battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ai/player_manager.h"
#include "audio/audio.h"
#include "battle/battle_script.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/state_hash.h"
#include "battle/thinking_budget.h"
#include "battlefield/data_base.h"
#include "battlefield/demo_installation.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "battleui/in_game_flow.h"
#include "battleui/order_plotting.h"
#include "core/random.h"
#include "core/stopwatch.h"
#include "core/temp_folder.h"
#include "environment/clump.h"
#include "environment/environment.h"
#include "environment/environment_seam.h"
#include "environment/render_list.h"
#include "environment/static_models.h"
#include "environment/update_list.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "network/frame.h"
#include "network/net_manager.h"
#include "network/order_events.h"
#include "network/packet.h"
#include "network/packet_bytes.h"
#include "network/replay_log.h"
#include "presentation/marker_elements.h"
#include "presentation/markers.h"
#include "presentation/order_markers.h"
#include "presentation/skirt.h"
#include "presentation/smoke.h"
#include "presentation/soldier_markers.h"
#include "presentation/water.h"
#include "presentation/weather_globe.h"
#include "services/audio.h"
#include "shell/display_seam.h"
#include "shell/game_tick.h"
#include "shell/scripted_battle.h"
#include "shell/windowless_battle_fixture.h"
#include "shell/test_switches.h"
#include "simulation/anim_rows.h"
#include "simulation/battle_effects.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"
#include "simulation/unit_actions.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "simulation/weapon_slot.h"
#include "support/recording_display.h"
#include "support/run_tool.h"
#include "view/camera.h"
#include "win/debug.h"

namespace {

std::string ScriptPath(const char* name) {
    return (SourceDir() / "tests" / "data" / "battles" / name).string();
}

struct HashLine {
    int64_t tick;
    uint64_t hash, crt_draws, kit_draws;
    bool operator==(const HashLine&) const = default;
};

// Failures name the tick and the hash rather than the bytes.
void PrintTo(const HashLine& l, std::ostream* out) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(l.hash));
    *out << "tick " << l.tick << " hash " << hash << " draws " << l.crt_draws << " " << l.kit_draws;
}

class ScriptedBattles : public WindowlessBattleTest {
protected:
    ScriptedBattles() : WindowlessBattleTest("battle_field.wld") {}
    battle_script Read(const char* name) {
        battle_script s;
        std::string error;
        EXPECT_TRUE(read_battle_script(ScriptPath(name), s, error)) << error;
        return s;
    }
    std::vector<HashLine> Run(const battle_script& script, int64_t ticks, int64_t every) {
        std::string error;
        std::vector<HashLine> lines;
        // A battle that is not built never advances its turns: fail now.
        if (!battle_.Build(script, error)) {
            ADD_FAILURE() << "the battle is not built: " << error;
            return lines;
        }
        while (TheNetManager->GetCurrentTurn() < ticks) {
            battle_.Tick();
            const int64_t turn = TheNetManager->GetCurrentTurn();
            if (turn % every == 0) lines.push_back({turn, battle_state_hash(), RandDrawCount, KitRandomDrawCount});
        }
        battle_.Destroy();
        return lines;
    }
};

// The thinking passes and executed orders, turn by turn.
struct Rhythm : QV_Net::NetObserver {
    static Rhythm* current;
    std::vector<char> passes;  // per tick: 'u' unit pass, 'g' group pass, '-' none
    std::vector<std::pair<int64_t, int64_t>> orders;  // (stamp, turn run)
    char tick_pass = '-';
    void OnEventExecuted(const QV_Net::Event& event) override {
        if (dynamic_cast<const QV_Net::Order*>(&event))
            orders.push_back({event.GetTurn(), TheNetManager->GetCurrentTurn()});
    }
    void OnFrameExecuted(int64_t) override {}
    static void Pass(ThinkingPass pass, int32_t) {
        if (pass == ThinkingPass::Unit) current->tick_pass = 'u';
        if (pass == ThinkingPass::Group) current->tick_pass = 'g';
    }
};
Rhythm* Rhythm::current = nullptr;

}  // namespace

TEST_F(ScriptedBattles, TheSameScriptRunsToTheSameStatesAndAnotherSeedDoesNot) {
    battle_script script = Read("march_then_contact.txt");
    const std::vector<HashLine> first = Run(script, 600, 100);
    const std::vector<HashLine> second = Run(script, 600, 100);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first, second);
    EXPECT_GT(first.back().crt_draws, 0u);
    // The states move on.
    EXPECT_NE(first[0].hash, first[5].hash);
    script.seed += 1;
    const std::vector<HashLine> reseeded = Run(script, 600, 100);
    EXPECT_NE(reseeded.back().hash, first.back().hash);
}

// The scripted battles run the battle's tick and the net manager's update
// alone: no camera, no building view, no update list. A march, whose first
// shots come after turn 700, gives the hash lines the game's own tick gave.
TEST_F(ScriptedBattles, AMarchOnTheBattlesTickAloneGivesTheGamesHashLines) {
    static int displayCalls;
    displayCalls = 0;
    struct ListWatch final : Updateable {
        ListWatch() : Updateable(0, "watch") { SetRunsInPhase0(true); }
        void Update(float) override { ++displayCalls; }
    } watch;
    const TickCalls saved = TheTickCalls;
    TheTickCalls.update_building_visibility = [] { ++displayCalls; };
    TheTickCalls.update_follow_camera = [](soldier&) { ++displayCalls; };
    TheTickCalls.camera_update = [](float) { ++displayCalls; };
    TheTickCalls.set_environment_camera = [](float, float, float) { ++displayCalls; };
    const std::vector<HashLine> lines = Run(Read("march_then_contact.txt"), 700, 100);
    TheTickCalls = saved;
    const std::vector<HashLine> game = {
        {100, 0x1f7fb580f3273199, 306, 5334}, {200, 0xd454f623c4c56d86, 380, 5334},
        {300, 0x21ac5bc71436cabe, 380, 5334}, {400, 0x9f3c3f53249eacab, 446, 5334},
        {500, 0xb8d3f558d341a710, 512, 5334}, {600, 0xe4fd4f04d11069f3, 512, 5334},
        {700, 0xcbd646f26ca29f23, 578, 5334}};
    EXPECT_EQ(lines, game);
    EXPECT_EQ(displayCalls, 0);
}

TEST_F(ScriptedBattles, ABattleRunsAsInAFreshProcessWhateverRanBeforeIt) {
    const battle_script table = Read("full_table.txt");
    const battle_script duel = Read("tank_duel.txt");
    const std::vector<HashLine> fresh = Run(table, 120, 10);
    ASSERT_EQ(fresh.size(), 12u);
    for (int64_t between : {300, 5}) {
        SCOPED_TRACE(between);
        Run(duel, between, 5);
        EXPECT_EQ(Run(table, 120, 10), fresh);
    }
}

TEST_F(ScriptedBattles, UnitsThinkFourteenTicksThenGroupsOnceAndAnOrderOfTurnFiveRunsAtTwenty) {
    battle_script script = Read("march_then_contact.txt");
    ASSERT_EQ(script.ms_per_turn, 67);
    ASSERT_EQ(script.orders[0].turn, 5);
    Rhythm rhythm;
    Rhythm::current = &rhythm;
    std::string error;
    ASSERT_TRUE(battle_.Build(script, error)) << error;
    TheNetManager->SetObserver(&rhythm);
    ThinkingTrace = Rhythm::Pass;
    for (int tick = 0; tick < 100; ++tick) {
        rhythm.tick_pass = '-';
        battle_.Tick();
        rhythm.passes.push_back(rhythm.tick_pass);
    }
    ThinkingTrace = nullptr;
    TheNetManager->SetObserver(nullptr);
    // A new battle's period is due at once: a group pass, then 14 ticks of
    // 67 ms (938 ms) of unit passes, and the 15th (1005 ms) groups again.
    const std::string period = "g" + std::string(14, 'u');
    EXPECT_EQ(std::string(rhythm.passes.begin(), rhythm.passes.begin() + 90),
              period + period + period + period + period + period);
    ASSERT_GE(rhythm.orders.size(), 2u);
    EXPECT_EQ(rhythm.orders[0], (std::pair<int64_t, int64_t>{10, 20}));
    EXPECT_EQ(rhythm.orders[1].second, 20);
}

TEST_F(ScriptedBattles, TheLocalSideDoesNotChangeTheBattle) {
    battle_script script = Read("march_then_contact.txt");
    script.local_side = 0;
    const std::vector<HashLine> side0 = Run(script, 400, 100);
    script.local_side = 1;
    EXPECT_EQ(Run(script, 400, 100), side0);
}

TEST_F(ScriptedBattles, TheScriptsLocalSideIsTheOptionsAndThePlayerManagers) {
    battle_script script = Read("tank_duel.txt");
    for (int32_t side : {1, 0}) {
        script.local_side = side;
        std::string error;
        ASSERT_TRUE(battle_.Build(script, error)) << error;
        EXPECT_EQ(TheOptions->side, side);
        EXPECT_EQ(QAI::CPlayerManager::GetLocalSide(), side);
        battle_.Destroy();
    }
}

TEST_F(ScriptedBattles, EachSidesFrontIsTheScripts) {
    struct Case {
        Vec3 front0, front1;
    };
    const Case cases[] = {{{1, 0, 0}, {-1, 0, 0}}, {{0.6f, 0, 0.8f}, {0, 0, -1}}};
    battle_script script = Read("tank_duel.txt");
    script.local_side = 0;
    for (const Case& c : cases) {
        script.front[0] = c.front0;
        script.front[1] = c.front1;
        std::string error;
        ASSERT_TRUE(battle_.Build(script, error)) << error;
        float dx = 0, dz = 0;
        QAI::CPlayerManager::GetPlayerFrontDirection(0, dx, dz);
        EXPECT_EQ(dx, c.front0.x);
        EXPECT_EQ(dz, c.front0.z);
        QAI::CPlayerManager::GetPlayerFrontDirection(1, dx, dz);
        EXPECT_EQ(dx, c.front1.x);
        EXPECT_EQ(dz, c.front1.z);
        battle_.Destroy();
    }
    QAI::CPlayerManager::SetSideFrontDirection(0, 0, 1);
    QAI::CPlayerManager::SetSideFrontDirection(1, 0, -1);
}

TEST_F(ScriptedBattles, TheFullTableBuildsAllItsUnits) {
    std::string error;
    ASSERT_TRUE(battle_.Build(Read("full_table.txt"), error)) << error;
    EXPECT_EQ(TheScenario->unit_count, 280);
    EXPECT_EQ(TheScenario->group_count, 27);
    for (int tick = 0; tick < 20; ++tick) battle_.Tick();
    EXPECT_EQ(TheNetManager->GetCurrentTurn(), 20);
}

TEST_F(ScriptedBattles, AMissingWorldIsRefusedAndBuildsNothing) {
    battle_script script = Read("tank_duel.txt");
    script.world = "no_such_field.wld";
    std::string error;
    EXPECT_FALSE(battle_.Build(script, error));
    EXPECT_NE(error.find("no_such_field.wld"), std::string::npos);
    EXPECT_EQ(TheScenario, nullptr);
}

// The smoke screen's emitters mark their cells smoky while they last, and
// the battle's end takes the marks and the emitters away.
TEST_F(ScriptedBattles, TheSmokeScreenMarksTheTerrainMapWhileItsEmittersLast) {
    std::string error;
    ASSERT_TRUE(battle_.Build(Read("smoke_and_fire.txt"), error)) << error;
    ASSERT_NE(TheBattleEffects, nullptr);
    const SmokeEmitters& smoke = TheBattleEffects->smoke;
    int checked = 0;
    while (TheNetManager->GetCurrentTurn() < 700) {
        battle_.Tick();
        for (int i = 0; i < SmokeEmitters::kEmitters; ++i) {
            const SmokeEmitter& e = smoke.Emitter(i);
            if (!e.active) continue;
            const int cell_i = TheTerrainMap->cell_x(e.position.x), cell_j = TheTerrainMap->cell_z(e.position.z);
            EXPECT_NE(TheTerrainMap->cell(cell_i, cell_j) & kCellSmokeMask, 0u) << i;
            if (e.kind == SmokeEmitters::kFire) {
                EXPECT_NE(TheTerrainMap->cell(cell_i, cell_j) & kCellBurning, 0u) << i;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << "no smoke was laid";
    EXPECT_GT(smoke.Count(), 0);
    battle_.Destroy();
    EXPECT_EQ(TheBattleEffects, nullptr) << "the smoke goes with its battle";
}

namespace {

// The installation's skirt ground, as the skirt holds it: the far ground
// (slot 0) with every normal (0, 0, 1), past the far clip (1200) from
// every point of a 540-square demo land on its centre; the near ground
// (slot 1) with the normals its model gives, which the quarter turn
// stands up, so it is lit as the land is; and both, stood up (height -z),
// no higher than 1 under the land, whose lowest edge lies above that.
void ExpectTheSkirtsGroundFitsTheDemoLands(const StaticMesh& far, const StaticMesh& near) {
    float low[2] = {0, 0}, high[2] = {0, 0};
    int under = 0;
    for (const StaticMesh* ground : {&far, &near})
        for (const StaticMesh::Vertex& v : ground->vertices) {
            ASSERT_EQ(v.nx, 0.0f);
            ASSERT_EQ(v.ny, 0.0f);
            ASSERT_EQ(v.nz, ground == &far ? 1.0f : -1.0f);
            low[0] = std::min(low[0], v.x), high[0] = std::max(high[0], v.x);
            low[1] = std::min(low[1], v.y), high[1] = std::max(high[1], v.y);
            if (std::fabs(v.x) <= 270 && std::fabs(v.y) <= 270) {
                EXPECT_LE(-v.z, 1.0f) << v.x << "," << v.y;
                if (ground == &near) ++under;
            }
        }
    EXPECT_GT(under, 0);
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_LE(low[axis], -270.0f - 1200.0f) << axis;
        EXPECT_GE(high[axis], 270.0f + 1200.0f) << axis;
    }
}

}  // namespace

TEST_F(ScriptedBattles, TheBattleMakesTheGlobeOfItsWeatherAndTheSkirtAtItsStartAndDeletesThemAtItsEnd) {
    struct Case {
        const char* script;
        int32_t weather, kind;
    } cases[] = {{"rain_duel.txt", 1, 1}, {"tank_duel.txt", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        RecordingDisplay seen;
        seen.forward = &TheGameDisplaySeam;
        DisplaySeamScope scope(&seen);
        std::string error;
        ASSERT_TRUE(battle_.Build(Read(c.script), error)) << error;
        EXPECT_EQ(TheScenario->weather, c.weather);
        EXPECT_EQ(seen.globes, (std::vector<int32_t>{c.weather}));
        ASSERT_NE(TheWeatherGlobe, nullptr);
        EXPECT_EQ(TheWeatherGlobe->Kind(), c.kind);
        // The world skirt stands beside it, every model of the installation read.
        ASSERT_NE(TheSkirt, nullptr);
        for (int slot = 0; slot < SkirtClass::kSlots; ++slot) EXPECT_NE(TheSkirt->Mesh(slot), nullptr) << slot;
        EXPECT_NE(TheSkirt->Texture(0), nullptr);
        EXPECT_NE(TheSkirt->Texture(1), nullptr);
        ExpectTheSkirtsGroundFitsTheDemoLands(*TheSkirt->Mesh(0), *TheSkirt->Mesh(1));
        battle_.Destroy();
        EXPECT_EQ(seen.globe_deletions, 1);
        EXPECT_EQ(TheWeatherGlobe, nullptr);
        EXPECT_EQ(TheSkirt, nullptr);
    }
}

TEST_F(ScriptedBattles, TheWindowlessStartShowsAndSoundsThroughTheGamesDisplay) {
    EXPECT_EQ(&BattleDisplay(), static_cast<DisplaySeam*>(&TheGameDisplaySeam));
}

namespace {

// What is drawn around the battle's world, by the name it is drawn under
// and by the object the game reaches it through: present or not, each.
struct AroundTheWorld {
    std::vector<std::string> drawn;
    bool water, element_markers, marker_factory, soldier_markers, order_markers, order_plotting;
};

AroundTheWorld Seen() {
    AroundTheWorld seen{};
    const std::set<std::string> names = {"WaterAnim", "OrdersMarkers", "MarkerElementController", "SoldierMarkers"};
    for (const Renderable* r = Renderable::Head(); r; r = r->Next())
        if (names.count(r->Name())) seen.drawn.emplace_back(r->Name());
    seen.water = TheWaterAnim != nullptr;
    seen.element_markers = TheMarkerElementController != nullptr;
    seen.marker_factory = TheMarkerFactory != nullptr;
    seen.soldier_markers = TheSoldierDataGraphicsController != nullptr;
    seen.order_markers = TheOrderMarkers != nullptr;
    seen.order_plotting = TheOrderPlottingController != nullptr;
    return seen;
}

}  // namespace

// The river crossing has water. A windowless run draws nothing, so its
// battle makes none of the water, the markers or the interface's per-world
// objects; the game's display makes them all, and the battle is the same.
TEST_F(ScriptedBattles, AWindowlessBattleMakesNothingThatIsDrawnAroundItsWorld) {
    const battle_script river = Read("demo/rivercrossing.txt");
    std::string error;
    ASSERT_TRUE(battle_.Build(river, error)) << error;
    for (int i = 0; i < 10; ++i) battle_.Tick();
    AroundTheWorld seen = Seen();
    EXPECT_TRUE(seen.drawn.empty());
    EXPECT_FALSE(seen.water || seen.element_markers || seen.marker_factory || seen.soldier_markers ||
                 seen.order_markers || seen.order_plotting);
    battle_.Destroy();
    const std::vector<HashLine> windowless = Run(river, 200, 10);

    TheGameDisplaySeam.SetWindowless(false);
    ASSERT_TRUE(battle_.Build(river, error)) << error;
    seen = Seen();
    EXPECT_EQ(seen.drawn, (std::vector<std::string>{"WaterAnim", "OrdersMarkers", "MarkerElementController",
                                                    "SoldierMarkers"}));
    EXPECT_TRUE(seen.water && seen.element_markers && seen.marker_factory && seen.soldier_markers &&
                seen.order_markers && seen.order_plotting);
    EXPECT_GT(WaterKindsInUse(), 0);
    battle_.Destroy();
    seen = Seen();
    EXPECT_TRUE(seen.drawn.empty());
    EXPECT_FALSE(seen.water || seen.order_plotting);
    const std::vector<HashLine> drawn = Run(river, 200, 10);
    TheGameDisplaySeam.SetWindowless(true);
    EXPECT_EQ(drawn, windowless);
}

namespace {

std::vector<std::string> EveryScript() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() / "tests" / "data" / "battles"))
        if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Where a script's groups start, as the battle's middle.
Vec3 Middle(const battle_script& script) {
    Vec3 sum{0, 0, 0};
    for (const battle_script_group& g : script.groups) sum = sum + Vec3{g.x, 0, g.z};
    const float n = script.groups.empty() ? 1.0f : static_cast<float>(script.groups.size());
    return {sum.x / n, 10.0f, sum.z / n};
}

}  // namespace

TEST_F(ScriptedBattles, WhatIsShownOrHeardNeverChangesTheBattle) {
    const std::vector<std::string> scripts = EveryScript();
    ASSERT_GE(scripts.size(), 3u);
    size_t near_engines = 0, far_engines = 0;
    for (const std::string& name : scripts) {
        const battle_script script = Read(name.c_str());
        const std::vector<HashLine> game = Run(script, 3000, 50);
        // Opened in deployment, a battle shows one line more (turn 50)
        // before its turns start again at the battle's start.
        ASSERT_EQ(game.size(), script.start_turn >= 0 ? 61u : 60u) << name;

        // No display at all: the silent default.
        std::vector<HashLine> silent;
        {
            DisplaySeamScope none(nullptr);
            silent = Run(script, 3000, 50);
        }
        // A camera far off, where nothing is heard or shown, every sound
        // refused.
        RecordingDisplay far;
        far.has_eye = true;
        far.eye = {100000.0f, 500.0f, -100000.0f};
        far.slot = NoVoiceSlot;
        far.playing = false;
        std::vector<HashLine> distant;
        {
            DisplaySeamScope scope(&far);
            distant = Run(script, 3000, 50);
        }
        // A camera in the middle of the battle, every sound playing.
        RecordingDisplay near;
        near.has_eye = true;
        near.eye = Middle(script);
        near.slot = 5;
        std::vector<HashLine> close;
        {
            DisplaySeamScope scope(&near);
            close = Run(script, 3000, 50);
        }
        // The do-nothing environment seam: the world's trees and buildings
        // are read, planted and built, nothing of them drawn.
        std::vector<HashLine> undrawn;
        {
            EnvironmentSeam& before = EnvSeam();
            SetEnvironmentSeam(nullptr);
            undrawn = Run(script, 3000, 50);
            SetEnvironmentSeam(&before);
        }
        EXPECT_EQ(silent, game) << name;
        EXPECT_EQ(undrawn, game) << name;
        EXPECT_EQ(distant, game) << name;
        EXPECT_EQ(close, game) << name;
        EXPECT_FALSE(near.sounds.empty()) << name;
        near_engines += near.updated.size();
        far_engines += far.updated.size();
    }
    // The near camera heard engines running on that the far one never did.
    EXPECT_GT(near_engines, 0u);
    EXPECT_EQ(far_engines, 0u);
}

// The scripts above fight on a bare field; the village has trees and
// buildings, whose planting draws and building records are the battle's
// whether or not anything above draws them.
TEST_F(ScriptedBattles, AWorldOfTreesAndBuildingsRunsAsTheGamesUnderTheDoNothingEnvironment) {
    const battle_script village = Read("demo/advance/village.txt");
    const std::vector<HashLine> game = Run(village, 300, 10);
    ASSERT_GE(game.size(), 30u);
    EnvironmentSeam& before = EnvSeam();
    SetEnvironmentSeam(nullptr);
    const std::vector<HashLine> undrawn = Run(village, 300, 10);
    SetEnvironmentSeam(&before);
    EXPECT_EQ(undrawn, game);
}

namespace {

int64_t g_audio_now = 0;
int64_t AudioNow() { return g_audio_now; }
std::unique_ptr<audio::Device> MakeAudioDevice() { return std::make_unique<audio::RecordingDevice>(&AudioNow); }

}  // namespace

TEST_F(ScriptedBattles, TheTankDuelShowsEachShotsFlashAtItsMountAndHearsItsVoicesInTheFacadesSlots) {
    SetAudioDeviceFactoryForTest(&MakeAudioDevice);
    const std::string data = (GameDir() / "data").string();
    ASSERT_TRUE(open_audio(0, 24, (data + "/Music").c_str(), (data + "/Effects").c_str(), nullptr, true));
    RecordingDisplay seen;
    seen.forward = &TheGameDisplaySeam;
    DisplaySeamScope scope(&seen);

    std::string error;
    ASSERT_TRUE(battle_.Build(Read("tank_duel.txt"), error)) << error;
    // The shot sounds of the vehicles' weapons; the duel has no other
    // shooters, so each one is a vehicle's shot.
    std::set<int32_t> shot_sounds;
    for (int32_t i = 0; i < MaxVehicles; ++i)
        for (int32_t set = 0; vehicle_table[i] && set < MountSets; ++set)
            for (int32_t position = 0; position < MountsPerSet; ++position) {
                const int32_t record = vehicle_table[i]->mount_record(set, position);
                const weapon_slot* slot = weapon_slot_at(record);
                const WeaponRow* row = slot ? weapon_table_row(slot->weapon) : nullptr;
                if (row) shot_sounds.insert(weapon_stats(*row).shot_sound());
            }
    ASSERT_FALSE(shot_sounds.empty());
    size_t checked = 0, shots = 0;
    while (TheNetManager->GetCurrentTurn() < 3000) {
        seen.Clear();
        battle_.Tick();
        for (size_t i = 0; i < seen.order.size(); ++i) {
            if (seen.order[i].first != 'f') continue;
            const RecordedFlash& f = seen.flashes[seen.order[i].second];
            ASSERT_TRUE(vehicle_at(f.vehicle)) << f.vehicle;
            const vehicle& v = *vehicle_table[f.vehicle];
            ASSERT_TRUE(f.mount >= 0 && f.mount < MountSets * MountsPerSet) << f.mount;
            const int32_t set = f.mount / MountsPerSet, position = f.mount % MountsPerSet;
            // The mount holds the weapon that fired: its flash size, and the
            // shot sound that follows the flash.
            const int32_t record = v.mount_record(set, position);
            ASSERT_TRUE(weapon_slot_at(record)) << f.mount;
            const weapon_slot& slot = *weapon_slot_table[record];
            EXPECT_EQ(slot.mount_position + MountsPerSet * slot.mount_group, f.mount);
            const WeaponRow* row = weapon_table_row(slot.weapon);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(f.size, static_cast<float>(weapon_stats(*row).flash_size()));
            EXPECT_EQ(f.fade, 0.0125f);
            EXPECT_EQ(f.main_mount, position == 0 && set == v.current_set());
            ASSERT_LT(i + 1, seen.order.size());
            ASSERT_EQ(seen.order[i + 1].first, 's') << "a shot's sound follows its flash";
            EXPECT_EQ(seen.sounds[seen.order[i + 1].second].id, weapon_stats(*row).shot_sound());
            ++checked;
        }
        for (size_t i = 0; i < seen.order.size(); ++i) {
            if (seen.order[i].first != 's') continue;
            const RecordedSound& s = seen.sounds[seen.order[i].second];
            if (s.looped || !shot_sounds.count(s.id)) continue;
            ++shots;
            EXPECT_TRUE(i > 0 && seen.order[i - 1].first == 'f') << "a shot without its flash: sound " << s.id;
        }
        const Vec3 eye = CameraClass::GetPosition();
        for (const RecordedSound& s : seen.sounds) {
            // With the audio open a running battle's sound gets one of the
            // 23 positional slots; one that does not loop is not played
            // more than 500 from the eye, nor, unless it takes the oldest
            // slot, while every slot is busy (a shell's craters each sound).
            const int far = std::max(std::abs(static_cast<int>(eye.x - s.at.x)),
                                     std::abs(static_cast<int>(eye.z - s.at.z)));
            const bool may_miss = !s.looped && (far > 500 || !s.take_oldest);
            EXPECT_TRUE((s.slot >= 1 && s.slot <= 23) || (may_miss && s.slot == NoSoundSlot))
                << s.id << " " << s.slot << " " << far;
        }
        // A vehicle's engine sound keeps the slot the facade gave it.
        for (const RecordedSound& s : seen.sounds) {
            if (!s.looped) continue;
            bool owned = false;
            for (const soldier* u = TheScenario->first_unit; u; u = u->next_in_battle)
                owned = owned || (u->engine_sound == s.slot && u->engine_sound_state == s.id);
            EXPECT_TRUE(owned) << s.id << " in " << s.slot;
        }
    }
    EXPECT_GT(checked, 0u) << "no vehicle fired";
    EXPECT_EQ(shots, checked);
    battle_.Destroy();
    close_audio();
    SetAudioDeviceFactoryForTest(nullptr);
}

namespace {

using packet_bytes::Bytes;

// A class named with its empty object name and 64 zero bytes for its fields.
Bytes Named(const std::string& className) {
    Bytes b;
    packet_bytes::Text(b, className);
    packet_bytes::Int32(b, 0);
    b.insert(b.end(), 64, 0);
    return b;
}

Bytes FrameOf(const Bytes& event) {
    Bytes b = packet_bytes::FrameHead("HostFrame", 1);
    packet_bytes::Append(b, event);
    return b;
}

}  // namespace

TEST_F(ScriptedBattles, PacketsFramesAndReplaysNamingClassesTheyDoNotCarryAreRefusedUnbuilt) {
    const battle_script script = Read("tank_duel.txt");
    const std::vector<HashLine> untouched = Run(script, 60, 10);

    std::string error;
    ASSERT_TRUE(battle_.Build(script, error)) << error;
    std::vector<HashLine> lines;
    auto run_to = [&](int64_t ticks) {
        while (TheNetManager->GetCurrentTurn() < ticks) {
            battle_.Tick();
            const int64_t turn = TheNetManager->GetCurrentTurn();
            if (turn % 10 == 0) lines.push_back({turn, battle_state_hash(), RandDrawCount, KitRandomDrawCount});
        }
    };
    run_to(30);
    const float* eyes = LineOfFireEyeHeights;
    ASSERT_EQ(eyes, TheScenario->posture_heights);
    const float stand = eyes[2];
    const uint64_t kit_draws = KitRandomDrawCount, crt_draws = RandDrawCount;
    const uint64_t hash = battle_state_hash();

    // A packet carries a frame or a ping; a frame carries events but no
    // frame; a replay log carries orders.
    const Bytes packets[] = {Named("scenario"), Named("soldier"), packet_bytes::Seed(5)};
    const Bytes frames[] = {FrameOf(Named("scenario")), FrameOf(Named("soldier")),
                            FrameOf(packet_bytes::FrameHead("HostFrame", 0))};
    win::DebugOutputCapture log;
    for (const Bytes& bytes : packets) {
        QV_Net::Packet packet(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(packet.GetObject(), nullptr);
    }
    for (const Bytes& bytes : frames) {
        QV_Net::Packet packet(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(packet.GetObject(), nullptr);
    }
    TempFolder folder;
    int files = 0;
    for (const Bytes& object : {Named("scenario"), Named("soldier"), packet_bytes::Seed(5)}) {
        Bytes file = {1, 0, 0, 0, 0, 0, 0, 0};
        packet_bytes::Append(file, object);
        const std::string path = (folder.Path() / ("log" + std::to_string(files++))).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        QV_Net::ReplayLog replay;
        EXPECT_FALSE(replay.Load(QV_Util::String(path.c_str()))) << path;
        EXPECT_EQ(replay.GetCount(), 0);
    }
    // One line for each refused input, naming the class.
    size_t refusals = 0;
    for (size_t at = log.Text().find("refused"); at != std::string::npos; at = log.Text().find("refused", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 9u) << log.Text();
    EXPECT_NE(log.Text().find("\"soldier\""), std::string::npos);

    EXPECT_EQ(LineOfFireEyeHeights, eyes);
    EXPECT_EQ(eyes[2], stand);
    EXPECT_EQ(KitRandomDrawCount, kit_draws);
    EXPECT_EQ(RandDrawCount, crt_draws);
    EXPECT_EQ(battle_state_hash(), hash);
    run_to(60);
    battle_.Destroy();
    EXPECT_EQ(lines, untouched);
}

namespace {

const vehicle* VehicleOfGroup(int32_t group) {
    for (int32_t i = 0; i < MaxVehicles; ++i)
        if (vehicle_table[i] && vehicle_table[i]->group == group) return vehicle_table[i];
    return nullptr;
}

}  // namespace

// The four demo vehicle types each load their own model: the tanks with
// the commander's figure (body and head), ten road wheels, a turret and
// their hatch lids, the guns with four skinned crewmen (seven parts each)
// and two wheels; every weapon a type carries has its muzzle.
TEST_F(ScriptedBattles, EveryDemoVehicleLoadsItsModelWithItsFiguresAndAMuzzleOnEachWeapon) {
    battle_script script = Read("tank_duel.txt");
    battle_script_group gun = script.groups[0];
    gun.type_code = 1007;  // the 57 mm gun
    gun.x = 40.0f;
    battle_script_group pak = script.groups[1];
    pak.type_code = 21001;  // the PaK 40
    pak.x = 140.0f;
    script.groups.push_back(gun);
    script.groups.push_back(pak);
    std::string error;
    ASSERT_TRUE(battle_.Build(script, error)) << error;
    for (int tick = 0; tick < 3; ++tick) battle_.Tick();
    std::set<int32_t> models;
    for (int32_t i = 0; i < MaxVehicles; ++i) {
        const vehicle* v = vehicle_table[i];
        if (!v) continue;
        ASSERT_NE(v->unit, nullptr);
        const int32_t model = v->type[10];
        SCOPED_TRACE(model);
        models.insert(model);
        EXPECT_EQ(v->unit->anim.model_id, model) << "its own model, not the fallback figure";
        const bool gun_type = v->type[vehicle_pos::vehicle_class] >= 4;
        EXPECT_EQ(v->crew_figure_count, gun_type ? 4 * 7 : 2);
        for (int32_t f = 0; f < v->crew_figure_count; ++f) EXPECT_GE(v->crew_figures[f], 0) << f;
        EXPECT_EQ(v->wheel_count, gun_type ? 2 : 10);
        for (int32_t w = 0; w < v->wheel_count; ++w) EXPECT_GT(v->wheels[w].circumference, 0.0f) << w;
        EXPECT_EQ(v->mount4, gun_type ? 0 : 1);
        EXPECT_EQ(v->turret_frame != nullptr, !gun_type);
        EXPECT_NE(v->shot_frame, nullptr);
        EXPECT_GT(v->shot_distance, 1.0f) << "the breech lies behind the muzzle";
        EXPECT_EQ(v->special_atomics[0] >= 0 && v->special_atomics[1] >= 0, !gun_type) << "the hatch lids";
        int32_t weapons = 0;
        for (int32_t set = 0; set < MountSets; ++set)
            for (int32_t k = 0; k < MountsPerSet; ++k) {
                if (v->mount_record(set, k) < 0) continue;
                ++weapons;
                EXPECT_NE(v->mount_groups[set][k].muzzle_frame, nullptr) << "set " << set << " mount " << k;
            }
        EXPECT_EQ(weapons, gun_type ? 1 : 2);
    }
    EXPECT_EQ(models, (std::set<int32_t>{8001, 8031, 8061, 8091}));
}

// In the tank duel the Sherman's main gun turns on its turret until its
// part points at the Panzer IV, and the fire code's bearing test reads that
// part. The Sherman is held immobilised, so that its hull cannot turn the
// gun for it.
TEST_F(ScriptedBattles, TheShermansMainGunTurnsOnItsTurretToThePanzerAndBearsByThatPart) {
    std::string error;
    ASSERT_TRUE(battle_.Build(Read("tank_duel.txt"), error)) << error;
    vehicle* sherman = const_cast<vehicle*>(VehicleOfGroup(0));
    const vehicle* panzer = VehicleOfGroup(1);
    ASSERT_NE(sherman, nullptr);
    ASSERT_NE(panzer, nullptr);
    sherman->immobilised = 1;
    // The main gun is the turret's mount (set 1, mount 0): final mount 4.
    const int32_t main_record = sherman->mount_record(1, 0);
    ASSERT_TRUE(weapon_slot_at(main_record));
    const weapon_slot& main_gun = *weapon_slot_table[main_record];
    // A narrow traverse for this test, so that the bearing test tells one
    // heading from another.
    int32_t& limit = Weapon_data_base->rows[main_gun.weapon][18];
    const int32_t kept_limit = limit;
    limit = 10;
    bool aimed = false, bears = false;
    float off_hull = 0.0f;
    while (TheNetManager->GetCurrentTurn() < 600 && !aimed) {
        battle_.Tick();
        if (!sherman->unit || !panzer->unit || sherman->mount4_heading == 0.0f) continue;
        const float bearing = heading_between(sherman->unit->position, panzer->unit->position);
        const float part = sherman->part_heading(4);
        if (std::fabs(std::remainder(part - bearing, 6.2831855f)) >= 0.03f) continue;
        aimed = true;
        off_hull = std::fabs(std::remainder(part - sherman->unit->facing, 6.2831855f));
        // Within 10 degrees of the part's heading the gun bears, beyond not.
        bears = sherman->mount_can_bear(bearing, main_gun) && sherman->mount_can_bear(part + 0.15f, main_gun) &&
                !sherman->mount_can_bear(part + 0.2f, main_gun) && !sherman->mount_can_bear(part - 0.2f, main_gun);
    }
    limit = kept_limit;
    EXPECT_TRUE(aimed) << "the main gun's part never pointed at the Panzer IV";
    EXPECT_EQ(sherman->mount_parts[4], 1);
    EXPECT_TRUE(bears);
    EXPECT_GT(off_hull, 0.2f) << "the turret, not the hull, turned the gun";
}

// The Sherman's road wheels roll with the ground it covers: half a unit
// turns each wheel of circumference 2 x pi x 0.36 by 79.6 degrees, and the
// next posing turns the wheel's frame about its axle by the new angle.
TEST_F(ScriptedBattles, TheShermansWheelFramesTurnWithTheGroundCovered) {
    std::string error;
    ASSERT_TRUE(battle_.Build(Read("tank_duel.txt"), error)) << error;
    const vehicle* sherman = VehicleOfGroup(0);
    ASSERT_NE(sherman, nullptr);
    battle_.Tick();  // the model loads
    ASSERT_EQ(sherman->wheel_count, 10);
    soldier& u = *sherman->unit;
    ASSERT_NE(u.action, UNIT_ACT_TURN);
    std::vector<float> angles;
    std::vector<kit::V3d> ups;
    for (int32_t w = 0; w < sherman->wheel_count; ++w) {
        angles.push_back(sherman->wheels[w].angle);
        ups.push_back(sherman->wheels[w].frame->modelling.up);
    }
    u.update_wheels(0.5f);
    battle_.Tick();
    for (int32_t w = 0; w < sherman->wheel_count; ++w) {
        const vehicle_wheel& wheel = sherman->wheels[w];
        float turned = wheel.angle - angles[static_cast<size_t>(w)];
        if (turned < 0.0f) turned += 359.0f;  // past 359 it went on from the remainder
        EXPECT_NEAR(turned, 0.5f / (2.0f * 3.14159265f * 0.36f) * 360.0f, 0.05f) << w;
        EXPECT_GT(glm::length(wheel.frame->modelling.up - ups[static_cast<size_t>(w)]), 0.1f) << w;
    }
}

// Ordered to move 40 units ahead, short of the field's hedge, the Sherman
// drives there, and while it
// rolls along its path the road wheels of both tracks turn forward alike
// each tick, by about the ground covered over their circumference of
// 2 x pi x 0.36, their frames with them.
TEST_F(ScriptedBattles, ADrivingShermanGetsThereAndTheWheelsOfBothTracksTurn) {
    battle_script script = Read("tank_duel.txt");
    script.groups.resize(1);
    battle_script_order move;
    move.turn = 5;
    move.groups = {0};
    move.primary = 0;
    move.order_class = script_order_class::move;
    move.mode = 0;
    move.point = {60.0f, 0.0f, 80.0f};
    script.orders = {move};
    std::string error;
    ASSERT_TRUE(battle_.Build(script, error)) << error;
    const vehicle* sherman = VehicleOfGroup(0);
    ASSERT_NE(sherman, nullptr);
    battle_.Tick();  // the model loads
    ASSERT_EQ(sherman->wheel_count, 10);
    const soldier& u = *sherman->unit;
    const Vec3 start = u.position;
    constexpr float Circumference = 2.0f * 3.14159265f * 0.36f;
    int32_t rolling_ticks = 0;
    std::set<int32_t> sides;
    while (TheNetManager->GetCurrentTurn() < 450) {
        const Vec3 before = u.position;
        std::vector<float> angles;
        std::vector<kit::V3d> ups;
        for (int32_t w = 0; w < sherman->wheel_count; ++w) {
            angles.push_back(sherman->wheels[w].angle);
            ups.push_back(sherman->wheels[w].frame->modelling.up);
        }
        const bool driving = u.path_spline && u.action == UNIT_ACT_MOVE_AVG;
        battle_.Tick();
        const float moved = std::hypot(u.position.x - before.x, u.position.z - before.z);
        if (!driving || u.action != UNIT_ACT_MOVE_AVG || moved < 0.1f || rolling_ticks >= 20) continue;
        ++rolling_ticks;
        float first_turned = 0.0f;
        for (int32_t w = 0; w < sherman->wheel_count; ++w) {
            const vehicle_wheel& wheel = sherman->wheels[w];
            SCOPED_TRACE(w);
            sides.insert(wheel.side);
            float turned = wheel.angle - angles[static_cast<size_t>(w)];
            if (turned < 0.0f) turned += 359.0f;  // past 359 it went on from the remainder
            if (w == 0) first_turned = turned;
            // Rolling ahead, both tracks alike, with the step along the path
            // (the hull's ground, a tick behind, is within a half of it).
            EXPECT_NEAR(turned, first_turned, 0.01f);
            EXPECT_GE(turned, 0.5f * moved / Circumference * 360.0f);
            EXPECT_LT(turned, 90.0f);
            EXPECT_GT(glm::length(wheel.frame->modelling.up - ups[static_cast<size_t>(w)]), 0.01f);
        }
    }
    EXPECT_EQ(rolling_ticks, 20) << "the Sherman never drove along its path";
    EXPECT_EQ(sides, (std::set<int32_t>{1, 2}));
    // It ends at the point ordered, 40 units ahead of its start: within
    // 10 of it, where a group's move counts as arrived (a lone tank is its
    // group's centre).
    EXPECT_GT(u.position.z - start.z, 35.0f);
    EXPECT_LT(std::max(std::fabs(u.position.x - 60.0f), std::fabs(u.position.z - 80.0f)), 10.0f)
        << u.position.x << " " << u.position.z;
}

namespace {

// The last flags each vehicle's crew figures were given.
struct CrewFigureDisplay : RecordingDisplay {
    std::vector<std::pair<const vehicle*, uint8_t>> figures;
    void ShowCrewFigures(const vehicle& v, uint8_t flags) override {
        figures.emplace_back(&v, flags);
        if (forward) forward->ShowCrewFigures(v, flags);
    }
    int32_t Last(const vehicle* v) const {
        for (auto it = figures.rbegin(); it != figures.rend(); ++it)
            if (it->first == v) return it->second;
        return -1;
    }
};

}  // namespace

// In the tank duel the Sherman's commander stays down while the fight is
// fresh: the Panzer IV's rounds keep it under fire for 120 s after the last
// one; 30 s after that, back on its own defence of range 150 with the
// Panzer IV destroyed, the Sherman opens its hatch and its figure is drawn
// (flags 5); the burnt-out Panzer shows no crew.
TEST_F(ScriptedBattles, TheShermanOpensItsHatchOnceTheDuelHasBeenQuietFor30Seconds) {
    CrewFigureDisplay seen;
    seen.forward = &TheGameDisplaySeam;
    DisplaySeamScope scope(&seen);
    std::string error;
    battle_script duel = Read("tank_duel.txt");
    // At this seed the Sherman destroys the Panzer IV with its crew early.
    duel.seed = 129;
    ASSERT_TRUE(battle_.Build(duel, error)) << error;
    const vehicle* sherman = VehicleOfGroup(0);
    const vehicle* panzer = VehicleOfGroup(1);
    ASSERT_NE(sherman, nullptr);
    ASSERT_NE(panzer, nullptr);
    while (TheNetManager->GetCurrentTurn() < 420) battle_.Tick();
    EXPECT_EQ(sherman->hatch_open, 0);
    EXPECT_EQ(seen.Last(sherman), kit::kAtomicCollisionTest);
    while (TheNetManager->GetCurrentTurn() < 2400 && !sherman->hatch_open) battle_.Tick();
    ASSERT_EQ(sherman->hatch_open, 1);
    EXPECT_GE(GetGameClock(), 120000u + 30000u);
    battle_.Tick();
    EXPECT_EQ(seen.Last(sherman), kit::kAtomicRender | kit::kAtomicCollisionTest);
    EXPECT_EQ(panzer->destroyed, 1);
    EXPECT_EQ(seen.Last(panzer), kit::kAtomicCollisionTest);
}

// The Sherman's drawn hatch parts: the first is hidden; the second stays
// drawn while the options' trees are on (the default) and is hidden too
// with them off.
TEST_F(ScriptedBattles, TheSecondHatchPartIsHiddenOnlyWithTheTreesOff) {
    std::string error;
    ASSERT_TRUE(battle_.Build(Read("tank_duel.txt"), error)) << error;
    const vehicle* sherman = VehicleOfGroup(0);
    ASSERT_NE(sherman, nullptr);
    ASSERT_TRUE(TheOptions);
    const uint8_t trees = TheOptions->trees;
    const auto part = [&](int32_t i) -> const kit::Atomic* {
        const soldier& u = *sherman->unit;
        const auto* w = static_cast<const ClumpWrapperClass*>(u.model_instances[u.model_slot]);
        const kit::Clump* clump = w ? w->GetClump() : nullptr;
        const int32_t n = sherman->special_atomics[i];
        if (!clump || n < 0 || size_t(n) >= clump->atomics.size()) return nullptr;
        // The clump holds its atomics newest first, the reverse of the file.
        return clump->atomics[clump->atomics.size() - 1 - size_t(n)];
    };
    for (const uint8_t on : {1, 0}) {
        SCOPED_TRACE(int(on));
        TheOptions->trees = on;
        battle_.Tick();
        ASSERT_TRUE(sherman->unit->model_visible);
        ASSERT_NE(part(0), nullptr);
        ASSERT_NE(part(1), nullptr);
        EXPECT_EQ(part(0)->flags, 0);
        EXPECT_EQ(part(1)->flags, on ? kit::kAtomicRender | kit::kAtomicCollisionTest : 0);
    }
    TheOptions->trees = trees;
}

// With no display at all the tank duel runs in this process to the hash the
// tool prints with the game's display.
TEST_F(ScriptedBattles, TheTankDuelWithoutADisplayEndsWhereTheToolsRunEnds) {
    const std::filesystem::path tool = BuiltTool("qova-battle");
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "qova-battle is not built";
    // Watched as the tool watches it, by the in-battle screen's logic: the
    // Panzer knocked out defeats its side, and the run stops where the
    // screen would show the debriefing, before the 900 ticks are up.
    int64_t end_turn = 0;
    uint64_t end_hash = 0;
    {
        DisplaySeamScope none(nullptr);
        std::string error;
        ASSERT_TRUE(battle_.Build(Read("tank_duel.txt"), error)) << error;
        InGameFlow::Reset();
        while (TheNetManager->GetCurrentTurn() < 900) {
            battle_.Tick();
            if (InGameFlow::Update(float(TheNetManager->GetMsPerTurn()) / 1000.0f, false) ==
                InGameFlow::Step::Debriefing)
                break;
        }
        end_turn = TheNetManager->GetCurrentTurn();
        end_hash = battle_state_hash();
        battle_.Destroy();
    }
    EXPECT_LT(end_turn, 900);
    std::string printed;
    ASSERT_EQ(RunBuiltTool(tool, "run " + ScriptPath("tank_duel.txt") + " --ticks 900", printed), 0) << printed;
    char line[64];
    std::snprintf(line, sizeof line, "tick %lld hash %016llx", static_cast<long long>(end_turn),
                  static_cast<unsigned long long>(end_hash));
    EXPECT_NE(printed.find(std::string("tick ") + std::to_string(end_turn) + " battle ended"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
}

// With the turn-hash switch the game writes each turn's hash once, where a
// tick and the net manager's update have run it: two machines' logs name
// the first turn they part at. A second look at a turn (a machine waiting
// for a frame) writes nothing; without the switch nothing is written.
TEST_F(ScriptedBattles, TheTurnHashSwitchWritesEachTurnsHashOnce) {
    TestSwitches on;
    on.turnHashes = true;
    SetTestSwitchesForTest(on);
    std::string error;
    ASSERT_TRUE(battle_.Build(Read("tank_duel.txt"), error)) << error;
    std::string expected, written;
    {
        win::DebugOutputCapture log;
        for (int i = 0; i < 25; ++i) {
            battle_.Tick();
            AfterTestTick();
            if (i % 10 == 3) AfterTestTick();
            char line[160];
            std::snprintf(line, sizeof line, "turn hash phase %d turn %lld hash %016llx draws %llu %llu\n",
                          TheNetManager->GetPhase(), static_cast<long long>(TheNetManager->GetCurrentTurn()),
                          static_cast<unsigned long long>(battle_state_hash()),
                          static_cast<unsigned long long>(RandDrawCount),
                          static_cast<unsigned long long>(KitRandomDrawCount));
            expected += line;
        }
        SetTestSwitchesForTest(TestSwitches{});
        battle_.Tick();
        AfterTestTick();
        std::istringstream lines(log.Text());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("turn hash ", 0) == 0) written += line + "\n";
    }
    EXPECT_EQ(written, expected);
    EXPECT_NE(expected.find(" turn 25 hash "), std::string::npos);
}

// The village advance drives its Sherman, whose drive writes its stride
// into the rows its crew plays; a second run in the same process starts
// from the rows as read, as a fresh process does.
TEST_F(ScriptedBattles, ABattleRunsAgainAsAtFirstAfterItsVehiclesDrove) {
    const battle_script advance = Read("demo/advance/village.txt");
    std::vector<HashLine> runs[2];
    for (std::vector<HashLine>& lines : runs) {
        std::string error;
        ASSERT_TRUE(battle_.Build(advance, error)) << error;
        while (TheNetManager->GetCurrentTurn() < 200) {
            battle_.Tick();
            const int64_t turn = TheNetManager->GetCurrentTurn();
            if (turn % 10 == 0) lines.push_back({turn, battle_state_hash(), RandDrawCount, KitRandomDrawCount});
        }
        EXPECT_FALSE(anim_row::StrideWrites.rows.empty()) << "a drive wrote a stride";
        battle_.Destroy();
        EXPECT_TRUE(anim_row::StrideWrites.rows.empty()) << "gone with the battle";
    }
    ASSERT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[1], runs[0]);
}
