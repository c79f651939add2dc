// Battle messages: the text, subject and priority each event queues for the
// player it concerns, and the voice cue it plays on every machine.
#include "support/single_players.h"
#include "simulation/battle_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/options.h"
#include "core/random.h"
#include "message_fixture.h"
#include "shell/test_switches.h"

namespace {

// The recorded variants of the cue kinds the events use.
const std::map<int, std::array<int, 3>> CueIds = {
    {1, {1000, 1001, 1002}}, {2, {1003, 1004, 1005}}, {3, {1006, 1007, 1008}}, {4, {1009, 1010, 1011}},
    {5, {1012, 1013, 1014}}, {6, {1015, 1016, 1017}}, {18, {1101, 1101, 1101}}, {19, {1102, 1102, 1102}},
    {20, {1103, 1103, 1103}}, {21, {1104, 1105, 1106}}, {22, {1107, 1108, 1109}}, {23, {1110, 1111, 1112}},
    {24, {1113, 1114, 1115}}, {25, {1116, 1117, 1118}}, {26, {1119, 1120, 1121}}, {27, {1122, 1123, 1124}},
    {28, {1125, 1126, 1127}}, {29, {1128, 1129, 1130}}, {30, {1131, 1131, 1131}}, {31, {1132, 1132, 1132}},
    {34, {1135, 1135, 1135}}, {35, {1136, 1136, 1136}}, {36, {1137, 1137, 1137}}, {37, {1200, 1200, 1200}},
    {38, {1201, 1201, 1201}}, {39, {1202, 1202, 1202}}, {40, {1203, 1203, 1203}}, {41, {1204, 1204, 1204}},
    {42, {1205, 1205, 1205}}, {43, {1206, 1206, 1206}}, {44, {1116, 1117, 1116}}, {45, {1119, 1120, 1119}},
    {46, {1125, 1125, 1125}},
};

// What an event is posted about.
enum Subject { Side0, Side1, OwnSquad, EnemySquad, Lorry, Gun, OwnMan, EnemyMan, LorryVehicle, GunVehicle };

// One posting and what must come of it. The members with defaults stand last, so a row of the
// table spells out only as many of them as it needs to change.
struct Row {
    int type;
    Subject subject;
    int local_side;
    const char* text;  // null: nothing is queued
    int priority;
    int cue;  // 0: none
    const char* voice = "";  // the nation folder of the cue
    int morale = 0;          // the squad's morale state
    // The default is -1 rather than 0 because 0 is itself a class under test: the last row sets it
    // and expects no cue.
    int armour = -1;         // the gun's armour class, when changed
    // Copied to all_locations_win before the posting. One row clears it, and there a type 4 event
    // queues nothing.
    bool all_locations = true;
};

// A battle with two groups on each side, one man in each squad and one vehicle for the lorry and
// the gun. The four groups have four different army codes (1, 4, 2 and 0), so a cue spoken with
// the wrong group's army shows up as a wrong nation folder.
class Messages : public MessageFixture {
protected:
    SinglePlayers players_;
    // The order matters: the base fixture comes first, then the groups, and only then the vehicles
    // and men, which copy index, side and army code from their group.
    void SetUp() override {
        MessageFixture::SetUp();
        options_.SetDefaults();
        // The global points into this fixture, so it has to be cleared before the fixture is
        // destroyed; TearDown does that.
        TheOptions = &options_;
        // Built in table order: the local player's first group is the squad.
        squad_ = &NewGroup(0, 0, 1);
        squad_->owning_player = 0;
        enemy_ = &NewGroup(0, 1, 4);
        enemy_->owning_player = 1;
        lorry_ = &NewGroup(3, 0, 2);
        gun_ = &NewGroup(2, 1, 0);
        lorry_vehicle_ = MakeVehicle(*lorry_, 2);
        gun_vehicle_ = MakeVehicle(*gun_, 1);
        own_man_ = MakeMan(*squad_, "Pvt Baker");
        enemy_man_ = MakeMan(*enemy_, "Gefr Krause");
    }
    // Drops the pointer to options_ before the base fixture is taken down, so nothing run from
    // there on reads the options through it.
    void TearDown() override {
        TheOptions = nullptr;
        MessageFixture::TearDown();
    }

