// The land's height field.
#include "environment/height_field.h"

#include <algorithm>
#include <utility>

#include "environment/environment.h"
#include "environment/land.h"
#include "environment/world_layout.h"

// Keeps ground heights in a grid and answers height queries from the triangle under the point.
// Read and Assign empty the old grid first and leave it empty when the data does not fit; a count_
// of 0 marks that state for the queries. Callers elsewhere use GetGroundHeight, which finds the
// grid through the current land. TruncateCoordinate caps at 1e9 either way and sends NaN to the
// lower cap, so a query can convert any coordinate.
int32_t TruncateCoordinate(float g) {
    if (g >= 1.0e9f) return 1000000000;
    if (!(g > -1.0e9f)) return -1000000000;
    return int32_t(g);
}

bool HeightFieldClass::Read(world::Source& file) {
    Clear();
    int32_t width, depth;
    std::vector<float> heights;
    if (!world::ReadHeightField(file, width, depth, heights)) return false;
    Assign(width, depth, std::move(heights));
    return true;
}

void HeightFieldClass::Assign(int32_t width, int32_t depth, std::vector<float> heights) {
    Clear();
    if (width < world::kMinHeightPoints || depth < world::kMinHeightPoints ||
        heights.size() != size_t(width) * size_t(depth))
        return;
    width_ = width, depth_ = depth, count_ = width * depth;
    heights_ = std::move(heights);
}

const float* HeightFieldClass::GetPoint(int32_t i, int32_t j) const {
    if (count_ == 0) return nullptr;
    i = std::clamp(i, 0, width_ - 1);
    j = std::clamp(j, 0, depth_ - 1);
    return &heights_[size_t(i) + size_t(width_) * size_t(j)];
}

bool HeightFieldClass::GetHeight(float x, float z, float* height) const {
    if (count_ == 0) {
        *height = 0;
        return false;
    }
    const float gx = x * 0.1f, gz = z * 0.1f;
    int32_t i = TruncateCoordinate(gx), j = TruncateCoordinate(gz);
    bool inside = true;
    if (i > width_ - 2) i = width_ - 2, inside = false;
    // Truncation turns -0.5 into cell 0, so the sign of x is tested too.
    if (i < 0 || x < 0) i = 0, inside = false;
    if (j > depth_ - 2) j = depth_ - 2, inside = false;
    if (j < 0 || z < 0) j = 0, inside = false;
    const float h00 = *GetPoint(i, j), h10 = *GetPoint(i + 1, j);
    const float h01 = *GetPoint(i, j + 1), h11 = *GetPoint(i + 1, j + 1);
    // Not clamped: a point outside extends the plane of the nearest edge cell.
    const float fx = gx - float(i), fz = gz - float(j);
    float h;
    // The cell is split along the diagonal from h00 to h11. With h00 = 0, h01 = 20, h11 = 30, fx =
    // 0.25 and fz = 0.5, e is 10, d is 15 and the height 12.5.
    if (fz > fx) {
        if (fz != 0) {
            float e = h00 + fz * (h01 - h00), d = h00 + fz * (h11 - h00);
            h = e + (fx / fz) * (d - e);
        } else {
            // Only outside the grid: the upper triangle's plane, undivided.
            h = h00 + fz * (h01 - h00) + fx * (h11 - h01);
        }
    } else if (fx > 0) {
        float e = h00 + fx * (h10 - h00), d = h00 + fx * (h11 - h00);
        h = e + (fz / fx) * (d - e);
    } else if (fx == 0 && fz == 0) {
        h = h00;
    } else {
        // Only outside the grid: the lower triangle's plane, undivided.
        h = h00 + fx * (h10 - h00) + fz * (h11 - h10);
    }
    *height = h;
    return inside;
}

void HeightFieldClass::Clear() {
    heights_.clear();
    heights_.shrink_to_fit();
    width_ = depth_ = count_ = 0;
}

bool GetGroundHeight(float x, float z, float* height) {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    if (!objects.land) {
        *height = 0;
        return false;
    }
    return objects.land->Heights().GetHeight(x, z, height);
}
