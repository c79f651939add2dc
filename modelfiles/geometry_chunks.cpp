// Geometry chunks (vertex data, triangles, morph targets) and the material
// list and material chunks inside them.
//
// The geometry's struct chunk holds the 28-byte struct followed by the vertex
// data and the morph targets; its size covers all of them.
#include "kit/plugin.h"
#include "modelfiles/model_chunks.h"

namespace modelfiles {
namespace {

// Both structs come to 28 bytes. The geometry's is a flag word, three counts and three reals: 4 +
// 12 + 12. The material's has its colour at offset 4, a texture word at 12 and three reals from
// 16.
constexpr uint32_t kGeometryStructSize = 28;
constexpr uint32_t kMaterialStructSize = 28;

// A non-zero count in bits 16 to 23 wins over the two textured flags, so 0x00030000 gives 3
// whatever they say. With that byte zero the flags decide, kGeoTextured2 first, so a word carrying
// both gives 2.
uint32_t TexCoordSetsOf(uint32_t fileFlags) {
    uint32_t sets = (fileFlags >> 16) & 0xFF;
    if (sets) return sets;
    if (fileFlags & kGeoTextured2) return 2;
    if (fileFlags & kGeoTextured) return 1;
    return 0;
}

// Bytes of what ReadVertexData reads: two words per triangle, two reals per vertex and set, four
// colour bytes per vertex if prelit. Four vertices, two triangles, one set and colours make 16 +
// 32 + 16 = 64. It goes by the counts, not the arrays, which is why WriteGeometryChunk compares
// the two first.
uint32_t VertexDataSize(const GeometryRecord& g) {
    if (!g.HasVertexData()) return 0;
    uint32_t v = static_cast<uint32_t>(g.vertexCount);
    uint32_t size = 8 * static_cast<uint32_t>(g.triangleCount) + 8 * v * g.texCoordSets;
    if (g.flags & kGeoPrelit) size += 4 * v;
    return size;
}

// The 24 bytes are the sphere's four reals and the two presence words. A target with positions for
// four vertices and no normals takes 24 + 48 = 72.
uint32_t MorphTargetsSize(const GeometryRecord& g) {
    uint32_t size = 0;
    for (const MorphTargetRecord& m : g.morphTargets)
        size += 24 + 4 * static_cast<uint32_t>(m.positions.size() + m.normals.size());
    return size;
}

// The order is fixed by the file: colours, texture coordinate sets, triangles. No sizes stand
// between them, so a wrong flag or count shifts whatever follows. Each count goes through
// CountFits before its array is resized, so a count that is refused allocates nothing.
bool ReadVertexData(ChunkStream* s, GeometryRecord& g) {
    uint32_t v = static_cast<uint32_t>(g.vertexCount), t = static_cast<uint32_t>(g.triangleCount);
    if (g.flags & kGeoPrelit) {
        if (!CountFits(s, v, 4, "prelit colours")) return false;
        g.prelit.resize(4 * size_t(v));
        if (!ReadExact(s, g.prelit.data(), 4 * v)) return false;
    }
    g.texCoords.assign(g.texCoordSets, {});
    for (auto& set : g.texCoords) {
        if (!CountFits(s, v, 8, "texture coordinates")) return false;
        set.resize(2 * size_t(v));
        if (!ReadRealArray(s, set.data(), 2 * v)) return false;
    }
    if (!CountFits(s, t, 8, "triangles")) return false;
    g.triangles.resize(t);
    // Two 16-bit values share a word, the first in the high half. The words 0x00000001 and
    // 0x00020003 give vertices 0, 1, 2 and material 3. The material cannot be checked yet, as the
    // material list comes later; ReadGeometryChunk does it.
    for (TriangleRecord& tri : g.triangles) {
        uint32_t words[2];
        if (!ReadU32Array(s, words, 2)) return false;
        tri.vertex[0] = static_cast<uint16_t>(words[0] >> 16);
        tri.vertex[1] = static_cast<uint16_t>(words[0]);
        tri.vertex[2] = static_cast<uint16_t>(words[1] >> 16);
        tri.material = static_cast<uint16_t>(words[1]);
        for (uint16_t index : tri.vertex)
            if (index >= v) return BadData("triangle vertex %u is not below %u", index, v);
    }
    return true;
}

// Any non-zero presence word means the array follows, positions before normals. An absent array is
// left empty, and the writer turns emptiness back into a zero word.
bool ReadMorphTarget(ChunkStream* s, GeometryRecord& g, MorphTargetRecord& m) {
    int32_t hasPositions, hasNormals;
    if (!ReadRealArray(s, m.sphere, 4) || !ReadI32(s, hasPositions) || !ReadI32(s, hasNormals)) return false;
    uint32_t v = static_cast<uint32_t>(g.vertexCount);
    if ((hasPositions || hasNormals) && !g.HasVertexData()) return BadData("vertex arrays in a geometry without vertices");
    if (hasNormals && !(g.flags & kGeoNormals)) return BadData("normals in a geometry not flagged for them");
    for (auto [present, array] : {std::pair{hasPositions, &m.positions}, std::pair{hasNormals, &m.normals}}) {
        if (!present) continue;
        if (!CountFits(s, v, 12, "vertex positions or normals")) return false;
        array->resize(3 * size_t(v));
        if (!ReadRealArray(s, array->data(), 3 * v)) return false;
    }
    return true;
}

// The struct's own fields are its first 28 bytes; the vertex data and morph
// targets follow them directly, whether the struct's size covers them (as
// our writer has it) or only the 28 bytes. The geometry's fence bounds both.
bool ReadGeometryStruct(ChunkStream* s, GeometryRecord& g) {
    uint32_t declared = 0;
    if (!SeekChunkOfType(s, kChunkStruct, &declared, nullptr)) return false;
    // Kept so that the bytes really consumed can be compared with the declared size at the end.
    uint64_t before = StreamBytesLeft(s);
    if (declared > before) return BadData("geometry struct of %u bytes in %llu", declared, static_cast<unsigned long long>(before));
    uint8_t record[kGeometryStructSize];
    if (!ReadExact(s, record, kGeometryStructSize)) return false;
    uint32_t fileFlags = LeU32(record);
    int32_t morphs = LeI32(record + 12);
    g.triangleCount = LeI32(record + 4);
    g.vertexCount = LeI32(record + 8);
    for (int i = 0; i < 3; ++i) g.surface[i] = LeReal(record + 16 + 4 * i);
    // Needed before the flags are put together and before ReadVertexData, which both go by this
    // count.
    g.texCoordSets = TexCoordSetsOf(fileFlags);
    if (g.texCoordSets > kMaxTexCoordSets) return BadData("%u texture-coordinate sets", g.texCoordSets);
    // 0x10000 vertices is as many as a 16-bit triangle index can name. At least one morph target
    // is required, because positions live there. The sign checks come before the casts to
    // unsigned, which would turn -1 into a huge count.
    if (g.triangleCount < 0 || g.vertexCount < 0 || g.vertexCount > 0x10000 || morphs < 1)
        return BadData("geometry of %d triangles, %d vertices, %d morph targets", g.triangleCount, g.vertexCount, morphs);
    // The masks drop the set count byte, which lives on in texCoordSets. The count then decides
    // which textured flag is added: one set adds kGeoTextured, two or more add kGeoTextured2, none
    // adds neither.
    g.flags = (fileFlags & (0x7B | 0x0F000000)) | (g.texCoordSets == 1 ? uint32_t(kGeoTextured) : 0u) |
              (g.texCoordSets >= 2 ? uint32_t(kGeoTextured2) : 0u);
    if (g.HasVertexData() && !ReadVertexData(s, g)) return false;
    // 24 bytes is the smallest morph target, one with neither array.
    if (!CountFits(s, static_cast<uint32_t>(morphs), 24, "morph targets")) return false;
    g.morphTargets.resize(static_cast<size_t>(morphs));
    for (MorphTargetRecord& m : g.morphTargets)
        if (!ReadMorphTarget(s, g, m)) return false;
    // With 200 bytes declared and 180 read, the last 20 are skipped. With only 28 declared and the
    // data following, more was used than declared and nothing is skipped; the first test also
    // keeps the subtraction from wrapping.
    uint64_t used = before - StreamBytesLeft(s);
    return used >= declared || SkipStreamBytes(s, static_cast<uint32_t>(declared - used));
}

}  // namespace

bool ReadMaterialChunk(ChunkStream* s, MaterialRecord& material, const float defaults[3]) {
    uint8_t record[kMaterialStructSize];
    uint32_t declared;
    if (!ReadStructRecord(s, record, kMaterialStructSize, &declared)) return false;
    for (int i = 0; i < 4; ++i) material.color[i] = record[4 + i];
    // The reals start at offset 16, so a struct of 16 bytes has none and the material takes the
    // caller's defaults. ReadMaterialList passes the geometry's own surface values for this.
    for (int i = 0; i < 3; ++i) material.surface[i] = declared > 16 ? LeReal(record + 16 + 4 * i) : defaults[i];
    // The caller's record may hold a texture already; an untextured material must not keep it.
    material.texture.reset();
    if (LeI32(record + 12) != 0) {
        FoundChunk chunk(s, kChunkTexture);
        TextureRecord texture;
        if (!chunk.ok() || !ReadTextureChunk(s, texture) || !chunk.Finish()) return false;
        material.texture = std::move(texture);
    }
    // The material's extension is passed over, not kept, which is why WriteMaterialChunk writes an
    // empty one.
    return SkipExtensionChunk(s);
}

// The size a chunk header states leaves out the header itself, so the caller adds 12 for the
// material's own. Without a texture this is 12 + 28 for the struct and 12 for the empty extension,
// 52 in all.
uint32_t MeasureMaterialChunk(const MaterialRecord& m) {
    return 12 + kMaterialStructSize + (m.texture ? 12 + MeasureTextureChunk(*m.texture) : 0) + 12;
}

bool WriteMaterialChunk(ChunkStream* s, const MaterialRecord& m) {
    // Zeroed because the words at offsets 0 and 8 are not filled in below and still go to the
    // file.
    uint8_t record[kMaterialStructSize] = {};
    for (int i = 0; i < 4; ++i) record[4 + i] = m.color[i];
    PutU32(record + 12, m.texture ? 1 : 0);
    for (int i = 0; i < 3; ++i) PutReal(record + 16 + 4 * i, m.surface[i]);
    return WriteChunkHeader(s, kChunkMaterial, MeasureMaterialChunk(m)) &&
           WriteChunkHeader(s, kChunkStruct, kMaterialStructSize) &&
           WriteStreamBytes(s, record, kMaterialStructSize) && (!m.texture || WriteTextureChunk(s, *m.texture)) &&
           WriteExtensionChunk(s, {});
}

// The struct holds one entry per slot, and material chunks follow only for the negative ones, in
// slot order. Entries -1, -1, 0 read two chunks and give the slots 0, 1, 0. Slots index
// g.materials; triangles index the slots.
bool ReadMaterialList(ChunkStream* s, GeometryRecord& g) {
    std::vector<int32_t> entries;
    {
        FoundChunk st(s, kChunkStruct);
        int32_t count;
        if (!st.ok() || !ReadI32(s, count)) return false;
        if (count < 0 || !CountFits(s, static_cast<uint32_t>(count), 4, "material list")) return false;
        entries.resize(static_cast<size_t>(count));
        if (!ReadU32Array(s, reinterpret_cast<uint32_t*>(entries.data()), static_cast<uint32_t>(count)) || !st.Finish())
            return false;
    }
    g.materials.clear();
    g.materialSlots.clear();
    for (size_t slot = 0; slot < entries.size(); ++slot) {
        int32_t entry = entries[slot];
        if (entry >= 0) {
            // An entry may name only an earlier slot, since only those are resolved by now.
            if (static_cast<size_t>(entry) >= slot) return BadData("material entry %d is not below %zu", entry, slot);
            // Copies the material index the earlier slot resolved to, not the entry, so chains
            // work: entries -1, 0, 1 give slots 0, 0, 0.
            g.materialSlots.push_back(g.materialSlots[static_cast<size_t>(entry)]);
            continue;
        }
        FoundChunk chunk(s, kChunkMaterial);
        MaterialRecord m;
        if (!chunk.ok() || !ReadMaterialChunk(s, m, g.surface) || !chunk.Finish()) return false;
        g.materialSlots.push_back(static_cast<uint32_t>(g.materials.size()));
        g.materials.push_back(std::move(m));
    }
    return true;
}

namespace {
// The slots whose material is used for the first time.
std::vector<bool> FirstUses(const GeometryRecord& g) {
    // Slots 0, 1, 0 give true, true, false. seen is indexed without a check, so each slot must
    // name an existing material; ArraysMatchCounts sees to that for WriteGeometryChunk.
    std::vector<bool> first(g.materialSlots.size(), false), seen(g.materials.size(), false);
    for (size_t i = 0; i < g.materialSlots.size(); ++i) {
        uint32_t m = g.materialSlots[i];
        first[i] = !seen[m];
        seen[m] = true;
    }
    return first;
}
}  // namespace

// 16 is the struct's header and the count word. Three slots sharing two untextured materials take
// 16 + 12 + 2 * (12 + 52) = 156. A material that no slot names is neither counted nor written.
uint32_t MeasureMaterialList(const GeometryRecord& g) {
    uint32_t size = 16 + 4 * static_cast<uint32_t>(g.materialSlots.size());
    std::vector<bool> first = FirstUses(g);
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i]) size += 12 + MeasureMaterialChunk(g.materials[g.materialSlots[i]]);
    return size;
}

