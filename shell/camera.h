#pragma once
// The battlefield camera's kit camera: created at start-up, its clip planes
// and viewport, the eye saved while the game is in the background, the
// per-tick update and the pick ray under the cursor.
#include "environment/geometry.h"

namespace kit { class Camera; }

bool CameraCreate(int width, int height);
bool CameraExists();
void CameraSetClipPlanes(float farClip, float nearClip);
void CameraSetViewport(int x, int y, int width, int height, float viewWindow, float aspect);
void CameraSaveEyeAndLookFromOrigin();
void CameraRestoreEye();
void CameraUpdate(float seconds);
void CameraEyePosition(float* x, float* y, float* z);
void CameraDestroy();
// Null before CameraCreate and after CameraDestroy.
kit::Camera* KitCamera();
// The ray from the eye through a client pixel; false without a camera.
bool CameraPickRay(int x, int y, Vec3& start, Vec3& direction);

// Tests draw through their own camera (kept by the test; null ends that).
void UseCameraForTest(kit::Camera* camera);
