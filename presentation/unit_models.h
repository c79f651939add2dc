#pragma once
// Unit and vehicle models: their animation state, files and crew.

// Reads the turn animations' durations at start-up.
void LoadTurnAnimDurations();
