#pragma once
// Unit orders as lock-step events. The player's interface and the computer
// player make them, enqueue them with the net manager and record them in
// its replay log; each carries what the order says, which the battle
// applies with the event's turn and player when the event's frame executes.
//
// Wire form after the event part: the selection as a nested object (class
// name "SelectList", object name, int32 count n, n int32 group indices
// ascending, int32 primary group, int32 selected soldier), one append byte
// (1: behind the groups' present orders, a waypoint; 0: replace them), the
// int32 mode, then the target: three float32 x, y, z, or for an
// attack-group order one int32 group index.
//
// A move with empty object names and n selected groups is 80 + 4n bytes,
// an attack-group order 79 + 4n.
#include <cstdint>

#include "core/archive.h"
#include "environment/geometry.h"
#include "network/event.h"
#include "simulation/order_record.h"
#include "simulation/selection.h"

namespace QV_Net {

class Order;

// What executing an order calls; the game's hands the order's record to
// execute_battle_order.
using OrderDispatcher = uint8_t (*)(Order* order);
// Null restores the game's. Tests watch what reaches the dispatcher.
void SetOrderDispatcherForTest(OrderDispatcher dispatcher);

class Order : public Event {
    QV_DECLARE_FACTORY_CLASS(Order)
public:
    ~Order() override = 0;

    // Reads the nested selection without checking its class name. Orders
    // come from the other machine and from replay files; a count larger
    // than the bytes left fails the archive (the selection's own check).
    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + selection + 1 + 4; the kinds add their target.
    int32_t GetStreamSize() const override;

    // The dispatcher's success byte; runs only on an order someone holds,
    // since it takes and drops a reference of its own meanwhile.
    uint8_t ExecuteOrder();
    void Execute() override { ExecuteOrder(); }
    // A client sends its own player's orders to the host.
    bool IsClientSendable() const override { return true; }

    // The order as the battle applies it. The turn and player are the
    // event's, which the sender may restamp after making the order.
    order_record Record() const;

    // Fixed by the event's class.
    order_kind GetOrderKind() const { return record_.kind; }
    const QV_AI::SelectList& GetSelection() const { return record_.selection; }
    uint8_t GetAppend() const { return record_.append; }
    // The sender may rewrite it before it enqueues the order.
    void SetAppend(uint8_t append) { record_.append = append; }
    // Move pace, defend stance, attack mode, or the support kind.
    int32_t GetMode() const { return record_.mode; }

protected:
    // The factory's defaults: phase -1, turn -2, player -3, no groups,
    // append 0, mode -1.
    explicit Order(order_kind kind) { record_.kind = kind; }
    // Phase 4 (battle), turn stamped by StampTurn.
    Order(order_kind kind, int32_t phase, int32_t player, const QV_AI::SelectList& selection, int32_t mode,
          uint8_t append);
    Order(const Order& other);

    // The turn a new order of this phase carries: the net manager's next
    // frame turn when it is in that phase, else 0 (the creator restamps).
    static int64_t StampTurn(int32_t phase);

    // The turn and player are the event part's.
    order_body record_;
};

// The four kinds aimed at a point. A position that is not finite fails the
// read: a NaN would pass the dispatcher's clamp and index the grids
// undefined, so such an order is refused like a corrupt one.
class PointOrder : public Order {
public:
    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

    const Vec3& GetPosition() const { return record_.point; }

protected:
    explicit PointOrder(order_kind kind) : Order(kind) {}
    PointOrder(order_kind kind, int32_t phase, int32_t player, const QV_AI::SelectList& selection, int32_t mode,
               uint8_t append, const Vec3& position)
        : Order(kind, phase, player, selection, mode, append) {
        record_.point = position;
    }
    PointOrder(const PointOrder& other) = default;
};

// Modes 0 assault, 1 march, 2 caution; 3 deploys the groups at once and is
// the one order of the loading phase (3).
class OrderMove : public PointOrder {
    QV_DECLARE_FACTORY_CLASS(OrderMove)
public:
    static constexpr int32_t kDeploy = DeployPace;

    OrderMove() : PointOrder(order_kind::move) {}
    OrderMove(int32_t player, const QV_AI::SelectList& selection, int32_t mode, uint8_t append,
              const Vec3& position);
    OrderMove(const OrderMove& other) = default;
};

// Modes 0 defend, 1 ambush, 2 hide, facing the point.
class OrderDefend : public PointOrder {
    QV_DECLARE_FACTORY_CLASS(OrderDefend)
public:
    OrderDefend() : PointOrder(order_kind::defend) {}
    OrderDefend(int32_t player, const QV_AI::SelectList& selection, int32_t mode, uint8_t append,
                const Vec3& position);
    OrderDefend(const OrderDefend& other) = default;
};

// Modes 0 fire, 1 smoke at the point.
class OrderAttackLocation : public PointOrder {
    QV_DECLARE_FACTORY_CLASS(OrderAttackLocation)
public:
    OrderAttackLocation() : PointOrder(order_kind::attack_location) {}
    OrderAttackLocation(int32_t player, const QV_AI::SelectList& selection, int32_t mode, uint8_t append,
                        const Vec3& position);
    OrderAttackLocation(const OrderAttackLocation& other) = default;
};

// Modes 0 fire, 1 smoke at a group; the group index is the dispatcher's to
// check against the group table.
class OrderAttackGroup : public Order {
    QV_DECLARE_FACTORY_CLASS(OrderAttackGroup)
public:
    OrderAttackGroup() : Order(order_kind::attack_group) {}
    OrderAttackGroup(int32_t player, const QV_AI::SelectList& selection, int32_t mode, uint8_t append,
                     int32_t targetGroup);
    OrderAttackGroup(const OrderAttackGroup& other) = default;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

    int32_t GetTargetGroup() const { return record_.target_group; }
};

// Modes 0 artillery, 1 air, 2 naval support at the point; it names no
// groups, so its selection is always empty.
class OrderSupport : public PointOrder {
    QV_DECLARE_FACTORY_CLASS(OrderSupport)
public:
    OrderSupport() : PointOrder(order_kind::support) {}
    OrderSupport(int32_t player, int32_t mode, uint8_t append, const Vec3& position);
    OrderSupport(const OrderSupport& other) = default;
};

QV_REGISTER_CLASS(Order)
QV_REGISTER_CLASS(OrderMove)
QV_REGISTER_CLASS(OrderDefend)
QV_REGISTER_CLASS(OrderAttackLocation)
QV_REGISTER_CLASS(OrderAttackGroup)
QV_REGISTER_CLASS(OrderSupport)

}  // namespace QV_Net
