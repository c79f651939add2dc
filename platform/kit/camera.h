#pragma once
// The camera model: a frame, a view window, near and far clip planes and a
// projection. No drawing here; the drawing layer takes ViewMatrix() and
// ProjectionMatrix().
//
// The camera looks along its frame's at vector with up on the screen along
// the frame's up vector; the frame's right vector points to the LEFT of the
// screen (right = up x at for a right-handed frame). The view window is the
// half-width and half-height of the visible area at distance 1 (perspective)
// or in world units (parallel).
#include <cstdint>

#include "kit/math.h"

namespace kit {

class Frame;
class World;

enum class Projection : int32_t { Perspective = 1, Parallel = 2 };

enum class FrustumTest : int32_t { Outside = 0, Boundary = 1, Inside = 2 };

struct Line {
    V3d start{0, 0, 0};
    V3d end{0, 0, 0};
};

class Camera {
public:
    // View window 0.5 x 0.5, clips 0.05 and 10.0, perspective, 640 x 480.
    static Camera* Create();
    // Leaves its world; the frame is not destroyed.
    static void Destroy(Camera* camera);

    Frame* frame = nullptr;  // not owned
    V2d view_window{0.5f, 0.5f};
    float near_clip = 0.05f;
    float far_clip = 10.0f;
    float fog_distance = 0;
    Projection projection = Projection::Perspective;
    int raster_width = 640;   // pixels of the picture the camera draws
    int raster_height = 480;
    World* world = nullptr;

    Camera* SetFrame(Frame* f) {
        frame = f;
        return this;
    }

    // The frame's world matrix (identity without a frame).
    Matrix Placement() const;
    // Distance of a point in front of the camera along the view direction.
    float Depth(V3d world_point) const;
    FrustumTest TestSphere(const Sphere& sphere) const;
    // The line through a pixel (x from the left, y from the top, in raster
    // pixels) from the near plane to the far plane. The raster centre
    // (width/2, height/2) gives the line along the view direction.
    Line PixelRay(float x, float y) const;
    // The pixel where a world point shows, as PixelRay counts them (the line
    // through that pixel passes the point); false for a point not in front
    // of the camera. The one view convention of picking, markers and the
    // side a sound comes from.
    bool PixelOf(V3d world_point, float& x, float& y) const;

    // World to eye space in the usual GL form (x right, y up, looking
    // along -z).
    glm::mat4 ViewMatrix() const;
    // Eye space to clip space, depth -1 at the near plane, +1 at the far.
    glm::mat4 ProjectionMatrix() const;

private:
    Camera() = default;
    // Unit axes: screen right, screen up, view direction; and position.
    void Axes(V3d& right, V3d& up, V3d& at, V3d& pos) const;
};

}  // namespace kit
