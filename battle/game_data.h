#pragma once
// The game data the shell loads at start-up and releases at shutdown.

// Empty data-base tables, every data base loaded, then the options record
// created and read from "options.sav".
int init_game_data();
// Data bases freed, options saved to "options.sav" and released.
void release_game_data();
