// The input controller: picking under the cursor, the drag box, unit clicks
// and hovering, over collideables built here.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battleui/order_plotting.h"
#include "environment/collideable.h"
#include "network/net_manager.h"
#include "presentation/interface_seam.h"
#include "presentation/unit_models.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"
#include "tests/shell/input_fixture.h"
#include "view/input_controller.h"
#include "win/paths.h"

namespace {

namespace inject = input::test;

// A flat square of half size `half` at height y around (x, z).
class Plate : public Collideable {
public:
    // The corners run around the square, so v_[0] and v_[2] are opposite ones. The bounds come
    // last because they are computed from v_. Plate(kind, 20, 2, 20, 1) spans x 19 to 21 and z 19
    // to 21 at height 2.
    Plate(uint32_t kind, float x, float y, float z, float half) : Collideable(kind) {
        v_[0] = {x - half, y, z - half}, v_[1] = {x + half, y, z - half};
        v_[2] = {x + half, y, z + half}, v_[3] = {x - half, y, z + half};
        RecomputeBounds();
    }
    // Passing this ties the hit to the plate; the fixture's unit map is keyed by that same
    // address.
    bool HitSegment(const Vec3& s, const Vec3& e) override {
        return CollectSegmentTriangleHits(s, e, v_, kIndices, 2, this);
    }
    bool SegmentBlocked(const Vec3& s, const Vec3& e) override {
        return SegmentHitsTriangles(s, e, v_, sizeof(Vec3), kIndices, 2);
    }
    void RecomputeBounds() override { ComputeTriangleBounds(v_, sizeof(Vec3), kIndices, 2); }

private:
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    Vec3 v_[4];
};

// Stands where the controller expects a soldier but has none of its layout, so its fields may be
// read only after casting back with FromUnit, as the unitSide and unitIndex hooks do.
struct FakeUnit {
    int index;
    bool own;
};
// The address is kept, so tests can compare HoveredUnit and FocusedUnit with AsUnit(own).
soldier* AsUnit(FakeUnit& u) { return reinterpret_cast<soldier*>(&u); }
FakeUnit& FromUnit(soldier* s) { return *reinterpret_cast<FakeUnit*>(s); }

// The camera looks straight down from height 100; a client pixel is a tenth
// of a world unit.
class InputController : public InputFixture {
protected:
    // The in-battle interface above: the plotting's state, and the
    // selections asked of it.
    struct Interface : InterfaceSeam {
        explicit Interface(InputController& test) : test(test) {}
        bool PlotterIdle() override { return !test.plotter.IsPlotting(); }
        void SelectUnit(int32_t index) override { test.events.push_back("interface select " + std::to_string(index)); }
        InputController& test;
    };

    // The base runs first because the controller is built on its tables. The hooks capture the
    // fixture and record what the controller asks into events and the box members.
    void SetUp() override {
        InputFixture::SetUp();
        SetInterfaceSeam(&interface);
        controller = std::make_unique<InputControllerClass>(tables.get());
        InputHooks& h = TheInputHooks;
        // Client pixel (200, 200) starts at (20, 100, 20). The direction is not of unit length:
        // start plus direction ends at y 97, well above the plates, so a hit needs the ray carried
        // further. The counter lets a test prove that no ray was asked for.
        h.pickRay = [this](int x, int y, Vec3& start, Vec3& direction) {
            ++rays;
            start = {x * 0.1f, 100, y * 0.1f};
            direction = {0, -3, 0};
            return true;
        };
        h.windowsTakeInput = [this](float) { return windowTakes; };
        h.overlayMapShown = [this] { return overlay; };
        QV_Net::Init();
        TheOptions = &options;
        // Show and hide write the same boxHidden that this hook answers, so the controller sees
        // the box as it left it.
        h.dragBoxHidden = [this] { return boxHidden; };
        h.dragBoxShow = [this] { boxHidden = false, events.push_back("show"); };
        h.dragBoxHide = [this] { boxHidden = true, events.push_back("hide"); };
        h.dragBoxStart = [this](const Vec3& p) { boxStart = p; };
        h.dragBoxEnd = [this](const Vec3& p) { boxEnd = p; };
        h.dragBoxUpdate = [this](float) { ++boxUpdates; };
        h.selectUnitsInBox = [this] { events.push_back("box select"); };
        // The count check keeps operator[] from inserting a null entry for the ground, which
        // belongs to no unit.
        h.unitOfModel = [this](Collideable* c) { return units.count(c) ? AsUnit(*units[c]) : nullptr; };
        // Worked out at each call from the current local side: with local side 0 an own unit
        // answers 0 and an enemy 1.
        h.unitSide = [](soldier* s) {
            int local = QAI::CPlayerManager::GetLocalSide();
            return FromUnit(s).own ? local : 1 - local;
        };
        h.unitIndex = [](soldier* s) { return FromUnit(s).index; };
        h.selectUnit = [this](int index) { events.push_back("select " + std::to_string(index)); };
        h.resetUnitCycling = [this] { events.push_back("cycling"); };
        // A global that outlives the fixture, so a value from an earlier test must not carry over.
        HoveredUnit = nullptr;
    }
    // The controller goes first, while the tables it was given and the hooks still stand. The
    // options and the interface are fixture members, so the globals pointing at them are cleared
    // before they die.
    void TearDown() override {
        controller.reset();
        QV_Net::Shutdown();
        TheOptions = nullptr;
        SetInterfaceSeam(nullptr);
        InputFixture::TearDown();
    }
    // The order matters: the devices are polled, the controller acts on what they read, and the
    // tables finish the tick. Were the tables updated before the controller, the presses would be
    // gone before it saw them.
    void Tick() {
        devices->Update(kTick);
        controller->Update(kTick);
        tables->Update(kTick);
    }
    // Client pixels over world (x, z).
    void Over(float x, float z) { MoveTo(static_cast<int>(x * 10), static_cast<int>(z * 10)); }
    // A left click over world (x, z), taken in one tick.
    void ClickOver(float x, float z) {
        // Press and release both fall before the poll, so the tick finds one press with the button
        // already up. That makes a click and starts no drag box.
        Over(x, z);
        inject::PressButton(0);
        inject::ReleaseButton(0);
        Tick();
    }

