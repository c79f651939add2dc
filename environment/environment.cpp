// The environment library's start-up, shutdown and settings.
#include "environment/environment.h"

#include <cstring>

#include "core/draw_device.h"
#include "gfx/device.h"
#include "gfx/kit_render.h"
#include "win/debug.h"

namespace {
EnvironmentSettings* g_settings = nullptr;
}

EnvironmentSettings::EnvironmentSettings() { std::memset(fogTable, 0, sizeof fogTable); }

void EnvironmentSettings::ApplyFog() {
    gfx::Device* device = EnvironmentDevice();
    if (!device) return;
    device->SetRenderState(gfx::RenderState::FogEnable, 1);
    device->SetRenderState(gfx::RenderState::FogTableMode, gfx::FogLinear);
    device->SetRenderState(gfx::RenderState::FogColor, gfx::MakeColor(fogRed, fogGreen, fogBlue, 255));
    device->SetRenderStateF(gfx::RenderState::FogStart, fogStart * 1600.0f);
    device->SetRenderStateF(gfx::RenderState::FogEnd, fogEnd * 1600.0f);
}

// The land, sky, lights and effect pools join the settings here as they are
// built; until then the settings are the library's only object.
bool InitEnvironmentSystem(bool, kit::Camera*, kit::World*) {
    gfx::KitRenderer* kitDrawing = gfx::KitRenderer::Current();
    if (!kitDrawing) {
        win::DebugOutput("InitEnvironmentSystem(): Failed to get Direct 3d Device!\n");
        return false;
    }
    SetEnvironmentDevice(&kitDrawing->GetDevice());
    QV_Util::SetDrawDevice(&kitDrawing->GetDevice());
    g_settings = new EnvironmentSettings;
    return true;
}

bool ShutdownEnvironmentSystem() {
    delete g_settings;
    g_settings = nullptr;
    SetEnvironmentDevice(nullptr);
    QV_Util::SetDrawDevice(nullptr);
    return true;
}

void GetEnvironmentObjects(EnvironmentObjects* table) {
    *table = EnvironmentObjects{};
    table->settings = g_settings;
}

void SetEnvironmentCamera(float, float, float) {
    // stand-in: nothing of the library (sky, land, sound) follows the camera yet.
}
