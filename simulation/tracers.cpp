// The tracers' and their dirt's lock-step half.
#include "simulation/tracers.h"

#include "core/random.h"
#include "environment/effect_slots.h"
#include "environment/environment.h"

namespace {

// The dirt where a tracer lands: one puff, trailed by one more per further
// round of the shot.
constexpr float kDirtScale = 0.5f;
constexpr float kDirtFrameTime = 0.030303f;
constexpr float kTrailInterval = 0.25f;

void RaiseDirt(const TracerSlot& t, DirtKickups& dirt) {
    // Preset so that the puff sits at the tracer's own landing height if the lookup writes
    // nothing.
    float ground = t.end.y;
    GetGroundHeight(t.end.x, t.end.z, &ground);
    DirtSlot& puff = dirt.Slot(dirt.Add({t.end.x, ground, t.end.z}, kDirtScale, 0, kDirtFrameTime));
    puff.trail_interval = kTrailInterval;
    puff.trail_offset = {1, 0, 0};
    // The first puff stands for one round: 4 rounds store 3, while 1 or 0 store 0, which Advance
    // takes as no trail.
    puff.trail_count = t.rounds_per_shot > 0 ? t.rounds_per_shot - 1 : 0;
}

}  // namespace

// Leaves the trail interval, offset and count untouched, so a reused slot keeps its former puff's
// values until the caller overwrites them.
int DirtKickups::Add(const Vec3& at, float scale, int texture_row, float frame_time) {
    const int n = FirstFreeSlot(slots_);
    DirtSlot& s = slots_[n];
    s.position = at;
    s.scale = scale;
    s.texture_row = texture_row;
    s.frame_time = frame_time;
    s.frame = 0;
    s.elapsed = 0;
    s.trail_elapsed = 0;
    s.active = 1;
    return n;
}

void DirtKickups::Stop(int n) { StopSlot(slots_, n); }
void DirtKickups::StopAll() { StopAllSlots(slots_); }

void DirtKickups::Advance(float seconds) {
    // Ascending slot order fixes the order of the random draws. A puff added to a higher slot is
    // advanced in this same pass, one in a lower slot not until the next call.
    for (int i = 0; i < kSlots; ++i) {
        DirtSlot& s = slots_[i];
        if (!s.active) continue;
        s.elapsed += seconds;
        // A frame time of 0 or less would never end the puff: it ends at once.
        if (!(s.frame_time > 0)) s.frame = kFrames;
        // A long step passes several frames and keeps the remainder: 0.1 s at 0.030303 s a frame
        // gives 3 frames and leaves about 0.009 s.
        while (s.frame < kFrames && s.elapsed >= s.frame_time) {
            ++s.frame;
            s.elapsed -= s.frame_time;
        }
        if (s.frame > kFrames - 1) s.active = 0;
        // Tested after the frame check, so a puff that ends in this step can still trail in it.
        if (s.trail_count < 1) continue;
        s.trail_elapsed += seconds;
        if (s.trail_elapsed < s.trail_interval) continue;
        // Read before the new puff may take this very slot.
        const DirtSlot from = s;
        Vec3 at = from.position + from.trail_offset;
        float ground;
        if (GetGroundHeight(at.x, at.z, &ground)) at.y = ground;
        // Drawn whether or not the ground was found, so the draw count does not hang on the
        // lookup. The factor runs from 0.91 at r = 0 through 1.0 at 50 to 1.0882 at 99.
        int r = int(DrawKitRand() % 100);
        float scale = from.scale * (1.0f + float(r) * 0.01f * 0.18f - 0.09f);
        DirtSlot& puff = slots_[Add(at, scale, from.texture_row, from.frame_time)];
        puff.trail_offset = from.trail_offset;
        puff.trail_interval = from.trail_interval;
        puff.trail_count = 0;
    }
}

float Tracers::KindSpeed(int kind) {
    if (kind == 4) return 30.0f;
    if (kind == 5) return 20.0f;
    return 75.0f;
}

int Tracers::Add(const Vec3& start, const Vec3& end, float, int kind, int roundsPerShot, bool impactDirt) {
    const int n = FirstFreeSlot(slots_);
    TracerSlot& t = slots_[n];
    t.head = start;
    t.start = start;
    t.end = end;
    t.kind = kind;
    t.rounds_per_shot = roundsPerShot;
    t.impact_dirt = impactDirt ? 1 : 0;
    t.speed = KindSpeed(kind);
    t.progress = 0;
    t.last_step = 0;
    t.active = 1;
    return n;
}

void Tracers::Stop(int n) { StopSlot(slots_, n); }
void Tracers::StopAll() { StopAllSlots(slots_); }

void Tracers::Advance(float seconds, DirtKickups& dirt) {
    int32_t count = 0;
    for (TracerSlot& t : slots_) {
        if (!t.active) continue;
        const float length = Length(t.end - t.start);
        const float remaining = Length(t.end - t.head);
        // Measured before this step's movement; a zero-length path counts as complete, which
        // avoids dividing by zero.
        t.progress = length == 0 ? 1.0f : (length - remaining) / length;
        float step = seconds * t.speed;
        // The last step is cut to the distance left. At speed 75 and 0.1 s a step is 7.5 units, so
        // a 20-unit path takes 7.5, 7.5 and then 5.
        if (step > remaining) {
            t.active = 0;
            step = remaining;
            if (t.impact_dirt) RaiseDirt(t, dirt);
        }
        t.head = t.start + Normalize(t.end - t.start) * (Length(t.head - t.start) + step);
        t.last_step = step;
        if (t.active) ++count;
    }
    active_count_ = count;
}
