#pragma once
// Milliseconds shown in battle, advanced by the main loop only on the
// in-battle screen while the net manager is not paused; battle set-up
// resets it.
inline int BattleClock = 0;
