// The cover map: computed from the terrain map on every core, cached beside
// the world file, summarised per sector.
#include "battlefield/cover_map.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "battlefield/cover_local.h"
#include "battlefield/data_base.h"
#include "environment/height_field.h"
#include "win/debug.h"
#include "win/file_writer.h"
#include "win/paths.h"

// Works out for every cell of the terrain map how its surroundings cover it, and condenses that
// into sectors. Allocate must come first; LoadOrCompute then fills the arrays, from the cache when
// its seal matches the world's inputs, otherwise by handing rows of cells to worker threads that
// share one read-only CoverJob. Either way the sectors are made afterwards from the finished
// cells. Cells and sectors are globals that Allocate and Free manage. Without a seam, or with an
// empty world path from it, no cache is used.
CoverCell* CoverCells = nullptr;
CoverSector* CoverSectors = nullptr;
int32_t CoverSectorCount = 0;
CoverMapClass* TheCoverMap = nullptr;
int CoverThreads = 0;
bool CoverWalkLanes = true;

namespace cover_local {

// Both axes take their count from the width, as the computation does for its square of cells. The
// points lie 2.5 apart, the first 3.125 past the origin. WorldInputs hashes the bits of these
// floats, so even another order of the same arithmetic can get existing caches refused.
void EyeCoordinates(const terrain_map& map, std::vector<float>& xs, std::vector<float>& zs) {
    xs.resize(size_t(map.width));
    zs.resize(size_t(map.width));
    for (int k = 0; k < map.width; ++k) {
        xs[size_t(k)] = (float(k) + 1.25f) * 2.5f + map.origin_x;
        zs[size_t(k)] = (float(k) + 1.25f) * 2.5f + map.origin_z;
    }
}

std::vector<WalkEnd> EyeEnds(const terrain_map& map, const std::vector<float>& xs, const std::vector<float>& zs) {
    const int n = map.width;
    const HeightFieldClass* heights = map.height_field();
    std::vector<WalkEnd> ends(size_t(n) * size_t(n));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            float ground = 0.0f;
            if (heights) heights->GetHeight(xs[size_t(r)], zs[size_t(c)], &ground);
            const Vec3 eye{xs[size_t(r)], ground + 1.5f, zs[size_t(c)]};
            ends[size_t(r) * size_t(n) + size_t(c)] = walk_end(map, eye);
        }
    }
    return ends;
}

}  // namespace cover_local

using namespace cover_local;

namespace {

// Borrowed, not owned: it must outlive each load or computation, or be set back to null. Every use
// tests for null.
CoverMapSeam* g_seam = nullptr;

constexpr int kSectorCells = 4;

// Per direction: the two neighbouring octants and the centre octant.
constexpr int kSectorWeights[kOctants][3] = {{7, 1, 0}, {6, 0, 7}, {1, 3, 2}, {0, 2, 1},
                                             {3, 5, 4}, {2, 4, 3}, {5, 7, 6}, {4, 6, 5}};

// FNV-1a, 64 bits, over little-endian words.
class Fnv {
public:
    void Bytes(const uint8_t* p, size_t count) {
        for (size_t k = 0; k < count; ++k) hash_ = (hash_ ^ p[k]) * 1099511628211ull;
    }
    void Word(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    void Real(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Word(bits);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

// Everything of the world the computation reads: the map's size and cells,
// every cell's eye point as a walk end, and the fields of the element table
// the walk looks at. Equal for two worlds whose cover is the same.
uint64_t WorldInputs(const terrain_map& map) {
    Fnv fnv;
    // Width and depth go in first, so that the same cells in another shape give another hash.
    fnv.Word(uint32_t(map.width));
    fnv.Word(uint32_t(map.depth));
    for (size_t k = 0; k < size_t(map.width) * size_t(map.depth); ++k) fnv.Word(map.cells[k]);
    std::vector<float> xs, zs;
    EyeCoordinates(map, xs, zs);
    for (float x : xs) fnv.Real(x);
    for (float z : zs) fnv.Real(z);
    for (const WalkEnd& end : EyeEnds(map, xs, zs)) {
        fnv.Word(uint32_t(end.i));
        fnv.Word(uint32_t(end.j));
        fnv.Word(uint32_t(end.eighths));
    }
    fnv.Word(elements_data_base ? 1 : 0);
    if (elements_data_base) {
        for (uint32_t e = 0; e <= kCellElementMask; ++e) {
            const ElementRecord& row = elements_data_base[e];
            // Columns 10 and 14, which ComputeSectors reads, are not hashed: the sectors are
            // worked out anew after every load and are not in the cache.
            for (int field : {kElementHeight, kElementBands, kElementBands + 1, kElementBands + 2, kElementBands + 3,
                              ElementFlagsColumn})
                fnv.Word(uint32_t(row[field]));
        }
    }
    return fnv.Value();
}

// The seal of a cache: its world's inputs and its own bytes.
uint64_t Seal(uint64_t inputs, const uint8_t* cache, size_t size) {
    Fnv fnv;
    for (int shift = 0; shift < 64; shift += 8) {
        const uint8_t b = uint8_t(inputs >> shift);
        fnv.Bytes(&b, 1);
    }
    fnv.Bytes(cache, size);
    return fnv.Value();
}

// Rows handed out to workers; the owner waits for them in order.
class RowQueue {
public:
    explicit RowQueue(int rows) : done_(size_t(rows), 0) {}
    // Each caller gets a row of its own. A number past the last row tells a worker to end, so the
    // counter runs over by one per worker.
    int Next() { return next_.fetch_add(1); }
    // The flag is set under the lock, so the owner cannot test it and fall asleep between the
    // change and the notice. The lock also makes the row's finished cells visible to the owner.
    void Done(int row) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_[size_t(row)] = 1;
        }
        changed_.notify_all();
    }
    void WaitFor(int row) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_[size_t(row)] != 0; });
    }

