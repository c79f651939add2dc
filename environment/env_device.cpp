// The environment library's device pointer.
#include "environment/env_device.h"

namespace {
gfx::Device* g_device = nullptr;
}

gfx::Device* EnvironmentDevice() { return g_device; }
void SetEnvironmentDevice(gfx::Device* device) { g_device = device; }

bool EnvWireframe = false;
