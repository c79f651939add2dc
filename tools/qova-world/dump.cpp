// qova-world dump: the chunk sequence of a world file and what each holds.
#include <algorithm>
#include <cstdio>
#include <map>

#include "environment/world_layout.h"
#include "tool.h"

namespace {

// Ends without a newline so that the caller can carry on with the same row; each label brings its
// own leading space.
void Printf3(const char* label, const float* v) { std::printf("%s %g, %g, %g", label, v[0], v[1], v[2]); }

// Receives a world file's chunks one by one and prints them as they come, so the output follows
// the order of the file. The one thing kept from chunk to chunk is the version, which Header
// stores and the land case needs.
class Dumper : public world::ChunkHandler {
public:
    // The cast makes the offset match %lld on platforms where int64_t is a plain long.
    void Frame(int32_t type, int32_t size, int64_t offset) override {
        std::printf("chunk %d size %d at %lld\n", type, size, static_cast<long long>(offset));
    }
    void Header(int32_t version, bool old) override {
        version_ = version;
        std::printf("  %sheader, version %d\n", old ? "old " : "", version);
    }
    void Skipped(int32_t type, int32_t size) override { std::printf("  unknown type %d, %d bytes skipped\n", type, size); }
    // Each case reads its whole payload into a local record before it prints, so a payload that
    // fails to read leaves no half-written description. False means that the read failed or that
    // the type has no case here.
    bool Payload(int32_t type, world::Source& in) override {
        switch (type) {
            case world::kChunkSettings: {
                world::Settings s;
                if (!world::ReadSettings(in, s)) return false;
                std::printf("  fog %d, %d, %d from %g to %g; sky \"%s\" \"%s\" \"%s\"\n", s.fog[0], s.fog[1], s.fog[2],
                            s.fogStart, s.fogEnd, s.cloud, s.background, s.horizon);
                return true;
            }
            case world::kChunkDivider: {
                world::Divider d;
                if (!world::ReadDivider(in, d)) return false;
                std::printf("  divider %d: %zu points, height %g, thickness %g, texture \"%s\"\n", d.id, d.points.size(),
                            d.height, d.thickness, d.texture);
                return true;
            }
            case world::kChunkGrid: {
                world::Grid g;
                if (!world::ReadGrid(in, g)) return false;
                std::printf("  grid %d x %d cells, origin %g, %g, %g\n", g.header.columns, g.header.rows,
                            g.header.origin[0], g.header.origin[1], g.header.origin[2]);
                // Ordered by element number, and only elements that occur get a row.
                std::map<int, int> elements;
                int buildings = 0;
                // The cells lie in one flat byte array, kCellBytes to a cell: the first byte is
                // counted as the element, the second tells whether a building covers the cell.
                for (size_t i = 0; i < g.cells.size(); i += world::kCellBytes) {
                    ++elements[g.cells[i]];
                    // Adds one for a nonzero byte whatever its value, so a cell holding 7 counts
                    // once, not seven times.
                    buildings += g.cells[i + 1] != 0;
                }
                for (auto [e, n] : elements) std::printf("    element %d: %d cells\n", e, n);
                std::printf("    cells under buildings: %d\n", buildings);
                return true;
            }
            case world::kChunkTrees: {
                std::vector<world::Tree> trees;
                if (!world::ReadTrees(in, trees)) return false;
                std::map<int, int> kinds;
                for (const world::Tree& t : trees) ++kinds[t.kind];
                std::printf("  %zu trees", trees.size());
                for (auto [k, n] : kinds) std::printf(", kind %d: %d", k, n);
                std::printf("\n");
                return true;
            }
            // Both chunk types hold the same object records; the type only picks the word printed.
            case world::kChunkBuildings:
            case world::kChunkObjects: {
                std::vector<world::Object> objects;
                if (!world::ReadObjects(in, objects, 1 << 30)) return false;
                std::printf("  %zu %s\n", objects.size(), type == world::kChunkBuildings ? "buildings" : "static objects");
                for (const world::Object& o : objects) {
                    // An object whose FileName() gives null is still listed, with its raw name and
                    // a mark.
                    std::printf("    \"%s\"%s", o.name, o.FileName() ? "" : " (unreadable)");
                    Printf3(" at", o.position);
                    std::printf(" heading %g\n", o.heading);
                }
                return true;
            }
            case world::kChunkLights: {
                world::Lights l;
                if (!world::ReadLights(in, l)) return false;
                std::printf("  ambient %g, %g, %g\n", l.ambient[0], l.ambient[1], l.ambient[2]);
                for (int i = 0; i < world::kLightCount; ++i) {
                    const world::Light& x = l.lights[i];
                    // Lights that are off are passed over but keep their index: with only 0 and 3
                    // enabled, the rows read "light 0" and "light 3".
                    if (!x.enabled) continue;
                    std::printf("    light %d \"%s\" type %d%s", i, x.name, x.type, x.inWorld ? " in world" : "");
                    Printf3(" at", x.position);
                    Printf3(" direction", x.direction);
                    std::printf(" radius %g\n", x.radius);
                }
                return true;
            }
            case world::kChunkLand: {
                world::Land land;
                // Reading land depends on the file's version, so Header must have been called
                // before this chunk arrives.
                if (!world::ReadLand(in, version_, land)) return false;
                auto [lo, hi] = std::minmax_element(land.heights.begin(), land.heights.end());
                std::printf("  land %d x %d tiles%s; height field %d x %d, heights %g to %g\n", land.tilesX, land.tilesZ,
                            land.extendedPrefix ? " (-42 prefix)" : "", land.heightWidth, land.heightDepth, *lo, *hi);
                // Only the first tile's levels are printed, as a sample.
                const world::Tile& t = land.tiles[0];
                std::printf("    levels of tile 0:");
                // Vertices are stored as a flat run of six values each, so 600 values print as 100
                // vertices.
                for (const world::TileLevel& l : t.levels)
                    std::printf(" %zu vertices %zu indices;", l.vertices.size() / 6, l.indices.size());
                std::printf("\n    %zu land textures:", land.entries.size());
                // The number above counts entries, while this loop runs over textures, kTileLevels
                // to a row. The remainder is 0 at the first index too, so the list starts on a row
                // of its own.
                for (size_t i = 0; i < land.textures.size(); ++i) {
                    const world::LandTexture& x = land.textures[i];
                    std::printf("%s %dx%d%s", i % world::kTileLevels ? "" : "\n     ", x.width, x.height,
                                x.refused ? " (too large, not loaded)" : "");
                }
                std::printf("\n");
                return true;
            }
            default: return false;
        }
    }

private:
    // Stays -1 until Header is called.
    int32_t version_ = -1;
};

}  // namespace

// Chunks printed before a failure stay in the output; the source's error text then follows them on
// stdout, and the result is 1.
int DumpWorld(const std::string& path, const std::vector<uint8_t>& bytes) {
    world::MemorySource in(bytes.data(), bytes.size());
    Dumper dumper;
    if (!world::WalkChunks(in, dumper)) {
        std::printf("qova-world: %s: %s\n", path.c_str(), in.Error().c_str());
        return 1;
    }
    return 0;
}