    // Takes a free slot of the vehicle table and ties the vehicle to its group. The index is set
    // to the slot because Post names a vehicle by that index.
    vehicle* MakeVehicle(full_group& g, int armour) {
        const int32_t slot = battle->new_vehicle();
        vehicle& v = *vehicle_table[slot];
        v.index = slot;
        v.group = g.index;
        v.side = g.side;
        // The group's army code, which the vehicle rows expect to hear as the nation of the cue: 2
        // for the lorry gives "Can", 0 for the gun gives "Amr".
        v.more_indices[1] = g.army_code;
        v.armour_class = armour;
        // Differs from a man's {3, 0, 3} and from the {1, 0, 1} where the squad's cue is expected,
        // so a position tells which subject it was taken from.
        v.hull_position = {2, 0, 2};
        return &v;
    }
    // Adds a rifleman on the group's side and gives him the group's index and army code, since a
    // unit's cue speaks with the unit's own army.
    soldier* MakeMan(full_group& g, const char* name) {
        soldier& unit = NewUnit(kRifleman, false, g.side);
        unit.group = g.index;
        unit.nation = g.army_code;
        unit.position = {3, 0, 3};
        // Copies at most one character less than the field holds and pads a shorter name with
        // zeros, so the field's last byte stays as NewUnit left it.
        std::strncpy(unit.facts.name, name, sizeof unit.facts.name - 1);
        return &unit;
    }

    // Sends the event through the entry point that fits the subject: a side event takes the side
    // number, the others take an index into the group, unit or vehicle table. The result is the
    // log's own answer, which says the event was accepted, not that a message was queued.
    bool Post(int type, Subject s) {
        battle_message_log& log = battle->messages;
        switch (s) {
        case Side0: return log.post_battle_event(type, 0);
        case Side1: return log.post_battle_event(type, 1);
        case OwnSquad: return log.post_group_event(type, squad_->index);
        case EnemySquad: return log.post_group_event(type, enemy_->index);
        case Lorry: return log.post_group_event(type, lorry_->index);
        case Gun: return log.post_group_event(type, gun_->index);
        case OwnMan: return log.post_soldier_event(type, own_man_->index);
        case EnemyMan: return log.post_soldier_event(type, enemy_man_->index);
        case LorryVehicle: return log.post_vehicle_event(type, lorry_vehicle_->index);
        case GunVehicle: return log.post_vehicle_event(type, gun_vehicle_->index);
        }
        // Reached only with a value outside the enumeration, as each subject returns from the
        // switch.
        return false;
    }
    // The subject number expected on the queued message. A man's or vehicle's event is filed under
    // his or its group, not under the unit's or vehicle's own index.
    int SubjectGroup(Subject s) const {
        switch (s) {
        case OwnSquad: case OwnMan: return squad_->index;
        case EnemySquad: case EnemyMan: return enemy_->index;
        case Lorry: case LorryVehicle: return lorry_->index;
        case Gun: case GunVehicle: return gun_->index;
        // The two sides belong to no group, and their messages carry -1.
        default: return -1;
        }
    }

