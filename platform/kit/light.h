#pragma once
// Lights: ambient, directional, point and spot, each with a colour and, for
// the placed kinds, a frame giving position and direction (the frame's at
// vector).
#include <cstdint>

#include "kit/math.h"

namespace kit {

class Frame;
class World;

enum class LightType : int32_t {
    Directional = 1,
    Ambient = 2,
    Point = 0x80,
    Spot = 0x81,
    SoftSpot = 0x82,
};

struct RgbaReal {
    float r = 1, g = 1, b = 1, a = 1;
};

class Light {
public:
    static Light* Create(LightType type);
    // Leaves its world; the frame is not destroyed.
    static void Destroy(Light* light);

    LightType type = LightType::Ambient;
    RgbaReal color;
    float radius = 0;             // point and spot lights
    float cone_angle = 0;         // spot lights, radians from the axis
    Frame* frame = nullptr;       // not owned
    bool enabled = true;
    World* world = nullptr;

    Light* SetFrame(Frame* f) {
        frame = f;
        return this;
    }
    // World position and the direction the light shines in (frame at), or
    // the origin and +z without a frame.
    V3d Position() const;
    V3d Direction() const;

private:
    Light() = default;
};

}  // namespace kit
