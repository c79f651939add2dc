#pragma once
// The byte layout of world files (".wld"): chunk ids, the chunk frame, the
// payload records and their checked decoders and encoders. The game's world
// reader, the owners that read their own chunks and tools/qova-world all go
// through this one layer, so the layout is written down once.
//
// World files may come from the other player, so every decoder treats its
// bytes as hostile: counts are checked against their tables and against the
// bytes left before anything is allocated, and names are always terminated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace world {

// Chunk types.
enum : int32_t {
    kChunkOldHeader = 0,
    kChunkSkipped = 2,
    kChunkEmbeddedTexture = 4,
    kChunkSettings = 6,
    kChunkDivider = 8,
    kChunkEnd = 12,
    kChunkGrid = 13,
    kChunkTrees = 19,
    kChunkBuildings = 21,
    kChunkLights = 23,
    kChunkLand = 25,
    kChunkHeader = 27,
    kChunkObjects = 29,
};

// The end tag follows the payload of these types; written files carry
// type + 1 in it.
bool HasEndTag(int32_t type);

constexpr int kReservedHeaderBytes = 2048;
constexpr int32_t kCurrentVersion = 2;
constexpr int32_t kOldTextureVersion = 1;

// Size fields as written files carry them.
constexpr int32_t kHeaderSizeField = 2056;
constexpr int32_t kSettingsSizeField = 2364;
constexpr int32_t kDividerSizeField = 336;
constexpr int32_t kEndSizeField = 42;

constexpr int kSettingsFieldBytes = 324;
constexpr int kSettingsReservedBytes = 2040;
constexpr int kSettingsNameBytes = 80;

constexpr int kDividerNameBytes = 256;
constexpr int kDividerFixedBytes = 272;
constexpr int kDividerPointBytes = 60;
constexpr int kMaxDividerPoints = 256;

constexpr int kGridHeaderBytes = 20;
constexpr int kCellBytes = 4;
constexpr float kCellSize = 2.5f;
// The largest element grid side read. A battle's cover map takes a sight
// walk for every pair of cells, a cost growing as the side's fourth power:
// at 256 (640 world units) about twice the demo worlds' 216.
constexpr int32_t kMaxGridSide = 256;

constexpr int kTreeBytes = 16;

constexpr int kObjectBytes = 117;
constexpr int kObjectNameBytes = 80;
constexpr int kObjectPrefixLength = 7;  // "models\\" and the like, dropped
constexpr int kMaxBuildings = 100;

constexpr int kLightCount = 64;
constexpr int kLightBytes = 182;
constexpr int kLightNameBytes = 20;
constexpr int kLightsBytes = 20 + kLightCount * kLightBytes;  // 11,668

constexpr int32_t kExtendedLandMarker = -42;
constexpr int kExtendedLandPrefixBytes = 12 + 512;
constexpr int kTileLevels = 3;
constexpr int kTileHeaderBytes = 56;
constexpr int kTileTrailerBytes = 16;
constexpr int kVertexBytes = 24;
constexpr int kMaxTileVertices = 361;
constexpr int kMaxTileIndices = 1944;
constexpr float kTileSize = 180.0f;
constexpr int kTilePoints = 19;  // a height point every 10 units, edges shared
constexpr int kMinHeightPoints = 2;
constexpr int kLandTextureEntryBytes = 16;
constexpr int kMaxLandTexturePixels = 32768;

// A stream of world-file bytes: a file or a memory image. The first failure
// keeps its one-line text.
class Source {
public:
    virtual ~Source() = default;
    // The whole block, or false (and nothing is promised of the position).
    virtual bool Read(void* buffer, size_t size) = 0;
    virtual bool SeekTo(int64_t position) = 0;
    virtual int64_t Tell() const = 0;
    virtual int64_t Size() const = 0;
    int64_t Remaining() const { return Size() - Tell(); }
    // The game path of the file behind the stream; null for memory.
    virtual const char* Path() const { return nullptr; }

