// Order records, order lists and the group morale record.
#include "simulation/orders.h"

#include <algorithm>

#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"

void AIGroupOrder::Clear() {
    valid = 0;
    kind = value = facing = range = arc = target_group = -1;
    start_point = destination = {-1.0f, -1.0f, -1.0f};
}

// Clearing comes before the kind check, so a refused kind leaves an empty record and not the order
// that was there before. On success facing, range, arc and target_group stay -1.
bool AIGroupOrder::SetMove(int32_t k, int32_t v, const Vec3& point) {
    Clear();
    if (k != OrderAssault && k != OrderMarch && k != OrderCautiousMove) return false;
    kind = k;
    value = v;
    start_point = destination = point;
    valid = 1;
    return true;
}

bool AIGroupOrder::SetPointFire(int32_t k, int32_t v, const Vec3& point) {
    Clear();
    if (k != OrderSmoke && k != OrderAttackLocation) return false;
    kind = k;
    value = v;
    start_point = destination = point;
    valid = 1;
    return true;
}

// OrderSmoke is accepted here and in SetPointFire; target_group tells the two apart, as it stays
// -1 for smoke at a point. Here both points stay at -1.0 instead.
bool AIGroupOrder::SetGroupFire(int32_t k, int32_t v, int32_t target) {
    Clear();
    if (k != OrderSmoke && k != OrderAttackGroup) return false;
    kind = k;
    value = v;
    target_group = target;
    valid = 1;
    return true;
}

bool AIGroupOrder::SetDefend(int32_t k, int32_t v, int32_t f, int32_t r, int32_t a) {
    Clear();
    if (k != OrderDefend && k != OrderAmbush && k != OrderHide) return false;
    kind = k;
    value = v;
    facing = f;
    range = r;
    arc = a;
    valid = 1;
    return true;
}

bool MoraleRecord::HasTargetGroup() const {
    if (!TheBattleRecord) return false;
    // The smaller bound keeps the index inside group_table even if the battle's count exceeds
    // MaxGroups.
    return target_group >= 0 && target_group < std::min<int32_t>(TheBattleRecord->group_count, MaxGroups);
}

full_group* MoraleRecord::GetTargetGroup() const {
    return HasTargetGroup() ? group_table[target_group] : nullptr;
}

// Only answers; the state is left as it is. Each row has its own state's bit clear, so staying put
// is not a change. From routed (3) to surrendered (4), 0b110000 >> 4 is 0b11 and its low bit
// allows it; to steady (0) the low bit is 0.
bool MoraleRecord::CanChangeTo(int32_t t) const {
    // Row: the present state; bit n: state n may follow. Routed and
    // surrendered groups only get worse, and elimination is final.
    static constexpr uint8_t allowed[6] = {
        0b111110,  // steady: any other
        0b111101,  // broken: any other
        0b100011,  // berserk: steady, broken, eliminated
        0b110000,  // routed: surrendered, eliminated
        0b100000,  // surrendered: eliminated
        0b000000,  // eliminated
    };
    // Both values are checked first, since state indexes the table and t is a shift count.
    if (state < 0 || state > 5 || t < 0 || t > 5) return false;
    return (allowed[state] >> t) & 1;
}

// Goes over the whole array, not just up to count. Count and current are left for the caller to
// reset.
void AIGroupOrderList::EmptySlots() {
    for (AIGroupOrder& slot : slots)
        if (slot.valid) slot.Clear();
}

void AIGroupOrderList::Clear() {
    EmptySlots();
    count = 0;
    current = -1;
    own_order.Clear();
    replan = 0;
    arrived = Arrival::None;
    contact = 0;
    follow_player_orders = 1;
}

// Fill writes straight into slots[count], and count rises only if the setter took the kind. With
// three orders held, an append fills slots[3] and makes count 4. The own order and the flags are
// not touched.
template <class Fill>
bool AIGroupOrderList::Add(bool append, Fill fill) {
    if (!append) {
        EmptySlots();
        count = 0;
        current = -1;
    } else if (count >= MaxSlots) {
        // Must come before fill, as slots[20] lies past the array.
        return false;
    }
    bool stored = fill(slots[count]);
    if (stored) ++count;
    current = 0;
    return stored;
}

bool AIGroupOrderList::AddMove(bool append, int32_t kind, int32_t value, const Vec3& point) {
    return Add(append, [&](AIGroupOrder& slot) { return slot.SetMove(kind, value, point); });
}

bool AIGroupOrderList::AddPointFire(bool append, int32_t kind, int32_t value, const Vec3& point) {
    return Add(append, [&](AIGroupOrder& slot) { return slot.SetPointFire(kind, value, point); });
}

bool AIGroupOrderList::AddGroupFire(bool append, int32_t kind, int32_t value, int32_t target) {
    return Add(append, [&](AIGroupOrder& slot) { return slot.SetGroupFire(kind, value, target); });
}

bool AIGroupOrderList::AddDefend(bool append, int32_t kind, int32_t value, int32_t facing, int32_t range,
                                 int32_t arc) {
    return Add(append, [&](AIGroupOrder& slot) { return slot.SetDefend(kind, value, facing, range, arc); });
}

// The count is a public field; a slot index is never taken past the array.
bool AIGroupOrderList::InCount(int32_t i) const { return i >= 0 && i < count && i < MaxSlots; }

bool AIGroupOrderList::IsValidSlot(int32_t i) const { return InCount(i) && slots[i].valid; }

bool AIGroupOrderList::IsCurrentValid() const {
    return current >= 0 && current < MaxSlots && slots[current].valid;
}

AIGroupOrder AIGroupOrderList::GetSlot(int32_t i) const {
    return InCount(i) ? slots[i] : slots[0];
}

// The kind alone can't tell an empty slot from a real defend order; IsValidSlot can.
int32_t AIGroupOrderList::SlotKind(int32_t i) const { return IsValidSlot(i) ? slots[i].kind : OrderDefend; }

bool AIGroupOrderList::EndsInMove() const {
    // An empty list asks for slot -1, which IsValidSlot refuses.
    if (!IsValidSlot(count - 1)) return false;
    const int32_t kind = slots[count - 1].kind;
    // Relies on the three move kinds being numbered 0 to 2 without a gap.
    return kind >= OrderAssault && kind <= OrderCautiousMove;
}
