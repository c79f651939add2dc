#pragma once
// What the builder and the capture of kit objects share inside this folder.
#include <string>

#include "modelfiles/model_records.h"

namespace kit {
class Atomic;
class Clump;
}  // namespace kit

namespace modelfiles {

// Stores a name as read, an empty one included.
void StoreAtomicName(kit::Atomic* atomic, const std::string& name);

}  // namespace modelfiles