    std::unique_ptr<InputControllerClass> controller;
    OrderPlottingController plotter;
    Interface interface{*this};
    QV_AI::AIOptionsC options;
    // Covers x and z from 0 to 100, that is pixels 0 to 1000, so each point the tests use has
    // ground under it.
    Plate ground{CollideLand, 50, 0, 50, 50};
    // The footprints reach one unit around (20, 20) and (40, 40), so a ray at (60, 60) meets
    // ground alone.
    Plate ownModel{CollideClump, 20, 2, 20, 1}, enemyModel{CollideClump, 40, 2, 40, 1};
    FakeUnit own{7, true}, enemy{9, false};
    // Initialised from the addresses of members declared above it.
    std::map<Collideable*, FakeUnit*> units = {{&ownModel, &own}, {&enemyModel, &enemy}};
    bool windowTakes = false, overlay = false, boxHidden = true;
    int rays = 0, boxUpdates = 0;
    Vec3 boxStart{}, boxEnd{};
    std::vector<std::string> events;
};

TEST_F(InputController, OneUpdatePassReadsActsOnAndClearsTheInput) {
    EXPECT_STREQ(devices->Name(), "DirectInput interface");
    EXPECT_STREQ(controller->Name(), "InputController");
    EXPECT_STREQ(tables->Name(), "InputController");
    // Stays -1 if the controller does not ask the hook at all, which sets that failure apart from
    // a count of 0.
    int pressesSeen = -1;
    // The hook serves as a probe: it runs inside the controller's update and sees the press count
    // of that moment.
    TheInputHooks.windowsTakeInput = [&](float) {
        pressesSeen = Buttons().Button(0).presses;
        return false;
    };
    Over(20, 20);
    inject::PressButton(0);
    inject::ReleaseButton(0);
    Updateable::UpdateAll(kTick, 1);  // the tables were created before the controller
    EXPECT_EQ(pressesSeen, 1);
    EXPECT_EQ(FocusedUnit, AsUnit(own));
    EXPECT_EQ(Buttons().Button(0).presses, 0);
}

// Visits the own unit, the enemy and bare ground in turn; the last shows that the hover is
// dropped, not kept.
TEST_F(InputController, HoveringOverAnyUnitSetsHoveredUnitOnly) {
    Over(20, 20);
    Tick();
    EXPECT_EQ(HoveredUnit, AsUnit(own));
    Over(40, 40);
    Tick();
    EXPECT_EQ(HoveredUnit, AsUnit(enemy));
    Over(60, 60);
    Tick();
    EXPECT_EQ(HoveredUnit, nullptr);
    EXPECT_EQ(FocusedUnit, nullptr);
    EXPECT_TRUE(events.empty());
}

TEST_F(InputController, AClickOnAnOwnUnitFocusesAndSelectsIt) {
    // A nonzero start shows that even a click on an enemy sets the time back to 0.
    controller->elapsedTime = 5;
    Over(40, 40);
    inject::PressButton(0);
    inject::ReleaseButton(0);
    Tick();
    EXPECT_EQ(FocusedUnit, nullptr);  // an enemy: taken, selects nothing
    EXPECT_EQ(controller->elapsedTime, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(controller->dragFlag, 0);  // the button was up at the poll: no box

    ClickOver(20, 20);
    EXPECT_EQ(FocusedUnit, AsUnit(own));
    // The cycling reset comes before the selection, and 7 is own.index.
    EXPECT_EQ(events, (std::vector<std::string>{"cycling", "select 7"}));
    EXPECT_FLOAT_EQ(controller->elapsedTime, 0);
}

TEST_F(InputController, WithoutItsHookAClickAsksTheInterfaceAboveToSelect) {
    TheInputHooks.selectUnit = nullptr;
    ClickOver(20, 20);
    EXPECT_EQ(FocusedUnit, AsUnit(own));
    EXPECT_EQ(events, (std::vector<std::string>{"cycling", "interface select 7"}));
}

TEST_F(InputController, AFocusUnitRestartsTheBattlesCycling) {
    // Without the hook the reset goes to the scenario in use, the local battle below.
    TheInputHooks.resetUnitCycling = nullptr;
    scenario battle;
    // Three different values, so that the checks can tell which one changes: cycle_team goes from
    // 4 to -1 and the other two stay.
    battle.cycle_unit = -2;
    battle.cycle_team = 4;
    battle.cycle_group = 6;
    use_scenario(&battle);
    controller->SetFocusUnit(nullptr);
    EXPECT_EQ(battle.cycle_team, 4) << "no unit, no reset";
    controller->SetFocusUnit(AsUnit(own));
    EXPECT_EQ(battle.cycle_unit, -2);
    EXPECT_EQ(battle.cycle_team, -1);
    EXPECT_EQ(battle.cycle_group, 6);
    // The battle lives on this stack and must be withdrawn before it goes out of scope.
    use_scenario(nullptr);
}

TEST_F(InputController, TheFocusUnitGoesWithItsController) {
    controller->SetFocusUnit(AsUnit(own));
    EXPECT_EQ(FocusedUnit, AsUnit(own));
    controller.reset();
    EXPECT_EQ(FocusedUnit, nullptr);  // the markers read no unit of a battle gone
    // Set while no controller exists, so the null below can come only from the new controller's
    // constructor.
    FocusedUnit = AsUnit(enemy);
    controller = std::make_unique<InputControllerClass>(tables.get());
    EXPECT_EQ(FocusedUnit, nullptr);
}

TEST_F(InputController, OfStackedModelsTheOneFarthestFromTheCameraIsTaken) {
    // The ray comes down from 100 and meets this plate at 6, the own unit's at 2 and the ground at
    // 0. The ground lies farther still but stands for no unit.
    Plate upper(CollideClump, 20, 6, 20, 1);
    FakeUnit top{3, true};
    units[&upper] = &top;
    Over(20, 20);
    inject::PressButton(0);
    inject::ReleaseButton(0);
    Tick();
    EXPECT_EQ(FocusedUnit, AsUnit(own));
}

TEST_F(InputController, DraggingOverTheGroundDrawsTheBoxAndSelectsOnRelease) {
    Over(10, 10);
    // No release follows, so the poll finds the button held, which is what opens the box.
    inject::PressButton(0);
    Tick();
    EXPECT_EQ(controller->dragFlag, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"show"}));
    EXPECT_FLOAT_EQ(boxStart.x, 10);
    EXPECT_FLOAT_EQ(boxEnd.z, 10);

