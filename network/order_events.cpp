// Order events: stamping, the wire form and execution.
#include "network/order_events.h"

#include <cmath>

#include "battle/battle_orders.h"
#include "core/counted_ref.h"
#include "network/net_manager.h"

// Turns unit orders into events that travel between machines and act on the battle. A constructor
// fills the event part and the order record, Write and Read carry both in the same field order,
// and ExecuteOrder joins them again for the battle or a test's dispatcher. Each derived kind adds
// its target after the common part, so its Read, Write and two size methods must change together.
QV_DEFINE_ABSTRACT_FACTORY_CLASS(QV_Net::Order, "Order", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderMove, "OrderMove", QV_Net::Order)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderDefend, "OrderDefend", QV_Net::Order)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderAttackLocation, "OrderAttackLocation", QV_Net::Order)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderAttackGroup, "OrderAttackGroup", QV_Net::Order)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderSupport, "OrderSupport", QV_Net::Order)

namespace QV_Net {
namespace {

// The append byte and the mode.
constexpr int32_t kOrderBytes = 1 + 4;
// Three 4-byte floats, 12 bytes in all, as PointOrder::Write emits them.
constexpr int32_t kPointBytes = 3 * 4;
constexpr int32_t kGroupBytes = 4;

// Shared by all orders in the process; while it is null, ExecuteOrder goes straight to the battle.
OrderDispatcher g_dispatcher = nullptr;

}  // namespace

void SetOrderDispatcherForTest(OrderDispatcher dispatcher) { g_dispatcher = dispatcher; }

// StampTurn is called before the Event base exists, which is allowed only because it is static and
// touches no member.
Order::Order(order_kind kind, int32_t phase, int32_t player, const QV_AI::SelectList& selection, int32_t mode,
             uint8_t append)
    : Event(phase, StampTurn(phase), player) {
    record_.kind = kind;
    record_.selection = selection;
    record_.mode = mode;
    record_.append = append;
}

Order::Order(const Order& other) : Event(other), record_(other.record_) {}

// The destructor is pure virtual, yet every derived destructor calls it, so it still needs this
// body.
Order::~Order() = default;

// Also serves when no net manager exists: the result is then 0, as it is for a phase mismatch.
int64_t Order::StampTurn(int32_t phase) {
    if (TheNetManager && TheNetManager->GetPhase() == phase)
        return TheNetManager->GetNextFrameTurn();
    return 0;
}

void Order::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    // The nested selection's class name says nothing the order does not
    // know already.
    QV_Util::String className;
    // The name must still be consumed, or the selection would start reading in the middle of it.
    archive.ReadString(className);
    record_.selection.Read(archive);
    // Append comes before mode, matching Write; swapping them on one side only would misread both.
    record_.append = archive.ReadByte();
    record_.mode = archive.ReadInt32();
}

void Order::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    record_.selection.Write(archive);
    archive.WriteByte(record_.append);
    archive.WriteInt32(record_.mode);
}

int32_t Order::GetMemorySize() const {
    return Event::GetMemorySize() + record_.selection.GetMemorySize() + kOrderBytes;
}

// Must equal what Write emits, because a packet whose object misses its stream size flattens to
// nothing.
int32_t Order::GetStreamSize() const {
    return Event::GetStreamSize() + record_.selection.GetStreamSize() + kOrderBytes;
}

order_record Order::Record() const { return {record_, GetPlayer(), GetTurn()}; }

uint8_t Order::ExecuteOrder() {
    // Keeps the order alive until the call returns, even if the dispatcher causes the other
    // references to be dropped.
    QV_Util::Ref<Order> held(this);
    return g_dispatcher ? g_dispatcher(this) : execute_battle_order(Record());
}

void PointOrder::Read(QV_Util::Archive& archive) {
    Order::Read(archive);
    Vec3& point = record_.point;
    point.x = archive.ReadFloat();
    point.y = archive.ReadFloat();
    point.z = archive.ReadFloat();
    // The check follows all three reads, so a refused order already holds the bad point; callers
    // must heed the archive's failure.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        archive.Fail();
}

void PointOrder::Write(QV_Util::Archive& archive) const {
    Order::Write(archive);
    archive.WriteFloat(record_.point.x);
    archive.WriteFloat(record_.point.y);
    archive.WriteFloat(record_.point.z);
}

int32_t PointOrder::GetMemorySize() const { return Order::GetMemorySize() + kPointBytes; }

int32_t PointOrder::GetStreamSize() const { return Order::GetStreamSize() + kPointBytes; }

// The phase also decides the stamp: a deploy (mode 3) made during loading gets the next frame
// turn, but one made during battle gets 0.
OrderMove::OrderMove(int32_t player, const QV_AI::SelectList& selection, int32_t mode, uint8_t append,
                     const Vec3& position)
    : PointOrder(order_kind::move, mode == kDeploy ? PhaseLoading : PhaseBattle, player, selection, mode, append,
                 position) {}

OrderDefend::OrderDefend(int32_t player, const QV_AI::SelectList& selection, int32_t mode, uint8_t append,
                         const Vec3& position)
    : PointOrder(order_kind::defend, PhaseBattle, player, selection, mode, append, position) {}

OrderAttackLocation::OrderAttackLocation(int32_t player, const QV_AI::SelectList& selection, int32_t mode,
                                         uint8_t append, const Vec3& position)
    : PointOrder(order_kind::attack_location, PhaseBattle, player, selection, mode, append, position) {}

OrderAttackGroup::OrderAttackGroup(int32_t player, const QV_AI::SelectList& selection, int32_t mode,
                                   uint8_t append, int32_t targetGroup)
    : Order(order_kind::attack_group, PhaseBattle, player, selection, mode, append) {
    record_.target_group = targetGroup;
}

void OrderAttackGroup::Read(QV_Util::Archive& archive) {
    Order::Read(archive);
    record_.target_group = archive.ReadInt32();
}

void OrderAttackGroup::Write(QV_Util::Archive& archive) const {
    Order::Write(archive);
    archive.WriteInt32(record_.target_group);
}

int32_t OrderAttackGroup::GetMemorySize() const { return Order::GetMemorySize() + kGroupBytes; }

// A group index takes 8 bytes fewer than a point. With three groups selected, this order is 79 +
// 12 = 91 bytes.
int32_t OrderAttackGroup::GetStreamSize() const { return Order::GetStreamSize() + kGroupBytes; }

// The empty selection is still written, with a count of 0, so the common Read needs no special
// case.
OrderSupport::OrderSupport(int32_t player, int32_t mode, uint8_t append, const Vec3& position)
    : PointOrder(order_kind::support, PhaseBattle, player, QV_AI::SelectList(), mode, append, position) {}

}  // namespace QV_Net
