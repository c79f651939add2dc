#pragma once
// The drawing device the utility library's textures, screen bitmaps and fonts
// draw through, and the window toolkit with them. The environment's start-up
// hands it over once the window exists and takes it back before the window
// goes.
namespace gfx { class Device; }

namespace QV_Util {

// Null while no device is held.
gfx::Device* DrawDevice();
void SetDrawDevice(gfx::Device* device);

}  // namespace QV_Util
