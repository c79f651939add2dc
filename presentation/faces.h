#pragma once
// Face and skin textures of the unit models.

// The number of face textures the unit models choose from.
int count_face_textures();
