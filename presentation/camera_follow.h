#pragma once
// What the battle's drawing reads of the camera, which sits above it and
// writes both: its follow state (the follow camera and the markers, which
// leave out the man the camera rides behind) and the markers' scale by the
// eye's height above the ground.
#include <cstdint>

#include "core/angles.h"

// Follow modes: 0 free, 1 a unit, 2 a group.
struct CameraFollowState {
    int32_t mode = 2;
    int32_t modeChanged = 0;
    float unitYaw = 0, unitPitch = 0.52359878f;
    float groupYaw = 0, groupPitch = QuarterPi;
};
extern CameraFollowState CameraFollow;

// Larger the higher the eye; 1 at the ground.
extern float MarkerScaleByHeight;
