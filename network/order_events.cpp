// Order events: stamping, the wire form and execution.
#include "network/order_events.h"

#include <cmath>

#include "battle/support_fire.h"
#include "core/counted_ref.h"
#include "network/net_manager.h"

QV_DEFINE_ABSTRACT_FACTORY_CLASS(QV_Net::Order, "Order", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderMove, "OrderMove", QV_Net::Order)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderDefend, "OrderDefend", QV_Net::Order)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderAttackLocation, "OrderAttackLocation", QV_Net::Order)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderAttackGroup, "OrderAttackGroup", QV_Net::Order)
QV_DEFINE_FACTORY_CLASS(QV_Net::OrderSupport, "OrderSupport", QV_Net::Order)

namespace QV_Net {
namespace {

// The append byte and the kind.
constexpr int32_t kOrderBytes = 1 + 4;
constexpr int32_t kPointBytes = 3 * 4;
constexpr int32_t kGroupBytes = 4;

OrderDispatcher g_dispatcher = nullptr;

}  // namespace

void SetOrderDispatcherForTest(OrderDispatcher dispatcher) { g_dispatcher = dispatcher; }

Order::Order(int32_t phase, int32_t player, const QV_AI::SelectList& selection, int32_t kind, uint8_t append)
    : Event(phase, StampTurn(phase), player), selection_(selection), append_(append), kind_(kind) {}

Order::Order(const Order& other)
    : Event(other), selection_(other.selection_), append_(other.append_), kind_(other.kind_) {}

Order::~Order() = default;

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
    archive.ReadString(className);
    selection_.Read(archive);
    append_ = archive.ReadByte();
    kind_ = archive.ReadInt32();
}

void Order::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    selection_.Write(archive);
    archive.WriteByte(append_);
    archive.WriteInt32(kind_);
}

int32_t Order::GetMemorySize() const {
    return Event::GetMemorySize() + selection_.GetMemorySize() + kOrderBytes;
}

int32_t Order::GetStreamSize() const {
    return Event::GetStreamSize() + selection_.GetStreamSize() + kOrderBytes;
}

uint8_t Order::ExecuteOrder() {
    QV_Util::Ref<Order> held(this);
    return g_dispatcher ? g_dispatcher(this) : execute_battle_order(this);
}

void PointOrder::Read(QV_Util::Archive& archive) {
    Order::Read(archive);
    position_.x = archive.ReadFloat();
    position_.y = archive.ReadFloat();
    position_.z = archive.ReadFloat();
    if (!std::isfinite(position_.x) || !std::isfinite(position_.y) || !std::isfinite(position_.z))
        archive.Fail();
}

void PointOrder::Write(QV_Util::Archive& archive) const {
    Order::Write(archive);
    archive.WriteFloat(position_.x);
    archive.WriteFloat(position_.y);
    archive.WriteFloat(position_.z);
}

int32_t PointOrder::GetMemorySize() const { return Order::GetMemorySize() + kPointBytes; }

int32_t PointOrder::GetStreamSize() const { return Order::GetStreamSize() + kPointBytes; }

OrderMove::OrderMove(int32_t player, const QV_AI::SelectList& selection, int32_t kind, uint8_t append,
                     const Vec3& position)
    : PointOrder(kind == kDeploy ? PhaseLoading : PhaseBattle, player, selection, kind, append, position) {}

OrderDefend::OrderDefend(int32_t player, const QV_AI::SelectList& selection, int32_t kind, uint8_t append,
                         const Vec3& position)
    : PointOrder(PhaseBattle, player, selection, kind, append, position) {}

OrderAttackLocation::OrderAttackLocation(int32_t player, const QV_AI::SelectList& selection, int32_t kind,
                                         uint8_t append, const Vec3& position)
    : PointOrder(PhaseBattle, player, selection, kind, append, position) {}

OrderAttackGroup::OrderAttackGroup(int32_t player, const QV_AI::SelectList& selection, int32_t kind,
                                   uint8_t append, int32_t targetGroup)
    : Order(PhaseBattle, player, selection, kind, append), targetGroup_(targetGroup) {}

void OrderAttackGroup::Read(QV_Util::Archive& archive) {
    Order::Read(archive);
    targetGroup_ = archive.ReadInt32();
}

void OrderAttackGroup::Write(QV_Util::Archive& archive) const {
    Order::Write(archive);
    archive.WriteInt32(targetGroup_);
}

int32_t OrderAttackGroup::GetMemorySize() const { return Order::GetMemorySize() + kGroupBytes; }

int32_t OrderAttackGroup::GetStreamSize() const { return Order::GetStreamSize() + kGroupBytes; }

OrderSupport::OrderSupport(int32_t player, int32_t kind, uint8_t append, const Vec3& position)
    : PointOrder(PhaseBattle, player, QV_AI::SelectList(), kind, append, position) {}

}  // namespace QV_Net
