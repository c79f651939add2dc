#pragma once
// The order dispatcher: what an order event does to the groups it names
// when its frame executes. It writes order records into the selected
// groups, their teams and their active units.
#include <cstdint>

namespace QV_Net {
class Order;
class OrderMove;
class OrderDefend;
class OrderAttackGroup;
class OrderAttackLocation;
class OrderSupport;
}  // namespace QV_Net

// An order event as the class it is, which says what its kind means: the
// event calls the one handler of its class (QV_Net::Order::Visit). A
// handler left alone does nothing.
class order_visitor {
public:
    virtual ~order_visitor() = default;
    virtual void on_move(const QV_Net::OrderMove&) {}
    virtual void on_defend(const QV_Net::OrderDefend&) {}
    virtual void on_attack_group(const QV_Net::OrderAttackGroup&) {}
    virtual void on_attack_location(const QV_Net::OrderAttackLocation&) {}
    virtual void on_support(const QV_Net::OrderSupport&) {}
};

// Applies one order event; the result is its success byte. The caller holds
// a reference on the event for the whole call; the dispatcher keeps none.
uint8_t apply_order_event(QV_Net::Order* event);

// Whether a two-player session is up, and the turn, as the battle's
// lock-step steps answer.
bool order_network_game();
// The low 32 bits of the current turn: the value of every order the
// simulation makes for itself.
int32_t order_current_turn();
