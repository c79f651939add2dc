// The battle's world load.
#include "shell/world_load.h"

#include "core/file_helpers.h"
#include "environment/environment.h"
#include "shell/app.h"
#include "simulation/rounds_in_flight.h"

namespace {
bool g_world_loaded = false;
std::string g_world_path;
}  // namespace

void LoadWorld(const char* path) {
    StripExtension(std::string_view(path ? path : ""), g_world_path);
    // A world that fails to read is only logged by the library.
    LoadEnvironment(path);
    CopyEnvironmentObjects();
    g_world_loaded = true;
}

bool UnloadWorld() {
    clear_rounds_in_flight();
    bool result = UnloadEnvironment();
    CopyEnvironmentObjects();
    g_world_loaded = false;
    return result;
}

const std::string& WorldPath() { return g_world_path; }
bool WorldLoaded() { return g_world_loaded; }
void SetWorldLoadedForTest(bool loaded) { g_world_loaded = loaded; }
