#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/flag_fixtures.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "battlefield/victory_flags.h"
#include "core/random.h"
#include "kit/kit.h"
#include "shell/battle_seam.h"
#include "win/message_box.h"

namespace {

// The battle as the flags see it: its locations, the ownership map's
// answer, and what the flags posted and marked.
class FakeBattle : public GameBattleLockStep, public VictoryFlagsBattle {
public:
    // Registers one object behind both global hooks, so only one FakeBattle can be in effect at a
    // time; the destructor clears both, so no later test reaches a dead object.
    FakeBattle() {
        SetBattleLockStep(this);
        SetVictoryFlagsBattle(this);
    }
    ~FakeBattle() override {
        SetBattleLockStep(nullptr);
        SetVictoryFlagsBattle(nullptr);
    }

    bool CampaignCurrent() override { return campaign; }
    int32_t LocationCount() override { return int32_t(locations.size()); }
    Location GetLocation(int32_t i) override { return locations.at(size_t(i)); }
    // The same answer for any cell, so a test sets the starting owner of all its locations with
    // one field.
    int32_t CellOwner(int32_t, int32_t) override { return owner; }
    void MarkCell(int32_t x, int32_t z, uint8_t flags) override {
        // A set drops repeats: tests can tell which cells were marked, not how often.
        marked.insert({x, z});
        EXPECT_EQ(flags, 31);
    }
    bool BattleRunning() override { return running; }
    void PostBattleEvent(int32_t type, int32_t side) override {
        // Types 2 and 3 become words; another type keeps its number, so an unexpected event shows
        // up readably in a failed comparison.
        events.push_back((type == 2 ? "captured " : type == 3 ? "lost " : "event " + std::to_string(type) + " ") +
                         std::to_string(side));
    }

    bool campaign = true;
    bool running = true;
    int32_t owner = 2;
    std::vector<Location> locations;
    std::set<std::pair<int32_t, int32_t>> marked;
    std::vector<std::string> events;
};

// A 40 x 40 terrain map: 10 x 10 sectors, no units, so a sector's owner is
// whatever its byte says.
class VictoryFlagsTest : public testing::Test {
protected:
    VictoryFlagsTest() : install_("victory_flags") {
        terrain_.width = terrain_.depth = 40;
        terrain_.width_f = terrain_.depth_f = 40.0f;
        terrain_.cell_count = 1600;
        sectors_.build(&terrain_, &regions_);
        TheSectorMap = &sectors_;
        TheSectorUnits = nullptr;
        // Each file's animation length names it.
        float duration = 1.0f;
        // The first digit is the shown owner, the second is 1 for values above 2. Lengths run 1 to
        // 6 seconds in this order, so a 5 second animation can only be vflag_20.
        for (const char* name : {"vflag_00", "vflag_01", "vflag_10", "vflag_11", "vflag_20", "vflag_21"}) {
            flag_test::WriteModel(install_.Flags() / (std::string(name) + ".dff"), 1);
            flag_test::WriteAnimation(install_.Flags() / (std::string(name) + ".anm"), duration);
            duration += 1.0f;
        }
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while
    // sectors_ still exists.
    ~VictoryFlagsTest() override { TheSectorMap = nullptr; }

    // Returns a reference, so tests change a sector's holder by assigning to it.
    uint8_t& OwnerByte(int32_t sector) { return sectors_.cells[size_t(sector)].owner; }

    flag_test::ScratchInstallation install_;
    terrain_map terrain_;
    sector_map sectors_;
    region_map regions_;
    FakeBattle battle_;
};

// The model file a flag shows, without its folder.
std::string ModelFile(const VictoryFlagsClass::Flag& flag) {
    std::string name = flag.model.GetName();
    // Without a backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name
    // comes back.
    return name.substr(name.find_last_of('\\') + 1);
}

}  // namespace

TEST_F(VictoryFlagsTest, OwnersInTurnPostEventsToTheSidesAndShowTheLocalSideOnlyItsOwn) {
    battle_.locations = {{2, 3, 1}};
    VictoryFlagsClass flags;
    flags.ReadLocations();
    flags.Place();
    // A reference into flags, so the checks after each Update see the current state without
    // fetching the flag again.
    const VictoryFlagsClass::Flag& flag = flags.Get(0);
    ASSERT_EQ(flag.sector, 23);  // 10 sectors a row: 10 x 2 + 3
    EXPECT_EQ(ModelFile(flag), "vflag_20.dff");

    struct Step {
        uint8_t owner_byte;  // -2 is read from 254
        const char* model;
        float animation_length;  // vflag_00 1 s, vflag_20 5 s
        float time;              // 0.1 right after a reload
    } steps[] = {
        {2, "vflag_20.dff", 5.0f, 0.1f},    // unchanged
        {0, "vflag_00.dff", 1.0f, 0.1f},    // the local side took it
        {254, "vflag_20.dff", 5.0f, 0.1f},  // contested: neutral again
        {1, "vflag_20.dff", 5.0f, 0.2f},    // the enemy took it: still neutral, not reloaded
    };
    std::vector<std::string> events;
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.owner_byte));
        OwnerByte(23) = s.owner_byte;
        flags.Update(0, 0.1f);
        EXPECT_EQ(ModelFile(flag), s.model);
        ASSERT_NE(flag.animation, nullptr);
        EXPECT_EQ(flag.animation->duration, s.animation_length);
        ASSERT_NE(flag.hierarchy, nullptr);
        // A reload restarts the animation and the same Update advances it by 0.1. The last step
        // keeps its model, so its time runs on from 0.1 to 0.2.
        EXPECT_NEAR(flag.hierarchy->time, s.time, 1e-5f);
    }
    // Going from side 0 to contested gives only a loss, and from contested to side 1 only a
    // capture; the unchanged first step posts nothing.
    EXPECT_EQ(battle_.events, (std::vector<std::string>{"captured 0", "lost 0", "captured 1"}));
    EXPECT_EQ(flag.owner, 1);
    // The true holder and the displayed one differ on purpose: side 1 holds the sector, but the
    // flag looks neutral (2).
    EXPECT_EQ(flag.shown_owner, 2);
}