    QV_AI::AIOptionsC options_;
    // Filled by SetUp and not owned here. Tests read the indices through them and change state
    // such as morale or armour class between postings.
    full_group* squad_ = nullptr;
    full_group* enemy_ = nullptr;
    full_group* lorry_ = nullptr;
    full_group* gun_ = nullptr;
    vehicle* lorry_vehicle_ = nullptr;
    vehicle* gun_vehicle_ = nullptr;
    soldier* own_man_ = nullptr;
    soldier* enemy_man_ = nullptr;
};

// clang-format off
const Row Rows[] = {
    // Side events; their cues speak with the local player's army (the squad's, Brit).
    {0, Side0, 0, "The battle has begun!", 1, 0},
    {0, Side1, 1, "The battle has begun!", 1, 0},
    {1, Side1, 0, "The battle has ended!", 1, 0},
    {2, Side0, 0, "Allied forces captured a victory location!", 2, 0},
    {2, Side1, 0, nullptr, 0, 0},
    {3, Side1, 1, "Axis forces lost a victory location!", 2, 0},
    {3, Side0, 1, nullptr, 0, 0},
    {4, Side1, 0, "Axis forces captured all victory locations!", 4, 0},
    {4, Side0, 0, nullptr, 0, 0, "", 0, -1, false},
    {5, Side1, 1, "Axis artillery barrage called in!", 2, 38, "Brit"},
    {5, Side1, 0, nullptr, 0, 38, "Brit"},
    {6, Side0, 0, "Allied air attack called in!", 2, 40, "Brit"},
    {7, Side0, 0, "Allied naval barrage called in!", 2, 42, "Brit"},
    {8, Side0, 1, "Axis artillery barrage incoming!", 3, 37, "Brit"},
    {8, Side0, 0, nullptr, 0, 37, "Brit"},
    {9, Side1, 0, "Allied air attack incoming!", 3, 39, "Brit"},
    {10, Side1, 0, "Allied naval barrage incoming!", 3, 41, "Brit"},
    // Group events, in the group's army (the squad's Brit, the enemy's Ger).
    {11, OwnSquad, 0, "Squad is broken.", 2, 25, "Brit"},
    {11, EnemySquad, 0, nullptr, 0, 25, "Ger"},
    {12, OwnSquad, 0, "Squad is routed.", 2, 26, "Brit"},
    {13, OwnSquad, 0, "Squad is rallied.", 2, 27, "Brit"},
    {14, OwnSquad, 0, "Squad has surrendered.", 3, 29, "Brit"},
    {15, OwnSquad, 0, "Squad is berserk.", 2, 28, "Brit"},
    {16, OwnSquad, 0, "Squad is no longer berserk.", 2, 0},
    {17, OwnSquad, 0, "Squad destroys target.", 2, 0},
    {18, OwnSquad, 0, "Squad is destroyed.", 3, 0},
    {19, OwnSquad, 0, "Squad under fire.", 0, 0},
    {20, OwnSquad, 0, "Squad taking losses.", 2, 0},
    {21, OwnSquad, 0, "Squad has triggered a mine!", 1, 43, "Brit"},
    {22, OwnSquad, 0, "Squad at objective.", 1, 0},
    {23, OwnSquad, 0, "Squad defending.", 1, 0},
    {24, OwnSquad, 0, "Squad ordered to assault.", 1, 1, "Brit"},
    {25, OwnSquad, 0, "Squad ordered to move.", 1, 2, "Brit"},
    {26, OwnSquad, 0, "Squad ordered to sneak.", 0, 3, "Brit"},
    {27, OwnSquad, 0, "Squad ordered to deploy.", 1, 0},
    {28, OwnSquad, 0, "Squad ordered to defend.", 1, 4, "Brit"},
    {29, OwnSquad, 0, "Squad ordered to attack.", 1, 5, "Brit"},
    {30, OwnSquad, 0, "Squad ordered to fire smoke.", 0, 6, "Brit"},
    {23, Lorry, 0, "Lorry defending.", 1, 0},
    {23, Gun, 0, nullptr, 0, 0},
    // Order replies of a group that is not steady.
    {25, OwnSquad, 0, "Squad is broken.  Ignoring order.", 1, 44, "Brit", 1},
    {25, OwnSquad, 0, "Squad is berserk.  Ignoring order.", 1, 46, "Brit", 2},
    {25, OwnSquad, 0, "Squad is routed.  Ignoring order.", 1, 45, "Brit", 3},
    {25, OwnSquad, 0, "Squad has surrendered.  Ignoring order.", 1, 26, "Brit", 4},
    {25, OwnSquad, 0, "Squad is destroyed.  Ignoring order.", 1, 26, "Brit", 5},
    {25, OwnSquad, 0, "Squad is broken.  Ignoring order.", 1, 25, "Brit", 7},
    {30, OwnSquad, 0, "Squad is routed.  Ignoring order.", 0, 45, "Brit", 3},
    {11, OwnSquad, 0, "Squad is broken.", 2, 25, "Brit", 3},
    // Unit events, in the unit's army.
    {31, OwnMan, 0, "Pvt Baker is wounded.", 1, 24, "Brit"},
    {32, OwnMan, 0, "Pvt Baker is incapacitated.", 1, 23, "Brit"},
    {33, OwnMan, 0, "Pvt Baker is dead.", 0, 23, "Brit"},
    {34, OwnMan, 0, "Pvt Baker is low on ammo.", 1, 21, "Brit"},
    {35, OwnMan, 0, "Pvt Baker is out of ammo.", 2, 22, "Brit"},
    {33, EnemyMan, 0, nullptr, 0, 23, "Ger"},
    {33, EnemyMan, 1, "Gefr Krause is dead.", 0, 23, "Ger"},
    // Vehicle events: a lorry group (category 11) takes the first cue, the
    // gun (category 14) goes by its armour class.
    {36, LorryVehicle, 0, "Lorry is damaged.", 2, 19, "Can"},
    {37, LorryVehicle, 0, "Lorry is immobilized.", 3, 18, "Can"},
    {38, LorryVehicle, 0, nullptr, 0, 20, "Can"},
    {36, GunVehicle, 1, "Gun is damaged.", 2, 30, "Amr"},
    {37, GunVehicle, 1, "Gun is immobilized.", 3, 30, "Amr"},
    {38, GunVehicle, 1, nullptr, 0, 31, "Amr"},
    {36, GunVehicle, 0, nullptr, 0, 35, "Amr", 0, 2},
    {37, GunVehicle, 1, "Gun is immobilized.", 3, 34, "Amr", 0, 2},
    {38, GunVehicle, 1, nullptr, 0, 36, "Amr", 0, 2},
    {36, GunVehicle, 1, "Gun is damaged.", 2, 0, "", 0, 3},
    {38, GunVehicle, 1, nullptr, 0, 0, "", 0, 0},
};
// clang-format on

TEST_F(Messages, EachEventQueuesItsTextForItsPlayerAndPlaysItsCue) {
    // One flag for each event type from 0 to 38, set as the rows are run and checked after the
    // loop.
    bool seen[39] = {};
    for (const Row& r : Rows) {
        seen[r.type] = true;
        const std::string where = "type " + std::to_string(r.type) + " subject " + std::to_string(r.subject) +
                                  " local " + std::to_string(r.local_side) + " morale " + std::to_string(r.morale);
        // Everything a row can vary is written again for each row, so no setting leaks into the
        // next one. The local side decides who is told: type 33 about the enemy's man queues a
        // text with local side 1 and none with 0, while the cue plays in both cases.
        options_.side = r.local_side;
        options_.all_locations_win = r.all_locations;
        // The state turns an order event into a refusal but leaves a report of the state itself
        // alone: with state 3, type 25 reads "Squad is routed.  Ignoring order." while type 11
        // still reads "Squad is broken."
        squad_->orders.morale.state = r.morale;
        // A row without a class of its own gets 1, the class SetUp gave the gun, which undoes what
        // an earlier row set.
        gun_vehicle_->armour_class = r.armour >= 0 ? r.armour : 1;

        // The one kit draw the cue takes, seen beforehand.
        SeedKitRand(77);
        // Seeding again with the same number makes the cue's draw repeat this one, and it also
        // sets the draw count back to 0 for the checks below.
        const uint32_t draw = DrawKitRand();
        SeedKitRand(77);
        // The capture must begin before the posting, because the voices played are read back from
        // the debug output.
        win::DebugOutputCapture log;
        // Rows that expect no text are accepted too: an event that does not concern the local
        // player is still a valid one.
        ASSERT_TRUE(Post(r.type, r.subject)) << where;

        QV_Util::String text;
        // Neither -9 is a value the queue accepts (subjects start at -1, priorities at 0), so an
        // out value that was not filled in fails the comparison.
        int32_t subject = -9, priority = -9;
        if (r.text) {
            ASSERT_TRUE(battle->messages.pop_message(text, subject, priority)) << where;
            EXPECT_EQ(text.ToUtf8(), r.text) << where;
            EXPECT_EQ(subject, SubjectGroup(r.subject)) << where;
            EXPECT_EQ(priority, r.priority) << where;
        }
        // Checks that a row with a text queued exactly one message and a row without queued none.
        // It also means the next row starts with an empty queue.
        EXPECT_FALSE(battle->messages.pop_message(text, subject, priority)) << where << ": " << text.ToUtf8();

        const std::vector<PlayedVoice> played = VoicesIn(log.Text());
        // A silent event must not take a draw either, as an extra one would shift the random
        // numbers that follow.
        if (r.cue == 0) {
            EXPECT_TRUE(played.empty()) << where;
            EXPECT_EQ(KitRandomDrawCount, 0u) << where;
            continue;
        }
        EXPECT_EQ(KitRandomDrawCount, 1u) << where;
        ASSERT_EQ(played.size(), 1u) << where;
        // The remainder of the draw picks the variant: for cue 25 a draw of 77 would leave 2 and
        // so play 1118. Looking the cue up with at() makes a row naming an unlisted kind fail
        // instead of adding an empty entry.
        EXPECT_EQ(played[0], (PlayedVoice{r.voice, CueIds.at(r.cue)[draw % 3]}))
            << where << ": played " << played[0].folder << " " << played[0].id;
    }
    // Guards the table itself: an event type that loses its last row is reported here rather than
    // going untested unnoticed.
    for (int type = 0; type <= 38; ++type) EXPECT_TRUE(seen[type]) << "type " << type << " has no row";
}

// Reads the cues from the display seam instead of the debug output, which gives their position,
// nation and flags. A side event has no place on the map, so it sounds at the eye, while the
// group's cue stays at the group even with a camera present.
TEST_F(Messages, SideCuesSpeakAtTheCameraAndGroupCuesAtTheGroup) {
    options_.side = 0;
    // The local side is set in the player manager as well as in the options, since the army that
    // speaks a side cue is found through the local player's side.
    SinglePlayers::SetLocalSide(0);
    RecordingDisplay display;
    DisplaySeamScope scope(&display);
    struct Case {
        bool camera;
        int type;
        Subject subject;
        Vec3 at;
        int cue;
    };
    const Case cases[] = {
        {true, 5, Side0, {30, 5, -40}, 38},
        {false, 5, Side0, {0, 0, 0}, 38},  // no camera: at the origin
        {true, 11, OwnSquad, {1, 0, 1}, 25},
    };
    for (const Case& c : cases) {
        display.Clear();
        display.has_eye = c.camera;
        // The eye is set even where has_eye is false, so the case that expects the origin proves
        // that the flag is obeyed and not just that the eye was zero.
        display.eye = {30, 5, -40};
        SeedKitRand(5);
        const uint32_t draw = DrawKitRand();
        SeedKitRand(5);
        ASSERT_TRUE(Post(c.type, c.subject)) << c.type;
        ASSERT_EQ(display.sounds.size(), 1u) << c.type;
        const RecordedSound& s = display.sounds[0];
        EXPECT_EQ(s.id, CueIds.at(c.cue)[draw % 3]) << c.type;
        EXPECT_EQ(s.at.x, c.at.x) << c.type;
        EXPECT_EQ(s.at.y, c.at.y) << c.type;
        EXPECT_EQ(s.at.z, c.at.z) << c.type;
        // 1 is the army code the squad was built with. The side events arrive at it through the
        // local player, the group event directly.
        EXPECT_EQ(s.nation, 1) << "the squad's army speaks";
        EXPECT_FALSE(s.looped);
        EXPECT_TRUE(s.take_oldest);
        EXPECT_EQ(KitRandomDrawCount, 1u) << "the variant is drawn on the battle's side";
    }
    // Outside a running battle no cue is drawn or played.
    battle->running = false;
    // Forgets the last case's sound, so the check for no sounds sees only the posting that
    // follows.
    display.Clear();
    SeedKitRand(5);
    ASSERT_TRUE(Post(11, OwnSquad));
    EXPECT_TRUE(display.sounds.empty());
    EXPECT_EQ(KitRandomDrawCount, 0u);
}

// Tries each entry point with the types just outside its range and with bad indices. The ranges
// are 0 to 10 for sides, 11 to 30 for groups, 31 to 35 for units and 36 to 38 for vehicles, so a
// valid type sent to the wrong entry point is refused too.
TEST_F(Messages, InvalidTypesAndSubjectsChangeNothing) {
    // Slot 200 lies inside the tables but was not filled by the fixture, which tests the check for
    // an empty slot apart from the check of the index range.
    const int empty_group = 200, empty_unit = 200, empty_vehicle = 200;
    battle_message_log& log = battle->messages;
    SeedKitRand(3);
    win::DebugOutputCapture audio_log;
    // The postings run while this array is being built, so the seeding and the capture have to
    // stand above it.
    const struct {
        const char* what;
        bool posted;
    } cases[] = {
        {"side -1", log.post_battle_event(-1, 0)},
        {"side 11", log.post_battle_event(11, 0)},
        {"group 10", log.post_group_event(10, squad_->index)},
        {"group 31", log.post_group_event(31, squad_->index)},
        {"group index -1", log.post_group_event(11, -1)},
        {"group index 280", log.post_group_event(11, 280)},
        {"empty group slot", log.post_group_event(11, empty_group)},
        {"unit 30", log.post_soldier_event(30, own_man_->index)},
        {"unit 36", log.post_soldier_event(36, own_man_->index)},
        {"unit index -1", log.post_soldier_event(31, -1)},
        {"unit index 280", log.post_soldier_event(31, 280)},
        {"empty unit slot", log.post_soldier_event(31, empty_unit)},
        {"vehicle 35", log.post_vehicle_event(35, lorry_vehicle_->index)},
        {"vehicle 39", log.post_vehicle_event(39, lorry_vehicle_->index)},
        {"vehicle index -1", log.post_vehicle_event(36, -1)},
        {"vehicle index 280", log.post_vehicle_event(36, 280)},
        {"empty vehicle slot", log.post_vehicle_event(36, empty_vehicle)},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.posted) << c.what;
    // A refusal must leave no trace: no message, no draw and no voice from the whole list.
    EXPECT_EQ(log.message_count(), 0);
    EXPECT_EQ(KitRandomDrawCount, 0u);
    EXPECT_TRUE(VoicesIn(audio_log.Text()).empty());
}

// Takes both ends of each range and the first value beyond: subjects from -1, meaning no group, to
// 279, and priorities from 0 to 4.
TEST_F(Messages, QueueRefusesSubjectsOutsideTheGroupTableAndPrioritiesOutside0To4) {
    battle_message_log& log = battle->messages;
    const QV_Util::String line("line");
    const struct {
        int subject, priority;
        bool queued;
    } cases[] = {
        {-1, 0, true}, {0, 4, true}, {279, 2, true}, {-2, 1, false}, {280, 1, false},
        {0, -1, false}, {0, 5, false},
    };
    int expected = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(log.queue_message(line, c.subject, c.priority), c.queued) << c.subject << " " << c.priority;
        // Adds 1 for an accepted message and 0 for a refused one, so the count goes 1, 2, 3 and
        // then stays at 3.
        expected += c.queued;
        EXPECT_EQ(log.message_count(), expected);
    }
}