private:
    std::atomic<int> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char> done_;
};

// QOVA_JOBS=N holds a build and its tests to N jobs at once: a cover
// computation, one of those jobs, then takes one core.
int DefaultCoverThreads() {
    const char* jobs = std::getenv("QOVA_JOBS");
    if (jobs && std::atoi(jobs) > 0) return 1;
    // This may be 0 when the number is unknown; WorkerCount raises it to 1.
    return int(std::thread::hardware_concurrency());
}

int WorkerCount(int rows) {
    int threads = CoverThreads > 0 ? CoverThreads : DefaultCoverThreads();
    if (threads < 1) threads = 1;
    return threads < rows ? threads : rows;
}

void PutInt32(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u), p[1] = uint8_t(u >> 8), p[2] = uint8_t(u >> 16), p[3] = uint8_t(u >> 24);
}

int32_t GetInt32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

std::string WorldPathOfSeam() { return g_seam ? g_seam->WorldPath() : std::string(); }

std::string CachePath() {
    const std::string world = WorldPathOfSeam();
    return world.empty() ? world : world + ".cov";
}

// The cache's seal lives beside it, so that the cache keeps its layout.
std::string SealPath(const std::string& cachePath) { return cachePath.substr(0, cachePath.size() - 4) + ".cvs"; }

constexpr size_t kSealBytes = 8;

bool ReadSeal(const std::string& cachePath, uint64_t& seal) {
    FILE* file = win::FOpen(SealPath(cachePath), "rb");
    if (!file) return false;
    // One byte more than a seal, so that a longer file reads as 9 bytes and is refused instead of
    // being cut to fit. ReadCache does the same for the cache.
    uint8_t bytes[kSealBytes + 1];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != kSealBytes) return false;
    seal = 0;
    for (size_t k = 0; k < kSealBytes; ++k) seal |= uint64_t(bytes[k]) << (8 * k);
    return true;
}

bool WriteSeal(const std::string& cachePath, uint64_t seal) {
    uint8_t bytes[kSealBytes];
    for (size_t k = 0; k < kSealBytes; ++k) bytes[k] = uint8_t(seal >> (8 * k));
    return win::WriteFileSafely(SealPath(cachePath), bytes, sizeof bytes);
}

}  // namespace

void SetCoverMapSeam(CoverMapSeam* seam) { g_seam = seam; }

CoverMapClass::~CoverMapClass() { Free(); }

// Freeing first lets this be called again for another map. If one array fails, the others stay
// until the next Free; LoadOrCompute refuses to run unless all three are there.
bool CoverMapClass::Allocate() {
    Free();
    const terrain_map* map = TheTerrainMap;
    n_ = map ? map->width : 0;
    if (n_ <= 0) return false;
    // Whole sectors only: a width of 10 cells gives 2 sectors and leaves the last 2 cells out.
    sector_count_ = (map->width / kSectorCells) * (map->depth / kSectorCells);
    CoverCells = new (std::nothrow) CoverCell[size_t(n_) * size_t(n_)]();
    row_starts = new (std::nothrow) int32_t[size_t(n_)]();
    CoverSectors = new (std::nothrow) CoverSector[size_t(sector_count_)]();
    CoverSectorCount = CoverSectors ? sector_count_ : 0;
    return CoverCells && row_starts;
}