TEST_F(VictoryFlagsTest, TheModelVariantFollowsTheValueAndTheShownOwner) {
    struct Case {
        int32_t value, owner;
        const char* model;
        const char* animation;
    } cases[] = {
        {1, 2, "vflag_20.dff", "vflag_20.anm"}, {2, 2, "vflag_20.dff", "vflag_20.anm"},
        {3, 2, "vflag_21.dff", "vflag_21.anm"}, {9, 2, "vflag_21.dff", "vflag_21.anm"},
        {3, 0, "vflag_01.dff", "vflag_01.anm"}, {0, 1, "vflag_10.dff", "vflag_10.anm"},
    };
    // Indexed by owner, then variant, matching the fixture's lengths: value 3 with owner 0 reads
    // lengths[0][1], 2 seconds, which is vflag_01.
    const float lengths[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.owner));
        battle_.locations = {{1, 1, c.value}};
        battle_.owner = c.owner;
        VictoryFlagsClass flags;
        flags.ReadLocations();
        // No Update runs in this test, so a location starting with owner 1 is shown as 1 and gets
        // a vflag_10 model.
        EXPECT_EQ(flags.Get(0).shown_owner, c.owner);
        flags.Place();
        EXPECT_EQ(ModelFile(flags.Get(0)), c.model);
        ASSERT_NE(flags.Get(0).animation, nullptr);
        EXPECT_EQ(flags.Get(0).animation->duration, lengths[c.owner][c.value > 2 ? 1 : 0]) << c.animation;
    }
}

TEST_F(VictoryFlagsTest, ConstructionDrawsEveryHeadingFromTheKitGenerator) {
    // A seed whose 40 draws hold a 0 modulo 200.
    uint32_t seed = 1;
    std::vector<uint32_t> draws;
    for (;; ++seed) {
        SeedKitRand(seed);
        draws.clear();
        for (int i = 0; i < 40; ++i) draws.push_back(kit::Random() % 200);
        // The zero draw matters because the heading divides by the draw; the search guarantees
        // that case is exercised.
        if (std::find(draws.begin(), draws.end(), 0u) != draws.end()) break;
    }
    // Seeding again makes the constructor repeat the 40 draws just recorded. The count below must
    // cover the constructor's draws alone, not those of the search.
    SeedKitRand(seed);
    VictoryFlagsClass flags;
    EXPECT_EQ(KitRandomDrawCount, 40u);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        // A full turn divided by the draw: 4 gives about 1.5708, and 0 gives a heading of 0.
        float want = draws[size_t(i)] ? 6.2831855f / float(draws[size_t(i)]) : 0.0f;
        EXPECT_FLOAT_EQ(flags.Get(i).heading, want);
    }
}

TEST_F(VictoryFlagsTest, PlacingClaimsTheSectorAndBlocksTheCellsRoundTheLocation) {
    using Cells = std::set<std::pair<int32_t, int32_t>>;
    struct Case {
        int32_t x, z;
        int32_t sector;
        Cells cells;
    } cases[] = {
        {5, 6, 56, {{4, 5}, {4, 6}, {4, 7}, {5, 5}, {5, 6}, {5, 7}, {6, 5}, {6, 6}, {6, 7}}},
        {1, 1, 11, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},  // row and column 0 are never marked
        {0, 4, 4, {{1, 3}, {1, 4}, {1, 5}}},
        {0, 38, 38, {{1, 37}, {1, 38}, {1, 39}}},
        {0, 39, 39, {}},  // next to the grid's far edge: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        battle_.locations = {{c.x, c.z, 1}};
        battle_.owner = 1;
        // battle_ outlives each case, so cells marked by the previous one must be dropped.
        battle_.marked.clear();
        VictoryFlagsClass flags;
        flags.ReadLocations();
        flags.Place();
        // The index is 10 * x + z, so (5, 6) gives 56 and (0, 38) gives 38, while the flag's
        // position still uses z itself: 38 * 10 + 5 = 385.
        EXPECT_EQ(flags.Get(0).sector, c.sector);
        EXPECT_EQ(OwnerByte(c.sector), 1);
        EXPECT_EQ(battle_.marked, c.cells);
        // On the ground (none here, so 0) lowered by 1, in the sector's middle.
        EXPECT_EQ(flags.Get(0).location.x, c.x * 10.0f + 5.0f);
        EXPECT_EQ(flags.Get(0).location.y, -1.0f);
        EXPECT_EQ(flags.Get(0).location.z, c.z * 10.0f + 5.0f);
        EXPECT_EQ(flags.Get(0).model.GetPosition().x, c.x * 10.0f + 5.0f);
        EXPECT_EQ(flags.Get(0).model.GetHeading(), flags.Get(0).heading);
    }
}

