// Clump chunks: the clump struct, the frame list with its 56-byte frame
// records, the geometry list and the atomics, as records.
#include "kit/plugin.h"
#include "modelfiles/model_chunks.h"
#include "modelfiles/modelfiles.h"

namespace modelfiles {
namespace {

// Twelve reals (right, up, at and position) fill the first 48 bytes; the parent index sits at 48
// and the matrix flags at 52.
constexpr uint32_t kFrameRecordSize = 56;
// Frame, geometry index, flags and a last word. The old form lacks the geometry index, so its
// flags sit at 4 instead of 8.
constexpr uint32_t kAtomicStructSize = 16;
constexpr uint32_t kOldAtomicStructSize = 12;
// From this struct version on, the clump carries a geometry list and its atomics refer to it by
// index. Below it, each atomic carries its own geometry chunk.
constexpr uint32_t kGeometryListFrom = 0x30400;
// What the legacy writer stamps on the clump and atomic structs.
constexpr uint32_t kLegacyVersion = 0x3033F;

// Reads the one struct that holds all frame records. A clump needs at least one frame, and the
// count must pass CountFits before the vector is sized from it.
bool ReadFrameRecords(ChunkStream* s, std::vector<FrameRecord>& frames) {
    FoundChunk st(s, kChunkStruct);
    int32_t count;
    if (!st.ok() || !ReadI32(s, count)) return false;
    if (count < 1) return BadData("a clump of %d frames", count);
    if (!CountFits(s, static_cast<uint32_t>(count), kFrameRecordSize, "frames")) return false;
    frames.assign(static_cast<size_t>(count), {});
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[kFrameRecordSize];
        if (!ReadExact(s, record, kFrameRecordSize)) return false;
        FrameRecord& f = frames[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k) {
            f.right[k] = LeReal(record + 4 * k);
            f.up[k] = LeReal(record + 12 + 4 * k);
            f.at[k] = LeReal(record + 24 + 4 * k);
            f.position[k] = LeReal(record + 36 + 4 * k);
        }
        // Frame 0 must store -1 here, while frame 3 may name only 0, 1 or 2. Walking the frames in
        // order therefore meets each parent before its children.
        f.parent = LeI32(record + 48);
        // Parents come first, and only frame 0 (the clump's root) has none: a
        // second root would hang outside the clump and never be freed.
        if (f.parent >= i || (f.parent < 0 && (i > 0 || f.parent != -1)))
            return BadData("frame %d has parent %d", i, f.parent);
        // The flags word stored at offset 52 is ignored; the value is worked out again from the
        // matrix just read.
        f.matrixFlags = FrameMatrixType(f);
    }
    return st.Finish();
}

bool ReadFrameExtension(ChunkStream* s, FrameRecord& f) {
    return ReadExtensionChunk(s, [&](uint32_t id, uint32_t size) {
        bool ok;
        switch (id) {
        case kPluginFrameAnimation: ok = ReadFrameAnimations(s, f); break;
        case kPluginHierarchy: ok = ReadHierarchy(s, f); break;
        case kPluginUserData: ok = ReadUserData(s, f.userData); break;
        default: return KeepOtherPlugin(s, int(kit::ObjectKind::Frame), id, size, f.otherPlugins);
        }
        return ok ? PartResult::kRead : PartResult::kFailed;
    });
}

// The records of all frames come first, followed by one extension per frame in the same order,
// which is why this takes two passes.
bool ReadFrameList(ChunkStream* s, std::vector<FrameRecord>& frames) {
    FoundChunk list(s, kChunkFrameList);
    if (!list.ok() || !ReadFrameRecords(s, frames)) return false;
    for (FrameRecord& f : frames)
        if (!ReadFrameExtension(s, f)) return false;
    return list.Finish();
}

bool ReadGeometryList(ChunkStream* s, std::vector<GeometryRecord>& geometries) {
    FoundChunk list(s, kChunkGeometryList);
    if (!list.ok()) return false;
    uint8_t record[4];
    if (!ReadStructRecord(s, record, 4)) return false;
    int32_t count = LeI32(record);
    // A negative count is caught before the cast could turn it into a huge unsigned one. Only that
    // case records its error here; otherwise CountFits has refused the count, at 52 bytes per
    // geometry.
    if (count < 0 || !CountFits(s, static_cast<uint32_t>(count), 12 + 12 + 28, "geometries"))
        return count < 0 ? BadData("%d geometries", count) : false;
    geometries.assign(static_cast<size_t>(count), {});
    for (GeometryRecord& g : geometries)
        if (!FindAndReadGeometry(s, g)) return false;
    return list.Finish();
}

// a.geometry must already be a valid index, since it is used here unchecked; ReadAtomic sets it
// first. The reference g holds because nothing in the callback grows clump.geometries.
bool ReadAtomicExtension(ChunkStream* s, ClumpRecord& clump, AtomicRecord& a) {
    GeometryRecord& g = clump.geometries[static_cast<size_t>(a.geometry)];
    return ReadExtensionChunk(s, [&](uint32_t id, uint32_t size) {
        bool ok = true;
        switch (id) {
        case kPluginRenderRights:
            // The 4-byte form has no second value, so rightsExtra stays 0. AtomicExtensionParts
            // writes the 8-byte form for both.
            if (size != 4 && size != 8) return PartResult::kFailed;
            a.hasRenderRights = true;
            a.rightsExtra = 0;
            ok = ReadI32(s, a.rightsPlugin) && (size == 4 || ReadI32(s, a.rightsExtra));
            break;
        case kPluginSkin:
            // The old form on the atomic; the geometry's own skin wins.
            if (g.skin) return PartResult::kSkipped;
            a.legacySkin.emplace();
            ok = ReadSkin(s, static_cast<uint32_t>(g.vertexCount), true, *a.legacySkin);
            // The geometry takes a copy, so a later atomic that shares it skips its own old-form
            // skin. It also means the skin is written back with the geometry, as the atomic's own
            // parts include none.
            if (ok) g.skin = a.legacySkin;
            break;
        case kPluginLevelOfDetail:
            a.levelOfDetail.emplace();
            ok = ReadLevelOfDetail(s, *a.levelOfDetail);
            break;
        case kPluginAtomicName: {
            // ReadExtensionChunk has already fenced the part to this size. The text is cut at its
            // first NUL, so the six bytes "abc\0xy" give "abc"; an empty part leaves the name
            // unset.
            std::string name(size, '\0');
            ok = ReadExact(s, name.data(), size);
            name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
            if (size > 0) a.name = std::move(name);
            break;
        }
        default:
            return KeepOtherPlugin(s, int(kit::ObjectKind::Atomic), id, size, a.otherPlugins);
        }
        return ok ? PartResult::kRead : PartResult::kFailed;
    });
}

// Reads the struct, settles which geometry the atomic uses, then reads the extension. Atomics of
// either form end up with an index into clump.geometries.
bool ReadAtomic(ChunkStream* s, ClumpRecord& clump, size_t listedGeometries, AtomicRecord& a) {
    FoundChunk chunk(s, kChunkAtomic);
    if (!chunk.ok()) return false;
    uint8_t record[kAtomicStructSize];
    uint32_t version = 0;
    {
        // The struct's own version decides its form.
        FoundChunk peek(s, kChunkStruct);
        if (!peek.ok()) return false;
        version = peek.version();
        uint32_t recordSize = version >= kGeometryListFrom ? kAtomicStructSize : kOldAtomicStructSize;
        // Clearing the record first makes the fields a short struct leaves out read as 0. A longer
        // struct gives only its first recordSize bytes.
        std::memset(record, 0, sizeof record);
        uint32_t take = peek.size() < recordSize ? peek.size() : recordSize;
        if (!ReadExact(s, record, take) || !peek.Finish()) return false;
    }
    bool oldForm = version < kGeometryListFrom;
    a.frame = LeI32(record);
    if (a.frame < 0 || static_cast<size_t>(a.frame) >= clump.frames.size())
        return BadData("atomic frame %d is not below %zu", a.frame, clump.frames.size());
    // Only the low byte is kept: a stored 0x105 becomes 0x05.
    a.flags = static_cast<uint8_t>(LeU32(record + (oldForm ? 4 : 8)));
    // The limit is the number of listed geometries, not the current vector size, so an index
    // cannot reach a geometry that an earlier atomic appended. With two listed, an old-form atomic
    // appends its own as index 2.
    if (listedGeometries > 0 && !oldForm) {
        a.geometry = LeI32(record + 4);
        if (a.geometry < 0 || static_cast<size_t>(a.geometry) >= listedGeometries)
            return BadData("atomic geometry %d is not below %zu", a.geometry, listedGeometries);
    } else {
        GeometryRecord g;
        if (!FindAndReadGeometry(s, g)) return false;
        a.geometry = static_cast<int32_t>(clump.geometries.size());
        clump.geometries.push_back(std::move(g));
    }
    return ReadAtomicExtension(s, clump, a) && chunk.Finish();
}

// On a clump this plug-in id carries a single integer, unlike on a frame, where
// ReadFrameAnimations reads it.
bool ReadClumpExtension(ChunkStream* s, ClumpRecord& clump) {
    return ReadExtensionChunk(s, [&](uint32_t id, uint32_t size) {
        if (id != kPluginFrameAnimation) return KeepOtherPlugin(s, int(kit::ObjectKind::Clump), id, size, clump.otherPlugins);
        int32_t flag;
        if (!ReadI32(s, flag)) return PartResult::kFailed;
        clump.frameAnimationFlag = flag;
        return PartResult::kRead;
    });
}

// Payload size without the list's own header. The 16 is the struct header (12) plus the count (4);
// one frame without plug-in data gives 16 + 56 + 12 = 84.
uint32_t MeasureFrameList(const ClumpRecord& c) {
    uint32_t size = 16 + kFrameRecordSize * static_cast<uint32_t>(c.frames.size());
    for (const FrameRecord& f : c.frames) size += 12 + MeasureExtension(FrameExtensionParts(f));
    return size;
}

uint32_t MeasureGeometryList(const ClumpRecord& c) {
    uint32_t size = 16;
    for (const GeometryRecord& g : c.geometries) size += 12 + MeasureGeometryChunk(g);
    return size;
}

// Without plug-in data the newer form takes 12 + 16 + 12 = 40 bytes. The legacy form takes 36 plus
// a whole geometry chunk, so a geometry shared by two atomics is counted, and written, twice.
uint32_t MeasureAtomic(const AtomicRecord& a, const ClumpRecord& c, bool legacy) {
    uint32_t size = 12 + (legacy ? kOldAtomicStructSize : kAtomicStructSize) + 12 + MeasureExtension(AtomicExtensionParts(a));
    if (legacy) size += 12 + MeasureGeometryChunk(c.geometries[static_cast<size_t>(a.geometry)]);
    return size;
}

// Must agree with WriteClumpChunk byte for byte, because chunk sizes are written ahead of their
// contents. A change to one layout needs the same change in the other.
uint32_t MeasureClump(const ClumpRecord& c, bool legacy) {
    uint32_t size = 16 + 12 + MeasureFrameList(c) + 12 + MeasureExtension(ClumpExtensionParts(c));
    if (!legacy) size += 12 + MeasureGeometryList(c);
    for (const AtomicRecord& a : c.atomics) size += 12 + MeasureAtomic(a, c, legacy);
    return size;
}

bool WriteFrameList(ChunkStream* s, const ClumpRecord& c) {
    uint32_t n = static_cast<uint32_t>(c.frames.size());
    if (!WriteChunkHeader(s, kChunkFrameList, MeasureFrameList(c)) ||
        !WriteChunkHeader(s, kChunkStruct, 4 + kFrameRecordSize * n) || !WriteU32(s, n))
        return false;
    for (const FrameRecord& f : c.frames) {
        uint8_t record[kFrameRecordSize];
        for (int k = 0; k < 3; ++k) {
            PutReal(record + 4 * k, f.right[k]);
            PutReal(record + 12 + 4 * k, f.up[k]);
            PutReal(record + 24 + 4 * k, f.at[k]);
            PutReal(record + 36 + 4 * k, f.position[k]);
        }
        PutU32(record + 48, static_cast<uint32_t>(f.parent));
        // Written as the record holds it; only the reader recomputes this value.
        PutU32(record + 52, f.matrixFlags);
        if (!WriteStreamBytes(s, record, kFrameRecordSize)) return false;
    }
    for (const FrameRecord& f : c.frames)
        if (!WriteExtensionChunk(s, FrameExtensionParts(f))) return false;
    return true;
}

bool WriteAtomic(ChunkStream* s, const AtomicRecord& a, const ClumpRecord& c, bool legacy) {
    if (!WriteChunkHeader(s, kChunkAtomic, MeasureAtomic(a, c, legacy))) return false;
    // The legacy stamp 0x3033F is below 0x30400, so ReadAtomic picks the old form and looks for
    // the geometry between the struct and the extension, where it is written here.
    bool ok = legacy ? WriteChunkHeader(s, kChunkStruct, kOldAtomicStructSize, kLegacyVersion) && WriteI32(s, a.frame) &&
                           WriteU32(s, a.flags) && WriteU32(s, 0) &&
                           WriteGeometryChunk(s, c.geometries[static_cast<size_t>(a.geometry)])
                     : WriteChunkHeader(s, kChunkStruct, kAtomicStructSize) && WriteI32(s, a.frame) &&
                           WriteI32(s, a.geometry) && WriteU32(s, a.flags) && WriteU32(s, 0);
    return ok && WriteExtensionChunk(s, AtomicExtensionParts(a));
}

// Every index the writer emits must read back.
bool IndicesInRange(const ClumpRecord& c) {
    // The reader refuses fewer than one frame, so the writer does too.
    if (c.frames.empty()) return BadData("a clump without frames cannot be written");
    for (size_t i = 0; i < c.frames.size(); ++i)
        if (c.frames[i].parent >= static_cast<int32_t>(i) || (c.frames[i].parent < 0 && (i > 0 || c.frames[i].parent != -1)))
            return BadData("frame %zu has parent %d", i, c.frames[i].parent);
    // MeasureAtomic and WriteAtomic index c.geometries without a check of their own and rely on
    // this one.
    for (const AtomicRecord& a : c.atomics)
        if (a.frame < 0 || static_cast<size_t>(a.frame) >= c.frames.size() || a.geometry < 0 ||
            static_cast<size_t>(a.geometry) >= c.geometries.size())
            return BadData("an atomic's frame %d or geometry %d is missing", a.frame, a.geometry);
    return true;
}

}  // namespace

