// Least environment library the shell needs: settings with the default fog; no other objects, lights, land or world.
#include <cstring>

#include "environment/environment.h"
#include "gfx/device.h"

namespace {
EnvironmentSettings* g_settings = nullptr;
gfx::Device* g_device = nullptr;
}

gfx::Device* EnvironmentDevice() { return g_device; }
void SetEnvironmentDeviceForTest(gfx::Device* device) { g_device = device; }

EnvironmentSettings::EnvironmentSettings() { std::memset(fogTable, 0, sizeof fogTable); }

void EnvironmentSettings::ApplyFog() {
    if (!g_device) return;
    g_device->SetRenderState(gfx::RenderState::FogEnable, 1);
    g_device->SetRenderState(gfx::RenderState::FogTableMode, gfx::FogLinear);
    g_device->SetRenderState(gfx::RenderState::FogColor, gfx::MakeColor(fogRed, fogGreen, fogBlue, 255));
    g_device->SetRenderStateF(gfx::RenderState::FogStart, fogStart * 1600.0f);
    g_device->SetRenderStateF(gfx::RenderState::FogEnd, fogEnd * 1600.0f);
}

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
