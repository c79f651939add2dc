// The medal event: its wire form, and where its award is given or
// ignored.
#include "network/medal_data.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "core/counted_ref.h"
#include "network/link_seam.h"
#include "network/packet_bytes.h"
#include "network/wire_round_trip.h"
#include "simulation/group_fixture.h"

namespace {

using packet_bytes::Bytes;
using QV_Net::MedalData;
using QV_Util::Ref;

Bytes MedalBytes(int32_t player, int32_t unit, int32_t award) {
    Bytes b;
    packet_bytes::EventPart(b, "MedalData", 5, -1, player);
    packet_bytes::Int32(b, unit);
    packet_bytes::Int32(b, award);
    return b;
}

// A small finished battle: side 0 with a lorry unit and two men, side 1
// with one man; side 0 allotted level 0 (kinds 1 and 2 once, 3 twice, 4
// three times), side 1 level 2 (kind 3 once).
class MedalEvent : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        lorry = &NewUnit(kLorry, true, 0);
        first = &NewUnit(kRifleman, false, 0);
        second = &NewUnit(kRifleman, false, 0);
        enemy = &NewUnit(kSchuetze, false, 1);
        ASSERT_TRUE(battle->set_medal_allotment(0, -1, 0, true));
        ASSERT_TRUE(battle->set_medal_allotment(1, -1, 2, true));
    }

    // The event run through a frame of one machine, the host (local
    // player 0) or the client (local player 1) of a two-player game.
    static void RunOn(bool host, MedalData* event) {
        net_test::Machine machine(host);
        machine.seam.networkGame = false;
        machine.manager.SetPhase(QV_Net::PhaseDebriefing);
        machine.manager.Enqueue(event);
        ASSERT_TRUE(machine.RunFrame());
    }

    int32_t Left(int side, int kind) const { return battle->medals_left(side, kind); }

    soldier* lorry = nullptr;
    soldier* first = nullptr;
    soldier* second = nullptr;
    soldier* enemy = nullptr;
};

}  // namespace

TEST(MedalWire, UnitAndKindFollowTheEventPart) {
    Ref<MedalData> medal(new MedalData(1, 37, 3));
    EXPECT_EQ(medal->GetPhase(), 5);
    EXPECT_EQ(medal->GetTurn(), -1);
    EXPECT_EQ(medal->GetPlayer(), 1);
    EXPECT_TRUE(medal->IsClientSendable());
    const Bytes bytes = net_test::WireBytes(medal.Get());
    EXPECT_EQ(bytes, MedalBytes(1, 37, 3));
    // "MedalData" and its count, the empty name, the event's 16 bytes, then
    // the unit and the kind.
    EXPECT_EQ(medal->GetStreamSize(), 13 + 4 + 16 + 8);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), medal->GetStreamSize());

    Ref<MedalData> back = net_test::ReadBack<MedalData>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPhase(), 5);
    EXPECT_EQ(back->GetTurn(), -1);
    EXPECT_EQ(back->GetPlayer(), 1);
    EXPECT_EQ(back->GetUnit(), 37);
    EXPECT_EQ(back->GetAward(), 3);

    // Cut short, the read fails.
    Bytes cut = bytes;
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(net_test::ReadBack<MedalData>(cut));
}

TEST_F(MedalEvent, TheSendingMachineChangesNothingTheOtherGivesTheAwardWithinTheAllotment) {
    // Player 0's award executes on player 0's machine (the host): nothing.
    RunOn(true, new MedalData(0, first->index, 3));
    EXPECT_EQ(first->facts.results[3], 0);
    EXPECT_EQ(Left(0, 3), 2);

    // On the client it is given, and the side has one fewer of the kind.
    RunOn(false, new MedalData(0, first->index, 3));
    EXPECT_EQ(first->facts.results[3], 1);
    EXPECT_EQ(Left(0, 3), 1);
    RunOn(false, new MedalData(0, second->index, 3));
    EXPECT_EQ(second->facts.results[3], 1);
    EXPECT_EQ(Left(0, 3), 0);
    // None of the kind left: the next changes nothing.
    first->facts.results[3] = 0;
    RunOn(false, new MedalData(0, first->index, 3));
    EXPECT_EQ(first->facts.results[3], 0);

    // The client's player 1 awards its own man on the host.
    RunOn(true, new MedalData(1, enemy->index, 3));
    EXPECT_EQ(enemy->facts.results[3], 1);
    EXPECT_EQ(Left(1, 3), 0);
}

TEST_F(MedalEvent, SlotsAndKindsNotOfTheSendersOwnMenAreIgnored) {
    const struct {
        const char* what;
        int32_t unit;
        int32_t kind;
    } cases[] = {
        {"slot 280", 280, 2},
        {"slot -1", -1, 2},
        {"an empty slot", 200, 2},
        {"a vehicle unit", -2, 2},
        {"a man of the other side", -3, 2},
        {"kind 5", -4, 5},
        {"kind 0", -4, 0},
        {"kind 6", -4, 6},
        {"kind -1", -4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t unit = c.unit == -2 ? lorry->index : c.unit == -3 ? enemy->index : c.unit == -4 ? first->index : c.unit;
        RunOn(false, new MedalData(0, unit, c.kind));
        for (const soldier* u : {lorry, first, second, enemy})
            for (int k = 0; k < 6; ++k) EXPECT_EQ(u->facts.results[k], 0) << u->index << " " << k;
        EXPECT_EQ(Left(0, 2), 1);
        EXPECT_EQ(Left(0, 0), 1);
        EXPECT_EQ(Left(1, 2), 1);
    }
}