// Returns 3 for a nearly orthonormal, right-handed matrix and 0 otherwise. Identity passes with
// errors 0 and 0 and determinant 1. Doubling every axis gives 3 * 3 * 3 = 27 for normality and
// fails; a mirrored matrix fails on its determinant of -1.
uint32_t FrameMatrixType(const FrameRecord& f) {
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    float normality = 0;
    for (const float* row : {f.right, f.up, f.at}) {
        float e = dot(row, row) - 1.0f;
        normality += e * e;
    }
    float ru = dot(f.right, f.up), ra = dot(f.right, f.at), ua = dot(f.up, f.at);
    float orthogonality = ru * ru + ra * ra + ua * ua;
    // This is up x at, so its dot product with right is the determinant.
    float cross[3] = {f.up[1] * f.at[2] - f.up[2] * f.at[1], f.up[2] * f.at[0] - f.up[0] * f.at[2],
                      f.up[0] * f.at[1] - f.up[1] * f.at[0]};
    float determinant = dot(f.right, cross);
    // The determinant has only a lower bound, so slight shrinking is judged more strictly than
    // growth. Rows of squared length 1.05 pass (normality 0.0075, determinant about 1.08), but
    // rows of 0.95 fail with a determinant of about 0.93.
    return normality <= 0.01f && orthogonality <= 0.01f && determinant >= 0.99f ? 0x3u : 0u;
}

