#pragma once
// The fixed slot pools of the effect controllers: a new effect takes the
// first slot not in use, or slot 0 when every slot is busy (whatever slot 0
// showed gives way).
#include <cstddef>

template <class Slot, size_t N>
int FirstFreeSlot(const Slot (&slots)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (!slots[i].active) return int(i);
    return 0;
}

// Slot n stops; a number outside the pool stops nothing.
template <class Slot, size_t N>
void StopSlot(Slot (&slots)[N], int n) {
    if (n >= 0 && size_t(n) < N) slots[n].active = 0;
}

template <class Slot, size_t N>
void StopAllSlots(Slot (&slots)[N]) {
    for (Slot& s : slots) s.active = 0;
}
