// The demo's unit motions, pose by pose.
#include "motions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "core/angles.h"
#include "modelfiles/modelfiles.h"

namespace motion {

namespace {

// Works out the figure's pose for a table row at a given time and stores sampled poses as
// keyframes. PoseAt picks the motion by the row's set number and its stance; the motions start
// from StancePose, change some joint angles and blend poses with Lerp. Sample turns the angles
// into rotations through Quaternion, and WriteSampled calls such a sampler once per key and writes
// the file. Angles stay in degrees until Quaternion. Nothing is remembered between calls, so times
// can be sampled in any order.
constexpr int CrewRowsFrom = 8000, CrewRowsTo = 16000;
// Thigh to shin and shin to foot in the skeleton, 0.42 each.
constexpr float LegLength = 0.84f;
constexpr float DefaultStride = 0.6f;  // a heavy weapon's walk names none

// Must keep the order of figure::Skeleton, because these values index both the pose and that
// table.
enum Bone {
    Pelvis, Spine, Chest, Neck, Head, LUpperArm, LForearm, LHand, RUpperArm, RForearm, RHand, Grip, WeaponA,
    FlashA, RThigh, RShin, RFoot, LThigh, LShin, LFoot, WeaponB, FlashB
};

// Degrees about x, y and z of every bone, and where the pelvis stands.
struct Pose {
    // Zero is the rest pose, so a motion sets only the joints it moves.
    float rot[figure::Bones][3] = {};
    // The pelvis height of the skeleton at rest.
    float lift = 0.95f;
    float ahead = 0.0f;
};

// Holds at a or b when t is outside 0 to 1. Angles are blended as plain numbers without wrapping,
// so -170 to 170 passes through 0 and not through 180.
Pose Lerp(const Pose& a, const Pose& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Pose p;
    for (int i = 0; i < figure::Bones; ++i)
        for (int k = 0; k < 3; ++k) p.rot[i][k] = a.rot[i][k] + (b.rot[i][k] - a.rot[i][k]) * t;
    p.lift = a.lift + (b.lift - a.lift) * t;
    p.ahead = a.ahead + (b.ahead - a.ahead) * t;
    return p;
}

// Eased 0 to 1.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Flat at both ends, so a motion starts and stops without a jerk: 0.25 gives about 0.16, 0.5
    // gives 0.5.
    return t * t * (3.0f - 2.0f * t);
}

Pose StancePose(Stance s) {
    Pose p;
    if (s == Crouch) {
        p.lift = 0.55f;
        p.rot[RThigh][0] = p.rot[LThigh][0] = -80.0f;
        // Cancels the thigh's turn, so the shin is upright again. With the pelvis at 0.55 the foot
        // comes out near height 0: 0.55 - 0.05 - 0.07 - 0.42 = 0.01.
        p.rot[RShin][0] = p.rot[LShin][0] = 80.0f;
    } else if (s == Prone) {
        // Face down, head forward, the arms along the head.
        p.lift = 0.15f;
        // The other bones descend from the pelvis, so this one turn lays the whole figure down.
        p.rot[Pelvis][0] = 90.0f;
        p.rot[RUpperArm][0] = p.rot[LUpperArm][0] = -160.0f;
        p.rot[Head][0] = -40.0f;
    }
    return p;
}

// The weapon up to the shoulder, along the line of sight.
Pose AimPose(Stance s) {
    Pose p = StancePose(s);
    // The prone angle makes up for the pelvis turned by 90: 90 - 170 = -80, the same direction as
    // standing. The left arm does likewise with -165 and -75.
    p.rot[RUpperArm][0] = s == Prone ? -170.0f : -80.0f;
    p.rot[RForearm][0] = -10.0f;
    // Brings the sum of the turns to zero, -80 - 10 + 90, so the weapon in the hand lies level.
    // Changing an arm angle tilts it unless this follows.
    p.rot[Grip][0] = 90.0f;
    p.rot[LUpperArm][0] = s == Prone ? -165.0f : -75.0f;
    p.rot[LForearm][0] = -25.0f;
    p.rot[LUpperArm][2] = -15.0f;
    // This node hangs on the pelvis, so the arm angles do not reach it.
    p.rot[WeaponB][0] = -10.0f;
    return p;
}

// Both hands high, the weapon hanging.
Pose SurrenderPose(Stance s) {
    Pose p = StancePose(s);
    p.rot[RUpperArm][0] = p.rot[LUpperArm][0] = s == Prone ? -150.0f : -170.0f;
    p.rot[RUpperArm][2] = 15.0f;
    p.rot[LUpperArm][2] = -15.0f;
    p.rot[RForearm][0] = p.rot[LForearm][0] = -10.0f;
    return p;
}

// Head down, arms over it.
Pose CowerPose(Stance s) {
    // There is no standing form: a standing man cowers crouched.
    Pose p = StancePose(s == Stand ? Crouch : s);
    p.rot[Chest][0] = s == Prone ? 0.0f : 35.0f;
    p.rot[Head][0] = 30.0f;
    p.rot[RUpperArm][0] = p.rot[LUpperArm][0] = -140.0f;
    p.rot[RForearm][0] = p.rot[LForearm][0] = -100.0f;
    return p;
}

// Lying on the back, arms out.
Pose DeadPose() {
    Pose p;
    p.lift = 0.14f;
    p.rot[Pelvis][0] = -90.0f;
    p.rot[RUpperArm][2] = 70.0f;
    p.rot[LUpperArm][2] = -70.0f;
    p.rot[Head][1] = 30.0f;
    p.rot[RThigh][0] = -10.0f;
    return p;
}

// Face down and slack.
Pose DeadProne() {
    // Keeps the prone pelvis turn, so a man who dies prone does not roll over.
    Pose p = StancePose(Prone);
    p.lift = 0.12f;
    p.rot[Head][0] = 10.0f;
    p.rot[Head][1] = 60.0f;
    p.rot[RUpperArm][0] = p.rot[LUpperArm][0] = -60.0f;
    p.rot[RUpperArm][2] = 50.0f;
    p.rot[LUpperArm][2] = -50.0f;
    return p;
}

// A stepping cycle about the pose: the legs swing by `swing` degrees and the
// arms against them, `cycles` full cycles over the row.
Pose Cycle(Pose p, float phase, float swing, bool arms, float bob) {
    // Whole phases give a sine of zero and leave the limbs at the base pose, so a row of whole
    // cycles ends as it began.
    const float s = std::sin(2.0f * Pi * phase);
    const float c = std::cos(2.0f * Pi * phase);
    p.rot[RThigh][0] += -swing * s;
    p.rot[LThigh][0] += swing * s;
    // The trailing leg bends at the knee.
    p.rot[RShin][0] += std::max(0.0f, swing * s) * 0.8f;
    p.rot[LShin][0] += std::max(0.0f, -swing * s) * 0.8f;
    if (arms) {
        p.rot[RUpperArm][0] += swing * 0.6f * s;
        p.rot[LUpperArm][0] += -swing * 0.6f * s;
    }
    // Highest when the legs pass each other, which happens twice a cycle.
    p.lift += bob * std::fabs(c);
    return p;
}

// The leg swing (degrees) and cycles that carry the feet over the row's
// stride: the unit covers the stride in every second of the animation.
void Gait(const Row& row, float length, float legLength, float& swing, int& cycles) {
    // Zero or a negative stride takes the default, so the legs still move.
    const float stride = row.stride > 0.0f ? row.stride : DefaultStride;
    const float distance = stride * length;
    cycles = 1;
    // Two steps a cycle; half a step either side of the hip.
    while (distance / (4.0f * static_cast<float>(cycles)) > 0.6f * legLength && cycles < 6) ++cycles;
    // Cycles are added until the half step fits 0.6 of the leg, up to six. With stride 1.5 over 2
    // s the distance is 3; one cycle needs 0.75, over the limit of 0.504, so two are used with
    // 0.375 each, a swing of about 27 degrees.
    const float half = distance / (4.0f * static_cast<float>(cycles));
    // The limit of 0.95 keeps the arcsine defined when six cycles are still too few; the swing
    // then stops near 72 degrees.
    swing = std::asin(std::min(half / legLength, 0.95f)) * 180.0f / Pi;
}

// u runs from 0 to 1 over the row and is multiplied by a whole number of cycles, so the last pose
// equals the first.
Pose Walk(const Row& row, Stance s, float u, float length, bool heavy) {
    float swing = 0;
    int cycles = 1;
    if (s == Prone) {
        // Only the cycle count is used here; the crawl has fixed angles.
        Gait(row, length, 0.5f, swing, cycles);
        Pose p = StancePose(Prone);
        const float w = std::sin(2.0f * Pi * u * static_cast<float>(cycles));
        // Elbows and knees pull the body along.
        p.rot[RUpperArm][0] += 25.0f * w;
        p.rot[LUpperArm][0] -= 25.0f * w;
        p.rot[RThigh][2] += 20.0f * w;
        p.rot[LThigh][2] += 20.0f * w;
        p.rot[RShin][0] += 30.0f * std::max(0.0f, w);
        p.rot[LShin][0] += 30.0f * std::max(0.0f, -w);
        return p;
    }
    // A crouched walk goes not quite halfway down, pelvis at 0.77, and counts on a shorter leg
    // below because the knees stay bent.
    Pose base = s == Crouch ? Lerp(StancePose(Stand), StancePose(Crouch), 0.45f) : StancePose(Stand);
    // Halfway to the aim, with the arms kept from swinging. For a crouched man it also lowers the
    // body, from 0.45 to 0.725 of the way.
    if (heavy) base = Lerp(base, AimPose(s), 0.5f);
    Gait(row, length, s == Crouch ? 0.7f : LegLength, swing, cycles);
    Pose p = Cycle(base, u * static_cast<float>(cycles), swing, !heavy, 0.03f);
    if (row.stride >= 3.0f) p.rot[Spine][0] = 15.0f;  // a run leans in
    return p;
}

// From one pose to another over the row, eased.
Pose Between(const Pose& a, const Pose& b, float u, float start = 0.0f, float end = 1.0f) {
    // Holds a before start and b after end. With start 0 and end 0.75, u = 0.375 is the middle.
    // The floor of 0.01 avoids a division by zero when both are equal.
    return Lerp(a, b, Smooth((u - start) / std::max(end - start, 0.01f)));
}

// Out and back: the pose leaves a, reaches b at the middle, returns.
Pose There(const Pose& a, const Pose& b, float u) { return Lerp(a, b, Smooth(1.0f - std::fabs(2.0f * u - 1.0f))); }

// Sets repeat every 500 rows, so 541, 8041 and 16041 all give 41.
int SetNumber(int row) { return (row >= CrewRowsTo ? row - CrewRowsFrom : row) % 500; }

Stance Of(int n) { return StanceOf(n); }

// Which way a stance change goes.
bool Change(int n, Stance& from, Stance& to) {
    // from and to are written only when the result is true.
    switch (n) {
    case 21: from = Crouch, to = Prone; return true;
    case 23: from = Prone, to = Crouch; return true;
    case 40: from = Crouch, to = Stand; return true;
    case 42: from = Stand, to = Crouch; return true;
    default: return false;
    }
}

Pose PoseAt(const Row& row, float t) {
    const int n = SetNumber(row.id);
    // At least one frame long, so a row of 0 or 1 frames does not divide by zero.
    const float length = std::max(static_cast<float>(row.frames - 1) * FrameSeconds, FrameSeconds);
    const float u = std::clamp(t / length, 0.0f, 1.0f);
    // Gets the set number, which is below 500, so the crew range in StanceOf does not apply: row
    // 8021 moves as row 21 does.
    const Stance s = Of(n);
    Stance from = s, to = s;
    if (Change(n, from, to)) return Between(StancePose(from), StancePose(to), u);
    switch (n) {
    case 2: case 15: case 19: case 25: case 138: case 139: case 140: case 141: case 142: case 143:
        return Walk(row, s, u, length, false);
    case 14: case 18: case 24: return Walk(row, s, u, length, true);
    // Starts from the walk's pose a quarter into the row and settles into the stance.
    case 3: case 20: case 26: return Between(Walk(row, s, 0.25f, length, false), StancePose(s), u);
    case 4: case 5: case 30: case 31: case 50: case 51: {
        // Stepping round on the spot.
        Pose p = StancePose(s);
        if (s == Prone) return p;
        // Two rounds over the row, the right foot lifting in the positive half and the left in the
        // negative.
        const float w = std::sin(2.0f * Pi * u * 2.0f);
        p.rot[RThigh][0] -= 20.0f * std::max(0.0f, w);
        p.rot[RShin][0] += 30.0f * std::max(0.0f, w);
        p.rot[LThigh][0] -= 20.0f * std::max(0.0f, -w);
        p.rot[LShin][0] += 30.0f * std::max(0.0f, -w);
        p.rot[Pelvis][1] = (n == 4 || n == 31 || n == 51 ? 10.0f : -10.0f) * std::sin(Pi * u);
        return p;
    }
    // Ends in the pose that the aiming and firing rows start from; the cases below lead back from
    // it.
    case 9: case 16: case 27: case 43: return Between(StancePose(s), AimPose(s), u);
    case 11: case 29: case 45: return Between(AimPose(s), StancePose(s), u);
    case 97: case 100: case 103: case 106: {
        Pose p = AimPose(s);
        p.rot[Chest][1] = 3.0f * std::sin(2.0f * Pi * u);
        return p;
    }
    case 10: case 28: case 44: case 121: case 122: case 123: {
        // The recoil kicks at the fire frame and settles.
        Pose p = AimPose(s);
        const float fire = static_cast<float>(row.fireFrame) * FrameSeconds;
        // Compared in seconds, not in u, so the length of the row does not change the recoil. Keys
        // fall on whole frames, so the one at the fire frame gets the full kick; 0.08 s later 37
        // percent is left, after 0.24 s about 5.
        const float k = t < fire ? 0.0f : std::exp(-(t - fire) / 0.08f);
        p.rot[Chest][0] -= 8.0f * k;
        p.rot[RUpperArm][0] -= 12.0f * k;
        p.rot[Grip][0] += 10.0f * k;
        return p;
    }
    case 6: case 33: case 47: {
        // The weapon down to the hip, a hand to the pouch and back.
        Pose down = StancePose(s);
        down.rot[RUpperArm][0] = s == Prone ? -140.0f : -30.0f;
        down.rot[RForearm][0] = -60.0f;
        down.rot[LUpperArm][0] = s == Prone ? -120.0f : 20.0f;
        // The left hand makes three trips over the row.
        down.rot[LForearm][0] = -90.0f * std::fabs(std::sin(3.0f * Pi * u));
        return down;
    }
    case 7: case 34: case 49: {
        Pose p = StancePose(s);
        p.rot[Chest][0] = s == Prone ? 0.0f : 25.0f;
        // Opposite signs make the forearms work in turn, three rounds over the row.
        p.rot[RForearm][0] = -50.0f - 20.0f * std::sin(6.0f * Pi * u);
        p.rot[LForearm][0] = -50.0f + 20.0f * std::sin(6.0f * Pi * u);
        return p;
    }
    case 8: case 32: case 48: {
        // Back, over the head, follow through.
        Pose p = StancePose(s);
        // Rises to 1 at u = 0.3 and is back at 0 by 0.6, where the throw takes over. The arm then
        // starts at -170 and eases to -70.
        const float wind = std::sin(Pi * std::min(u / 0.6f, 1.0f));
        p.rot[RUpperArm][0] = u < 0.6f ? 60.0f * wind : -170.0f + 100.0f * Smooth((u - 0.6f) / 0.4f);
        p.rot[Chest][0] = u < 0.6f ? -10.0f * wind : 20.0f * (1.0f - Smooth((u - 0.6f) / 0.4f));
        return p;
    }
    case 12: case 13: case 35: case 39: case 46:
        // Down by three quarters of the row, then still.
        return Between(StancePose(s), s == Prone ? DeadProne() : DeadPose(), u, 0.0f, 0.75f);
    case 36: case 37: case 38: case 66: {
        // The melee rows use the standing aim whatever the stance, and come back to this guard at
        // the end.
        Pose guard = AimPose(Stand);
        guard.rot[Grip][0] = 40.0f;
        Pose blow = guard;
        if (n == 36 || n == 66) blow.rot[RUpperArm][0] = -150.0f, blow.rot[Grip][0] = 140.0f;  // butt stroke
        if (n == 37) blow.rot[RUpperArm][0] = -95.0f, blow.rot[Spine][0] = 20.0f, blow.ahead = 0.3f;  // thrust
        if (n == 38) blow.rot[RUpperArm][0] = -120.0f, blow.rot[Grip][2] = 80.0f;  // across the body
        return There(guard, blow, u);
    }
    case 52: case 53: case 54: case 55: {
        // Up and over: the body rises, leans over and lands ahead.
        Pose over = StancePose(Stand);
        over.lift = 1.35f;
        over.ahead = 0.8f;
        over.rot[Spine][0] = 40.0f;
        over.rot[RThigh][0] = over.rot[LThigh][0] = -70.0f;
        Pose land = StancePose(Stand);
        land.ahead = 1.6f;
        // Both halves meet in the same pose at 0.5, so the join does not show. The figure ends 1.6
        // ahead of where it began.
        return u < 0.5f ? Between(StancePose(Stand), over, u, 0.0f, 0.5f) : Between(over, land, u, 0.5f, 1.0f);
    }
    case 56: case 58: {
        Pose in = StancePose(s == Prone ? Prone : Crouch);
        in.lift -= 0.6f;
        in.ahead = 1.0f;
        return Between(StancePose(s == Prone ? Prone : Stand), in, u);
    }
    case 57: case 59: {
        // The sunk pose with no way ahead; coming out then carries the figure 1.0 forward while it
        // rises.
        Pose in = StancePose(s == Prone ? Prone : Crouch);
        in.lift -= 0.6f;
        Pose out = StancePose(s == Prone ? Prone : Stand);
        out.ahead = 1.0f;
        return Between(in, out, u);
    }
    // 60, 61 and 62 go down, stay and rise, as 63, 64 and 65 do for prone. Each ends in the pose
    // the next begins with.
    case 60: return Between(StancePose(Crouch), CowerPose(Crouch), u);
    case 62: return Between(CowerPose(Crouch), StancePose(Crouch), u);
    case 63: return Between(StancePose(Prone), CowerPose(Prone), u);
    case 65: return Between(CowerPose(Prone), StancePose(Prone), u);
    case 61: case 64: {
        Pose p = CowerPose(n == 64 ? Prone : Crouch);
        // Four shakes that are zero at both ends, so the hold joins the rows before and after it.
        p.rot[Chest][2] = 4.0f * std::sin(8.0f * Pi * u);  // shaking
        return p;
    }
    case 109: case 111: case 113: return Between(StancePose(s), SurrenderPose(s), u);
    case 110: case 112: case 114: return SurrenderPose(s);
    default: break;
    }
    if (n >= 67 && n <= 96) {
        // A hit: the body jerks away and comes back.
        Pose hit = StancePose(s);
        // Even and odd numbers jerk to opposite sides. StanceOf splits the range into crouched up
        // to 76, standing to 86 and prone to 96.
        const float side = (n % 2 == 0) ? 1.0f : -1.0f;
        hit.rot[Chest][0] = s == Prone ? 0.0f : -20.0f;
        hit.rot[Chest][2] = 15.0f * side;
        hit.rot[Head][0] = -20.0f;
        hit.rot[LUpperArm][0] = -60.0f;
        return There(StancePose(s), hit, u);
    }
    // Rests: breathing.
    Pose p = StancePose(s);
    // Numbers without a motion of their own end here, so an unknown row still gives a valid pose.
    p.rot[Chest][0] += 2.0f * std::sin(2.0f * Pi * u);
    return p;
}

}  // namespace