    bool ReadI32(int32_t& value);
    bool ReadF32(float& value);
    bool ReadBytes(uint8_t* out, size_t size) { return Read(out, size) || Fail("the file ends inside a chunk"); }
    // Moves forward by size bytes, which must lie in the file.
    bool Skip(int64_t size);
    // Records the text (the first one stays) and gives false.
    bool Fail(const std::string& text);
    const std::string& Error() const { return error_; }

private:
    std::string error_;
};

class MemorySource : public Source {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(int64_t(size)) {}
    bool Read(void* buffer, size_t size) override;
    bool SeekTo(int64_t position) override;
    int64_t Tell() const override { return position_; }
    int64_t Size() const override { return size_; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t position_ = 0;
};

// Name checks. A plain file name has no separator, drive or "..", and is
// not empty; an installation path is relative and never climbs out.
bool IsPlainFileName(const char* name);
bool IsInstallationPath(const char* name);

struct Settings {
    float ambient[3] = {0.3f, 0.3f, 0.3f};
    float sun[3] = {0.3f, 0.3f, 0.3f};
    float sunX = 0.5f, sunZ = 0.5f;
    int32_t fog[3] = {198, 166, 208};
    float fogStart = 0.8f;
    char cloud[kSettingsNameBytes] = "textures\\Sky7.bmp";
    char background[kSettingsNameBytes] = "textures\\SkyBG_Standardblue2.bmp";
    char horizon[kSettingsNameBytes] = "textures\\Horizon2.bmp";
    float unusedReals[2] = {-1.0f, -1.0f};
    float fogEnd = 0.99f;
};

struct DividerPoint {
    float up[3], left[3], right[3], toNext[3], position[3];
};

struct Divider {
    int32_t id = 0;
    float thickness = 0, height = 0;
    char texture[kDividerNameBytes] = {};
    std::vector<DividerPoint> points;
};

struct GridHeader {
    int32_t columns = 0, rows = 0;
    float origin[3] = {};
};

struct Grid {
    GridHeader header;
    std::vector<uint8_t> cells;  // 4 bytes a cell, row 0 first
};

struct Tree {
    float x = 0, z = 0;
    int32_t kind = 0;
    float scale = 1;
};

// A building (chunk 21) or static scenery object (chunk 29).
struct Object {
    char name[kObjectNameBytes + 1] = {};  // with its folder prefix
    float heading = 0;
    float position[3] = {};
    // The name from its eighth character on, or null when it is not a plain
    // file name.
    const char* FileName() const;
};

struct Light {
    uint8_t inWorld = 0, enabled = 0;
    char name[kLightNameBytes + 1] = {};
    int32_t type = 0;
    float radius = 0;
    float diffuse[4] = {}, specular[4] = {}, ambient[4] = {};
    float attenuation[3] = {};
    float falloff = 0;
    float position[3] = {}, direction[3] = {};
    float innerCone = 0, outerCone = 0;
};

struct Lights {
    float ambient[4] = {};
    Light lights[kLightCount];
};

struct TileLevel {
    std::vector<float> vertices;  // position x, y, z, normal x, y, z
    std::vector<uint16_t> indices;
};

struct Tile {
    int32_t column = 0, row = 0;
    TileLevel levels[kTileLevels];
    float origin[3] = {};
    int32_t texture = 0;
};

// A land texture as the block describes it; its pixels stay in the file
// until they are wanted.
struct LandTexture {
    int32_t width = 0, height = 0;
    bool refused = false;  // more than kMaxLandTexturePixels: not loaded
    int64_t pixelOffset = 0;
};

// A texture to write: width x height 5-6-5 pixels, row by row.
struct LandImage {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
};

struct LandTextureEntry {
    int32_t id = 0;
    int32_t offsets[kTileLevels] = {};
};

struct Land {
    bool extendedPrefix = false;
    int32_t tilesX = 0, tilesZ = 0;
    int32_t heightWidth = 0, heightDepth = 0;
    std::vector<float> heights;  // index x + width z
    std::vector<Tile> tiles;     // row x tilesX + column
    std::vector<LandTextureEntry> entries;
    std::vector<LandTexture> textures;  // three per entry, levels 0, 1, 2
};

// Decoders: each reads exactly its payload (not the end tag) and fails with
// a one-line text in the source.
bool ReadOldHeader(Source& in, int32_t& version);
bool ReadHeader(Source& in, int32_t& version);  // the end tag and the reserved bytes too
bool ReadSettings(Source& in, Settings& out);
bool ReadDivider(Source& in, Divider& out);
bool ReadGridHeader(Source& in, GridHeader& out);
bool ReadGrid(Source& in, Grid& out);
bool ReadTrees(Source& in, std::vector<Tree>& out);
// Reads every record and keeps the first `keep` of them.
bool ReadObjects(Source& in, std::vector<Object>& out, int keep);
bool ReadLights(Source& in, Lights& out);
// Width, depth and the heights, index x + width z.
bool ReadHeightField(Source& in, int32_t& width, int32_t& depth, std::vector<float>& heights);
// The land texture block is laid out by the file's version (1 or other).
bool ReadLand(Source& in, int32_t version, Land& out);

// Walks the chunks of a file to its end chunk. The handler reads the
// payloads of the handled types; the walker reads the frames, end tags and
// headers and skips the rest.
class ChunkHandler {
public:
    virtual ~ChunkHandler() = default;
    // Before every chunk, at the offset of its type field.
    virtual void Frame(int32_t type, int32_t size, int64_t offset) { (void)type, (void)size, (void)offset; }
    virtual void Header(int32_t version, bool old) = 0;
    virtual void Skipped(int32_t type, int32_t size) { (void)type, (void)size; }
    // Types 6, 8, 13, 19, 21, 23, 25, 29: reads the payload from the source.
    virtual bool Payload(int32_t type, Source& in) = 0;
};
bool WalkChunks(Source& in, ChunkHandler& handler);

// Everything a file holds, decoded (tools and tests).
struct ChunkFrame {
    int32_t type, size;
    int64_t offset;
};
struct Contents {
    std::vector<ChunkFrame> frames;
    int32_t version = -1;
    bool oldHeader = false;
    bool hasSettings = false;
    Settings settings;
    std::vector<Divider> dividers;
    bool hasGrid = false;
    Grid grid;
    std::vector<Tree> trees;
    std::vector<Object> buildings, objects;
    bool hasLights = false;
    Lights lights;
    bool hasLand = false;
    Land land;
};
// version: the version in force before the file's own header, as the game
// keeps it between files.
bool ReadContents(Source& in, Contents& out, int32_t version = -1);

// Encoders append little-endian bytes.
class Writer {
public:
    std::vector<uint8_t> bytes;
    void I32(int32_t v);
    void F32(float v);
    void U16(uint16_t v);
    void Raw(const void* data, size_t size);
    void Zeros(size_t size) { bytes.insert(bytes.end(), size, 0); }
    void Name(const char* text, size_t field);  // zero-padded, cut to field - 1
    size_t Mark() const { return bytes.size(); }
    void PatchI32(size_t at, int32_t v);
};

// A whole chunk with its frame and end tag as written files carry them.
void WriteHeaderChunk(Writer& w, int32_t version = kCurrentVersion);
// An old header: short (2056 payload bytes) when word is 1, else 2064.
void WriteOldHeaderChunk(Writer& w, int32_t version, int32_t word);
void WriteSettingsChunk(Writer& w, const Settings& s);
void WriteDividerChunk(Writer& w, const Divider& d);
void WriteGridChunk(Writer& w, const Grid& g);
void WriteTreesChunk(Writer& w, const std::vector<Tree>& trees);
void WriteObjectsChunk(Writer& w, int32_t type, const std::vector<Object>& objects);
void WriteLightsChunk(Writer& w, const Lights& l);
// images: three per entry of land.entries (their ids are written; the
// offsets are made here). Textures of version 1 follow the table in order;
// otherwise too, so the last entry's level 2 is the block's last texture.
// extendedPrefix writes the -42 form.
void WriteLandChunk(Writer& w, const Land& land, const std::vector<LandImage>& images);
void WriteEndChunk(Writer& w);
void WriteSkippedChunk(Writer& w, int32_t type, const std::vector<uint8_t>& payload);

}  // namespace world
