// Unit and vehicle models.
#include "presentation/unit_models.h"

void LoadTurnAnimDurations() {
    // stand-in: the turn animations are not read yet; the turn lengths keep their defaults.
}
