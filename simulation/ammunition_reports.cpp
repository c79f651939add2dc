// A unit's low- and out-of-ammunition reports, and the ammunition it takes
// from fallen comrades while its group holds a position.
#include <algorithm>

#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/distances.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/weapon_rows.h"

namespace {

constexpr int32_t LoadColumn = 21;  // unit-type record: starting loads, 21 + 5 x slot + type
constexpr int32_t ShareDistance = 9;
constexpr int32_t ShareEveryMs = 120000;
// Records whose weapon is spent or taken out of use (flag bits 1 and 2) get nothing.
constexpr uint8_t NoShareFlags = 0x06;

constexpr int32_t LowAmmoEvent = 34;
constexpr int32_t OutOfAmmoEvent = 35;

// Magazines of the slot that count toward the reports; smoke (type 3) does not.
int32_t counted_magazines(const int32_t (&slot)[AmmoTypes]) {
    return slot[0] + slot[1] + slot[2] + slot[4];
}

bool holds_position(int32_t order_kind) { return order_kind == 3 || order_kind == 4 || order_kind == 5; }

// Moves what the giver has of each type up to the taker's starting load.
bool top_up(int32_t (&taker)[AmmoTypes], int32_t (&giver)[AmmoTypes], const int32_t* load) {
    bool moved = false;
    for (int32_t t = 0; t < AmmoTypes; ++t) {
        if (taker[t] >= load[t] || giver[t] <= 0) continue;
        const int32_t n = std::min(giver[t], load[t] - taker[t]);
        giver[t] -= n;
        taker[t] += n;
        moved = true;
    }
    return moved;
}

void post_unit_event(int32_t type, int32_t unit) {
    if (TheBattleRecord) TheBattleRecord->messages.post_soldier_event(type, unit);
}

}  // namespace

bool soldier::check_ammunition() {
    const int32_t s = preferred_slot;
    weapon_slot* r = slot_record(s);
    if (!r || r->low_ammo_level <= 0) return true;
    int32_t c = counted_magazines(ammo[s]);
    if (r->low_ammo_reported || r->low_ammo_level >= c) {
        if (share_ammunition()) {
            c = counted_magazines(ammo[s]);
            if (r->low_ammo_level < c) r->low_ammo_reported = 0;
            if (c > 0 || (r->flags & SlotMagazineLoaded)) r->out_of_ammo_reported = 0;
        }
    }
    if (!r->low_ammo_reported && r->low_ammo_level >= c) {
        r->low_ammo_reported = 1;
        post_unit_event(LowAmmoEvent, index);
    }
    if (!r->out_of_ammo_reported && c == 0 && !(r->flags & SlotMagazineLoaded)) {
        r->out_of_ammo_reported = 1;
        post_unit_event(OutOfAmmoEvent, index);
    }
    return true;
}

bool soldier::share_ammunition() {
    full_group* g = group_at(group);
    // A group without an order of any kind takes its default defence here.
    if (!g || !holds_position(g->current_order_kind(true))) return false;
    if (is_vehicle_unit() || aboard_vehicle != 0) return false;
    if (resupply_timer.watch.GetElapsed() < static_cast<uint32_t>(resupply_timer.period)) return false;

    bool moved = false;
    for (int32_t u = 0; u < MaxUnits; ++u) {
        soldier* fallen = unit_table[u];
        if (!fallen || fallen == this || (fallen->health != HealthIncapacitated && fallen->health != HealthDead)) continue;
        if (fallen->is_vehicle_unit() || fallen->aboard_vehicle != 0 || fallen->side != side) continue;
        if (chebyshev_distance_int(position, fallen->position) > ShareDistance) continue;
        for (int32_t i = 0; i < 3; ++i) {
            const weapon_slot* mine = slot_record(i);
            if (!mine || (mine->flags & NoShareFlags)) continue;
            for (int32_t k = 0; k < 3; ++k) {
                const weapon_slot* theirs = fallen->slot_record(k);
                if (!theirs || theirs->weapon != mine->weapon) continue;
                moved |= top_up(ammo[i], fallen->ammo[k], &unit_record[LoadColumn + AmmoTypes * i]);
            }
        }
        moved |= top_up(ammo[GrenadeSlot], fallen->ammo[GrenadeSlot], &unit_record[LoadColumn + AmmoTypes * GrenadeSlot]);
    }
    resupply_timer.restart(ShareEveryMs);
    return moved;
}
