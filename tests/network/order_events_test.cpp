// Order events: their stamps, their wire form (hand-made bytes included),
// their factory defaults, the refusal of positions that are not numbers,
// and their road from a frame to the order dispatcher.
#include "network/order_events.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive.h"
#include "core/counted_ref.h"
#include "network/frame.h"
#include "network/net_manager.h"
#include "network/packet.h"
#include "network/packet_bytes.h"
#include "simulation/three_groups.h"

namespace {

using packet_bytes::Bytes;
using QV_AI::SelectList;
using QV_Net::Order;
using QV_Util::Ref;

// Builds order events of the five kinds, turns them into bytes and back, and compares the result
// with bytes composed by hand through packet_bytes. Make and kKinds feed the same five kinds to
// the wire, factory and execution tests, while WriteOne and ReadOrders are the way out and in.
// Constructors take their stamps from the global TheNetManager, so a test that depends on a stamp
// must create the manager before the order. The execution tests replace the dispatcher with
// RecordOrder, which shares g_dispatched and g_answer with them; their fixture clears the list and
// removes the dispatcher again.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Bytes WriteOne(QV_Util::Object* object) { return QV_Net::Packet(object).GetBytes(); }

// Every object the bytes parse to; the parse must use them all.
std::vector<Ref<Order>> ReadOrders(const Bytes& bytes, bool expectWhole = true) {
    QV_Util::Archive archive;
    const bool whole = archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    // EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
    // returning a vector cannot do.
    if (expectWhole) { EXPECT_TRUE(whole); }
    std::vector<Ref<Order>> orders;
    for (int32_t i = 0; i < archive.GetCount(); ++i) {
        QV_Util::Object* object = archive.GetObject(static_cast<uint32_t>(i));
        // The static_cast below is unchecked, so the class is asked for first; an object of
        // another class fails the test and is left out of the result.
        if (!object->IsKindOf(&Order::StaticClassInfo())) {
            ADD_FAILURE() << "not an order";
            continue;
        }
        // The archive is local to this function, so the Refs are what lets callers examine the
        // orders after the return.
        orders.emplace_back(static_cast<Order*>(object));
    }
    return orders;
}

// Copies the indices in list order, so comparing with a plain vector checks the order of the
// groups as well as which ones are there.
std::vector<int32_t> Groups(const SelectList& list) {
    std::vector<int32_t> groups;
    for (int32_t i = 0; i < list.GetCount(); ++i) groups.push_back(list.GetAt(i));
    return groups;
}

// The one manager the constructors read their stamps from, in a phase,
// with its next frame turn at 20.
class WithManager {
public:
    // Init must come first, as it sets up the manager the next lines use. The ten turns and the
    // frame turn step bring the next frame turn to 20, a value that can't be confused with the 0
    // of an order that takes no turn.
    explicit WithManager(int phase) {
        QV_Net::Init();
        TheNetManager->SetPhase(phase);
        for (int i = 0; i < 10; ++i) TheNetManager->AdvanceTurn();
        TheNetManager->AdvanceFrameTurn();
    }
    // Shutting down here lets a loop build a manager for one case after another, and leaves none
    // behind for code that runs after the scope.
    ~WithManager() { QV_Net::Shutdown(); }
    WithManager(const WithManager&) = delete;
    WithManager& operator=(const WithManager&) = delete;
};

enum class Kind { Move, Defend, AttackLocation, AttackGroup, Support };

// Builds an order of the given kind with a fixed target: the same point for the four kinds aimed
// at a place, group 2 for AttackGroup. The phase and turn are left as the constructor stamps them,
// so they depend on the mode and on the manager at the time of the call.
Ref<Order> Make(Kind kind, int32_t player, const SelectList& selection, int32_t mode, uint8_t append) {
    // These three values are exact in binary floating point, so the tests can compare them with ==
    // after a trip through the bytes.
    const Vec3 point = {12.5f, -3.25f, 1000.75f};
    switch (kind) {
        case Kind::Move: return Ref<Order>(new QV_Net::OrderMove(player, selection, mode, append, point));
        case Kind::Defend: return Ref<Order>(new QV_Net::OrderDefend(player, selection, mode, append, point));
        case Kind::AttackLocation:
            return Ref<Order>(new QV_Net::OrderAttackLocation(player, selection, mode, append, point));
        case Kind::AttackGroup: return Ref<Order>(new QV_Net::OrderAttackGroup(player, selection, mode, append, 2));
        // A support order takes no selection, so the one passed in is dropped here; tests running
        // over the five kinds must expect an empty list for this one.
        case Kind::Support: return Ref<Order>(new QV_Net::OrderSupport(player, mode, append, point));
    }
    // Reached only by a value outside the enumerators; the caller then gets an empty Ref.
    return {};
}

struct KindCase {
    Kind kind;
    const char* name;
    // For OrderMove: 13 for the class name, 4 for the empty name, 16 for phase, turn and player,
    // 30 for the empty selection, 1 for append, 4 for the kind and 12 for the point make 80.
    // AttackGroup has a 4-byte index in place of the point: 20 + 4 + 16 + 30 + 1 + 4 + 4 = 79.
    int32_t bytesWithNoGroups;  // class name 4 + length, empty name, event part, selection, append, kind, target
};

// The dispatch test queues the orders in this sequence and checks the names by index, so its
// expected order follows a change here by itself, but its count of 5 does not.
const KindCase kKinds[] = {
    {Kind::Move, "OrderMove", 80},
    {Kind::Defend, "OrderDefend", 82},
    {Kind::AttackLocation, "OrderAttackLocation", 90},
    {Kind::AttackGroup, "OrderAttackGroup", 79},
    {Kind::Support, "OrderSupport", 83},
};

// The groups and units named by the picks come from the ThreeGroups fixture; a change to its
// layout means changing the picks and the selected soldiers expected below.
class OrderWire : public ThreeGroups {};

TEST_F(OrderWire, EveryKindSurvivesTheWireWithItsSelectionAppendKindAndTarget) {
    struct Pick {
        std::vector<int32_t> groups;
        int32_t primary;
        int32_t soldier;
    };
    // Group 0: units 0-3; group 1: units 4-6; group 2: unit 7.
    const Pick picks[] = {{{}, -1, -1}, {{1}, 1, 5}, {{0, 2}, 2, 7}, {{0, 1, 2}, 0, 3}};
    for (const KindCase& k : kKinds) {
        for (const Pick& pick : picks) {
            for (uint8_t append : {uint8_t{0}, uint8_t{1}}) {
                const std::string where = std::string(k.name) + " n=" + std::to_string(pick.groups.size()) +
                                          " append=" + std::to_string(append);
                SelectList selection;
                for (int32_t g : pick.groups) selection.Add(g);
                // Set after the groups are added, because adding sets a primary of its own: the
                // first group added. For {0, 2} that would be 0, while this case wants 2.
                selection.SetPrimary(pick.primary);
                selection.SetSelectedSoldier(pick.soldier);
                Ref<Order> order = Make(k.kind, 1, selection, 2, append);
                // Mode 2 makes the constructor stamp phase 4, so a 3 that comes back can only have
                // travelled in the bytes.
                order->SetPhase(3);
                // The turn goes out as two 32-bit words, here 77 and then 5. A turn below 2^32
                // would not show a lost or swapped high word.
                order->SetTurn((int64_t{5} << 32) + 77);
                const bool support = k.kind == Kind::Support;
                // A group index takes 4 bytes, so a move with groups {0, 2} is 80 + 8 = 88 bytes
                // long; a support order stays at 83 whatever was picked.
                const size_t n = support ? 0 : pick.groups.size();

                const Bytes bytes = WriteOne(order.Get());
                EXPECT_EQ(bytes.size(), static_cast<size_t>(k.bytesWithNoGroups) + 4 * n) << where;
                // The size an order reports must match what it writes, a check made apart from the
                // table so that the two can't drift.
                EXPECT_EQ(static_cast<int32_t>(bytes.size()), order->GetStreamSize()) << where;

                // Two back to back: the first read must stop exactly at its end.
                Bytes twice = bytes;
                packet_bytes::Append(twice, bytes);
                std::vector<Ref<Order>> back = ReadOrders(twice);
                ASSERT_EQ(back.size(), 2u) << where;
                for (const Ref<Order>& o : back) {
                    EXPECT_EQ(o->GetClassInfo()->GetClassName(), QV_Util::String(k.name)) << where;
                    EXPECT_EQ(o->GetPhase(), 3) << where;
                    EXPECT_EQ(o->GetTurn(), (int64_t{5} << 32) + 77) << where;
                    EXPECT_EQ(o->GetPlayer(), 1) << where;
                    EXPECT_EQ(Groups(o->GetSelection()), support ? std::vector<int32_t>{} : pick.groups) << where;
                    EXPECT_EQ(o->GetSelection().GetPrimaryIndex(), support ? -1 : pick.primary) << where;
                    EXPECT_EQ(o->GetSelection().GetSelectedIndex(), support ? -1 : pick.soldier) << where;
                    EXPECT_EQ(o->GetAppend(), append) << where;
                    EXPECT_EQ(o->GetMode(), 2) << where;
                    // An attack on a group ends in an index and is no PointOrder; the other four
                    // kinds share that base, so one cast serves them.
                    if (k.kind == Kind::AttackGroup) {
                        EXPECT_EQ(static_cast<QV_Net::OrderAttackGroup&>(*o).GetTargetGroup(), 2) << where;
                    } else {
                        const Vec3& p = static_cast<QV_Net::PointOrder&>(*o).GetPosition();
                        EXPECT_EQ(p.x, 12.5f) << where;
                        EXPECT_EQ(p.y, -3.25f) << where;
                        EXPECT_EQ(p.z, 1000.75f) << where;
                    }
                }
            }
        }
    }
}

// Compares with bytes laid out by hand, since a round trip alone would still pass if writer and
// reader made the same mistake about the layout.
TEST_F(OrderWire, AMoveWritesTheBytesLaidOutByHandAndReadsThemBack) {
    SelectList selection;
    selection.Add(0);
    selection.Add(2);
    selection.SetPrimary(2);
    selection.SetSelectedSoldier(7);
    Ref<Order> move(new QV_Net::OrderMove(0, selection, 1, 1, Vec3{100.0f, 2.0f, -50.5f}));
    move->SetPhase(4);
    // Splits into the words 20 and 1, low word first.
    move->SetTurn(0x100000014LL);
    const Bytes expected =
        packet_bytes::PointOrder("OrderMove", 4, 0x100000014LL, 0, {0, 2}, 2, 7, 1, 1, 100.0f, 2.0f, -50.5f);
    // Checks the hand-made bytes themselves before they are used as the measure: 80 for a move
    // without groups plus two indices of 4 bytes.
    ASSERT_EQ(expected.size(), 88u);
    EXPECT_EQ(WriteOne(move.Get()), expected);

    std::vector<Ref<Order>> back = ReadOrders(expected);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(Groups(back[0]->GetSelection()), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(back[0]->GetSelection().GetSelectedIndex(), 7);
}

TEST_F(OrderWire, AnAttackOnAGroupEndsWithTheTargetIndex) {
    // Building the list from a group also picks the primary and the soldier: group 1 becomes
    // primary, and unit 5 is selected instead of unit 4.
    SelectList selection(1);
    Ref<Order> attack(new QV_Net::OrderAttackGroup(1, selection, 0, 0, 2));
    attack->SetPhase(4);
    attack->SetTurn(30);
    Bytes expected;
    packet_bytes::EventPart(expected, "OrderAttackGroup", 4, 30, 1);
    packet_bytes::Selection(expected, {1}, 1, 5);  // the vehicle unit heading group 1 is passed over
    expected.push_back(0);
    packet_bytes::Int32(expected, 0);
    packet_bytes::Int32(expected, 2);
    // 79 bytes for this kind without groups, plus 4 for the one index.
    ASSERT_EQ(expected.size(), 83u);
    EXPECT_EQ(WriteOne(attack.Get()), expected);
}

TEST(OrderSupportWire, ItsSelectionIsAlwaysEmptyOnTheWire) {
    Ref<Order> support(new QV_Net::OrderSupport(0, 1, 0, Vec3{1.0f, 2.0f, 3.0f}));
    const Bytes bytes = WriteOne(support.Get());
    // After "OrderSupport" (16), the empty name (4) and the event part (16):
    // "SelectList" (14), its empty name (4), count 0, primary -1, soldier -1.
    Bytes selection;
    packet_bytes::Selection(selection, {}, -1, -1);
    // Guards the iterators below: the selection takes 30 bytes from offset 36, so fewer than 66
    // bytes would send them past the end.
    ASSERT_GE(bytes.size(), 36u + selection.size());
    EXPECT_EQ(Bytes(bytes.begin() + 36, bytes.begin() + 36 + static_cast<long>(selection.size())), selection);
}

// Makes the kinds by class name, as a reader of bytes has to, and checks the values they hold
// before anything is read into them.
TEST(OrderFactory, EachKindStartsFromTheDefaultsAndOrderMakesNothing) {
    for (const KindCase& k : kKinds) {
        QV_Util::MakeFunction make = QV_Util::ClassFactory::FindMake(k.name);
        ASSERT_NE(make, nullptr) << k.name;
        Ref<Order> order(static_cast<Order*>(make()));
        ASSERT_TRUE(order) << k.name;
        // Phase, turn and player start from three different negative values, so a mix-up between
        // the fields would show.
        EXPECT_EQ(order->GetPhase(), -1) << k.name;
        EXPECT_EQ(order->GetTurn(), -2) << k.name;
        EXPECT_EQ(order->GetPlayer(), -3) << k.name;
        EXPECT_EQ(order->GetSelection().GetCount(), 0) << k.name;
        EXPECT_EQ(order->GetSelection().GetPrimaryIndex(), -1) << k.name;
        EXPECT_EQ(order->GetSelection().GetSelectedIndex(), -1) << k.name;
        EXPECT_EQ(order->GetAppend(), 0) << k.name;
        EXPECT_EQ(order->GetMode(), -1) << k.name;
        if (k.kind == Kind::AttackGroup) {
            EXPECT_EQ(static_cast<QV_Net::OrderAttackGroup&>(*order).GetTargetGroup(), -1);
        } else {
            const Vec3& p = static_cast<QV_Net::PointOrder&>(*order).GetPosition();
            EXPECT_TRUE(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) << k.name;
        }
        // The class info chain leads straight from a kind to Order, even for the four that have
        // PointOrder as a C++ base. Code that wants to know whether an order has a position can't
        // learn it from this parent link.
        EXPECT_EQ(order->GetClassInfo()->GetParent(), &Order::StaticClassInfo()) << k.name;
        EXPECT_TRUE(order->IsClientSendable()) << k.name;
    }
    EXPECT_EQ(Order::StaticClassInfo().GetParent(), &QV_Net::Event::StaticClassInfo());
    // Order is registered under its name, but its make function returns null. A caller must
    // therefore check the made object as well as the function it found.
    QV_Util::MakeFunction makeOrder = QV_Util::ClassFactory::FindMake("Order");
    ASSERT_NE(makeOrder, nullptr);
    EXPECT_EQ(makeOrder(), nullptr);
    Bytes bytes;
    packet_bytes::EventPart(bytes, "Order", 4, 0, 0);
    QV_Util::Archive archive;
    // Bytes that name the bare Order class fail the parse and leave nothing in the archive.
    EXPECT_FALSE(archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    EXPECT_EQ(archive.GetCount(), 0);
}

// Each class carries the battle's record of its own kind, with the event's
// turn and player as they stand when it executes, also once read from bytes.
TEST(OrderRecord, EachClassGivesItsKindTheEventsStampAndItsTarget) {
    const std::pair<Kind, order_kind> cases[] = {{Kind::Move, order_kind::move},
                                                 {Kind::Defend, order_kind::defend},
                                                 {Kind::AttackLocation, order_kind::attack_location},
                                                 {Kind::AttackGroup, order_kind::attack_group},
                                                 {Kind::Support, order_kind::support}};
    SelectList selection;
    // Added out of order on purpose: the list gives its groups back as 2, 6, yet the primary stays
    // 6, the first one added.
    selection.Add(6);
    selection.Add(2);
    for (const auto& [kind, want] : cases) {
        const Ref<Order> made = Make(kind, 1, selection, 2, 1);
        made->SetTurn(0x100000007LL);
        // Make was given player 1. Changing turn and player afterwards shows that Record reads the
        // event's present values and not those it was constructed with.
        made->SetPlayer(0);
        const std::vector<Ref<Order>> read = ReadOrders(WriteOne(made.Get()));
        ASSERT_EQ(read.size(), 1u);
        // The order built here and the one read from its bytes must give the same record.
        for (const Order* order : {made.Get(), read[0].Get()}) {
            const order_record r = order->Record();
            EXPECT_EQ(r.kind, want) << static_cast<int>(kind);
            EXPECT_EQ(r.turn, 0x100000007LL);
            EXPECT_EQ(r.player, 0);
            EXPECT_EQ(r.mode, 2);
            EXPECT_EQ(r.append, 1);
            if (kind == Kind::Support) {
                EXPECT_EQ(r.selection.GetCount(), 0);
            } else {
                EXPECT_EQ(Groups(r.selection), (std::vector<int32_t>{2, 6}));
                EXPECT_EQ(r.selection.GetPrimaryIndex(), 6);
            }
            if (kind == Kind::AttackGroup) {
                EXPECT_EQ(r.target_group, 2);
            } else {
                // Kinds aimed at a point leave the group index at -1, so a reader of the record
                // must look at the kind before using either target.
                EXPECT_EQ(r.target_group, -1);
                EXPECT_EQ(r.point.x, 12.5f);
                EXPECT_EQ(r.point.y, -3.25f);
                EXPECT_EQ(r.point.z, 1000.75f);
            }
        }
    }
}

TEST(OrderCopy, ACopyCarriesEveryFieldOfTheOriginal) {
    SelectList selection;
    selection.Add(4);
    selection.Add(9);
    Ref<QV_Net::OrderDefend> original(new QV_Net::OrderDefend(1, selection, 2, 1, Vec3{5.0f, 6.0f, 7.0f}));
    original->SetPhase(3);
    original->SetTurn(123);
    Ref<QV_Net::OrderDefend> copy(new QV_Net::OrderDefend(*original));
    // The count belongs to the object and is not copied with the fields: one Ref holds the copy,
    // so it stands at 1.
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->GetPhase(), 3);
    EXPECT_EQ(copy->GetTurn(), 123);
    EXPECT_EQ(copy->GetPlayer(), 1);
    EXPECT_EQ(Groups(copy->GetSelection()), (std::vector<int32_t>{4, 9}));
    EXPECT_EQ(copy->GetSelection().GetPrimaryIndex(), 4);
    EXPECT_EQ(copy->GetAppend(), 1);
    EXPECT_EQ(copy->GetMode(), 2);
    EXPECT_EQ(copy->GetPosition().z, 7.0f);
    // Comparing the written bytes also covers what the lines above leave out, such as the selected
    // soldier and the other two coordinates.
    EXPECT_EQ(WriteOne(copy.Get()), WriteOne(original.Get()));
}

// Mode 3 stamps phase 3, the other modes tried here stamp phase 4. The turn is the manager's next
// frame turn when the order's phase equals the manager's, and 0 otherwise. With the manager in
// phase 4, a move of mode 2 gets turn 20 and one of mode 3 gets 0; in phase 2 neither mode
// matches, so both get 0.
TEST(OrderStamps, PhaseAndTurnFollowTheKindAndTheManagersPhase) {
    struct Case {
        int managerPhase;
        Kind kind;
        int32_t mode;
        int32_t phase;
        int64_t turn;
    };
    const Case cases[] = {
        {3, Kind::Move, 3, 3, 20},  // deployment, while deploying
        {4, Kind::Move, 3, 3, 0},   // deployment, once the battle runs
        {3, Kind::Move, 0, 4, 0},   {3, Kind::Defend, 0, 4, 0},  {3, Kind::AttackLocation, 1, 4, 0},
        {3, Kind::AttackGroup, 0, 4, 0}, {3, Kind::Support, 2, 4, 0},
        {4, Kind::Move, 2, 4, 20},  {4, Kind::Defend, 1, 4, 20}, {4, Kind::AttackLocation, 0, 4, 20},
        {4, Kind::AttackGroup, 1, 4, 20}, {4, Kind::Support, 0, 4, 20},
        {2, Kind::Move, 3, 3, 0},   {2, Kind::Move, 1, 4, 0},
    };
    for (const Case& c : cases) {
        // Must stand before Make, which reads the stamps from it, and inside the loop, so that it
        // is shut down before the next case starts its own.
        WithManager manager(c.managerPhase);
        ASSERT_EQ(TheNetManager->GetNextFrameTurn(), 20);
        Ref<Order> order = Make(c.kind, 1, SelectList(0), c.mode, 0);
        EXPECT_EQ(order->GetPhase(), c.phase) << c.managerPhase << " " << static_cast<int>(c.kind);
        EXPECT_EQ(order->GetTurn(), c.turn) << c.managerPhase << " " << static_cast<int>(c.kind);
        EXPECT_EQ(order->GetPlayer(), 1);
    }
    // With no manager there is no next frame turn to take.
    Ref<Order> lone = Make(Kind::Move, 0, SelectList(0), 3, 0);
    // The phase comes from the mode alone and needs no manager.
    EXPECT_EQ(lone->GetPhase(), 3);
    EXPECT_EQ(lone->GetTurn(), 0);
}

TEST(OrderRefusal, APositionThatIsNotANumberFailsTheRead) {
    // One bad value at a time, in x, y and z by turns, so a check that skipped a coordinate would
    // be caught. Infinities are refused as well as NaN.
    const float bad[][3] = {{kNaN, 0, 0}, {0, kNaN, 0}, {0, 0, kNaN}, {kInf, 0, 0}, {0, -kInf, 0}, {0, 0, kInf}};
    // OrderAttackGroup is left out because it carries no position.
    for (const char* cls : {"OrderMove", "OrderDefend", "OrderAttackLocation", "OrderSupport"}) {
        const Bytes good = packet_bytes::PointOrder(cls, 4, 10, 0, {}, -1, -1, 0, 0, 1.0f, 2.0f, 3.0f);
        // The same bytes with finite values must parse, which pins the failures below on the
        // coordinates alone.
        EXPECT_EQ(ReadOrders(good).size(), 1u) << cls;
        for (const auto& p : bad) {
            const Bytes bytes = packet_bytes::PointOrder(cls, 4, 10, 0, {}, -1, -1, 0, 0, p[0], p[1], p[2]);
            QV_Util::Archive archive;
            EXPECT_FALSE(archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0)) << cls;
            EXPECT_EQ(archive.GetCount(), 0) << cls;
        }
    }
}

TEST(OrderRefusal, ASelectionCountBeyondTheBytesLeftFailsTheRead) {
    Bytes bytes;
    packet_bytes::EventPart(bytes, "OrderAttackGroup", 4, 10, 0);
    packet_bytes::Text(bytes, "SelectList");
    packet_bytes::Int32(bytes, 0);
    // Twelve bytes follow this count. Read as three indices they are used up at once, with nothing
    // left for the primary, the soldier, the append byte, the kind or the target.
    packet_bytes::Int32(bytes, 3);  // three groups promised, one there
    packet_bytes::Int32(bytes, 1);
    packet_bytes::Int32(bytes, 1);
    packet_bytes::Int32(bytes, -1);
    QV_Util::Archive archive;
    EXPECT_FALSE(archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    EXPECT_EQ(archive.GetCount(), 0);
}

// Records every order the dispatcher is handed.
struct Dispatched {
    // Kept for its address, to tell which order arrived; it holds no reference, so the tests don't
    // look through it.
    const Order* order;
    // The name is copied during the call, so it can still be compared when the order itself is
    // gone.
    std::string cls;
    int32_t refs;
};
std::vector<Dispatched> g_dispatched;
// What RecordOrder returns. SetUp clears the list but not this byte, so a test that changes it has
// to put it back to 0.
uint8_t g_answer = 0;

uint8_t RecordOrder(Order* order) {
    g_dispatched.push_back({order, order->GetClassInfo()->GetClassName().GetNarrow(), order->GetRefCount()});
    return g_answer;
}

class OrderExecution : public ::testing::Test {
protected:
    void SetUp() override {
        g_dispatched.clear();
        QV_Net::SetOrderDispatcherForTest(RecordOrder);
    }
    // Takes the recorder out again, so that later tests such as OrderDispatcher meet the
    // dispatcher without it.
    void TearDown() override { QV_Net::SetOrderDispatcherForTest(nullptr); }
};

TEST_F(OrderExecution, EachKindInAFrameReachesTheDispatcherOnce) {
    QV_Net::Init();
    TheNetManager->SetPhase(4);
    TheNetManager->StartTurnClock();
    std::vector<const Order*> sent;
    for (const KindCase& k : kKinds) {
        // Made after Init and SetPhase, as the constructor stamps the order from the manager. The
        // local Ref ends with each pass, and from then on the queue has to keep the order alive.
        Ref<Order> order = Make(k.kind, 0, SelectList(0), 1, 0);
        TheNetManager->Enqueue(order.Get());
        sent.push_back(order.Get());
    }
    // The first frame is filled on the first update and runs at turn 10.
    for (int i = 0; i <= 10; ++i) TheNetManager->Update();
    ASSERT_EQ(g_dispatched.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g_dispatched[i].order, sent[i]);
        EXPECT_EQ(g_dispatched[i].cls, kKinds[i].name);
    }
    // Three more frames' worth of updates: an order left in its queue after running would be
    // handed over again and raise the count.
    for (int i = 0; i < 30; ++i) TheNetManager->Update();
    EXPECT_EQ(g_dispatched.size(), 5u);
    QV_Net::Shutdown();
}

TEST_F(OrderExecution, ExecuteHoldsAReferenceAndReturnsTheDispatchersByte) {
    Ref<Order> order = Make(Kind::AttackGroup, 0, SelectList(1), 0, 0);
    for (uint8_t answer : {uint8_t{0}, uint8_t{1}}) {
        g_dispatched.clear();
        g_answer = answer;
        EXPECT_EQ(order->ExecuteOrder(), answer);
        ASSERT_EQ(g_dispatched.size(), 1u);
        // One reference is the local Ref, the other is held by ExecuteOrder for the length of the
        // call, so the order would survive a dispatcher that caused the rest to be dropped. The
        // count is back at 1 afterwards.
        EXPECT_EQ(g_dispatched[0].refs, 2);
        EXPECT_EQ(order->GetRefCount(), 1);
    }
    g_answer = 0;
}

TEST(OrderDispatcher, WithoutABattleAnOrderDoesNothing) {
    Ref<Order> order = Make(Kind::Move, 0, SelectList(0), 1, 0);
    // With no recorder installed and no battle, the call returns 0 and must not fail.
    EXPECT_EQ(order->ExecuteOrder(), 0);
}

TEST(OrderInAFrame, AReceivedFrameHoldingAnOrderWithANaNIsRefusedWhole) {
    const Bytes first = packet_bytes::PointOrder("OrderMove", 4, 20, 0, {}, -1, -1, 0, 1, 1.0f, 0.0f, 1.0f);
    const Bytes last = packet_bytes::PointOrder("OrderMove", 4, 20, 0, {}, -1, -1, 0, 2, 5.0f, 0.0f, 5.0f);
    // The pass with 0.0 is the control: the same three orders in the same frame must be accepted,
    // so the refusal in the second pass comes from the NaN alone.
    for (float nan : {0.0f, kNaN}) {
        Bytes frame = packet_bytes::FrameHead("HostFrame", 3);
        packet_bytes::Append(frame, first);
        // The bad order sits between two good ones, so neither the one before it nor the one after
        // it may get through.
        packet_bytes::Append(frame, packet_bytes::PointOrder("OrderDefend", 4, 20, 0, {}, -1, -1, 0, 0, nan, 0.0f, 1.0f));
        packet_bytes::Append(frame, last);
        QV_Net::Packet packet(frame.data(), static_cast<int32_t>(frame.size()));
        QV_Util::Object* object = packet.GetObject();
        // NaN compares unequal even to itself, so == could not pick out this pass.
        if (std::isnan(nan)) {
            // A corrupt event fails the frame's read: no order of it runs.
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->IsKindOf(&QV_Net::HostFrame::StaticClassInfo()));
        EXPECT_EQ(static_cast<const QV_Net::HostFrame*>(object)->Count(), 3);
    }
}

}  // namespace
