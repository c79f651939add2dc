// The battlefield camera's kit camera.
#include "shell/camera.h"

#include "kit/kit.h"

namespace {
// Keeps the one kit camera and the frame that places it, and lets the rest of the game size, aim
// and query them. CameraCreate makes the pair and CameraDestroy frees it; in between, the setters
// write straight into the kit objects. Calls made without a camera do nothing or return a neutral
// result.
kit::Camera* g_camera = nullptr;
kit::Frame* g_camera_frame = nullptr;
kit::V3d g_saved_eye{0, 0, 0};
}  // namespace

bool CameraCreate(int width, int height) {
    g_camera = kit::Camera::Create();
    if (!g_camera) return false;
    g_camera_frame = kit::Frame::Create();
    g_camera->SetFrame(g_camera_frame);
    g_camera->raster_width = width;
    g_camera->raster_height = height;
    // Fog starts here until a world's settings move it.
    g_camera->fog_distance = 420.0f;
    return true;
}

bool CameraExists() { return g_camera != nullptr; }

void CameraSetClipPlanes(float farClip, float nearClip) {
    if (!g_camera) return;
    g_camera->far_clip = farClip;
    g_camera->near_clip = nearClip;
}

void CameraSetViewport(int, int, int width, int height, float viewWindow, float aspect) {
    if (!g_camera) return;
    g_camera->raster_width = width;
    g_camera->raster_height = height;
    // The window's height follows from its width: start-up passes 0.7 and 4/3, which gives 0.7 by
    // 0.525.
    g_camera->view_window = {viewWindow, viewWindow / aspect};
}

// Saves the position only; the turn set here stays after CameraRestoreEye. A second call before
// the restore would save the origin over the real eye.
void CameraSaveEyeAndLookFromOrigin() {
    if (!g_camera_frame) return;
    g_saved_eye = g_camera_frame->modelling.pos;
    kit::Matrix m;
    m.right = {-1, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, -1};
    m.pos = {0, 0, 0};
    // The flag holds because the three axes are of unit length and at right angles; changed axes
    // must keep to that.
    m.flags = kit::kMatrixOrthonormal;
    g_camera_frame->modelling = m;
    g_camera_frame->UpdateObjects();
}

void CameraRestoreEye() {
    if (!g_camera_frame) return;
    g_camera_frame->modelling.pos = g_saved_eye;
    g_camera_frame->UpdateObjects();
}

void CameraUpdate(float) {
    // stand-in: the battlefield camera does not move yet (no keys, mouse look or follow).
}

void CameraEyePosition(float* x, float* y, float* z) {
    kit::V3d eye = g_camera_frame ? g_camera_frame->modelling.pos : kit::V3d{0, 0, 0};
    *x = eye.x;
    *y = eye.y;
    *z = eye.z;
}

void CameraDestroy() {
    if (g_camera) kit::Camera::Destroy(g_camera);
    if (g_camera_frame) kit::Frame::Destroy(g_camera_frame);
    g_camera = nullptr;
    g_camera_frame = nullptr;
}

kit::Camera* KitCamera() { return g_camera; }

bool CameraPickRay(int x, int y, Vec3& start, Vec3& direction) {
    if (!g_camera) return false;
    kit::Line line = g_camera->PixelRay(static_cast<float>(x), static_cast<float>(y));
    start = {line.start.x, line.start.y, line.start.z};
    // Not normalised: its length is that of the kit's line.
    direction = Vec3{line.end.x, line.end.y, line.end.z} - start;
    return true;
}

// The frame comes from the camera, so it must be attached beforehand. Pass null before
// CameraDestroy can run, as that would destroy the test's camera.
void UseCameraForTest(kit::Camera* camera) {
    g_camera = camera;
    g_camera_frame = camera ? camera->frame : nullptr;
}
