#pragma once
// The drawing device the environment library holds for its render states
// and fog. Its start-up takes it from the kit's drawing once the window
// exists and lets it go before the window goes.
namespace gfx { class Device; }

// Null while no device is held.
gfx::Device* EnvironmentDevice();
void SetEnvironmentDevice(gfx::Device* device);

// The wireframe switch of the drawing straight through the device.
extern bool EnvWireframe;