// Result is x, y, z, w, built as y times x times z. The order matters once a bone turns about more
// than one axis. 90 degrees about x alone gives (0.707, 0, 0, 0.707).
void Quaternion(const float degrees[3], float q[4]) {
    const auto axis = [](int k, float d, float out[4]) {
        const float half = d * Pi / 360.0f;
        out[0] = out[1] = out[2] = 0;
        out[k] = std::sin(half);
        out[3] = std::cos(half);
    };
    const auto mul = [](const float a[4], const float b[4], float out[4]) {
        const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
        const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
        const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
        const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
        out[0] = x, out[1] = y, out[2] = z, out[3] = w;
    };
    float qx[4], qy[4], qz[4], t[4];
    axis(0, degrees[0], qx);
    axis(1, degrees[1], qy);
    axis(2, degrees[2], qz);
    mul(qy, qx, t);
    mul(t, qz, q);
}


bool WriteSampled(const std::string& path, int frames, float duration, int nodes,
                  const std::function<void(float, BoneKey*)>& sample) {
    modelfiles::AnimationRecord a;
    a.duration = duration;
    // Two at the least, so there is a key for the start and one for the end.
    const int keys = std::max(frames, 2);
    std::vector<BoneKey> pose(static_cast<size_t>(nodes));
    for (int pass = 0; pass < keys; ++pass) {
        // The last key is set to the duration itself, so rounding in the product cannot leave it
        // short.
        const float t = pass == keys - 1 ? duration : std::min(static_cast<float>(pass) * FrameSeconds, duration);
        // Cleared so that a sampler that skips a bone does not inherit the previous key's values.
        std::fill(pose.begin(), pose.end(), BoneKey{});
        sample(t, pose.data());
        for (int b = 0; b < nodes; ++b) {
            modelfiles::KeyframeRecord k;
            k.time = t;
            // Keys lie pose after pose, and each points to the same node's key one pose earlier.
            // With 22 nodes, bone 3 of pass 2 is entry 47 and points to 25; the first pass has -1.
            k.previous = pass == 0 ? -1 : (pass - 1) * nodes + b;
            for (int i = 0; i < 4; ++i) k.rotation[i] = pose[static_cast<size_t>(b)].rotation[i];
            for (int i = 0; i < 3; ++i) k.translation[i] = pose[static_cast<size_t>(b)].translation[i];
            a.keyframes.push_back(k);
        }
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return modelfiles::WriteAnimationRecordFile(path, a);
}

// Takes a row number or a set number. Crew rows are standing before any list is looked at; numbers
// in neither list nor range are crouched.
Stance StanceOf(int row) {
    if (row >= CrewRowsFrom && row < CrewRowsTo) return Stand;
    const int n = SetNumber(row);
    static const int prone[] = {21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 39, 58, 59, 63, 64, 65, 97,
                                100, 111, 112, 122, 133, 134, 135, 136, 137, 142, 143};
    static const int stand[] = {15, 16, 18, 19, 20, 40, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
                                106, 113, 114, 123, 128, 129, 130, 131, 132, 140, 141};
    for (int p : prone)
        if (n == p) return Prone;
    if (n >= 87 && n <= 96) return Prone;
    for (int s : stand)
        if (n == s) return Stand;
    if (n >= 77 && n <= 86) return Stand;
    return Crouch;
}

// These are the numbers that PoseAt sends to the dead poses, so the two lists must change
// together.
bool IsDeath(int row) {
    const int n = SetNumber(row);
    return n == 12 || n == 13 || n == 35 || n == 39 || n == 46;
}

// Fills a key for each bone: offsets from the skeleton, rotations from the pose.
void Sample(const Row& row, float t, BoneKey (&out)[figure::Bones]) {
    const Pose p = PoseAt(row, t);
    for (int b = 0; b < figure::Bones; ++b) {
        for (int k = 0; k < 3; ++k) out[b].translation[k] = figure::Skeleton[b].pos[k];
        Quaternion(p.rot[b], out[b].rotation);
    }
    // Has to follow the loop, which sets the pelvis to its rest offset. Sideways it stays at 0.
    out[Pelvis].translation[1] = p.lift;
    out[Pelvis].translation[2] = p.ahead;
}

}  // namespace motion