// The first message has priority 1 and the second 4, yet the first comes out first: the queue goes
// by age, not by priority.
TEST_F(Messages, PoppingOffersTheOldestAndLeavesTheOutValuesAloneWhenEmpty) {
    battle_message_log& log = battle->messages;
    log.queue_message(QV_Util::String("first"), 3, 1);
    log.queue_message(QV_Util::String("second"), -1, 4);
    QV_Util::String text("kept");
    int32_t subject = 17, priority = 9;
    ASSERT_TRUE(log.pop_message(text, subject, priority));
    EXPECT_EQ(text.ToUtf8(), "first");
    EXPECT_EQ(subject, 3);
    EXPECT_EQ(priority, 1);
    ASSERT_TRUE(log.pop_message(text, subject, priority));
    EXPECT_EQ(text.ToUtf8(), "second");
    // The successful pops overwrote all three, so they get recognisable values again before the
    // pop that must not touch them.
    text = QV_Util::String("kept");
    subject = 17;
    priority = 9;
    EXPECT_FALSE(log.pop_message(text, subject, priority));
    EXPECT_EQ(text.ToUtf8(), "kept");
    EXPECT_EQ(subject, 17);
    EXPECT_EQ(priority, 9);
}

// The messages a, b, c and d take four serials in a row. Clearing does not wind the count back, so
// c gets first + 2 although a and b are gone.
TEST_F(Messages, SerialsKeepCountingAcrossClearsAndBattles) {
    battle->messages.queue_message(QV_Util::String("a"), -1, 0);
    const int32_t first = battle->messages.peek_message()->serial;
    battle->messages.queue_message(QV_Util::String("b"), -1, 0);
    battle->messages.clear_messages();
    EXPECT_EQ(battle->messages.message_count(), 0);
    battle->messages.queue_message(QV_Util::String("c"), -1, 0);
    EXPECT_EQ(battle->messages.peek_message()->serial, first + 2);
    // A second log (another battle) goes on from the same count.
    battle_message_log other;
    // The new log is empty but shares the count, so its first message gets first + 3 and not a
    // fresh start.
    other.queue_message(QV_Util::String("d"), -1, 0);
    EXPECT_EQ(other.peek_message()->serial, first + 3);
}

