// Least environment library the shell needs: settings with the default fog; no other objects, lights, land or world.
#include <cstring>

#include "environment/environment.h"

namespace {
EnvironmentSettings* g_settings = nullptr;
}

EnvironmentSettings::EnvironmentSettings() { std::memset(fogTable, 0, sizeof fogTable); }

void EnvironmentSettings::ApplyFog() {}

bool InitEnvironmentSystem(bool, kit::Camera*, kit::World*) {
    g_settings = new EnvironmentSettings;
    return true;
}

bool ShutdownEnvironmentSystem() {
    delete g_settings;
    g_settings = nullptr;
    return true;
}

void GetEnvironmentObjects(EnvironmentObjects* table) {
    *table = EnvironmentObjects{};
    table->settings = g_settings;
}

void SetEnvironmentCamera(float, float, float) {}
void EnvApplyLights() {}
void EnvRestoreLights() {}
void ApplyTextureSearchPaths() {}
void CleanupAllClumps() {}

WorldExtent GetWorldExtent() { return {}; }
bool GetGroundHeight(float, float, float*) { return false; }
