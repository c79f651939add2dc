// The world file's byte layout, read and written.
#include "environment/world_layout.h"

#include <cstdio>
#include <cstring>

namespace world {

namespace {

// Reads and writes the chunked world format byte by byte, low byte first, so neither the host's
// byte order nor alignment matters. WalkChunks drives reading: it takes an 8-byte frame of type
// and size, handles headers itself, passes payload chunks to a ChunkHandler and then reads their
// end tag. The readers share the Source's position, so each must stop exactly where its data ends,
// and counts are checked against the remaining bytes before memory is sized by them. ReadContents
// runs the walk with a Collector that gathers everything in a Contents. The chunk writers append
// the same layouts to a Writer.
int32_t I32At(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Copies the bit pattern, since reading a float through a cast pointer would break aliasing rules.
// Bytes 00 00 80 3F make 0x3F800000, which is 1.0.
float F32At(const uint8_t* p) {
    uint32_t bits = uint32_t(I32At(p));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void Reals(const uint8_t* p, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = F32At(p + 4 * i);
}

// A fixed-size name field; the copy is always terminated.
template <size_t N>
void CopyName(char (&dst)[N], const uint8_t* src, size_t field) {
    // When the field is as long as dst, its last byte gives way to the terminator: with both at 4,
    // three characters are kept. A dst one byte longer than the field keeps all of it.
    size_t n = field < N - 1 ? field : N - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Parameters are long long whatever the caller passes, so formats must use %lld. Text past 159
// characters is cut.
std::string Text(const char* format, long long a, long long b = 0, long long c = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

}  // namespace

// Decides how WalkChunks treats a chunk: these types are parsed by the handler and closed by a
// tag, while the others, apart from headers and the end chunk, are stepped over by their size
// field.
bool HasEndTag(int32_t type) {
    switch (type) {
        case kChunkSettings:
        case kChunkDivider:
        case kChunkGrid:
        case kChunkTrees:
        case kChunkBuildings:
        case kChunkLights:
        case kChunkLand:
        case kChunkObjects: return true;
        default: return false;
    }
}

bool Source::ReadI32(int32_t& value) {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    value = I32At(b);
    return true;
}

bool Source::ReadF32(float& value) {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    value = F32At(b);
    return true;
}

bool Source::Skip(int64_t size) {
    // Checked before the addition below, so the target can neither lie before the current position
    // nor past the end.
    if (size < 0 || size > Remaining()) return Fail("the file ends inside a chunk");
    return SeekTo(Tell() + size) || Fail("the file cannot be positioned");
}

// The first text wins. Inner readers give the detail, and the general message an outer caller adds
// on the way out is ignored. Returning false lets callers write "return in.Fail(...)".
bool Source::Fail(const std::string& text) {
    if (error_.empty()) error_ = text;
    return false;
}

// All or nothing: a read that does not fit copies no bytes and leaves the position where it was.
bool MemorySource::Read(void* buffer, size_t size) {
    if (int64_t(size) > size_ - position_) return false;
    // An empty source may have a null data_, which memcpy must not be given even for zero bytes.
    if (size) std::memcpy(buffer, data_ + position_, size);
    position_ += int64_t(size);
    return true;
}

bool MemorySource::SeekTo(int64_t position) {
    // A position equal to the size is allowed; it is the end, with nothing remaining.
    if (position < 0 || position > size_) return false;
    position_ = position;
    return true;
}

// Accepts a bare name such as "a.dff" and refuses anything with a directory or drive in it, such
// as "..\\a.dff" or "c:a.dff".
bool IsPlainFileName(const char* name) {
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "\\/:") == nullptr;
}

// Accepts relative paths with subdirectories, but no leading separator, no colon and no component
// that climbs to the parent.
bool IsInstallationPath(const char* name) {
    if (!name || !*name) return false;
    if (name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
    // No component may be "..".
    const char* part = name;
    // The loop also visits the terminator, so a last component of ".." is caught before true is
    // returned. In "a\\..\\b" the second separator finds a part of length 2 made of dots; "a..b"
    // is one part of length 4 and passes.
    for (const char* p = name;; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == '\0') return true;
            part = p + 1;
        }
    }
}

const char* Object::FileName() const {
    // A name no longer than the prefix has no file part, and this test keeps the pointer below
    // inside the string. The result points into this record and lives only as long as it does.
    if (std::strlen(name) <= size_t(kObjectPrefixLength)) return nullptr;
    const char* file = name + kObjectPrefixLength;
    return IsPlainFileName(file) ? file : nullptr;
}

bool ReadOldHeader(Source& in, int32_t& version) {
    int32_t word;
    if (!in.ReadI32(version) || !in.ReadI32(word)) return false;
    // Any word other than 1 means 8 more bytes before the reserved block; WriteOldHeaderChunk
    // makes the same distinction.
    if (word != 1 && !in.Skip(8)) return false;
    return in.Skip(kReservedHeaderBytes);
}

// The tag comes straight after the version, ahead of the reserved bytes, so it is consumed here
// and WalkChunks reads none after a header.
bool ReadHeader(Source& in, int32_t& version) {
    int32_t tag;
    return in.ReadI32(version) && in.ReadI32(tag) && in.Skip(kReservedHeaderBytes);
}

bool ReadSettings(Source& in, Settings& out) {
    uint8_t b[kSettingsFieldBytes];
    if (!in.ReadBytes(b, sizeof b)) return false;
    Reals(b, out.ambient, 3);
    Reals(b + 12, out.sun, 3);
    out.sunX = F32At(b + 24);
    // The four bytes at offset 28 are passed over; WriteSettingsChunk puts -1.0 there.
    out.sunZ = F32At(b + 32);
    for (int i = 0; i < 3; ++i) out.fog[i] = I32At(b + 36 + 4 * i);
    out.fogStart = F32At(b + 48);
    char* names[3] = {out.cloud, out.background, out.horizon};
    for (int i = 0; i < 3; ++i) {
        // The array's size is lost in the names pointers, so CopyName needs this local array to
        // deduce its bound. Each destination must hold kSettingsNameBytes. The fields start at
        // offsets 52, 132 and 212.
        char name[kSettingsNameBytes];
        CopyName(name, b + 52 + 80 * i, kSettingsNameBytes);
        // A name that leaves the installation counts as missing.
        if (!IsInstallationPath(name)) name[0] = '\0';
        std::memcpy(names[i], name, sizeof name);
    }
    Reals(b + 292, out.unusedReals, 2);
    out.fogEnd = F32At(b + 316);
    return in.Skip(kSettingsReservedBytes);
}

bool ReadDivider(Source& in, Divider& out) {
    uint8_t b[kDividerFixedBytes];
    if (!in.ReadBytes(b, sizeof b)) return false;
    out.id = I32At(b);
    out.thickness = F32At(b + 4);
    out.height = F32At(b + 8);
    CopyName(out.texture, b + 12, kDividerNameBytes);
    if (!IsInstallationPath(out.texture)) out.texture[0] = '\0';
    int32_t n = I32At(b + 268);
    // Both tests precede the resize, so a damaged count cannot ask for a huge allocation.
    if (n < 0 || n > kMaxDividerPoints)
        return in.Fail(Text("a divider has %lld points; at most %lld are allowed", n, kMaxDividerPoints));
    if (int64_t(n) * kDividerPointBytes > in.Remaining()) return in.Fail("the file ends inside a divider");
    out.points.resize(size_t(n));
    for (DividerPoint& p : out.points) {
        uint8_t q[kDividerPointBytes];
        if (!in.ReadBytes(q, sizeof q)) return false;
        // A point is five vectors of three floats, 12 bytes each, in the order WriteDividerChunk
        // writes them.
        Reals(q, p.up, 3);
        Reals(q + 12, p.left, 3);
        Reals(q + 24, p.right, 3);
        Reals(q + 36, p.toNext, 3);
        Reals(q + 48, p.position, 3);
    }
    return true;
}

bool ReadGridHeader(Source& in, GridHeader& out) {
    uint8_t b[kGridHeaderBytes];
    if (!in.ReadBytes(b, sizeof b)) return false;
    out.columns = I32At(b);
    out.rows = I32At(b + 4);
    Reals(b + 8, out.origin, 3);
    if (out.columns <= 0 || out.rows <= 0)
        return in.Fail(Text("the element grid is %lld x %lld cells", out.columns, out.rows));
    if (out.columns > kMaxGridSide || out.rows > kMaxGridSide)
        return in.Fail(Text("the element grid of %lld x %lld cells has more than %lld a side", out.columns, out.rows,
                            kMaxGridSide));
    // The cell count is formed in 64 bits and compared by division, so a large grid cannot wrap
    // round and pass.
    if (int64_t(out.columns) * out.rows > in.Remaining() / kCellBytes)
        return in.Fail(Text("the element grid of %lld x %lld cells is longer than the file", out.columns, out.rows));
    return true;
}

bool ReadGrid(Source& in, Grid& out) {
    if (!ReadGridHeader(in, out.header)) return false;
    // Cells stay raw bytes here; WriteGridChunk writes them back unchanged.
    out.cells.resize(size_t(out.header.columns) * size_t(out.header.rows) * kCellBytes);
    return in.ReadBytes(out.cells.data(), out.cells.size());
}

bool ReadTrees(Source& in, std::vector<Tree>& out) {
    int32_t n;
    if (!in.ReadI32(n)) return false;
    // The 64-bit product keeps a large count from overflowing into one that seems to fit.
    if (n < 0 || int64_t(n) * kTreeBytes > in.Remaining())
        return in.Fail(Text("the tree count %lld does not fit the file", n));
    out.resize(size_t(n));
    for (Tree& t : out) {
        uint8_t b[kTreeBytes];
        if (!in.ReadBytes(b, sizeof b)) return false;
        t.x = F32At(b);
        t.z = F32At(b + 4);
        t.kind = I32At(b + 8);
        t.scale = F32At(b + 12);
    }
    return true;
}

// Serves both buildings and static objects, whose records are alike. It replaces what out held.
bool ReadObjects(Source& in, std::vector<Object>& out, int keep) {
    int32_t n;
    if (!in.ReadI32(n)) return false;
    if (n < 0 || int64_t(n) * kObjectBytes > in.Remaining())
        return in.Fail(Text("the object count %lld does not fit the file", n));
    out.clear();
    out.reserve(size_t(n < keep ? n : keep));
    for (int32_t i = 0; i < n; ++i) {
        uint8_t b[kObjectBytes];
        if (!in.ReadBytes(b, sizeof b)) return false;
        // Records past keep are still read, so that the position ends up at the end tag. With 120
        // records and a keep of 100, the last 20 are read and dropped.
        if (i >= keep) continue;
        Object& o = out.emplace_back();
        CopyName(o.name, b, kObjectNameBytes);
        o.heading = F32At(b + 80);
        // Bytes 84 to 104 are passed over, which puts the position at an odd offset; F32At works
        // on single bytes, so this is no problem.
        Reals(b + 105, o.position, 3);
    }
    return true;
}

bool ReadLights(Source& in, Lights& out) {
    std::vector<uint8_t> b(kLightsBytes);
    if (!in.ReadBytes(b.data(), b.size())) return false;
    // The first four bytes are passed over. The ambient colour fills 4 to 19 and the lights follow
    // from 20.
    Reals(b.data() + 4, out.ambient, 4);
    for (int i = 0; i < kLightCount; ++i) {
        const uint8_t* r = b.data() + 20 + i * kLightBytes;
        Light& l = out.lights[i];
        l.inWorld = r[0];
        l.enabled = r[1];
        CopyName(l.name, r + 2, kLightNameBytes);
        l.type = I32At(r + 22);
        l.radius = F32At(r + 30);
        Reals(r + 34, l.diffuse, 4);
        Reals(r + 50, l.specular, 4);
        Reals(r + 66, l.ambient, 4);
        Reals(r + 82, l.attenuation, 3);
        l.falloff = F32At(r + 94);
        Reals(r + 98, l.position, 3);
        Reals(r + 110, l.direction, 3);
        l.innerCone = F32At(r + 122);
        l.outerCone = F32At(r + 126);
    }
    return true;
}

namespace {

// Checks the counts of every level before it allocates or reads any of them, so the size of the
// whole tile is known to fit first.
bool ReadTile(Source& in, Tile& t) {
    uint8_t b[kTileHeaderBytes];
    if (!in.ReadBytes(b, sizeof b)) return false;
    t.column = I32At(b);
    t.row = I32At(b + 4);
    int32_t vertices[kTileLevels], indices[kTileLevels];
    // Starts with the trailer, so the total compared with the remaining bytes covers everything
    // after the tile's header.
    int64_t bytes = kTileTrailerBytes;
    for (int l = 0; l < kTileLevels; ++l) {
        vertices[l] = I32At(b + 32 + 4 * l);
        indices[l] = I32At(b + 44 + 4 * l);
        if (vertices[l] < 0 || vertices[l] > kMaxTileVertices || indices[l] < 0 || indices[l] > kMaxTileIndices)
            return in.Fail(Text("a land tile level holds %lld vertices and %lld indices", vertices[l], indices[l]));
        bytes += int64_t(vertices[l]) * kVertexBytes + int64_t(indices[l]) * 2;
    }
    if (bytes > in.Remaining()) return in.Fail("the file ends inside a land tile");
    for (int l = 0; l < kTileLevels; ++l) {
        TileLevel& level = t.levels[l];
        // One level is its vertices, six floats each, followed directly by its 16-bit indices.
        std::vector<uint8_t> raw(size_t(vertices[l]) * kVertexBytes + size_t(indices[l]) * 2);
        if (!in.ReadBytes(raw.data(), raw.size())) return false;
        level.vertices.resize(size_t(vertices[l]) * 6);
        Reals(raw.data(), level.vertices.data(), vertices[l] * 6);
        level.indices.resize(size_t(indices[l]));
        const uint8_t* p = raw.data() + size_t(vertices[l]) * kVertexBytes;
        for (int32_t k = 0; k < indices[l]; ++k) {
            uint16_t index = uint16_t(p[2 * k] | p[2 * k + 1] << 8);
            // Users of a tile can rely on every index naming a vertex of its own level: with 4
            // vertices only 0 to 3 pass, and a level with no vertices can have no indices.
            if (index >= vertices[l])
                return in.Fail(Text("a land tile index %lld is past its %lld vertices", index, vertices[l]));
            level.indices[size_t(k)] = index;
        }
    }
    uint8_t tail[kTileTrailerBytes];
    if (!in.ReadBytes(tail, sizeof tail)) return false;
    Reals(tail, t.origin, 3);
    t.texture = I32At(tail + 12);
    return true;
}

// A texture's size at the current position; its pixels are stepped over.
// (Products of two 32-bit counts fit 64 bits; the byte sizes are compared
// by division so that they never overflow.)
bool ReadTextureHeader(Source& in, LandTexture& t) {
    if (!in.ReadI32(t.width) || !in.ReadI32(t.height)) return false;
    if (t.width < 0 || t.height < 0)
        return in.Fail(Text("a land texture is %lld x %lld pixels", t.width, t.height));
    int64_t pixels = int64_t(t.width) * t.height;
    // An oversized texture is only marked, not treated as an error. Its pixels are stepped over
    // like any other's, so the rest of the land can still be read.
    t.refused = pixels > kMaxLandTexturePixels;
    t.pixelOffset = in.Tell();
    // A pixel takes 2 bytes: 256 x 256 is 65536 pixels and 131072 bytes.
    if (pixels > in.Remaining() / 2) return in.Fail("the file ends inside a land texture");
    return in.Skip(pixels * 2);
}

}  // namespace

bool ReadHeightField(Source& in, int32_t& width, int32_t& depth, std::vector<float>& heights) {
    if (!in.ReadI32(width) || !in.ReadI32(depth)) return false;
    // A height is taken from a cell's four corners, so a field needs two
    // points each way.
    if (width < kMinHeightPoints || depth < kMinHeightPoints)
        return in.Fail(Text("the height field is %lld x %lld points", width, depth));
    // Four bytes a height; this bound also limits the two allocations below.
    if (int64_t(width) * depth > in.Remaining() / 4) return in.Fail("the height field is longer than the file");
    heights.resize(size_t(width) * size_t(depth));
    std::vector<uint8_t> raw(heights.size() * 4);
    if (!in.ReadBytes(raw.data(), raw.size())) return false;
    Reals(raw.data(), heights.data(), int(heights.size()));
    return true;
}

bool ReadLand(Source& in, int32_t version, Land& out) {
    if (!in.ReadI32(out.tilesX)) return false;
    // The first number is either the tile count or a marker. After the marker come prefix bytes to
    // skip and then the real count.
    out.extendedPrefix = out.tilesX == kExtendedLandMarker;
    if (out.extendedPrefix && (!in.Skip(kExtendedLandPrefixBytes) || !in.ReadI32(out.tilesX))) return false;
    if (!in.ReadI32(out.tilesZ)) return false;
    if (out.tilesX <= 0 || out.tilesZ <= 0)
        return in.Fail(Text("the land is %lld x %lld tiles", out.tilesX, out.tilesZ));
    if (!ReadHeightField(in, out.heightWidth, out.heightDepth, out.heights)) return false;
    int64_t tiles = int64_t(out.tilesX) * out.tilesZ;
    // Even a tile with empty levels takes a header and a trailer, which bounds the count before
    // the tiles are allocated.
    if (tiles > in.Remaining() / (kTileHeaderBytes + kTileTrailerBytes))
        return in.Fail(Text("%lld land tiles do not fit the file", tiles));
    out.tiles.resize(size_t(tiles));
    for (Tile& t : out.tiles)
        if (!ReadTile(in, t)) return false;

    // Texture offsets are measured from here, the position of the texture count, not from the
    // start of the chunk or the file.
    const int64_t block = in.Tell();
    int32_t n;
    if (!in.ReadI32(n)) return false;
    if (n < 0 || int64_t(n) * kLandTextureEntryBytes > in.Remaining())
        return in.Fail(Text("the land texture count %lld does not fit the file", n));
    out.entries.resize(size_t(n));
    for (LandTextureEntry& e : out.entries) {
        if (!in.ReadI32(e.id)) return false;
        for (int32_t& offset : e.offsets)
            if (!in.ReadI32(offset)) return false;
    }
    // One flat list with kTileLevels textures per entry. With three levels, texture 7 is level 1
    // of entry 2.
    out.textures.assign(size_t(n) * kTileLevels, LandTexture{});
    // In this version the textures lie one after another behind the table, and the offsets read
    // above are not used.
    if (version == kOldTextureVersion) {
        for (LandTexture& t : out.textures)
            if (!ReadTextureHeader(in, t)) return false;
        return true;
    }
    // With no textures at all, the end tag follows the table directly.
    int64_t end = in.Tell();
    for (size_t i = 0; i < out.textures.size(); ++i) {
        int32_t offset = out.entries[i / kTileLevels].offsets[i % kTileLevels];
        // The 8 bytes are the width and height, which must fit before the pixels are considered.
        // The sum is 64-bit because block is.
        if (offset < 0 || block + offset + 8 > in.Size())
            return in.Fail(Text("a land texture offset %lld lies outside the file", offset));
        if (!in.SeekTo(block + offset) || !ReadTextureHeader(in, out.textures[i])) return in.Fail("a land texture cannot be read");
        // The loop seeks about freely, so the place to resume is recorded. It is the end of the
        // last texture in table order, wherever the others lie.
        end = in.Tell();  // after the last entry's level 2
    }
    return in.SeekTo(end) || in.Fail("the file cannot be positioned");
}

bool WalkChunks(Source& in, ChunkHandler& handler) {
    for (;;) {
        const int64_t offset = in.Tell();
        int32_t type, size;
        uint8_t frame[8];
        // MemorySource::Read sets no error text, so a source that runs out between chunks gets
        // this message.
        if (!in.Read(frame, sizeof frame)) return in.Fail("the file ends before its end chunk");
        type = I32At(frame);
        size = I32At(frame + 4);
        // Called ahead of any parsing, so the handler hears of every frame, including the end
        // chunk and one that then fails.
        handler.Frame(type, size, offset);
        switch (type) {
            case kChunkEnd: return true;
            case kChunkOldHeader:
            case kChunkHeader: {
                int32_t version;
                bool old = type == kChunkOldHeader;
                if (!(old ? ReadOldHeader(in, version) : ReadHeader(in, version))) return false;
                handler.Header(version, old);
                break;
            }
            default:
                if (HasEndTag(type)) {
                    // The size field is not used for these chunks; the handler's reader alone
                    // decides where the payload ends.
                    if (!handler.Payload(type, in)) {
                        return in.Fail(Text("chunk %lld at offset %lld cannot be read", type, offset));
                    }
                    int32_t tag;
                    if (!in.ReadI32(tag)) return false;
                    break;
                }
                // Two known types are stepped over without telling the handler; any other type
                // reaching this point is reported first.
                if (type != kChunkSkipped && type != kChunkEmbeddedTexture) handler.Skipped(type, size);
                // A negative size would walk backwards for ever.
                if (size < 0 || size > in.Remaining())
                    return in.Fail(Text("chunk %lld at offset %lld has a size of %lld", type, offset, size));
                if (!in.Skip(size)) return false;
                break;
        }
    }
}

namespace {

// Stores each chunk in Contents as the walk meets it. Dividers add up over several chunks, whereas
// a repeated chunk of another type replaces the earlier one's data.
class Collector : public ChunkHandler {
public:
    explicit Collector(Contents& c) : c_(c) {}
    void Frame(int32_t type, int32_t size, int64_t offset) override { c_.frames.push_back({type, size, offset}); }
    void Header(int32_t version, bool old) override {
        // Kept for both kinds of header, and used by ReadLand to choose the texture layout, so it
        // must be set before the land chunk.
        c_.version = version;
        c_.oldHeader = old;
    }
    bool Payload(int32_t type, Source& in) override {
        switch (type) {
            // The flag is set before the read, so after a failure it says the chunk was met, not
            // that it is complete.
            case kChunkSettings: c_.hasSettings = true; return ReadSettings(in, c_.settings);
            case kChunkDivider: return ReadDivider(in, c_.dividers.emplace_back());
            case kChunkGrid: c_.hasGrid = true; return ReadGrid(in, c_.grid);
            case kChunkTrees: return ReadTrees(in, c_.trees);
            case kChunkBuildings: return ReadObjects(in, c_.buildings, kMaxBuildings);
            case kChunkLights: c_.hasLights = true; return ReadLights(in, c_.lights);
            case kChunkLand: c_.hasLand = true; return ReadLand(in, c_.version, c_.land);
            case kChunkObjects: return ReadObjects(in, c_.objects, 1 << 30);
            default: return false;
        }
    }

private:
    Contents& c_;
};

}  // namespace

bool ReadContents(Source& in, Contents& out, int32_t version) {
    // This version holds until a header chunk replaces it, which lets a source without a header be
    // read. out is not cleared: frames and dividers are appended to what it has.
    out.version = version;
    Collector collector(out);
    return WalkChunks(in, collector);
}

void Writer::I32(int32_t v) {
    // Unsigned, so shifting a negative value is well defined. 258 is written as 02 01 00 00.
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(u >> (8 * i)));
}

void Writer::F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    I32(int32_t(u));
}

void Writer::U16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
}