TEST_F(Messages, NamesAreCutAndAMissingTextIsEmpty) {
    // A name that fills its whole field has no terminator: 27 characters are read.
    std::memset(own_man_->facts.name, 'x', sizeof own_man_->facts.name);
    ASSERT_TRUE(battle->messages.post_soldier_event(33, own_man_->index));
    EXPECT_EQ(battle->messages.peek_message()->text.ToUtf8(), std::string(27, 'x') + " is dead.");
    battle->messages.clear_messages();

    // Empties the part that type 11 puts after the group's name. The array starts at
    // FirstBattleTextId, hence the subtraction. The event is still accepted and its message
    // shrinks to "Squad".
    BattleTexts[229 - FirstBattleTextId] = QV_Util::String();
    ASSERT_TRUE(battle->messages.post_group_event(11, squad_->index));
    EXPECT_EQ(battle->messages.peek_message()->text.ToUtf8(), "Squad");
    // Puts the emptied text back, which the next line confirms; the table outlives this test, so
    // later ones need it whole.
    load_battle_message_texts();
    EXPECT_EQ(battle_text(229).ToUtf8(), " is broken.");
    EXPECT_TRUE(battle_text(221).Empty());
    EXPECT_TRUE(battle_text(263).Empty());
}

// Without a sound device the cue still takes its draw, which both machines
// of a two-player game must take alike; before the battle runs it takes none.
TEST_F(Messages, CuesDrawOnceEachWhileTheBattleRunsEvenWithAudioClosed) {
    close_audio();
    SeedKitRand(3);
    // One event of each sort (side, group, unit and vehicle), so all four entry points are held to
    // the same count.
    const struct {
        int type;
        Subject subject;
    } cues[] = {{5, Side0}, {11, EnemySquad}, {33, OwnMan}, {38, LorryVehicle}};
    uint64_t draws = 0;
    for (const auto& c : cues) {
        ASSERT_TRUE(Post(c.type, c.subject)) << c.type;
        // The expected count rises before the comparison, so the four postings must leave it at 1,
        // 2, 3 and 4.
        EXPECT_EQ(KitRandomDrawCount, ++draws) << c.type;
    }
    ASSERT_TRUE(Post(19, OwnSquad));
    EXPECT_EQ(KitRandomDrawCount, draws) << "type 19 has no cue";

    battle->running = false;
    // The same four events are still accepted once the battle is stopped, but the count must stay
    // at 4.
    for (const auto& c : cues) ASSERT_TRUE(Post(c.type, c.subject));
    EXPECT_EQ(KitRandomDrawCount, draws);
}