    Over(30, 35);
    Tick();
    // The start stays where the press was while the end follows the cursor, here pixel (300, 350).
    EXPECT_FLOAT_EQ(boxStart.x, 10);
    EXPECT_FLOAT_EQ(boxEnd.x, 30);
    EXPECT_FLOAT_EQ(boxEnd.z, 35);
    EXPECT_EQ(boxUpdates, 2);

    inject::ReleaseButton(0);
    Tick();
    EXPECT_EQ(controller->dragFlag, 0);
    // The box is hidden before its units are selected.
    EXPECT_EQ(events, (std::vector<std::string>{"show", "hide", "box select"}));
}

TEST_F(InputController, CancelDragBoxEndsTheDrag) {
    Over(10, 10);
    inject::PressButton(0);
    Tick();
    controller->CancelDragBox();
    EXPECT_EQ(controller->dragFlag, 0);
    EXPECT_TRUE(boxHidden);
    // The second call finds no drag and must not add another hide.
    controller->CancelDragBox();
    EXPECT_EQ(events, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(InputController, NoPickingWhenSomethingElseHasTheInput) {
    // Each row spoils one condition and leaves the others fit for picking.
    struct Case {
        const char* name;
        bool window, overlay, paused;
        int screen;
    } cases[] = {
        {"a window takes the input", true, false, false, InBattleScreenId},
        {"the overlay map is shown", false, true, false, InBattleScreenId},
        {"paused without updates", false, false, true, InBattleScreenId},
        {"another screen", false, false, false, 4},
    };
    for (const Case& c : cases) {
        windowTakes = c.window, overlay = c.overlay, screen = c.screen;
        TheNetManager->SetPaused(c.paused);
        options.update_while_paused = 0;
        rays = 0;
        Over(20, 20);
        // The press and the release get a tick each, so both the start and the end of a drag are
        // tried under the obstacle.
        inject::PressButton(0);
        Tick();
        inject::ReleaseButton(0);
        Tick();
        // Stronger than finding no unit: the pick ray is not even asked for.
        EXPECT_EQ(rays, 0) << c.name;
        EXPECT_EQ(controller->dragFlag, 0) << c.name;
        EXPECT_EQ(FocusedUnit, nullptr) << c.name;
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(InputController, WhilePausedPickingFollowsTheUpdateWhilePausedOption) {
    TheNetManager->SetPaused(true);
    options.update_while_paused = 1;
    Over(20, 20);
    Tick();
    EXPECT_EQ(HoveredUnit, AsUnit(own));
    options.update_while_paused = 0;
    Over(40, 40);
    Tick();
    // The cursor is over the enemy by now; the hover is neither moved nor cleared.
    EXPECT_EQ(HoveredUnit, AsUnit(own));  // untouched
}

TEST_F(InputController, TheMapScreenDragsButClicksNoUnits) {
    screen = MapScreenId;
    Over(20, 20);
    // The cursor is over the own unit, yet the press starts a box, for this screen picks no units.
    inject::PressButton(0);
    Tick();
    EXPECT_EQ(controller->dragFlag, 1);
    EXPECT_EQ(HoveredUnit, nullptr);
    inject::ReleaseButton(0);
    Tick();
    EXPECT_EQ(FocusedUnit, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"show", "hide", "box select"}));
}

}  // namespace

namespace {

// A soldier's own figure under the cursor: the pick ray hits the model in
// use, and the game's UnitOfModel answers its unit.
TEST_F(InputController, APickRayThroughAFigureHoversItsUnit) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    // An unset variable fails the test, while a folder without the built figure skips it.
    ASSERT_NE(dir, nullptr);
    if (!std::filesystem::exists(std::filesystem::path(dir) / "models" / "unit_dff" / "1001.dff"))
        GTEST_SKIP() << "the figures are not built";
    ::setenv("QOVA_INSTALL_PATH", dir, 1);
    // Cleared after each change of the variable, here and at the end, so that no path worked out
    // under the old value stays in use.
    win::ClearPathCache();
    TheInputHooks.unitOfModel = nullptr;  // the game's own answer
    soldier man;
    // Ten units from both plates, so a hit here can come only from the figure or the ground.
    man.position = {30, 0, 30};
    man.facing = 0;
    // Matches the index the instance is loaded under, which makes it the model in use.
    man.model_slot = 1;
    LoadUnitModelInstance(man, 1, 1001, -1);
    ASSERT_NE(man.model_instances[1], nullptr);
    ShowUnitModelInstance(man, true);
    PlaceUnitModelInstance(man);
    constexpr int kSlot = MaxUnits - 1;
    unit_table[kSlot] = &man;
    Over(30, 30);
    Tick();
    EXPECT_EQ(HoveredUnit, &man);
    // Four units off in x and z is past the figure, so the hover must clear.
    Over(34, 34);
    Tick();
    EXPECT_EQ(HoveredUnit, nullptr);
    // The table must not keep the address of a local soldier after the test.
    unit_table[kSlot] = nullptr;
    UnloadUnitModelInstance(man, 1);
    HoveredUnit = nullptr;
    ::unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

}  // namespace

namespace {

// F12 toggles the debug territory switch only while the debug flag is set.
TEST_F(InputController, F12TogglesTheDebugTerritoryOnlyInDebugMode) {
    QAI::DebugTerritorySwitch = 0;
    struct Step {
        uint8_t debug;
        // The switch carries over from row to row: 0, 1, 0, 0, 1. The fourth row shows that a
        // press without the flag is ignored, not held back.
        uint8_t switch_after;
    } steps[] = {{0, 0}, {1, 1}, {1, 0}, {0, 0}, {1, 1}};
    for (const Step& s : steps) {
        ShellDebugFlag = s.debug;
        // Both fall within one tick and count as one press, so the switch flips once.
        inject::PressKey(input::key::F12);
        inject::ReleaseKey(input::key::F12);
        Tick();
        EXPECT_EQ(QAI::DebugTerritorySwitch, s.switch_after) << int(s.debug);
    }
    // A tick without a press leaves it.
    Tick();
    EXPECT_EQ(QAI::DebugTerritorySwitch, 1);
    ShellDebugFlag = 0;
    QAI::DebugTerritorySwitch = 0;
}

}  // namespace