void Writer::Raw(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

// Writes exactly field bytes and keeps at least one zero at the end: "abc" in a field of 8 gives 3
// characters and 5 zeros. Null text gives only zeros. field must be at least 1.
void Writer::Name(const char* text, size_t field) {
    size_t n = text ? strnlen(text, field - 1) : 0;
    Raw(text, n);
    Zeros(field - n);
}

// Overwrites four bytes already written, so at + 4 must not pass the end of bytes.
void Writer::PatchI32(size_t at, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(u >> (8 * i));
}

namespace {

void Floats(Writer& w, const float* v, int n) {
    for (int i = 0; i < n; ++i) w.F32(v[i]);
}

// The frame of a chunk whose size field is payload + 4 (its end tag).
size_t Begin(Writer& w, int32_t type) {
    w.I32(type);
    // A placeholder: EndMeasured fills it in, finding it 4 bytes before the mark returned here.
    w.I32(0);
    return w.Mark();
}

void EndMeasured(Writer& w, int32_t type, size_t start) {
    // The tag goes in before measuring, because the size counts it. A payload of 30 bytes gives a
    // size of 34.
    w.I32(type + 1);
    w.PatchI32(start - 4, int32_t(w.Mark() - start));
}

}  // namespace

void WriteHeaderChunk(Writer& w, int32_t version) {
    w.I32(kChunkHeader);
    // A fixed value rather than a measured one, as in the settings and divider chunks.
    w.I32(kHeaderSizeField);
    w.I32(version);
    w.I32(kChunkHeader + 1);
    w.Zeros(kReservedHeaderBytes);
}

void WriteOldHeaderChunk(Writer& w, int32_t version, int32_t word) {
    w.I32(kChunkOldHeader);
    // The sizes differ by 8, the extra bytes written below when word is not 1.
    w.I32(word == 1 ? 2056 : 2064);
    w.I32(version);
    w.I32(word);
    if (word != 1) w.Zeros(8);
    w.Zeros(kReservedHeaderBytes);
}

void WriteSettingsChunk(Writer& w, const Settings& s) {
    w.I32(kChunkSettings);
    w.I32(kSettingsSizeField);
    Floats(w, s.ambient, 3);
    Floats(w, s.sun, 3);
    w.F32(s.sunX);
    w.F32(-1.0f);
    w.F32(s.sunZ);
    for (int32_t f : s.fog) w.I32(f);
    w.F32(s.fogStart);
    w.Name(s.cloud, kSettingsNameBytes);
    w.Name(s.background, kSettingsNameBytes);
    w.Name(s.horizon, kSettingsNameBytes);
    Floats(w, s.unusedReals, 2);
    // The three names end at 292 and the two reals at 300, so 16 zeros bring fogEnd to 316, where
    // ReadSettings looks for it.
    w.Zeros(16);
    w.F32(s.fogEnd);
    w.Zeros(4);
    w.Zeros(kSettingsReservedBytes);
    w.I32(kChunkSettings + 1);
}

void WriteDividerChunk(Writer& w, const Divider& d) {
    w.I32(kChunkDivider);
    // Does not grow with the number of points; a reader has to go by the point count.
    w.I32(kDividerSizeField);
    w.I32(d.id);
    w.F32(d.thickness);
    w.F32(d.height);
    w.Name(d.texture, kDividerNameBytes);
    w.I32(int32_t(d.points.size()));
    for (const DividerPoint& p : d.points) {
        Floats(w, p.up, 3);
        Floats(w, p.left, 3);
        Floats(w, p.right, 3);
        Floats(w, p.toNext, 3);
        Floats(w, p.position, 3);
    }
    w.I32(kChunkDivider + 1);
}

void WriteGridChunk(Writer& w, const Grid& g) {
    size_t start = Begin(w, kChunkGrid);
    w.I32(g.header.columns);
    w.I32(g.header.rows);
    Floats(w, g.header.origin, 3);
    // The length of cells is not written, so it must match columns x rows x kCellBytes or the end
    // tag will be misplaced.
    w.Raw(g.cells.data(), g.cells.size());
    EndMeasured(w, kChunkGrid, start);
}

void WriteTreesChunk(Writer& w, const std::vector<Tree>& trees) {
    size_t start = Begin(w, kChunkTrees);
    w.I32(int32_t(trees.size()));
    for (const Tree& t : trees) {
        w.F32(t.x);
        w.F32(t.z);
        w.I32(t.kind);
        w.F32(t.scale);
    }
    EndMeasured(w, kChunkTrees, start);
}

void WriteObjectsChunk(Writer& w, int32_t type, const std::vector<Object>& objects) {
    size_t start = Begin(w, type);
    w.I32(int32_t(objects.size()));
    for (const Object& o : objects) {
        // Name always ends with a zero, so it is given one byte more and that zero is removed; a
        // name of the full 80 characters survives.
        w.Name(o.name, kObjectNameBytes + 1);
        w.bytes.pop_back();  // the field is 80 bytes; the copy keeps one more for its end
        w.F32(o.heading);
        // These 21 bytes span offsets 84 to 104, ahead of the position at 105.
        w.Zeros(4 + 4 + 12 + 1);
        Floats(w, o.position, 3);
    }
    EndMeasured(w, type, start);
}

void WriteLightsChunk(Writer& w, const Lights& l) {
    size_t start = Begin(w, kChunkLights);
    w.I32(0);
    Floats(w, l.ambient, 4);
    for (const Light& x : l.lights) {
        w.bytes.push_back(x.inWorld);
        w.bytes.push_back(x.enabled);
        w.Name(x.name, kLightNameBytes + 1);
        // Removes the extra zero, as for objects, so that the type follows at offset 22 of the
        // light.
        w.bytes.pop_back();
        w.I32(x.type);
        w.I32(0);
        w.F32(x.radius);
        Floats(w, x.diffuse, 4);
        Floats(w, x.specular, 4);
        Floats(w, x.ambient, 4);
        Floats(w, x.attenuation, 3);
        w.F32(x.falloff);
        Floats(w, x.position, 3);
        Floats(w, x.direction, 3);
        w.F32(x.innerCone);
        w.F32(x.outerCone);
        // Brings the record from 130 to 182 bytes, the distance from one light to the next.
        w.Zeros(48 + 4);
    }
    EndMeasured(w, kChunkLights, start);
}

void WriteLandChunk(Writer& w, const Land& land, const std::vector<LandImage>& images) {
    size_t start = Begin(w, kChunkLand);
    if (land.extendedPrefix) {
        w.I32(kExtendedLandMarker);
        w.Zeros(kExtendedLandPrefixBytes);
    }
    w.I32(land.tilesX);
    w.I32(land.tilesZ);
    w.I32(land.heightWidth);
    w.I32(land.heightDepth);
    Floats(w, land.heights.data(), int(land.heights.size()));
    for (const Tile& t : land.tiles) {
        w.I32(t.column);
        w.I32(t.row);
        // Fills offsets 8 to 31, so that the level counts start at 32 as ReadTile expects.
        w.Zeros(24);
        // Vertices are stored as loose floats, six to a vertex: 24 floats count as 4 vertices.
        for (const TileLevel& l : t.levels) w.I32(int32_t(l.vertices.size() / 6));
        for (const TileLevel& l : t.levels) w.I32(int32_t(l.indices.size()));
        for (const TileLevel& l : t.levels) {
            Floats(w, l.vertices.data(), int(l.vertices.size()));
            for (uint16_t i : l.indices) w.U16(i);
        }
        Floats(w, t.origin, 3);
        w.I32(t.texture);
    }
    // The same origin as in ReadLand; measuring offsets from elsewhere would make every texture
    // unreadable.
    const size_t block = w.Mark();
    w.I32(int32_t(land.entries.size()));
    const size_t table = w.Mark();
    for (const LandTextureEntry& e : land.entries) {
        w.I32(e.id);
        // Room for the three level offsets, which are known only once the images are placed below.
        w.Zeros(12);
    }
    for (size_t i = 0; i < images.size() && i < land.entries.size() * kTileLevels; ++i) {
        // An entry is 16 bytes, its id and three offsets. Image 4 is level 1 of entry 1, so its
        // offset goes to table + 16 + 4 + 4.
        w.PatchI32(table + (i / kTileLevels) * kLandTextureEntryBytes + 4 + (i % kTileLevels) * 4,
                   int32_t(w.Mark() - block));
        w.I32(images[i].width);
        w.I32(images[i].height);
        for (uint16_t p : images[i].pixels) w.U16(p);
    }
    EndMeasured(w, kChunkLand, start);
}

// Has no end tag, since WalkChunks stops as soon as it sees the type.
void WriteEndChunk(Writer& w) {
    w.I32(kChunkEnd);
    w.I32(kEndSizeField);
}

// Here the size is the payload alone and no tag follows. The type must be one WalkChunks steps
// over; a header or payload type would be parsed instead.
void WriteSkippedChunk(Writer& w, int32_t type, const std::vector<uint8_t>& payload) {
    w.I32(type);
    w.I32(int32_t(payload.size()));
    w.Raw(payload.data(), payload.size());
}

}  // namespace world
