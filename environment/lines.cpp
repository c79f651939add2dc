// The line batches.
#include "environment/lines.h"

#include "environment/clump.h"
#include "environment/env_device.h"

namespace {

// x 255, truncated, kept within 0-255 so the packing never mixes channels.
int ColourByte(float component) {
    // The limits are tested before the cast, as converting an out-of-range float to int is
    // undefined. 0.5 gives 127; NaN fails both tests and gives 0.
    float v = component * 255.0f;
    if (v >= 255.0f) return 255;
    return v > 0.0f ? int(v) : 0;
}

gfx::Color Pack(const int (&c)[4]) {
    return (uint32_t(c[3]) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
}

}  // namespace

LineBatch::LineBatch(int capacity, const char* name)
    : Renderable(100, name), Updateable(2, name), lines_(size_t(capacity)), vertices_(2 * size_t(capacity)) {}

int LineBatch::AddLine(const Vec3& start, const Vec3& end) {
    if (count_ > Capacity() - 1 || freeSlot_ < 0) return -1;
    int slot = freeSlot_;
    LineRecord& line = lines_[size_t(slot)];
    line.start = start;
    line.end = end;
    line.active = 1;
    line.shown = 1;
    freeSlot_ = -1;
    // The new line is already active, so the scan passes over it to the lowest empty slot, or
    // leaves -1 when the batch is full. With slots 0 to 2 in use, removing 1 makes the next add
    // take 1, and the scan then settles on 3.
    for (int i = 0; i < Capacity(); ++i)
        if (!lines_[size_t(i)].active) {
            freeSlot_ = i;
            break;
        }
    rebuild_ = true;
    ++count_;
    return slot;
}

bool LineBatch::RemoveLine(int n) {
    if (n < 0 || n >= Capacity() || !lines_[size_t(n)].active) return false;
    lines_[size_t(n)].active = 0;
    freeSlot_ = n;
    --count_;
    rebuild_ = true;
    return true;
}

void LineBatch::SetLineColours(int n, float red, float green, float blue, float alpha) {
    if (n < 0 || n >= Capacity() || !lines_[size_t(n)].active) return;
    LineRecord& line = lines_[size_t(n)];
    const int c[4] = {ColourByte(red), ColourByte(green), ColourByte(blue), ColourByte(alpha)};
    for (int i = 0; i < 4; ++i) line.start_colour[i] = line.end_colour[i] = c[i];
    rebuild_ = true;
}

// Packs the active lines from the front without gaps, so they fill exactly the first 2 x count_
// vertices, the range Render draws.
void LineBatch::Rebuild() {
    size_t k = 0;
    for (const LineRecord& line : lines_) {
        if (!line.active) continue;
        vertices_[k++] = {line.start.x, line.start.y, line.start.z, Pack(line.start_colour)};
        vertices_[k++] = {line.end.x, line.end.y, line.end.z, Pack(line.end_colour)};
    }
}

void LineBatch::Update(float) {
    // rebuild_ stays set while the world is held, so one later rebuild picks up all the changes
    // made meanwhile.
    if (WorldHeld() || !rebuild_) return;
    Rebuild();
    rebuild_ = false;
}

void LineBatch::Render() {
    gfx::Device* d = EnvironmentDevice();
    if (count_ < 1 || !d) return;
    SetIdentityWorldTransform();
    d->SetRenderState(gfx::RenderState::Lighting, 0);
    d->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    d->SetRenderState(gfx::RenderState::ZEnable, 0);
    d->DrawPrimitive(gfx::Primitive::LineList, gfx::FvfColoured, vertices_.data(), 2 * count_);
    // These are fixed values, not the ones found on entry: whatever draws next gets lighting and
    // depth testing switched on.
    d->SetRenderState(gfx::RenderState::Lighting, 1);
    d->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    d->SetRenderState(gfx::RenderState::ZEnable, 1);
}
