// Plug-in data that makes a model animatable and testable: animation
// hierarchy nodes, frame key animations, skin weights and collision trees.
#include "modelfiles/model_chunks.h"

namespace modelfiles {

// Reads, measures and writes the payloads of four plug-ins: frame hierarchies, frame key
// animations, skins and collision trees. The readers check a count against the bytes left before
// sizing a vector by it, and check indices against what they name. Hierarchies, animation sets and
// collision trees are built in a local and moved into place once whole, while a skin is filled in
// place. Each measuring function must add up exactly the bytes its writer emits, since a chunk's
// header carries the payload size.
bool ReadHierarchy(ChunkStream* s, FrameRecord& frame) {
    int32_t version, nodeId, count;
    if (!ReadI32(s, version) || !ReadI32(s, nodeId) || !ReadI32(s, count)) return false;
    if (version != kAnimationVersion) return BadData("hierarchy version 0x%x is not 0x100", version);
    // The node id stands on its own: a frame with a count of 0 keeps it and has no hierarchy. It
    // also stays set when a later check fails.
    frame.nodeId = nodeId;
    frame.hierarchy.reset();
    if (count == 0) return true;
    HierarchyRecord h;
    // The range is checked while the count is still signed; cast first, -1 would turn into
    // 4294967295.
    if (count < 0 || count > 0x10000) return BadData("hierarchy of %d nodes", count);
    if ( !ReadI32(s, h.flags) || !ReadI32(s, h.keyframeSize) ||
        !CountFits(s, static_cast<uint32_t>(count), 12, "hierarchy nodes"))
        return false;
    // The kit keeps three keyframes per node; a huge size would be hostile.
    if (h.keyframeSize <= 0 || h.keyframeSize > 1024) return BadData("keyframe size %d", h.keyframeSize);
    h.nodes.resize(static_cast<size_t>(count));
    for (HierarchyNodeRecord& n : h.nodes) {
        if (!ReadI32(s, n.id) || !ReadI32(s, n.index) || !ReadI32(s, n.flags)) return false;
        if (n.index < 0 || n.index >= count) return BadData("hierarchy node index %d is not below %d", n.index, count);
    }
    frame.hierarchy = std::move(h);
    return true;
}

namespace {
// A hierarchy with flag 0x1 set, or without nodes, is written as a count of 0, so only the frame's
// node id comes back on reading. The measure and the writer both ask here, which keeps their sizes
// equal.
bool WritesHierarchy(const FrameRecord& f) { return f.hierarchy && !(f.hierarchy->flags & 0x1) && !f.hierarchy->nodes.empty(); }
}  // namespace

// 12 bytes are version, node id and count; flags and keyframe size make it 20, and a node adds
// three words. Three nodes give 20 + 36 = 56.
uint32_t MeasureHierarchy(const FrameRecord& f) {
    return WritesHierarchy(f) ? 20 + 12 * static_cast<uint32_t>(f.hierarchy->nodes.size()) : 12;
}

bool WriteHierarchy(ChunkStream* s, const FrameRecord& f) {
    if (!WriteI32(s, kAnimationVersion) || !WriteI32(s, f.nodeId.value_or(0))) return false;
    if (!WritesHierarchy(f)) return WriteI32(s, 0);
    const HierarchyRecord& h = *f.hierarchy;
    if (!WriteU32(s, static_cast<uint32_t>(h.nodes.size())) || !WriteI32(s, h.flags) || !WriteI32(s, h.keyframeSize))
        return false;
    for (const HierarchyNodeRecord& n : h.nodes)
        if (!WriteI32(s, n.id) || !WriteI32(s, n.index) || !WriteI32(s, n.flags)) return false;
    return true;
}

namespace {

// Reads one animation: name, key type, the two counts, keys, then segments. On failure the record
// may be partly filled, and the caller drops it.
bool ReadKeyAnimation(ChunkStream* s, FrameKeyAnimationRecord& a) {
    int32_t length, keys, segments;
    if (!ReadI32(s, length)) return false;
    // At most 63 bytes are taken, which leaves room in the buffer for the closing NUL.
    if (length < 0 || length >= static_cast<int32_t>(kMaxAnimationName))
        return BadData("animation name length %d is not below %zu", length, kMaxAnimationName);
    char name[kMaxAnimationName] = {};
    if (!ReadExact(s, name, static_cast<uint32_t>(length))) return false;
    name[length] = '\0';
    // Copied as a C string, so the name ends at its first NUL: a stored length of 5 holding "Walk"
    // and its NUL gives a name of 4 bytes.
    a.name = name;
    if (!ReadI32(s, a.keyType) || !ReadI32(s, keys) || !ReadI32(s, segments)) return false;
    if (a.keyType != 1 && a.keyType != 2) return BadData("key type %d is not 1 or 2", a.keyType);
    uint32_t reals = a.keyType == 1 ? 3 : 4;
    // A key takes 12 bytes for type 1 and 16 for type 2. The type has to be checked before this,
    // as it decides the size.
    if (keys < 0 || segments < 0 || !CountFits(s, static_cast<uint32_t>(keys), 4 * reals, "animation keys") ||
        !CountFits(s, static_cast<uint32_t>(segments), 12, "animation segments"))
        return false;
    a.keys.resize(static_cast<size_t>(keys) * reals);
    if (!ReadRealArray(s, a.keys.data(), static_cast<uint32_t>(a.keys.size()))) return false;
    a.segments.resize(static_cast<size_t>(segments));
    for (auto& seg : a.segments) {
        if (!ReadI32(s, seg.first) || !ReadI32(s, seg.second) || !ReadReal(s, seg.value)) return false;
        // With no keys, no index can pass, so an animation without keys can have no segments.
        if (seg.first < 0 || seg.first >= keys || seg.second < 0 || seg.second >= keys)
            return BadData("animation segment keys %d, %d are not below %d", seg.first, seg.second, keys);
    }
    return true;
}

// The 1 is the name's NUL and the 16 are the words for length, key type, key count and segment
// count. "Walk" with two type 1 keys and one segment takes 4 + 1 + 16 + 24 + 12 = 57.
uint32_t KeyAnimationSize(const FrameKeyAnimationRecord& a) {
    return static_cast<uint32_t>(a.name.size()) + 1 + 16 + 4 * static_cast<uint32_t>(a.keys.size()) +
           12 * static_cast<uint32_t>(a.segments.size());
}

bool WriteKeyAnimation(ChunkStream* s, const FrameKeyAnimationRecord& a) {
    // The written length counts the NUL, which c_str() supplies.
    uint32_t length = static_cast<uint32_t>(a.name.size()) + 1;
    if (!WriteU32(s, length) || !WriteStreamBytes(s, a.name.c_str(), length) || !WriteI32(s, a.keyType) ||
        !WriteU32(s, static_cast<uint32_t>(a.KeyCount())) || !WriteU32(s, static_cast<uint32_t>(a.segments.size())) ||
        !WriteRealArray(s, a.keys.data(), static_cast<uint32_t>(a.keys.size())))
        return false;
    for (const auto& seg : a.segments)
        if (!WriteI32(s, seg.first) || !WriteI32(s, seg.second) || !WriteReal(s, seg.value)) return false;
    return true;
}

}  // namespace

bool ReadFrameAnimations(ChunkStream* s, FrameRecord& frame) {
    FrameAnimationSetRecord set;
    int32_t flag, count12, count16;
    if (!ReadI32(s, set.secondWord) || !ReadI32(s, flag)) return false;
    set.hasAnimations = flag != 0;
    if (set.hasAnimations) {
        if (!ReadI32(s, set.firstWord) || !ReadI32(s, count12) || !ReadI32(s, count16)) return false;
        // 16 bytes is the least an animation can take: its four words with an empty name, no keys
        // and no segments. The counts are added in 64 bits so the check sees their true sum, which
        // then bounds the loop below.
        if (count12 < 0 || count16 < 0 || !CountFits(s, uint64_t(count12) + uint64_t(count16), 16, "frame animations"))
            return false;
        for (int32_t i = 0; i < count12 + count16; ++i) {
            FrameKeyAnimationRecord a;
            if (!ReadKeyAnimation(s, a)) return false;
            // The lists hold animations by their keys' size, whatever the count said.
            (a.keyType == 1 ? set.keys12 : set.keys16).push_back(std::move(a));
        }
    }
    // The frame gets the set only here, so a failure part way leaves its earlier animations as
    // they were.
    frame.animations = std::move(set);
    return true;
}

// The frame must hold an animation set, as it is dereferenced unchecked. Two words are written in
// any case; the first word and the two list counts bring 8 up to 20.
uint32_t MeasureFrameAnimations(const FrameRecord& f) {
    const FrameAnimationSetRecord& set = *f.animations;
    if (!set.hasAnimations) return 8;
    uint32_t size = 20;
    for (const auto* list : {&set.keys12, &set.keys16})
        for (const auto& a : *list) size += KeyAnimationSize(a);
    return size;
}

bool WriteFrameAnimations(ChunkStream* s, const FrameRecord& f) {
    const FrameAnimationSetRecord& set = *f.animations;
    if (!WriteI32(s, set.secondWord) || !WriteI32(s, set.hasAnimations ? 1 : 0)) return false;
    if (!set.hasAnimations) return true;
    if (!WriteI32(s, set.firstWord) || !WriteU32(s, static_cast<uint32_t>(set.keys12.size())) ||
        !WriteU32(s, static_cast<uint32_t>(set.keys16.size())))
        return false;
    // The 12-byte-key list goes first, in the order of the counts above. A file that mixed the
    // types, say 2 then 1, is thus written back as 1 then 2.
    for (const auto* list : {&set.keys12, &set.keys16})
        for (const auto& a : *list)
            if (!WriteKeyAnimation(s, a)) return false;
    return true;
}

namespace {

// Four rows of three reals and a word, read in one piece.
bool ReadBone(ChunkStream* s, SkinBoneRecord& bone) {
    uint8_t record[64];
    if (!ReadExact(s, record, sizeof record)) return false;
    for (int row = 0; row < 4; ++row) {
        // A row spans 16 bytes: row 2 has its reals at 32, 36 and 40 and its word at 44.
        for (int i = 0; i < 3; ++i) bone.rows[row][i] = LeReal(record + 16 * row + 4 * i);
        bone.rowWords[row] = LeU32(record + 16 * row + 12);
    }
    return true;
}

}  // namespace

// Reads the bone count, all bone indices, all weights, then the bones. The vertex count is not in
// the payload, so the caller must pass that of the geometry the skin belongs to. On failure the
// skin may be partly filled.
bool ReadSkin(ChunkStream* s, uint32_t vertexCount, bool legacy, SkinRecord& skin) {
    int32_t bones;
    if (!ReadI32(s, bones)) return false;
    // Bone indices are bytes: more than 256 bones cannot be named.
    if (bones < 0 || bones > 256) return BadData("skin bone count %d is not 0 to 256", bones);
    // The legacy form has one more word after the bone count, and two more in each bone behind its
    // first word; they are skipped and not kept.
    if (legacy && !SkipStreamBytes(s, 4)) return false;
    // A vertex takes 4 index bytes and 4 reals, 20 in all. A bone takes its word and 64 bytes of
    // rows, 68, or 76 with the two legacy words.
    if (!CountFits(s, vertexCount, 20, "skin vertices") ||
        !CountFits(s, static_cast<uint32_t>(bones), legacy ? 76 : 68, "skin bones"))
        return false;
    skin.boneCount = static_cast<uint32_t>(bones);
    skin.boneIndices.resize(4 * size_t(vertexCount));
    skin.weights.resize(4 * size_t(vertexCount));
    if (!ReadExact(s, skin.boneIndices.data(), 4 * vertexCount) ||
        !ReadRealArray(s, skin.weights.data(), 4 * vertexCount))
        return false;
    // All four indices of a vertex must name a bone, even where the weight is 0. A skin of no
    // bones therefore passes only when there are no vertices.
    for (uint8_t index : skin.boneIndices)
        if (index >= skin.boneCount) return BadData("skin bone index %u is not below %u", index, skin.boneCount);
    skin.bones.resize(skin.boneCount);
    for (SkinBoneRecord& bone : skin.bones) {
        if (!ReadU32(s, bone.word)) return false;
        if (legacy && !SkipStreamBytes(s, 8)) return false;
        if (!ReadBone(s, bone)) return false;
    }
    return true;
}

// Sizes the current form, never the legacy one. Each bone index counts 5 bytes, itself and its
// 4-byte weight, so both vectors must be equally long. Ten vertices and two bones give 4 + 200 +
// 136 = 340.
uint32_t MeasureSkin(const SkinRecord& skin) {
    return 4 + 5 * static_cast<uint32_t>(skin.boneIndices.size()) + 68 * static_cast<uint32_t>(skin.bones.size());
}

bool WriteSkin(ChunkStream* s, const SkinRecord& skin) {
    // The count written is that of the bones vector, not boneCount, so it matches the bones that
    // follow.
    if (!WriteU32(s, static_cast<uint32_t>(skin.bones.size())) ||
        !WriteStreamBytes(s, skin.boneIndices.data(), static_cast<uint32_t>(skin.boneIndices.size())) ||
        !WriteRealArray(s, skin.weights.data(), static_cast<uint32_t>(skin.weights.size())))
        return false;
    for (const SkinBoneRecord& bone : skin.bones) {
        if (!WriteU32(s, bone.word)) return false;
        for (int row = 0; row < 4; ++row)
            if (!WriteRealArray(s, bone.rows[row], 3) || !WriteU32(s, bone.rowWords[row])) return false;
    }
    return true;
}

namespace {

enum : uint32_t { kChildLeaf = 1, kChildSplit = 2 };

// A split's children come after it, so a walk down the tree always ends.
bool ChildInRange(uint32_t type, uint32_t index, uint32_t self, uint32_t leaves) {
    if (type == kChildLeaf) return index < leaves;
    // There is one split fewer than leaves, hence index + 1. With 4 leaves the splits are 0 to 2:
    // split 0 may lead to 1 or 2, and split 2 only to leaves.
    if (type == kChildSplit) return index > self && index + 1 < leaves;
    return false;
}

}  // namespace

// An empty payload is a success that leaves no tree. Otherwise the order is both counts, splits,
// leaves, map.
bool ReadCollision(ChunkStream* s, uint32_t triangleCount, std::optional<CollisionRecord>& tree) {
    tree.reset();
    if (StreamBytesLeft(s) == 0) return true;
    int32_t leaves, mapLength;
    if (!ReadI32(s, leaves) || !ReadI32(s, mapLength)) return false;
    // At least one leaf is required, because the split count is leaves minus one and would wrap
    // around at 0.
    if (leaves < 1 || mapLength < 0) return BadData("collision tree of %d leaves and %d entries", leaves, mapLength);
    uint32_t l = static_cast<uint32_t>(leaves), t = static_cast<uint32_t>(mapLength);
    // The total is already in bytes, so the unit is 1, and it is summed in 64 bits to keep large
    // counts from wrapping. Three leaves and five entries need 32 + 12 + 20 = 64.
    if (!CountFits(s, uint64_t(l - 1) * 16 + uint64_t(l) * 4 + uint64_t(t) * 4, 1, "collision tree")) return false;
    CollisionRecord c;
    c.splits.resize(l - 1);
    for (uint32_t i = 0; i < c.splits.size(); ++i) {
        CollisionSplitRecord& split = c.splits[i];
        if (!ReadU32(s, split.typeWord) || !ReadU32(s, split.indexWord) || !ReadReal(s, split.leftMax) ||
            !ReadReal(s, split.rightMin))
            return false;
        uint32_t axis = split.typeWord >> 16;
        if (axis != 0 && axis != 4 && axis != 8) return BadData("collision split axis %u", axis);
        // The left child uses the upper halves, the right child the lower. A type word of
        // 0x00040201 with index word 0x00010000 means axis offset 4, left split 1 and right leaf
        // 0.
        if (!ChildInRange((split.typeWord >> 8) & 0xFF, split.indexWord >> 16, i, l) ||
            !ChildInRange(split.typeWord & 0xFF, split.indexWord & 0xFFFF, i, l))
            return BadData("collision split child out of range");
    }
    c.leaves.resize(l);
    if (!ReadU32Array(s, c.leaves.data(), l)) return false;
    // A leaf of 0x00020003 covers two entries from entry 3, so the map must have at least 5.
    for (uint32_t leaf : c.leaves)
        if ((leaf >> 16) + (leaf & 0xFFFF) > t) return BadData("collision leaf runs past the map of %u", t);
    c.map.resize(t);
    for (uint16_t& entry : c.map) {
        uint32_t word;
        if (!ReadU32(s, word)) return false;
        // The file stores 32-bit entries but the record keeps 16 bits, so the whole word is
        // checked before narrowing: with 100 triangles, 65537 is refused instead of becoming 1.
        if (word >= triangleCount) return BadData("collision triangle %u is not below %u", word, triangleCount);
        entry = static_cast<uint16_t>(word);
    }
    tree = std::move(c);
    return true;
}

// 8 bytes hold the two counts. Map entries count 4 bytes each, their width in the file, not the 2
// they take in memory.
uint32_t MeasureCollision(const CollisionRecord& c) {
    return 8 + 16 * static_cast<uint32_t>(c.splits.size()) + 4 * static_cast<uint32_t>(c.leaves.size()) +
           4 * static_cast<uint32_t>(c.map.size());
}

bool WriteCollision(ChunkStream* s, const CollisionRecord& c) {
    // The number of splits is not written; the reader derives it from the leaves, so the record
    // must hold exactly one split fewer than leaves.
    if (!WriteU32(s, static_cast<uint32_t>(c.leaves.size())) || !WriteU32(s, static_cast<uint32_t>(c.map.size())))
        return false;
    for (const CollisionSplitRecord& split : c.splits)
        if (!WriteU32(s, split.typeWord) || !WriteU32(s, split.indexWord) || !WriteReal(s, split.leftMax) ||
            !WriteReal(s, split.rightMin))
            return false;
    for (uint32_t leaf : c.leaves)
        if (!WriteU32(s, leaf)) return false;
    for (uint16_t entry : c.map)
        if (!WriteU32(s, entry)) return false;
    return true;
}

}  // namespace modelfiles
