// The end-of-battle data the host sends its client: wire form, filling
// from the unit table, and that it changes no machine's units.
#include "network/data_sync.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive.h"
#include "core/counted_ref.h"
#include "network/link_seam.h"
#include "network/net_manager.h"
#include "network/packet.h"
#include "network/packet_bytes.h"
#include "network/wire_round_trip.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"

namespace {

using packet_bytes::Bytes;
using QV_Net::DataSync;
using QV_Util::Ref;

// A man in a slot of the unit table for the test's length.
class UnitInSlot {
public:
    UnitInSlot(int slot, soldier& unit) : slot_(slot) { unit_table[slot] = &unit; }
    ~UnitInSlot() { unit_table[slot_] = nullptr; }

private:
    int slot_;
};

// One machine: the host with no network game up, which fills its own
// frames, or the client of a session, which is handed the host's frame.
class Machine : public net_test::Machine {
public:
    explicit Machine(bool host) : net_test::Machine(host) { seam.networkGame = !host; }

    // Runs the frame that carries the event.
    void Execute(DataSync* sync) {
        if (seam.IsHost()) {
            manager.Enqueue(sync);
        } else {
            Ref<QV_Net::HostFrame> frame(new QV_Net::HostFrame());
            frame->SetTurn(manager.GetNextFrameTurn());
            frame->Push(sync);
            Ref<QV_Net::Packet> packet(new QV_Net::Packet(frame.Get()));
            in.push_back(packet->GetBytes());
            manager.SetSessionActive(true);
        }
        ASSERT_TRUE(RunFrame());
    }
};

}  // namespace

TEST(DataSyncWire, SevenBytesASlotFromSlotZeroNineteenHundredSixtyInAll) {
    Ref<DataSync> sync(new DataSync(4, -1, 0));
    for (int32_t v = 0; v < DataSync::ValueCount; ++v) {
        sync->Set(static_cast<DataSync::Value>(v), 0, static_cast<uint8_t>(v + 1));
        sync->Set(static_cast<DataSync::Value>(v), 279, static_cast<uint8_t>(0xf0 + v));
    }
    sync->Set(DataSync::HealthState, 1, 4);

    Bytes expected;
    packet_bytes::EventPart(expected, "DataSync", 4, -1, 0);
    const Bytes slot0 = {1, 2, 3, 4, 5, 6, 7};
    const Bytes slot1 = {0, 0, 0, 0, 0, 4, 0};
    const Bytes slot279 = {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6};
    packet_bytes::Append(expected, slot0);
    packet_bytes::Append(expected, slot1);
    expected.resize(expected.size() + 277 * 7, 0);
    packet_bytes::Append(expected, slot279);

    const Bytes bytes = net_test::WireBytes(sync.Get());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), 4u + 8 + 4 + 16 + 1960);
    EXPECT_EQ(sync->GetStreamSize(), static_cast<int32_t>(bytes.size()));
    EXPECT_FALSE(sync->IsClientSendable());

    Ref<DataSync> back = net_test::ReadBack<DataSync>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(net_test::WireBytes(back.Get()), bytes);
    EXPECT_EQ(back->Get(DataSync::CapturedFlag, 279), 0xf6);

    // Made by name: the unset stamp and nothing else; cut short, refused.
    EXPECT_EQ(DataSync().GetPlayer(), -3);
    EXPECT_FALSE(net_test::ReadBack<DataSync>(Bytes(bytes.begin(), bytes.end() - 1)));
}

TEST(DataSync, FilledFromTheUnitTableItCarriesTheLowEightBitsOfEachField) {
    soldier man;
    man.facts.statistics[3] = 300;  // enemy men below rank 5
    man.facts.statistics[4] = 257;  // rank 5 and above
    man.facts.statistics[0] = 2;    // vehicles of categories 11-13, 19
    man.facts.statistics[1] = 3;    // 8-10, 18
    man.facts.statistics[2] = 4;    // 14-16, 20
    man.health = 2;
    man.surrendered = 1;
    Ref<DataSync> sync(new DataSync(4, -1, 0));
    sync->Set(DataSync::HealthState, 9, 3);  // an empty slot is cleared
    {
        UnitInSlot in(5, man);
        sync->FillFromUnitTable();
    }
    const uint8_t expected[] = {44, 1, 2, 3, 4, 2, 1};
    for (int32_t v = 0; v < DataSync::ValueCount; ++v) {
        EXPECT_EQ(sync->Get(static_cast<DataSync::Value>(v), 5), expected[v]) << v;
        EXPECT_EQ(sync->Get(static_cast<DataSync::Value>(v), 9), 0) << v;
    }
}

// Taken when the host saw the battle over, the values are turns old when
// they run: written on the client alone (a man the host saw fit, dead by
// then) they set its battle apart. Neither machine's units change, and the
// end itself is the end hand-shake's to tell.
TEST(DataSync, OnEitherMachineItChangesNoUnitAndTellsNoScreen) {
    for (bool hostSide : {true, false}) {
        SCOPED_TRACE(hostSide ? "host" : "client");
        soldier man;
        man.facts.statistics[3] = 7;
        man.health = 4;
        UnitInSlot in(0, man);
        Ref<DataSync> sync(new DataSync(4, -1, 0));
        sync->Set(DataSync::KillsLowRank, 0, 99);
        sync->Set(DataSync::HealthState, 0, 1);
        sync->Set(DataSync::CapturedFlag, 0, 1);
        Ref<DataSync> arrived = net_test::ReadBack<DataSync>(net_test::WireBytes(sync.Get()));
        ASSERT_TRUE(arrived);
        Machine machine(hostSide);
        machine.Execute(arrived.Get());
        EXPECT_EQ(man.facts.statistics[3], 7);
        EXPECT_EQ(man.health, 4);
        EXPECT_EQ(man.surrendered, 0);
        EXPECT_TRUE(machine.seam.calls.empty());
    }
}
