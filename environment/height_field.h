#pragma once
// HeightFieldClass: the ground-height grid of the battlefield, a point every
// 10 units from the world origin. Every ground-height query of the game
// ends here.
#include <cstdint>
#include <vector>

namespace world { class Source; }

// Truncation toward zero that stays defined for any float (NaN too): far
// points only need to fall outside the land.
int32_t TruncateCoordinate(float g);

class HeightFieldClass {
public:
    static constexpr float kSpacing = 10.0f;

    // Width, depth and the heights; replaces any earlier heights. False
    // (and the grid left empty) when the file does not hold a valid field.
    bool Read(world::Source& file);
    // Takes heights already decoded (index i + width j); at least 2 x 2.
    void Assign(int32_t width, int32_t depth, std::vector<float> heights);
    // The height at (i, j) clamped into the grid; null when it is empty.
    const float* GetPoint(int32_t i, int32_t j) const;
    // Writes the ground height at (x, z); true when the point lies inside
    // the grid. An empty grid writes 0.
    bool GetHeight(float x, float z, float* height) const;
    void Clear();

    int32_t Width() const { return width_; }
    int32_t Depth() const { return depth_; }
    int32_t Count() const { return count_; }

private:
    int32_t width_ = 0, depth_ = 0, count_ = 0;
    std::vector<float> heights_;
};
