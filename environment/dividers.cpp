// Dividers.
#include "environment/dividers.h"

void DestroyAllDividers() {
    // stand-in: no dividers are read from world files yet.
}
