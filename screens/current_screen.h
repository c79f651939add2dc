#pragma once
// The number of the screen now shown.

// Set by each screen when it is built: 10 the map screen, 13 in battle;
// 0 while no screen is shown.
extern int CurrentScreenId;
