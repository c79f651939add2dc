// The battle's world load.
#include "shell/world_load.h"

namespace {
// Nothing loads a battle world yet (no LoadWorld); only tests set it.
bool g_world_loaded = false;
}

bool WorldLoaded() { return g_world_loaded; }
void SetWorldLoadedForTest(bool loaded) { g_world_loaded = loaded; }