void CoverMapClass::Free() {
    delete[] CoverCells;
    delete[] CoverSectors;
    delete[] row_starts;
    CoverCells = nullptr;
    CoverSectors = nullptr;
    row_starts = nullptr;
    n_ = sector_count_ = CoverSectorCount = 0;
}

// Returns false only when an array or the map's cells are absent or the map's width has changed
// since Allocate. A missing or refused cache is no failure, as the cells are then computed.
bool CoverMapClass::LoadOrCompute() {
    const terrain_map* map = TheTerrainMap;
    if (!CoverCells || !row_starts || !CoverSectors || !map || !map->cells || map->width != n_) return false;
    const std::string path = CachePath();
    uint64_t inputs = 0;
    if (!path.empty()) {
        inputs = WorldInputs(*map);
        const CacheState state = ReadCache(path, inputs);
        if (state == CacheState::Read) {
            ComputeSectors();
            return true;
        }
        // A cache of another world (or of this one before it changed) would
        // change the battle, and two machines would go apart.
        char line[64];
        std::snprintf(line, sizeof line, "%d x %d cells", n_, n_);
        win::DebugOutput(state == CacheState::Missing
                             ? "Cover map: no cache for " + WorldPathOfSeam() + ", computing " + line + ".\n"
                             : "Cover map: the cache " + path + " does not belong to its world, computing " + line +
                                   " afresh.\n");
    }
    // The job copies the sight cost as it is built, so the fixed cost must be set before Compute.
    // This keeps the cached cover independent of the value in force, which goes back at the end.
    const int32_t keptCost = SightCostPerCell;
    SightCostPerCell = kCoverSightCost;
    if (g_seam) g_seam->SetConsoleVisible(true);
    Compute();
    ComputeSectors();
    if (!path.empty()) WriteCache(path, inputs);
    if (g_seam) g_seam->SetConsoleVisible(false);
    SightCostPerCell = keptCost;
    return true;
}

CoverMapClass::CacheState CoverMapClass::ReadCache(const std::string& path, uint64_t inputs) {
    // A missing cache is every world's first battle: no error box.
    FILE* file = win::FOpen(path, "rb");
    if (!file) return CacheState::Missing;
    const size_t cellBytes = sizeof(CoverCell) * size_t(n_) * size_t(n_);
    const size_t rowBytes = 4 * size_t(n_);
    std::vector<uint8_t> bytes(cellBytes + rowBytes + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != cellBytes + rowBytes) return CacheState::Refused;
    for (int32_t r = 0; r < n_; ++r)
        if (GetInt32(&bytes[cellBytes + 4 * size_t(r)]) != r * n_) return CacheState::Refused;
    uint64_t seal = 0;
    // Every check comes before the copy, so a refused cache leaves CoverCells as they were.
    if (!ReadSeal(path, seal) || seal != Seal(inputs, bytes.data(), cellBytes + rowBytes)) return CacheState::Refused;
    // The file holds the cells just as they lie in memory, so the layout of CoverCell is part of
    // the cache format.
    std::memcpy(static_cast<void*>(CoverCells), bytes.data(), cellBytes);
    for (int32_t r = 0; r < n_; ++r) row_starts[r] = r * n_;
    return CacheState::Read;
}

