#pragma once
// The overlay map of the in-battle interface.
#include "environment/geometry.h"

class OverlayMapScreen {
public:
    // The world point's x becomes its screen x on the map and its z its
    // screen y.
    static void WorldToScreen(Vec3& point);
};
