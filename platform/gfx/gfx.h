#pragma once
// platform/gfx: the window and every GL call of the game.
//
// What the game sees:
//   window.h            Window: the 1024 x 768 frame, present, read-back, screen-shots
//   device.h            Device: render and texture-stage states, material,
//                       transforms, 16 lights, state blocks, textures, vertex
//                       buffers, draws, sphere visibility, gamma ramp;
//                       SavedStates: states put back when a pass ends
//   recording_device.h  RecordingDevice: the same interface, logging, for tests
//   charset.h           CharSet: the 8 x 14 raster character set
//   immediate.h         the kit's immediate-mode 2D and 3D primitives
//   kit_render.h        KitRenderer: cameras, worlds, clumps and atomics of the kit
//   image_file.h        PNG and BMP writers
// Everything else in the folder (gl*.h) is private to it.
#include "gfx/charset.h"
#include "gfx/device.h"
#include "gfx/image_file.h"
#include "gfx/immediate.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "gfx/window.h"
