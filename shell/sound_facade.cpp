// The sound facade.
#include "shell/sound_facade.h"

void SoundFacade::OnActivate(bool) {
    // stand-in: no ambience or music plays yet, so none pauses or restarts.
}

void SoundFacade::StopSound(int) {
    // stand-in: no positional sound plays yet, so none stops.
}
