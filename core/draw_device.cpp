// The utility library's device pointer.
#include "core/draw_device.h"

namespace QV_Util {

namespace {
gfx::Device* g_device = nullptr;
}  // namespace

gfx::Device* DrawDevice() { return g_device; }
void SetDrawDevice(gfx::Device* device) { g_device = device; }

}  // namespace QV_Util
