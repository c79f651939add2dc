#pragma once
// LineClass and PLineClass: two batches of coloured 3D line segments, added,
// recoloured and removed by slot number and drawn in one call a frame.
//
// Lines are drawn unlit, without a texture and with depth testing off, so
// the scene never hides them. The vertex array is rebuilt in the tick's
// update, not at each change, and is held while the game is paused or the
// lock-step scheduler waits: the frame then draws the first 2 x count
// vertices of the last array, which always has room for every slot.
#include <cstdint>
#include <vector>

#include "environment/geometry.h"
#include "environment/render_list.h"
#include "environment/update_list.h"
#include "gfx/device.h"

struct LineRecord {
    uint8_t active = 0;
    uint8_t shown = 0;  // set when added; nothing reads it
    Vec3 start{0, 0, 0};
    Vec3 end{0, 0, 0};
    int start_colour[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    int end_colour[4] = {255, 255, 255, 255};
};

class LineBatch : public Renderable, public Updateable {
public:
    // The slot of the new line, -1 when every slot is in use. A reused slot
    // keeps the colours of its last line; callers set them after adding.
    int AddLine(const Vec3& start, const Vec3& end);
    // False for a slot outside the batch or one without a line.
    bool RemoveLine(int n);
    // Components 0.0-1.0 for both ends, clamped; slots without a line are
    // ignored.
    void SetLineColours(int n, float red, float green, float blue, float alpha);

    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;

    int Capacity() const { return int(lines_.size()); }
    int Count() const { return count_; }
    const LineRecord& Line(int n) const { return lines_[size_t(n)]; }
    // 2 x capacity vertices: the active lines in slot order, start then end.
    const std::vector<gfx::ColouredVertex>& Vertices() const { return vertices_; }

protected:
    LineBatch(int capacity, const char* name);

private:
    void Rebuild();

    std::vector<LineRecord> lines_;
    int count_ = 0;
    int freeSlot_ = 0;
    std::vector<gfx::ColouredVertex> vertices_;
    bool rebuild_ = true;
};

// The larger batch, 10000 lines (the computer player's debug lines).
class LineClass : public LineBatch {
public:
    static constexpr int kCapacity = 10000;
    LineClass() : LineBatch(kCapacity, "LineClass") {}
};

// The smaller batch, 5000 lines (the path finder's search).
class PLineClass : public LineBatch {
public:
    static constexpr int kCapacity = 5000;
    PLineClass() : LineBatch(kCapacity, "PLineClass") {}
};