TEST_F(Messages, SideCuesNeedALocalArmyAndPlayCuesRefuseOtherArmies) {
    // Without a group on the local player's side there is no army to speak.
    QAI::CPlayerManager::SetPlayerSide(0, 2);
    SeedKitRand(3);
    // The event itself is valid and is accepted; only its cue is dropped, and before the draw is
    // taken.
    ASSERT_TRUE(battle->messages.post_battle_event(5, 0));
    EXPECT_EQ(KitRandomDrawCount, 0u);
    const Vec3 origin{0, 0, 0};
    // Army codes run from 0 to 4. The values on either side are refused without a draw, and the
    // two end values are then accepted with one draw each, which makes the final count 2.
    EXPECT_FALSE(battle->messages.play_cue(25, -1, origin));
    EXPECT_FALSE(battle->messages.play_cue(25, 5, origin));
    EXPECT_EQ(KitRandomDrawCount, 0u);
    EXPECT_TRUE(battle->messages.play_cue(25, 4, origin));
    EXPECT_TRUE(battle->messages.play_cue(25, 0, origin));
    EXPECT_EQ(KitRandomDrawCount, 2u);
}

}  // namespace

namespace {
// Kept outside the test because the observer is a plain function and has no object to store its
// lines in.
std::vector<std::string> g_traced;
void Traced(const std::string& line) { g_traced.push_back(line); }
}  // namespace

