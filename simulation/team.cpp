// Teams.
#include "simulation/team.h"

void team::reset_for_group(int32_t slot) {
    // stand-in: teams keep no set-up record, status or member count yet; only the slot and chains are reset.
    index = slot;
    vehicle_index = -1;
    next_team = nullptr;
    next_in_group = nullptr;
    first_member = nullptr;
}
