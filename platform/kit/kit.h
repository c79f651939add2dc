#pragma once
// The kit: our stand-in for the 3D kit's object and data side, with no
// drawing in it (the drawing layer reads these objects). Everything runs
// without a window.
//
// Objects are made with their static Create and ended with Destroy (frames,
// atomics, clumps, lights, cameras, worlds, hierarchies, animations) or by
// reference counting with AddRef/Release (geometries, materials, textures).
// Their fields are public and plain; nothing here is written to a file as it
// lies in memory (the model files are written field by field elsewhere).
#include "kit/anim.h"
#include "kit/camera.h"
#include "kit/clump.h"
#include "kit/collision.h"
#include "kit/error.h"
#include "kit/frame.h"
#include "kit/frame_anim.h"
#include "kit/geometry.h"
#include "kit/light.h"
#include "kit/math.h"
#include "kit/plugin.h"
#include "kit/random.h"
#include "kit/skin.h"
#include "kit/spline.h"
#include "kit/text.h"
#include "kit/texture.h"
#include "kit/user_data.h"
#include "kit/world.h"

namespace kit {
// The kit's version: major in bits 8-15, minor in 4-7, revision in 0-3.
constexpr int kVersion = 0x0100;
}  // namespace kit
