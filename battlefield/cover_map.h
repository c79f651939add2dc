#pragma once
// The cover map: for every terrain cell and each of the eight octants, the
// share of sight lines from the cell toward that octant that are blocked and
// the mean distance to the blocking, summarised per sector. Computing it
// walks a line of sight between nearly every pair of cells, so the result is
// cached beside the world file ("<world path>.cov") and read from there.
//
// Cache layout (N = the terrain map's width): N x N cell records of 16
// bytes in cell order, then N little-endian int32 row starts, r x N. A
// cache is used only when its size is exactly 16 N^2 + 4 N bytes, its row
// starts are right and its seal matches; anything else is logged, computed
// and written afresh. The seal ("<world path>.cvs", 8 bytes little-endian)
// is a 64-bit FNV-1a hash of what the computation reads of the world (its
// cells, eye points and element fields) and of the cache's bytes: a cache
// of another world, or of this one before it changed, would change the
// battle and set two machines apart.
//
// The rows are computed on every core: each cell's record depends on the
// map alone, so the result is the same, byte for byte, as on one thread.
// The caller's thread keeps the progress lines and renders one frame per
// row, in row order.
#include <cstdint>
#include <string>

// Byte 2k: blocked share toward octant k (255 all); byte 2k + 1: mean
// blocking distance toward it in cells.
struct CoverCell {
    uint8_t bytes[16];
};

// Bytes 0-7 weighted blocked share by direction, 8-15 weighted distance,
// 18 and 19 the means of element positions 10 and 14; the rest unwritten.
struct CoverSector {
    uint8_t bytes[24];
};

constexpr int32_t kCoverSightCost = 10;

// Owned by the cover map between Allocate and Free.
extern CoverCell* CoverCells;
extern CoverSector* CoverSectors;
extern int32_t CoverSectorCount;  // records in CoverSectors

// What the computation needs of the shell above this folder: the loaded
// world's path, and the console and frames that show its progress. Unset,
// there is no cache and no progress is shown.
class CoverMapSeam {
public:
    virtual ~CoverMapSeam() = default;
    // The loaded world's path without its extension; empty for none.
    virtual std::string WorldPath() = 0;
    virtual void SetConsoleVisible(bool visible) = 0;
    virtual void ConsolePrint(const char* text) = 0;
    virtual void RenderFrame() = 0;
};
void SetCoverMapSeam(CoverMapSeam* seam);

// Threads that compute rows; 0 (the default) uses every core, or one
// when the environment holds the build to QOVA_JOBS jobs.
extern int CoverThreads;
// Walks eight targets at once where the processor can (the default);
// false walks one pair at a time. The bytes are the same.
extern bool CoverWalkLanes;

class CoverMapClass {
public:
    CoverMapClass() = default;
    ~CoverMapClass();
    CoverMapClass(const CoverMapClass&) = delete;
    CoverMapClass& operator=(const CoverMapClass&) = delete;

    // Sized from TheTerrainMap: the cells, the row starts and the sectors.
    bool Allocate();
    // Reads the cache or computes the cover and writes the cache; then the
    // sector records. False without an allocation or a built terrain map.
    bool LoadOrCompute();
    void Free();

    int32_t* row_starts = nullptr;

private:
    enum class CacheState { Read, Missing, Refused };
    CacheState ReadCache(const std::string& path, uint64_t inputs);
    void Compute();
    void ComputeSectors();
    void WriteCache(const std::string& path, uint64_t inputs) const;

    int32_t n_ = 0;
    int32_t sector_count_ = 0;
};

// Null while no battle runs.
extern CoverMapClass* TheCoverMap;

class terrain_map;
// Tests: seals the cache beside the world (its path without the extension)
// as it stands, for the map and the element table. False when it cannot be
// read or the seal written.
bool SealCoverCache(const terrain_map& map, const std::string& worldPath);
