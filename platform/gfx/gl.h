#pragma once
// The one way into OpenGL: libepoxy's loader and the SDL video headers.
// Only platform/gfx includes this.
#include <epoxy/gl.h>
#include <SDL.h>