// Starts at the struct inside the clump chunk, so the caller has already read the clump's header.
// The record is reset first, and a failure can leave it partly filled.
bool ReadClumpChunk(ChunkStream* s, ClumpRecord& clump) {
    clump = {};
    uint8_t record[4];
    uint32_t version;
    if (!ReadStructRecord(s, record, 4, nullptr, &version)) return false;
    int32_t atomics = LeI32(record);
    if (atomics < 0) return BadData("a clump of %d atomics", atomics);
    if (!ReadFrameList(s, clump.frames)) return false;
    if (version >= kGeometryListFrom && !ReadGeometryList(s, clump.geometries)) return false;
    // Taken before any atomic is read, because atomics that carry their own geometry make the
    // vector grow.
    size_t listed = clump.geometries.size();
    // 48 is the smallest atomic: its header, a struct header, the 12-byte old struct and an empty
    // extension's header.
    if (!CountFits(s, static_cast<uint32_t>(atomics), 48, "atomics")) return false;
    clump.atomics.assign(static_cast<size_t>(atomics), {});
    for (AtomicRecord& a : clump.atomics)
        if (!ReadAtomic(s, clump, listed, a)) return false;
    return ReadClumpExtension(s, clump);
}

uint32_t MeasureClumpRecord(const ClumpRecord& clump, bool legacy) { return MeasureClump(clump, legacy); }

