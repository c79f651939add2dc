#pragma once
// The game options record.
#include <cstdint>

namespace QV_AI {
class AIOptionsC {
public:
    uint8_t update_while_paused = 1;  // camera keeps moving while paused
    // 0 takes textures from the low-resolution folders; whoever sets it
    // hands it to QV_Util::Texture::SetLowResolution.
    uint8_t texture_detail = 1;

    // The record from "options.sav" and back.
    void Load();
    void Save();
};
}  // namespace QV_AI

// Null until start-up creates the options record.
extern QV_AI::AIOptionsC* TheOptions;

// The options' overlay-map switch: while the overlay map is shown the
// battlefield takes no mouse input.
bool OverlayMapShown();