bool WriteMaterialList(ChunkStream* s, const GeometryRecord& g) {
    uint32_t n = static_cast<uint32_t>(g.materialSlots.size());
    if (!WriteChunkHeader(s, kChunkMaterialList, MeasureMaterialList(g)) || !WriteChunkHeader(s, kChunkStruct, 4 + 4 * n) ||
        !WriteU32(s, n))
        return false;
    std::vector<bool> first = FirstUses(g);
    for (size_t i = 0; i < n; ++i) {
        int32_t entry = -1;
        // A first use skips the search and keeps -1, announcing a chunk; a repeat names the
        // earliest slot with the same material. Slots 0, 1, 0 are written as -1, -1, 0.
        for (size_t j = 0; j < i && !first[i]; ++j)
            if (g.materialSlots[j] == g.materialSlots[i]) {
                entry = static_cast<int32_t>(j);
                break;
            }
        if (!WriteI32(s, entry)) return false;
    }
    // The chunks must come in the order of the -1 entries, as ReadMaterialList pairs them by
    // position alone.
    for (size_t i = 0; i < n; ++i)
        if (first[i] && !WriteMaterialChunk(s, g.materials[g.materialSlots[i]])) return false;
    return true;
}

bool ReadGeometryChunk(ChunkStream* s, GeometryRecord& g) {
    if (!ReadGeometryStruct(s, g)) return false;
    {
        FoundChunk list(s, kChunkMaterialList);
        if (!list.ok() || !ReadMaterialList(s, g) || !list.Finish()) return false;
    }
    // Possible only now that the number of slots is known. kNoMaterial marks a triangle without a
    // material and is let through.
    for (const TriangleRecord& tri : g.triangles)
        if (tri.material != kNoMaterial && tri.material >= g.materialSlots.size())
            return BadData("triangle material %u is not below %zu", tri.material, g.materialSlots.size());
    // Read last, because the plug-in readers need the geometry's counts. A plug-in without a case
    // here goes to KeepOtherPlugin, whose result is handed back as it is.
    return ReadExtensionChunk(s, [&](uint32_t id, uint32_t size) {
        bool ok = true;
        switch (id) {
        case kPluginMeshSet:
            // emplace starts from a fresh record, so a second mesh set in the same extension
            // replaces the first.
            g.meshSet.emplace();
            ok = ReadMeshSet(s, g, *g.meshSet);
            break;
        case kPluginCollision:
            ok = ReadCollision(s, static_cast<uint32_t>(g.triangles.size()), g.collision);
            break;
        case kPluginSkin:
            g.skin.emplace();
            ok = ReadSkin(s, static_cast<uint32_t>(g.vertexCount), false, *g.skin);
            break;
        case kPluginUserData:
            ok = ReadUserData(s, g.userData);
            break;
        default:
            return KeepOtherPlugin(s, int(kit::ObjectKind::Geometry), id, size, g.otherPlugins);
        }
        return ok ? PartResult::kRead : PartResult::kFailed;
    });
}

