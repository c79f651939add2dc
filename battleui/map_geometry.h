#pragma once
// The geometry the overlay and jump maps share: a picture of the whole
// battlefield on a screen rectangle, turned by quarter turns, and the camera
// arrow's corners. Pure functions of their arguments, so the maps, order
// plotting and their tests agree on every conversion.

struct MapView {
    float left = 0, top = 0, width = 0, height = 0;  // the picture on the screen
    float extentX = 0, extentZ = 0;  // the battlefield along world x and z
    int turns = 0;                   // quarter turns clockwise, 0-3
};

// The quarter turns on the map's own axes. After an odd turn the axes swap
// extents (x' spans the depth, z' the width), so a turned world that is not
// square still fills the picture and the inverse stays exact.
void TurnMapPoint(const MapView& view, float& x, float& z);
void UnturnMapPoint(const MapView& view, float& x, float& z);

// World x, z to screen x, y and back; a view without extents maps every
// point to the picture's corner and every pixel to the world's origin.
void MapWorldToScreen(const MapView& view, float x, float z, float& sx, float& sy);
void MapScreenToWorld(const MapView& view, float sx, float sy, float& x, float& z);

// The camera arrow on the jump map: the corners (-16, 0), (0, 0), (-16, 16)
// and (0, 16) turned by headingDegrees - 45 + 90 turns about (0, -1, 0) and
// moved to the camera's map point; x and z of each are screen x and y.
void CameraArrowCorners(float mapX, float mapY, float headingDegrees, int turns, float corners[4][2]);
