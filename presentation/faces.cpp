// Face and skin textures of the unit models.
#include "presentation/faces.h"

int count_face_textures() {
    // stand-in: no face textures are read yet.
    return 0;
}