bool FindAndReadGeometry(ChunkStream* s, GeometryRecord& g) {
    FoundChunk chunk(s, kChunkGeometry);
    return chunk.ok() && ReadGeometryChunk(s, g) && chunk.Finish();
}

// Struct, material list and extension, each with its 12-byte header; the geometry's own header is
// left out. It must agree byte for byte with WriteGeometryChunk, which writes this size ahead of
// the data.
uint32_t MeasureGeometryChunk(const GeometryRecord& g) {
    return 12 + kGeometryStructSize + VertexDataSize(g) + MorphTargetsSize(g) + 12 + MeasureMaterialList(g) + 12 +
           MeasureExtension(GeometryExtensionParts(g));
}

namespace {
// The arrays must match the counts the struct declares, or the chunk would
// not read back.
bool ArraysMatchCounts(const GeometryRecord& g) {
    size_t v = static_cast<size_t>(g.vertexCount);
    // Without vertex data no texture sets may be present, even if texCoordSets is not zero, since
    // none would be written.
    if (g.morphTargets.empty() || g.texCoords.size() != (g.HasVertexData() ? g.texCoordSets : 0)) return false;
    if (g.HasVertexData()) {
        if (g.triangles.size() != static_cast<size_t>(g.triangleCount)) return false;
        if ((g.flags & kGeoPrelit) && g.prelit.size() != 4 * v) return false;
        for (const auto& set : g.texCoords)
            if (set.size() != 2 * v) return false;
    } else if (!g.triangles.empty()) {
        return false;
    }
    // An empty array means the target does not carry it, so only a filled one has to match the
    // vertex count.
    for (const MorphTargetRecord& m : g.morphTargets)
        if ((!m.positions.empty() && m.positions.size() != 3 * v) || (!m.normals.empty() && m.normals.size() != 3 * v))
            return false;
    for (uint32_t slot : g.materialSlots)
        if (slot >= g.materials.size()) return false;
    if (g.skin && (g.skin->boneIndices.size() != 4 * v || g.skin->weights.size() != 4 * v ||
                   g.skin->bones.size() != g.skin->boneCount))
        return false;
    return true;
}
}  // namespace

