// The number of face textures.
#include "core/face_textures.h"

#include <cstdio>
#include <string>

#include "win/paths.h"

// Opens the numbered textures from 1 up until one fails, so with files 1 to 7 it returns 8.
int count_face_textures() {
    for (int n = 1; n < MostFaceTextures; ++n) {
        FILE* f = win::FOpen("textures\\models\\Qv_face_expor" + std::to_string(n) + ".bmp", "rb");
        if (!f) return n;
        std::fclose(f);
    }
    return MostFaceTextures;
}
