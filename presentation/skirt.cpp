// The world skirt.
#include "presentation/skirt.h"

SkirtClass* TheSkirt = nullptr;
