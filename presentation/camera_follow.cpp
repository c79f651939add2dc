// What the battle's drawing reads of the camera.
#include "presentation/camera_follow.h"

CameraFollowState CameraFollow;
float MarkerScaleByHeight = 1.0f;
