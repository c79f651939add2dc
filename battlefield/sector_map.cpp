// The sector danger grid.
#include "battlefield/sector_map.h"

sector_map* TheSectorMap = nullptr;

void sector_map::decay() {
    // stand-in: the grid holds no danger values yet.
}
