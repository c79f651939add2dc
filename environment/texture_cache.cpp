// The texture cache's folders.
#include "environment/environment.h"

void ApplyTextureSearchPaths() {
    // stand-in: no texture cache exists to search folders for.
}