void CoverMapClass::Compute() {
    const CoverJob job(*TheTerrainMap);
    const int n = n_;
    // Each row writes only its own n cells, so workers need no lock around CoverCells. codes
    // belongs to one row's work, so no two threads share it.
    auto computeRow = [&job, n](int r) {
        std::vector<int32_t> codes;
        for (int c = 0; c < n; ++c) job.ComputeCell(r, c, CoverCells[size_t(r) * size_t(n) + size_t(c)], codes);
    };
    const int wanted = WorkerCount(n);
    RowQueue rows(n);
    std::vector<std::thread> threads;
    // With one thread wanted none is started and the loop below computes each row itself, as it
    // also does when the first thread is refused.
    for (int w = 0; wanted > 1 && w < wanted; ++w) {
        // A machine that refuses more threads computes with those it gave.
        try {
            threads.emplace_back([&rows, &computeRow, n] {
                for (int r = rows.Next(); r < n; r = rows.Next()) {
                    computeRow(r);
                    rows.Done(r);
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    const bool workers = !threads.empty();
    // The calling thread alone prints, draws the frame and fills row_starts, in row order,
    // whatever order the workers finish in.
    for (int r = 0; r < n; ++r) {
        if (workers) rows.WaitFor(r);
        else computeRow(r);
        row_starts[r] = r * n;
        char line[128];
        std::snprintf(line, sizeof line, "on line %d\n", r * n);
        win::DebugNote(line);
        // The share counts the rows before this one: with n 200, row 50 reports 10000 / 40000 = 25
        // percent, and the last row 99.5.
        std::snprintf(line, sizeof line, "Percent done = % f  \n", double(r * n) / double(n * n) * 100.0);
        if (g_seam) {
            g_seam->ConsolePrint(line);
            g_seam->RenderFrame();
        }
    }
    // The workers hold references to locals of this function, so they must end before it returns.
    for (std::thread& t : threads) t.join();
}

void CoverMapClass::ComputeSectors() {
    const terrain_map& map = *TheTerrainMap;
    const int32_t sectorsWide = map.width / kSectorCells, sectorsDeep = map.depth / kSectorCells;
    for (int32_t R = 0; R < sectorsWide; ++R) {
        for (int32_t C = 0; C < sectorsDeep; ++C) {
            int32_t shares[kOctants] = {}, distances[kOctants] = {};
            int32_t element10 = 0, element14 = 0;
            for (int32_t i = kSectorCells * R; i < kSectorCells * R + kSectorCells; ++i) {
                for (int32_t j = kSectorCells * C; j < kSectorCells * C + kSectorCells; ++j) {
                    const uint8_t* b = CoverCells[size_t(i) * size_t(n_) + size_t(j)].bytes;
                    for (int d = 0; d < kOctants; ++d) {
                        const int* w = kSectorWeights[d];
                        // A mean with the centre octant counted three times: 10, 20 and a centre
                        // of 30 give (10 + 20 + 90) x 20 / 100 = 24, cut to a whole number per
                        // cell. The weights come to 5, so bytes up to 255 give at most 255, and
                        // the mean over 16 cells fits a byte again.
                        shares[d] += (b[2 * w[0]] + b[2 * w[1]] + 3 * b[2 * w[2]]) * 20 / 100;
                        distances[d] += (b[2 * w[0] + 1] + b[2 * w[1] + 1] + 3 * b[2 * w[2] + 1]) * 20 / 100;
                    }
                    if (elements_data_base) {
                        const ElementRecord& e = elements_data_base[map.cell(i, j) & kCellElementMask];
                        element10 += e[10];
                        element14 += e[14];
                    }
                }
            }
            uint8_t* out = CoverSectors[size_t(R) * size_t(sectorsDeep) + size_t(C)].bytes;
            for (int d = 0; d < kOctants; ++d) {
                out[d] = uint8_t(shares[d] / 16);
                out[8 + d] = uint8_t(distances[d] / 16);
            }
            // Without an element table both of these are 0. Bytes 16 and 17 are not written here.
            out[18] = uint8_t(element10 / 16);
            out[19] = uint8_t(element14 / 16);
        }
        char line[64];
        std::snprintf(line, sizeof line, "in tile  on line  %d\n", R);
        win::DebugNote(line);
    }
}

// The seal is written second, and only after the cache itself succeeded. If the work stops in
// between, an absent seal, or one made for other bytes, makes ReadCache refuse the cache.
void CoverMapClass::WriteCache(const std::string& path, uint64_t inputs) const {
    const size_t cellBytes = sizeof(CoverCell) * size_t(n_) * size_t(n_);
    std::vector<uint8_t> bytes(cellBytes + 4 * size_t(n_));
    std::memcpy(bytes.data(), static_cast<const void*>(CoverCells), cellBytes);
    for (int32_t r = 0; r < n_; ++r) PutInt32(&bytes[cellBytes + 4 * size_t(r)], row_starts[r]);
    // A cache that cannot be written leaves the cover to this battle only.
    if (win::WriteFileSafely(path, bytes.data(), bytes.size())) WriteSeal(path, Seal(inputs, bytes.data(), bytes.size()));
}

// Seals the cache file that is already there, hashing its bytes as they are without a look at size
// or row starts; ReadCache still checks those. The element table must hold what it will hold in
// battle, since WorldInputs hashes it too.
bool SealCoverCache(const terrain_map& map, const std::string& worldPath) {
    if (!map.cells || worldPath.empty()) return false;
    const std::string path = worldPath + ".cov";
    FILE* file = win::FOpen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return WriteSeal(path, Seal(WorldInputs(map), bytes.data(), bytes.size()));
}
