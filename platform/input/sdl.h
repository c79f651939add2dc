#pragma once
// The one way SDL enters this layer.
#include <SDL.h>

#if !SDL_VERSION_ATLEAST(2, 0, 18)
#error "SDL 2.0.18 or later is needed"
#endif
