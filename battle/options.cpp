// The game options record and its file.
#include "battle/options.h"

QV_AI::AIOptionsC* TheOptions = nullptr;

void QV_AI::AIOptionsC::Load() {
    // stand-in: "options.sav" is not read; the record keeps its defaults.
}

void QV_AI::AIOptionsC::Save() {
    // stand-in: "options.sav" is not written.
}

bool OverlayMapShown() {
    // stand-in: the overlay map does not exist, so it is never shown.
    return false;
}