TEST_F(VictoryFlagsTest, MoreThanFortyLocationsAndOnesOffTheGridPlaceCleanly) {
    // Distinct on-grid sectors, such as i = 13 at (3, 1), sector 31. The 41st location is one more
    // than the flags hold and is dropped.
    for (int i = 0; i < 41; ++i) battle_.locations.push_back({i % 10, i / 10, 1});
    battle_.locations[3] = {1000, 0, 1};       // far past the grid
    // Ten times this x is -20,000,000,000, beyond 32 bits, so the range check must not rest on a
    // wrapped product.
    battle_.locations[4] = {-2000000000, 5, 1};  // before it
    battle_.owner = 0;
    VictoryFlagsClass flags;
    flags.ReadLocations();
    EXPECT_EQ(flags.Count(), 40);
    flags.Place();
    EXPECT_EQ(flags.Get(3).sector, -1);
    EXPECT_EQ(flags.Get(4).sector, -1);
    for (const auto& cell : battle_.marked) {
        EXPECT_LT(cell.first, 39);
        EXPECT_LT(cell.second, 39);
    }
    // Only the 38 flags on the grid claimed their sectors.
    int claimed = 0;
    for (const grid_cell& c : sectors_.cells) claimed += c.owner == 0;
    EXPECT_EQ(claimed, 38);
    // Flags off the grid still stand and never change hands.
    EXPECT_EQ(ModelFile(flags.Get(3)), "vflag_00.dff");
    flags.Update(0, 0.1f);
    EXPECT_TRUE(battle_.events.empty());
}

TEST_F(VictoryFlagsTest, OwnersAreFollowedOnlyWhileTheBattleRunsYetFlagsAlwaysWaveAndTurn) {
    battle_.locations = {{2, 2, 1}};
    VictoryFlagsClass flags;
    flags.ReadLocations();
    flags.Place();
    const VictoryFlagsClass::Flag& flag = flags.Get(0);
    // Copied by value, because flag refers to the live object and its heading changes in Update.
    float heading = flag.heading;
    battle_.running = false;
    // Sector 22 is 10 * 2 + 2. The byte changes while the battle is stopped and is left so, to be
    // noticed once it runs again.
    OwnerByte(22) = 0;
    flags.Update(0, 0.25f);
    EXPECT_TRUE(battle_.events.empty());
    EXPECT_EQ(flag.owner, 2);
    EXPECT_NEAR(flag.hierarchy->time, 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(flag.heading, heading + 0.02f);
    EXPECT_FLOAT_EQ(flag.model.GetHeading(), heading + 0.02f);
    // The frame is scaled by 1.3 before the wrapper rebuilds its placement.
    const kit::Matrix& m = flag.model.GetClump()->frame->modelling;
    // Rotation keeps the row's length at 1, so its length is the scale alone.
    EXPECT_NEAR(std::sqrt(m.right.x * m.right.x + m.right.y * m.right.y + m.right.z * m.right.z), 1.3f, 1e-5f);

    battle_.running = true;
    flags.Update(0, 0.25f);
    // The change made during the pause is reported once, late rather than lost.
    EXPECT_EQ(battle_.events, std::vector<std::string>{"captured 0"});
}

TEST_F(VictoryFlagsTest, WithoutACampaignThereAreNoFlags) {
    battle_.campaign = false;
    battle_.locations = {{2, 2, 1}};
    VictoryFlagsClass flags;
    flags.ReadLocations();
    flags.Place();
    EXPECT_EQ(flags.Count(), 0);
    EXPECT_TRUE(battle_.marked.empty());
}

TEST_F(VictoryFlagsTest, AMissingFlagModelLeavesTheFlagBare) {
    // Value 5 with neutral owner 2 selects vflag_21. Only the model is removed; its .anm file
    // stays, yet the flag must end up without an animation too.
    std::filesystem::remove(install_.Flags() / "vflag_21.dff");
    battle_.locations = {{2, 2, 5}};
    win::MessageBoxCapture boxes;
    VictoryFlagsClass flags;
    flags.ReadLocations();
    flags.Place();
    EXPECT_EQ(flags.Get(0).model.GetClump(), nullptr);
    EXPECT_EQ(flags.Get(0).animation, nullptr);
    // Nothing is asserted afterwards: the check is that Update copes with a flag that has neither
    // clump nor animation.
    flags.Update(0, 0.1f);
}
