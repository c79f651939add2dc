#pragma once
// The demo's unit motions: for every common animation number of an infantry
// set, how the soldier figure's bones move over the row's length (walk, run
// and crawl cycles covering the row's stride, stance changes, turns, aim,
// fire with its recoil at the fire frame, reload, grenade, wounds, deaths
// that end on the ground, surrender, cower, obstacles and blows).
#include <functional>
#include <string>

#include "figure.h"

namespace motion {

constexpr float FrameSeconds = 0.067f;

enum Stance { Prone, Crouch, Stand };

// What the animation table says of a row.
struct Row {
    int id = 0;
    int frames = 20;
    int fireFrame = 0;
    float stride = 0;
};

struct BoneKey {
    float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
    float translation[3] = {0, 0, 0};
};

// The stance a row's animation ends in.
Stance StanceOf(int row);
// Whether the row is a death (it ends lying on the ground).
bool IsDeath(int row);
// Every bone of the figure at time t (seconds) of the row's animation.
void Sample(const Row& row, float t, BoneKey (&out)[figure::Bones]);

// The rotation of three turns (degrees about x, y and z) as x, y, z, w.
void Quaternion(const float degrees[3], float q[4]);

// A keyframe file of `nodes` nodes lasting `duration`, sampled at every one
// of the row's frames (the last at the duration), every node keyed at each.
bool WriteSampled(const std::string& path, int frames, float duration, int nodes,
                  const std::function<void(float, BoneKey*)>& sample);

}  // namespace motion