// Only the local side's group events reach the message panel, but the
// game's trace follows both sides, with the text the event reads.
TEST_F(Messages, GroupEventsOfBothSidesReachTheTraceAndOnlyTheLocalSidesTheQueue) {
    options_.side = 0;
    // The list outlives a single run of the test, so lines left from an earlier run would spoil
    // the exact comparison below.
    g_traced.clear();
    SetTraceObserverForTest(&Traced);
    battle_message_log& log = battle->messages;
    // Accepted although nothing is queued: the enemy's event shows only in the trace.
    EXPECT_TRUE(Post(19, EnemySquad));
    EXPECT_EQ(log.message_count(), 0);
    EXPECT_TRUE(Post(19, OwnSquad));
    EXPECT_EQ(log.message_count(), 1);
    // Detached before the comparison so that later tests do not add to the list. The checks above
    // do not leave the test on failure, so this line is reached even when one of them fails.
    SetTraceObserverForTest(nullptr);
    // The lines stand in the order of posting, the enemy's first, and each names the side and the
    // group's index before the text.
    EXPECT_EQ(g_traced, (std::vector<std::string>{
                            "group event side 1 group " + std::to_string(enemy_->index) + ": Squad under fire.",
                            "group event side 0 group " + std::to_string(squad_->index) + ": Squad under fire.",
                        }));
}
