// The terrain element grid.
#include "environment/terrain_element_grid.h"

#include "core/random.h"
#include "environment/world_layout.h"

// Fills the grid from a chunk, first the sizes and origin and then the cells as raw bytes, and
// hands out cells by column and row. Cells lie row after row: with 10 columns, cell (3, 2) is at
// index 23. A failed read of either part empties the grid, so no half-read cells remain.
bool TerrainElementGrid::Read(world::Source& file) {
    world::GridHeader header;
    if (!world::ReadGridHeader(file, header)) {
        Clear();
        return false;
    }
    cells_.clear();
    columns_ = header.columns;
    rows_ = header.rows;
    // Every new cell takes one kit draw; both machines must count alike.
    cells_.resize(size_t(columns_) * size_t(rows_));
    for (TerrainCell& c : cells_) c = {uint8_t(DrawKitRand()), 0, {0, 0}};
    for (int k = 0; k < 3; ++k) origin_[k] = header.origin[k];
    for (TerrainCell& c : cells_) c.element = 128;
    static_assert(sizeof(TerrainCell) == world::kCellBytes);
    if (!file.ReadBytes(reinterpret_cast<uint8_t*>(cells_.data()), cells_.size() * sizeof(TerrainCell))) {
        Clear();
        return false;
    }
    return true;
}

TerrainCell* TerrainElementGrid::GetCell(int i, int j) {
    // Each coordinate is tested by itself; otherwise column 10 of a grid 10 wide would yield the
    // next row's first cell.
    if (i < 0 || i >= columns_ || j < 0 || j >= rows_) return nullptr;
    return &cells_[size_t(i) + size_t(columns_) * size_t(j)];
}

const TerrainCell* TerrainElementGrid::GetCell(int i, int j) const {
    return const_cast<TerrainElementGrid*>(this)->GetCell(i, j);
}

void TerrainElementGrid::Clear() {
    // The swap gives the memory back, where clear() would keep the capacity.
    std::vector<TerrainCell>().swap(cells_);
    columns_ = rows_ = 0;
    origin_[0] = origin_[1] = origin_[2] = 0;
}
