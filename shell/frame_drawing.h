#pragma once
// What one frame draws through the kit and the window: the clear, the
// world, the raster character set's top line, present and read-back.
#include <cstdint>
#include <string>

namespace gfx { class Device; }
namespace kit { class Camera; class World; }

// The raster character set (black characters on white cells).
bool CharsetCreate();
void CharsetDestroy();
bool CharsetExists();

// Clears depth, and the colour too unless something drawn later hides it.
bool FrameClear(int red, int green, int blue, bool colour);
bool FrameBeginUpdate();
void FrameSetFog(const uint8_t* table, int red, int green, int blue);
void FrameEnableDepthTest();
void FrameRenderWorld();
void FramePrintTopLine(const std::string& text);
void FrameEndUpdate();
void FramePresent();
bool FrameSavePng(const std::string& file);

// Tests draw frames through their own device, camera and world (kept by
// the test); a null device ends that.
void UseFrameForTest(gfx::Device* device, kit::Camera* camera, kit::World* world);