bool WriteGeometryChunk(ChunkStream* s, const GeometryRecord& g) {
    // Checked before the first byte goes out, so a refused record leaves the stream untouched.
    if (!ArraysMatchCounts(g)) return BadData("geometry arrays do not match its counts");
    uint32_t structSize = kGeometryStructSize + VertexDataSize(g) + MorphTargetsSize(g);
    uint8_t record[kGeometryStructSize];
    // Bits 16 to 23 are cleared before the count goes in, so stale bits cannot mix with it; three
    // sets put 0x00030000 there.
    PutU32(record, (g.flags & ~0x00FF0000u) | (g.texCoordSets << 16));
    PutU32(record + 4, static_cast<uint32_t>(g.triangleCount));
    PutU32(record + 8, static_cast<uint32_t>(g.vertexCount));
    PutU32(record + 12, static_cast<uint32_t>(g.morphTargets.size()));
    for (int i = 0; i < 3; ++i) PutReal(record + 16 + 4 * i, g.surface[i]);
    if (!WriteChunkHeader(s, kChunkGeometry, MeasureGeometryChunk(g)) || !WriteChunkHeader(s, kChunkStruct, structSize) ||
        !WriteStreamBytes(s, record, kGeometryStructSize))
        return false;
    // Same order and packing as ReadVertexData expects.
    if (g.HasVertexData()) {
        if ((g.flags & kGeoPrelit) && !WriteStreamBytes(s, g.prelit.data(), static_cast<uint32_t>(g.prelit.size())))
            return false;
        for (const auto& set : g.texCoords)
            if (!WriteRealArray(s, set.data(), static_cast<uint32_t>(set.size()))) return false;
        for (const TriangleRecord& tri : g.triangles)
            if (!WriteU32(s, uint32_t(tri.vertex[0]) << 16 | tri.vertex[1]) ||
                !WriteU32(s, uint32_t(tri.vertex[2]) << 16 | tri.material))
                return false;
    }
    for (const MorphTargetRecord& m : g.morphTargets) {
        if (!WriteRealArray(s, m.sphere, 4) || !WriteI32(s, m.positions.empty() ? 0 : 1) ||
            !WriteI32(s, m.normals.empty() ? 0 : 1) ||
            !WriteRealArray(s, m.positions.data(), static_cast<uint32_t>(m.positions.size())) ||
            !WriteRealArray(s, m.normals.data(), static_cast<uint32_t>(m.normals.size())))
            return false;
    }
    return WriteMaterialList(s, g) && WriteExtensionChunk(s, GeometryExtensionParts(g));
}

}  // namespace modelfiles
