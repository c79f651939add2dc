#pragma once
// The wire checks of an event class that carries the event part alone:
// made by name it reads phase -1, turn -2, player -3 until read; made with
// values it writes name, object name, phase, turn and player, reads back as
// its own class with the same values, and cut short is no event.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/counted_ref.h"
#include "network/event.h"
#include "packet_bytes.h"
#include "wire_round_trip.h"

namespace net_test {

struct PlainEventCase {
    const char* name;
    QV_Util::Ref<QV_Net::Event> made;
    QV_Util::Ref<QV_Net::Event> unset;
    bool clientSendable;
};

inline void ExpectPlainEventWire(const PlainEventCase& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.unset->GetPhase(), -1);
    EXPECT_EQ(c.unset->GetTurn(), -2);
    EXPECT_EQ(c.unset->GetPlayer(), -3);
    EXPECT_EQ(c.made->IsClientSendable(), c.clientSendable);

    packet_bytes::Bytes expected;
    packet_bytes::EventPart(expected, c.name, c.made->GetPhase(), c.made->GetTurn(), c.made->GetPlayer());
    EXPECT_EQ(WireBytes(c.made.Get()), expected);
    // Name with its length, an empty object name, phase, turn and player.
    EXPECT_EQ(c.made->GetStreamSize(), static_cast<int32_t>(4 + std::string(c.name).size() + 4 + 16));

    QV_Util::Ref<QV_Net::Event> back = ReadBack<QV_Net::Event>(expected);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetClassInfo(), c.made->GetClassInfo());
    EXPECT_EQ(back->GetPhase(), c.made->GetPhase());
    EXPECT_EQ(back->GetTurn(), c.made->GetTurn());
    EXPECT_EQ(back->GetPlayer(), c.made->GetPlayer());

    EXPECT_FALSE(ReadBack<QV_Net::Event>(packet_bytes::Bytes(expected.begin(), expected.end() - 1)));
}

}  // namespace net_test
