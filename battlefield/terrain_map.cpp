// The battlefield's logic grid; battle creation will build it.
#include "battlefield/terrain_map.h"

terrain_map* TheTerrainMap = nullptr;
