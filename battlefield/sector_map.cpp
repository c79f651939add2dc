// The sector danger grid.
#include "battlefield/sector_map.h"

sector_map* TheSectorMap = nullptr;

void sector_map::decay() {
    // stand-in: the grid holds no danger values yet.
}

void sector_map::update_all_owners() {
    // stand-in: sectors keep no owners yet.
}
