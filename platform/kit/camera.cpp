/*
 * Turns a camera's frame, view window and clip planes into sphere tests, pixel rays, pixel
 * positions and GL matrices. All of these start from Axes, which reads the frame's world matrix
 * afresh on each call, so nothing is cached and moving the frame needs no call here. Sharing those
 * axes keeps picking and drawing in agreement about left, right and up.
 */
#include "kit/camera.h"

#include <cmath>

#include "kit/frame.h"
#include "kit/world.h"

namespace kit {
namespace {
// A zero or NaN length fails the comparison and gives the fallback, so a collapsed matrix row
// never causes a division by zero.
V3d Unit(V3d v, V3d fallback) {
    float len = glm::length(v);
    return len > 0 ? v / len : fallback;
}
}  // namespace

Camera* Camera::Create() { return new Camera(); }

void Camera::Destroy(Camera* camera) {
    if (!camera) return;
    if (camera->world) camera->world->RemoveCamera(camera);
    delete camera;
}

Matrix Camera::Placement() const { return frame ? frame->GetLTM() : IdentityMatrix(); }

void Camera::Axes(V3d& right, V3d& up, V3d& at, V3d& pos) const {
    Matrix m = Placement();
    // Negated because the frame's right vector points to screen left: with an identity matrix,
    // screen right is (-1, 0, 0).
    right = -Unit(m.right, V3d(1, 0, 0));
    up = Unit(m.up, V3d(0, 1, 0));
    at = Unit(m.at, V3d(0, 0, 1));
    pos = m.pos;
}

float Camera::Depth(V3d p) const {
    V3d r, u, a, pos;
    Axes(r, u, a, pos);
    return glm::dot(p - pos, a);
}

FrustumTest Camera::TestSphere(const Sphere& s) const {
    V3d r, u, a, pos;
    Axes(r, u, a, pos);
    V3d d = s.center - pos;
    float x = glm::dot(d, r), y = glm::dot(d, u), z = glm::dot(d, a);
    // Signed distances outside each plane (positive = outside).
    float dist[6];
    dist[0] = near_clip - z;
    dist[1] = z - far_clip;
    if (projection == Projection::Perspective) {
        // Dividing by the length of the plane's normal makes these true distances, comparable with
        // the radius. With a half-width of 0.5, x = 6 and z = 10 give (6 - 5) / 1.118, about 0.89
        // outside.
        float nx = std::sqrt(1 + view_window.x * view_window.x);
        float ny = std::sqrt(1 + view_window.y * view_window.y);
        dist[2] = (x - view_window.x * z) / nx;
        dist[3] = (-x - view_window.x * z) / nx;
        dist[4] = (y - view_window.y * z) / ny;
        dist[5] = (-y - view_window.y * z) / ny;
    } else {
        dist[2] = x - view_window.x;
        dist[3] = -x - view_window.x;
        dist[4] = y - view_window.y;
        dist[5] = -y - view_window.y;
    }
    FrustumTest result = FrustumTest::Inside;
    for (float dd : dist) {
        // One plane with the whole sphere beyond it settles the answer, even after an earlier
        // plane gave Boundary.
        if (dd > s.radius) return FrustumTest::Outside;
        if (dd > -s.radius) result = FrustumTest::Boundary;
    }
    return result;
}

Line Camera::PixelRay(float px, float py) const {
    V3d r, u, a, pos;
    Axes(r, u, a, pos);
    float w = raster_width > 0 ? static_cast<float>(raster_width) : 1.0f;
    float h = raster_height > 0 ? static_cast<float>(raster_height) : 1.0f;
    // Maps 0..width to -1..1, so pixel 480 of 640 gives 0.5; y is flipped because rows count
    // downwards.
    float sx = 2 * px / w - 1;
    float sy = 1 - 2 * py / h;
    V3d across = sx * view_window.x * r + sy * view_window.y * u;
    Line line;
    if (projection == Projection::Perspective) {
        // Left unnormalised: its component along the view direction is 1, so scaling by a clip
        // distance lands exactly on that plane.
        V3d dir = a + across;
        line.start = pos + dir * near_clip;
        line.end = pos + dir * far_clip;
    } else {
        line.start = pos + across + a * near_clip;
        line.end = pos + across + a * far_clip;
    }
    return line;
}

bool Camera::PixelOf(V3d p, float& px, float& py) const {
    V3d r, u, a, pos;
    Axes(r, u, a, pos);
    V3d d = p - pos;
    float depth = glm::dot(d, a);
    float scale = 1.0f;
    if (projection == Projection::Perspective) {
        if (!(depth > 0)) return false;
        scale = depth;
    }
    float sx = glm::dot(d, r) / (scale * view_window.x);
    float sy = glm::dot(d, u) / (scale * view_window.y);
    float w = raster_width > 0 ? static_cast<float>(raster_width) : 1.0f;
    float h = raster_height > 0 ? static_cast<float>(raster_height) : 1.0f;
    px = (sx + 1) * w / 2;
    py = (1 - sy) * h / 2;
    return true;
}

glm::mat4 Camera::ViewMatrix() const {
    V3d r, u, a, pos;
    Axes(r, u, a, pos);
    glm::mat4 v(1.0f);
    // glm indexes columns first, so each line here holds one component of all three axes.
    v[0] = glm::vec4(r.x, u.x, -a.x, 0);
    v[1] = glm::vec4(r.y, u.y, -a.y, 0);
    v[2] = glm::vec4(r.z, u.z, -a.z, 0);
    v[3] = glm::vec4(-glm::dot(r, pos), -glm::dot(u, pos), glm::dot(a, pos), 1);
    return v;
}

glm::mat4 Camera::ProjectionMatrix() const {
    float n = near_clip, f = far_clip;
    glm::mat4 p(0.0f);
    p[0][0] = 1 / view_window.x;
    p[1][1] = 1 / view_window.y;
    if (projection == Projection::Perspective) {
        p[2][2] = -(f + n) / (f - n);
        // Sets clip w to the depth in front of the camera, which drives the perspective divide.
        p[2][3] = -1;
        p[3][2] = -2 * f * n / (f - n);
    } else {
        p[2][2] = -2 / (f - n);
        p[3][2] = -(f + n) / (f - n);
        p[3][3] = 1;
    }
    return p;
}

}  // namespace kit
