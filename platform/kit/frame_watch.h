#pragma once
// Frame watchers kept count of: while no frame has one, a change walks
// nothing. A walk up a chain deeper than any model tells the overflow hook
// instead of the watchers above.
namespace kit {

// Whoever sets or clears a frame's watcher says so (+1 or -1).
void CountFrameWatcher(int change);
void SetWatchOverflow(void (*hook)());

}  // namespace kit
