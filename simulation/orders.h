#pragma once
// Order records and order lists.
//
// Every group, team and unit holds one AIGroupOrderList: up to 20 orders a
// player gave (appended ones are waypoints), the index of the one being
// carried out, the holder's own order that the simulation chose, the flag
// that says which of the two it follows, and its morale record. The order
// dispatch writes the lists; the decision step and the units read them.
// Slots never shift: finished orders stay until the whole list is replaced.
#include <cstdint>

#include "core/stopwatch.h"
#include "environment/geometry.h"

class full_group;

// Kinds of order.
enum : int32_t {
    OrderAssault = 0,        // move to a point
    OrderMarch = 1,          // move to a point
    OrderCautiousMove = 2,   // move to a point
    OrderDefend = 3,         // face a bearing, range the clicked distance
    OrderAmbush = 4,         // defend, range 50
    OrderHide = 5,           // defend, range 25
    OrderSmoke = 6,          // smoke at a point or at a group
    OrderAttackGroup = 7,
    OrderAttackLocation = 8,
};

// How the holder of an order list is done with its current order: not
// yet; done (a unit's move ended at its place, a fire order over, a
// group's order finished); or a unit's move ended short of its place where
// its path search found no nearer way. The group counts either as its man
// done with the move; only the first is arrival.
enum class Arrival : uint8_t {
    None = 0,
    Arrived = 1,
    EndedShort = 2,
};

// One order, copied by value; every read of a slot returns a copy.
class AIGroupOrder {
public:
    AIGroupOrder() { Clear(); }
    AIGroupOrder(const AIGroupOrder&) = default;
    AIGroupOrder& operator=(const AIGroupOrder&) = default;
    virtual ~AIGroupOrder() = default;

    // The empty order: not valid, every number -1, every coordinate -1.0.
    void Clear();

    // Each setter empties the record, then fills it when it accepts the kind;
    // the result is the valid flag.
    bool SetMove(int32_t kind, int32_t value, const Vec3& point);            // 0, 1, 2
    bool SetPointFire(int32_t kind, int32_t value, const Vec3& point);       // 6, 8
    bool SetGroupFire(int32_t kind, int32_t value, int32_t target_group);    // 6, 7
    bool SetDefend(int32_t kind, int32_t value, int32_t facing, int32_t range, int32_t arc);  // 3, 4, 5

    uint8_t valid = 0;
    int32_t kind = -1;
    // The turn stamp: the order event's for a player's order, the current
    // turn for one the simulation makes itself.
    int32_t value = -1;
    // Where a move sends the group, and where it is judged arrived. The
    // start point begins equal to it and becomes where the men stood when
    // the move started or restarted (a unit's: where it stood); appended
    // moves are offset from it.
    Vec3 start_point = {-1.0f, -1.0f, -1.0f};
    Vec3 destination = {-1.0f, -1.0f, -1.0f};
    int32_t facing = -1;  // whole degrees, 0 along -z, 90 along +x
    int32_t range = -1;   // world units
    int32_t arc = -1;     // half-angle in degrees around the facing
    int32_t target_group = -1;
};

// Group morale at the end of every order list (units use states 0-6 of
// their own).
class MoraleRecord {
public:
    MoraleRecord() { check_watch.Start(); }

    // True when the target group index lies inside the running battle's
    // group count; the group of that slot, else null.
    bool HasTargetGroup() const;
    full_group* GetTargetGroup() const;
    // Whether the group morale may change from the present state to t
    // (0 steady, 1 broken, 2 berserk, 3 routed, 4 surrendered, 5 eliminated).
    bool CanChangeTo(int32_t t) const;

    int32_t state = 0;
    int32_t previous_state = -1;
    Stopwatch check_watch;
    int32_t check_interval = 0;  // ms of game time
    int32_t target_group = -1;
};

class AIGroupOrderList {
public:
    static constexpr int32_t MaxSlots = 20;

    AIGroupOrderList() = default;
    AIGroupOrderList(const AIGroupOrderList&) = default;
    AIGroupOrderList& operator=(const AIGroupOrderList&) = default;
    virtual ~AIGroupOrderList() = default;

    // Empties the slots, the own order and the flags, and follows the
    // player's orders again; the morale record stays.
    void Clear();

    // Replacing (append false) empties every slot first; appending to a full
    // list is refused and changes nothing. The order goes into the slot
    // after the last, and the list starts again from slot 0, even when the
    // kind was refused. True when the order was stored.
    bool AddMove(bool append, int32_t kind, int32_t value, const Vec3& point);
    bool AddPointFire(bool append, int32_t kind, int32_t value, const Vec3& point);
    bool AddGroupFire(bool append, int32_t kind, int32_t value, int32_t target_group);
    bool AddDefend(bool append, int32_t kind, int32_t value, int32_t facing, int32_t range, int32_t arc);

    bool IsValidSlot(int32_t i) const;  // a filled slot below the count
    bool IsCurrentValid() const;        // bounded by the 20 slots, not the count
    // A copy of slot i; of slot 0 for an index outside the count, which
    // callers rely on.
    AIGroupOrder GetSlot(int32_t i) const;
    AIGroupOrder GetCurrent() const { return GetSlot(current); }
    // The kind of a filled slot below the count, else 3 (defend): how an
    // empty list reads to every caller.
    int32_t SlotKind(int32_t i) const;
    AIGroupOrder GetOwnOrder() const { return own_order; }
    // The list is not empty and its last slot holds a valid move (0-2):
    // what an appended order needs.
    bool EndsInMove() const;

    AIGroupOrder slots[MaxSlots];
    int32_t count = 0;
    int32_t current = -1;
    uint8_t replan = 0;                // groups: choose new orders at the next step
    uint8_t follow_player_orders = 1;  // 0: carry out the own order
    AIGroupOrder own_order;
    Arrival arrived = Arrival::None;
    uint8_t contact = 0;  // groups: a member engaged during a march or cautious move
    MoraleRecord morale;

private:
    // The shared steps of the four adds around one setter call on the slot.
    template <class Fill>
    bool Add(bool append, Fill fill);
    void EmptySlots();
    bool InCount(int32_t i) const;
};