// Checks the indices before the first byte goes out, so a bad record writes nothing. Legacy output
// leaves out the geometry list, and each atomic carries its geometry instead.
bool WriteClumpChunk(ChunkStream* s, const ClumpRecord& c, bool legacy) {
    if (!IndicesInRange(c)) return false;
    if (!WriteChunkHeader(s, kChunkClump, MeasureClump(c, legacy)) ||
        !WriteChunkHeader(s, kChunkStruct, 4, legacy ? kLegacyVersion : kWriteVersion) ||
        !WriteU32(s, static_cast<uint32_t>(c.atomics.size())) || !WriteFrameList(s, c))
        return false;
    if (!legacy) {
        if (!WriteChunkHeader(s, kChunkGeometryList, MeasureGeometryList(c)) || !WriteChunkHeader(s, kChunkStruct, 4) ||
            !WriteU32(s, static_cast<uint32_t>(c.geometries.size())))
            return false;
        for (const GeometryRecord& g : c.geometries)
            if (!WriteGeometryChunk(s, g)) return false;
    }
    for (const AtomicRecord& a : c.atomics)
        if (!WriteAtomic(s, a, c, legacy)) return false;
    return WriteExtensionChunk(s, ClumpExtensionParts(c));
}

}  // namespace modelfiles
