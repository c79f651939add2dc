#pragma once
// The drawing device the environment library holds. The utility library's
// textures, screen bitmaps and fonts draw through it; the application hands
// it over once the window exists and takes it back before the window goes.
namespace gfx { class Device; }

// Null while no device is held.
gfx::Device* EnvironmentDevice();
void SetEnvironmentDevice(gfx::Device* device);
