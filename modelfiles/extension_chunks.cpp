// Extension chunks: the plug-in sub-chunks that end every frame, clump,
// atomic, geometry, material and texture, and the plug-in data of user-data
// arrays, mesh sets and level of detail.
#include "kit/plugin.h"
#include "modelfiles/model_chunks.h"
#include "modelfiles/model_error.h"

namespace modelfiles {

// Walks the parts one by one, each fenced to its own size, and hands id and size to the reader. A
// reader may take less than the part holds: if it reads 4 of 10 bytes, the other 6 are skipped
// before the next header. kSkipped carries on, while kFailed ends the whole read.
bool ReadExtensionChunk(ChunkStream* s, const ExtensionReader& reader) {
    FoundChunk ext(s, kChunkExtension);
    if (!ext.ok()) return false;
    while (ext.Left() > 0) {
        uint32_t id, size;
        if (!ReadChunkHeader(s, &id, &size, nullptr, nullptr)) return false;
        // The fence is popped at the end of each pass, so the next part's header is read under the
        // extension's limit again.
        StreamLimit part(s, size);
        if (!part.ok()) return BadData("plug-in 0x%x data runs past its extension", id);
        PartResult result = reader ? reader(id, size) : PartResult::kSkipped;
        if (result == PartResult::kFailed) {
            RecordModelErrorf(kErrBadData, "plug-in 0x%x data cannot be read", id);
            return false;
        }
        // Counted inside the part's fence, so it is at most the part's 32-bit size and the cast
        // loses nothing.
        uint64_t left = StreamBytesLeft(s);
        if (left > 0 && !SkipStreamBytes(s, static_cast<uint32_t>(left))) return false;
    }
    return ext.Finish();
}

bool SkipExtensionChunk(ChunkStream* s) { return ReadExtensionChunk(s, nullptr); }

// Keeps the raw bytes only if a plug-in with a read function is registered under this id for this
// kind of object. Other parts are skipped and will be absent when the record is written again.
PartResult KeepOtherPlugin(ChunkStream* s, int objectKind, uint32_t id, uint32_t size,
                           std::vector<PluginBlobRecord>& blobs) {
    const kit::PluginEntry* e = kit::Registry(static_cast<kit::ObjectKind>(objectKind)).Find(id);
    if (!e || !e->read) return PartResult::kSkipped;
    PluginBlobRecord blob{id, std::vector<uint8_t>(size)};
    if (!ReadExact(s, blob.bytes.data(), size)) return PartResult::kFailed;
    blobs.push_back(std::move(blob));
    return PartResult::kRead;
}

// Each writer refers to its blob instead of copying it, so the vector must outlive the parts and
// stay unchanged until they are written. An empty blob gives a header with no data.
void AppendOtherParts(ExtensionParts& parts, const std::vector<PluginBlobRecord>& blobs) {
    for (const PluginBlobRecord& b : blobs)
        parts.push_back({b.id, static_cast<uint32_t>(b.bytes.size()), [&b](ChunkStream* s) {
                             return b.bytes.empty() || WriteStreamBytes(s, b.bytes.data(), static_cast<uint32_t>(b.bytes.size()));
                         }});
}

// Counts a 12-byte header per part but not the extension's own: parts of 4 and 8 bytes give 16 +
// 20 = 36.
uint32_t MeasureExtension(const ExtensionParts& parts) {
    uint32_t size = 0;
    for (const ExtensionPart& p : parts) size += p.size + 12;
    return size;
}

// Every part's size goes out before its data, so p.size must equal what p.write emits, or a reader
// would look for the next header in the wrong place.
bool WriteExtensionChunk(ChunkStream* s, const ExtensionParts& parts) {
    if (!WriteChunkHeader(s, kChunkExtension, MeasureExtension(parts))) return false;
    for (const ExtensionPart& p : parts)
        if (!WriteChunkHeader(s, p.id, p.size) || !p.write(s)) return false;
    return true;
}

namespace {

// A length-prefixed text with its NUL; length 0 means none.
bool ReadCountedText(ChunkStream* s, std::optional<std::string>& text) {
    // The length counts the NUL, so "ab" is stored with 3. A length of 1 holding just the NUL
    // gives an empty text, which is not the same as none. Bytes after the first NUL are dropped.
    int32_t length;
    if (!ReadI32(s, length)) return false;
    if (length < 0 || !CountFits(s, static_cast<uint32_t>(length), 1, "user-data text")) return false;
    text.reset();
    if (length == 0) return true;
    std::string raw(static_cast<size_t>(length), '\0');
    if (!ReadExact(s, raw.data(), static_cast<uint32_t>(length))) return false;
    raw.resize(raw.find('\0') == std::string::npos ? raw.size() : raw.find('\0'));
    text = std::move(raw);
    return true;
}

// No text takes 4 bytes, an empty one 5 and "ab" 7.
uint32_t CountedTextSize(const std::optional<std::string>& text) {
    return 4 + (text ? static_cast<uint32_t>(text->size()) + 1 : 0);
}

bool WriteCountedText(ChunkStream* s, const std::optional<std::string>& text) {
    if (!text) return WriteI32(s, 0);
    uint32_t length = static_cast<uint32_t>(text->size()) + 1;
    return WriteU32(s, length) && WriteStreamBytes(s, text->c_str(), length);
}

}  // namespace

bool ReadUserData(ChunkStream* s, std::vector<UserDataArrayRecord>& arrays) {
    int32_t count;
    if (!ReadI32(s, count)) return false;
    // 12 bytes is the smallest array: an absent name's length, the format and the element count, 4
    // bytes each.
    if (count < 0 || !CountFits(s, static_cast<uint32_t>(count), 12, "user-data arrays")) return false;
    arrays.assign(static_cast<size_t>(count), {});
    for (UserDataArrayRecord& a : arrays) {
        int32_t elements;
        if (!ReadCountedText(s, a.name) || !ReadI32(s, a.format) || !ReadI32(s, elements)) return false;
        // An unknown format ends the read, since the format decides how the elements are laid out.
        if (a.format < kUserDataInts || a.format > kUserDataStrings)
            return BadData("user-data format %d is not 1 to 3", a.format);
        // Four bytes is the least an element takes in any format; for a text that is its length
        // field.
        if (elements < 0 || !CountFits(s, static_cast<uint32_t>(elements), 4, "user-data elements")) return false;
        uint32_t k = static_cast<uint32_t>(elements);
        if (a.format == kUserDataInts) {
            a.ints.resize(k);
            if (!ReadU32Array(s, reinterpret_cast<uint32_t*>(a.ints.data()), k)) return false;
        } else if (a.format == kUserDataReals) {
            a.reals.resize(k);
            if (!ReadRealArray(s, a.reals.data(), k)) return false;
        } else {
            a.strings.resize(k);
            for (auto& text : a.strings)
                if (!ReadCountedText(s, text)) return false;
        }
    }
    return true;
}

// The 8 covers the format and the element count. One unnamed array of 3 integers gives 4 + 4 + 8 +
// 12 = 28.
uint32_t MeasureUserData(const std::vector<UserDataArrayRecord>& arrays) {
    uint32_t size = 4;
    for (const UserDataArrayRecord& a : arrays) {
        size += CountedTextSize(a.name) + 8;
        if (a.format == kUserDataStrings)
            for (const auto& text : a.strings) size += CountedTextSize(text);
        else
            size += 4 * static_cast<uint32_t>(a.Count());
    }
    return size;
}

bool WriteUserData(ChunkStream* s, const std::vector<UserDataArrayRecord>& arrays) {
    if (!WriteU32(s, static_cast<uint32_t>(arrays.size()))) return false;
    for (const UserDataArrayRecord& a : arrays) {
        if (!WriteCountedText(s, a.name) || !WriteI32(s, a.format) || !WriteU32(s, static_cast<uint32_t>(a.Count())))
            return false;
        // All three vectors are written without looking at the format. This relies on only the
        // matching one being filled, as ReadUserData leaves them.
        for (int32_t v : a.ints)
            if (!WriteI32(s, v)) return false;
        if (!WriteRealArray(s, a.reals.data(), static_cast<uint32_t>(a.reals.size()))) return false;
        for (const auto& text : a.strings)
            if (!WriteCountedText(s, text)) return false;
    }
    return true;
}

// Checks against the geometry's vertex count and material slots, so both must be filled in before
// the extension is read. Native geometry has only the counts and materials here, and its index
// vectors stay empty.
bool ReadMeshSet(ChunkStream* s, const GeometryRecord& g, MeshSetRecord& set) {
    uint32_t header[3];
    if (!ReadU32Array(s, header, 3)) return false;
    set.flags = header[0];
    uint32_t meshes = header[1], total = header[2];
    bool native = g.flags & kGeoNative;
    if (!CountFits(s, meshes, 8, "meshes") || (!native && !CountFits(s, total, 4, "mesh indices"))) return false;
    set.meshes.assign(meshes, {});
    // Summed in 64 bits so large counts cannot wrap: two of 0x80000000 make 0x100000000, where 32
    // bits would give 0.
    uint64_t counted = 0;
    for (MeshRecord& m : set.meshes) {
        uint32_t n;
        if (!ReadU32(s, n) || !ReadU32(s, m.material)) return false;
        counted += n;
        // Tested before the resize, so n cannot exceed the total, which for non-native geometry
        // has already passed CountFits.
        if (counted > total) return BadData("mesh index counts exceed the total %u", total);
        if (m.material >= g.materialSlots.size())
            return BadData("mesh material %u is not below %zu", m.material, g.materialSlots.size());
        if (native) continue;
        m.indices.resize(n);
        uint32_t word;
        for (uint16_t& index : m.indices) {
            if (!ReadU32(s, word)) return false;
            if (word >= static_cast<uint32_t>(g.vertexCount))
                return BadData("mesh vertex %u is not below %d", word, g.vertexCount);
            index = static_cast<uint16_t>(word);
        }
    }
    if (counted != total) return BadData("mesh index counts add up to %llu, not %u", (unsigned long long)counted, total);
    return true;
}

// Needs g.meshSet to be set. Two meshes of 3 and 6 indices give 12 + 16 + 36 = 64 bytes, or 28 for
// native geometry. Indices are 16-bit in memory but take 4 bytes each in the stream.
uint32_t MeasureMeshSet(const GeometryRecord& g) {
    uint32_t size = 12 + 8 * static_cast<uint32_t>(g.meshSet->meshes.size());
    if (!(g.flags & kGeoNative))
        for (const MeshRecord& m : g.meshSet->meshes) size += 4 * static_cast<uint32_t>(m.indices.size());
    return size;
}

bool WriteMeshSet(ChunkStream* s, const GeometryRecord& g) {
    const MeshSetRecord& set = *g.meshSet;
    uint32_t total = 0;
    for (const MeshRecord& m : set.meshes) total += static_cast<uint32_t>(m.indices.size());
    if (!WriteU32(s, set.flags) || !WriteU32(s, static_cast<uint32_t>(set.meshes.size())) || !WriteU32(s, total))
        return false;
    for (const MeshRecord& m : set.meshes) {
        // A material index past the slots is written as 0, which ReadMeshSet accepts as long as
        // the geometry has at least one slot.
        uint32_t material = m.material < g.materialSlots.size() ? m.material : 0;
        if (!WriteU32(s, static_cast<uint32_t>(m.indices.size())) || !WriteU32(s, material)) return false;
        if (g.flags & kGeoNative) continue;
        for (uint16_t index : m.indices)
            if (!WriteU32(s, index)) return false;
    }
    return true;
}

namespace {
// Six 4-byte fields, then ten 4-byte slot markers from offset 24.
constexpr uint32_t kLodRecordSize = 64;
}

bool ReadLevelOfDetail(ChunkStream* s, LevelOfDetailRecord& lod) {
    uint8_t record[kLodRecordSize];
    if (!ReadStructRecord(s, record, kLodRecordSize)) return false;
    // The first word of the record is not taken over; a record that was read always starts at 0
    // here.
    lod.installed = 0;
    lod.savedHandler = LeU32(record + 4);
    lod.selection = LeU32(record + 8);
    lod.farRange = LeReal(record + 12);
    lod.scale = LeReal(record + 16);
    lod.ownSlot = LeI32(record + 20);
    // With -1 no slot is the atomic's own, because the slot loops compare it with indices from 0
    // up.
    if (lod.ownSlot < -1 || lod.ownSlot >= kLodSlots) return BadData("level-of-detail own slot %d is not -1 to 9", lod.ownSlot);
    for (int i = 0; i < kLodSlots; ++i) lod.markers[i] = LeU32(record + 24 + 4 * i);
    // A nonzero marker announces a geometry chunk, in slot order, except for the own slot, which
    // has none. With slots 0, 2 and 3 marked and own slot 0, two chunks follow, for 2 and 3.
    for (int i = 0; i < kLodSlots; ++i) {
        if (!lod.markers[i] || i == lod.ownSlot) continue;
        // A slot whose geometry is missing or unreadable stays empty, and
        // its failure is not left pending.
        PendingErrorMark mark = MarkPendingErrors();
        GeometryRecord g;
        if (FindAndReadGeometry(s, g)) lod.geometries[i] = std::move(g);
        else ForgetErrorsSince(mark);
    }
    return true;
}

// Counts a geometry under the same condition that WriteLevelOfDetail uses to write it, and the two
// must change together. With no geometries it comes to 76.
uint32_t MeasureLevelOfDetail(const LevelOfDetailRecord& lod) {
    uint32_t size = 12 + kLodRecordSize;
    for (int i = 0; i < kLodSlots; ++i)
        if (lod.markers[i] && i != lod.ownSlot && lod.geometries[i]) size += 12 + MeasureGeometryChunk(*lod.geometries[i]);
    return size;
}

bool WriteLevelOfDetail(ChunkStream* s, const LevelOfDetailRecord& lod) {
    uint8_t record[kLodRecordSize] = {};
    PutU32(record, lod.installed);
    PutU32(record + 4, lod.savedHandler);
    PutU32(record + 8, lod.selection);
    PutReal(record + 12, lod.farRange);
    PutReal(record + 16, lod.scale);
    PutU32(record + 20, static_cast<uint32_t>(lod.ownSlot));
    for (int i = 0; i < kLodSlots; ++i) {
        // A marked slot without a geometry is written empty, so the chunks
        // that follow match the markers.
        bool carried = i == lod.ownSlot || lod.geometries[i];
        PutU32(record + 24 + 4 * i, lod.markers[i] && carried ? lod.markers[i] : 0);
    }
    if (!WriteChunkHeader(s, kChunkStruct, kLodRecordSize) || !WriteStreamBytes(s, record, kLodRecordSize)) return false;
    for (int i = 0; i < kLodSlots; ++i)
        if (lod.markers[i] && i != lod.ownSlot && lod.geometries[i] && !WriteGeometryChunk(s, *lod.geometries[i]))
            return false;
    return true;
}

// Sizes are measured now, but the data is written later through references to g. The geometry must
// stay alive and unchanged until the parts are written. Collision data without leaves is left out.
ExtensionParts GeometryExtensionParts(const GeometryRecord& g) {
    ExtensionParts parts;
    if (g.meshSet) parts.push_back({kPluginMeshSet, MeasureMeshSet(g), [&g](ChunkStream* s) { return WriteMeshSet(s, g); }});
    if (g.collision && !g.collision->leaves.empty())
        parts.push_back({kPluginCollision, MeasureCollision(*g.collision),
                         [&g](ChunkStream* s) { return WriteCollision(s, *g.collision); }});
    if (g.skin)
        parts.push_back({kPluginSkin, MeasureSkin(*g.skin), [&g](ChunkStream* s) { return WriteSkin(s, *g.skin); }});
    if (!g.userData.empty())
        parts.push_back({kPluginUserData, MeasureUserData(g.userData),
                         [&g](ChunkStream* s) { return WriteUserData(s, g.userData); }});
    AppendOtherParts(parts, g.otherPlugins);
    return parts;
}

// The ids here match the cases in ReadFrameExtension, so each part goes back to the reader for its
// kind.
ExtensionParts FrameExtensionParts(const FrameRecord& f) {
    ExtensionParts parts;
    if (f.animations)
        parts.push_back({kPluginFrameAnimation, MeasureFrameAnimations(f),
                         [&f](ChunkStream* s) { return WriteFrameAnimations(s, f); }});
    if (f.nodeId)
        parts.push_back({kPluginHierarchy, MeasureHierarchy(f), [&f](ChunkStream* s) { return WriteHierarchy(s, f); }});
    if (!f.userData.empty())
        parts.push_back({kPluginUserData, MeasureUserData(f.userData),
                         [&f](ChunkStream* s) { return WriteUserData(s, f.userData); }});
    AppendOtherParts(parts, f.otherPlugins);
    return parts;
}

// Render rights whose plug-in is 0 are dropped. An old-form skin has no part here, because reading
// moved it to the geometry.
ExtensionParts AtomicExtensionParts(const AtomicRecord& a) {
    ExtensionParts parts;
    if (a.hasRenderRights && a.rightsPlugin != 0)
        parts.push_back({kPluginRenderRights, 8, [&a](ChunkStream* s) {
                             return WriteI32(s, a.rightsPlugin) && WriteI32(s, a.rightsExtra);
                         }});
    if (a.levelOfDetail)
        parts.push_back({kPluginLevelOfDetail, MeasureLevelOfDetail(*a.levelOfDetail),
                         [&a](ChunkStream* s) { return WriteLevelOfDetail(s, *a.levelOfDetail); }});
    if (a.name)
        parts.push_back({kPluginAtomicName, static_cast<uint32_t>(a.name->size()) + 1, [&a](ChunkStream* s) {
                             return WriteStreamBytes(s, a.name->c_str(), static_cast<uint32_t>(a.name->size()) + 1) !=
                                    nullptr;
                         }});
    AppendOtherParts(parts, a.otherPlugins);
    return parts;
}

ExtensionParts ClumpExtensionParts(const ClumpRecord& c) {
    ExtensionParts parts;
    // Tests whether the flag is present, not its value, so a stored 0 is written back.
    if (c.frameAnimationFlag)
        parts.push_back({kPluginFrameAnimation, 4, [&c](ChunkStream* s) { return WriteI32(s, *c.frameAnimationFlag); }});
    AppendOtherParts(parts, c.otherPlugins);
    return parts;
}

}  // namespace modelfiles
