#pragma once
// The game options record and the game data the shell starts and stops.
#include <cstdint>

namespace QV_AI {
class AIOptionsC {
public:
    uint8_t update_while_paused = 1;  // camera keeps moving while paused
    // 0 takes textures from the low-resolution folders; whoever sets it
    // hands it to QV_Util::Texture::SetLowResolution.
    uint8_t texture_detail = 1;
};
}  // namespace QV_AI

// Null until start-up creates the options record.
extern QV_AI::AIOptionsC* TheOptions;

// Empty data-base tables, every data base loaded, then the options record
// created and read from "options.sav".
int init_game_data();
// Data bases freed, options saved to "options.sav" and released.
void release_game_data();
