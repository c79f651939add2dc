#pragma once
// TerrainElementGrid: the ground type of every 2.5 x 2.5 unit cell of the
// world, read from the world file's grid chunk.
#include <cstdint>
#include <vector>

namespace world { class Source; }

// Byte 0 names the 3D terrain element (255 none), byte 1 the building on
// the cell; bytes 2 and 3 belong to the cell's other readers.
struct TerrainCell {
    uint8_t element;
    uint8_t building;
    uint8_t extra[2];
};

class TerrainElementGrid {
public:
    static constexpr uint8_t kNoElement = 255;

    TerrainElementGrid() = default;
    // Reads the grid chunk's payload and replaces the cells; false (the old
    // cells gone) when the chunk is not valid.
    bool Read(world::Source& file);
    // Null outside the grid.
    TerrainCell* GetCell(int i, int j);
    const TerrainCell* GetCell(int i, int j) const;
    // Frees the cells and zeroes the sizes and the origin.
    void Clear();

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    float OriginX() const { return origin_[0]; }
    float OriginY() const { return origin_[1]; }
    float OriginZ() const { return origin_[2]; }

private:
    std::vector<TerrainCell> cells_;
    int columns_ = 0, rows_ = 0;
    float origin_[3] = {};
};
