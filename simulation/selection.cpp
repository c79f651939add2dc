// The player's selection of groups.
#include "simulation/selection.h"

void select_units_in_box() {
    // stand-in: no groups exist to select.
}
