// Records captured from the kit's objects, and the writers of kit objects.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <unordered_map>

#include "kit/kit.h"
#include "modelfiles/model_chunks.h"
#include "modelfiles/model_kit.h"
#include "modelfiles/modelfiles.h"

namespace modelfiles {
namespace {

// Writes x, y, z to three consecutive floats, so out must have room for three; a caller with a
// fourth element, such as a sphere radius, sets it itself.
void Put(const kit::V3d& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Copies the arrays in list order. All three value vectors are copied whatever the format says, so
// the record needs no knowledge of which one the format uses.
std::vector<UserDataArrayRecord> CaptureUserData(const kit::UserDataList& list) {
    std::vector<UserDataArrayRecord> arrays;
    for (const kit::UserDataArray& k : list.arrays) {
        UserDataArrayRecord a;
        a.name = k.name;
        a.format = static_cast<int32_t>(k.format);
        a.ints = k.ints;
        a.reals = k.reals;
        a.strings = k.strings;
        arrays.push_back(std::move(a));
    }
    return arrays;
}


// The data of kit plug-ins that write their own, for ids this folder does
// not write itself.
template <typename Object>
std::vector<PluginBlobRecord> CaptureOtherPlugins(const Object* object, std::initializer_list<uint32_t> ours) {
    // Each plug-in writes into a memory stream of its own, and the bytes it produced become one
    // blob under its id. Blobs follow the registry's order of entries, not the order in which data
    // was attached to the object.
    std::vector<PluginBlobRecord> blobs;
    for (const kit::PluginEntry& e : kit::Registry(Object::kKind).Entries()) {
        // Ids in ours are captured into typed records elsewhere, so taking them here too would put
        // the same data in the record twice.
        if (!e.write || !e.get_size || std::find(ours.begin(), ours.end(), e.id) != ours.end()) continue;
        // A size of zero or less means the plug-in has nothing for this object, and no empty blob
        // is made for it.
        if (e.get_size(object, e.offset, e.size) <= 0) continue;
        ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
        bool ok = e.write(s, e.get_size(object, e.offset, e.size), object, e.offset, e.size) != nullptr;
        StreamMemoryBlock out;
        // Closing the stream hands over its buffer, which then belongs to this function: it is
        // copied into the blob and freed below, also when the write failed and the blob is
        // dropped.
        CloseChunkStream(s, &out);
        if (ok) blobs.push_back({e.id, std::vector<uint8_t>(out.buffer, out.buffer + out.size)});
        std::free(out.buffer);
    }
    return blobs;
}

// A frame before its next siblings, those before their children, so every
// parent comes before its children. Without recursion: a chain of frames may
// be as deep as it is long.
void ListFrames(kit::Frame* first, std::vector<kit::Frame*>& list) {
    auto listSiblings = [&list](kit::Frame* f) {
        for (; f; f = f->next) list.push_back(f);
    };
    // With siblings A and B, where A has a child C, the list becomes A, B, C: the whole sibling
    // row goes in first, then each row of children as its parent is visited. A null first lists
    // nothing.
    listSiblings(first);
    // Per level, the next sibling whose children are still to be listed.
    std::vector<kit::Frame*> pending{first};
    while (!pending.empty()) {
        kit::Frame* f = pending.back();
        if (!f) {
            pending.pop_back();
            continue;
        }
        // Moves this level on to the next sibling before the child level is pushed; after the
        // push, back() would be the child's entry and the sibling would be lost.
        pending.back() = f->next;
        if (f->child) {
            listSiblings(f->child);
            pending.push_back(f->child);
        }
    }
}

// Positions of objects in a list, found without searching it; only looked
// up, never walked, so pointer order cannot reach a file.
template <typename T>
class IndexOfObjects {
public:
    explicit IndexOfObjects(const std::vector<T*>& list) {
        // emplace keeps the entry that is already there, so an object listed twice keeps its first
        // position.
        for (size_t i = 0; i < list.size(); ++i) index_.emplace(list[i], static_cast<int32_t>(i));
    }
    // The first position holding the object, -1 when it is not listed.
    int32_t operator()(const T* item) const {
        auto it = index_.find(item);
        return it == index_.end() ? -1 : it->second;
    }
    // Lists the object at the end unless it is there; its position.
    int32_t Add(std::vector<T*>& list, T* item) {
        // The new position is the list's current size, so the list passed in must be the one this
        // index was built from, and must grow only through Add. Otherwise the positions no longer
        // match.
        auto [it, added] = index_.emplace(item, static_cast<int32_t>(list.size()));
        if (added) list.push_back(item);
        return it->second;
    }

private:
    std::unordered_map<const T*, int32_t> index_;
};

FrameRecord CaptureFrame(kit::Frame* f, const IndexOfObjects<kit::Frame>& frameIndex) {
    FrameRecord r;
    Put(f->modelling.right, r.right);
    Put(f->modelling.up, r.up);
    Put(f->modelling.at, r.at);
    Put(f->modelling.pos, r.position);
    // A parent outside the captured list also gives -1. The clump's root frame is therefore
    // captured as a root even when it hangs below a frame of another hierarchy.
    r.parent = f->parent ? frameIndex(f->parent) : -1;
    r.matrixFlags = f->modelling.flags;
    // A frame with a hierarchy passes on its id even when that is -1; without a hierarchy, -1
    // leaves the record's nodeId at its default.
    if (f->node_id != -1 || f->hierarchy) r.nodeId = f->node_id;
    if (f->hierarchy) {
        HierarchyRecord h;
        h.flags = f->hierarchy->flags;
        h.keyframeSize = f->hierarchy->keyframe_size;
        for (const kit::AnimNode& n : f->hierarchy->nodes) h.nodes.push_back({n.id, n.index, n.flags});
        r.hierarchy = std::move(h);
    }
    r.userData = CaptureUserData(f->user_data);
    r.otherPlugins = CaptureOtherPlugins(f, {kPluginFrameAnimation, kPluginHierarchy, kPluginUserData});
    const kit::FrameAnimationSet& set = f->animations;
    // A set without animations is still captured when one of its two words is nonzero, so those
    // words are not lost; hasAnimations tells the two cases apart.
    if (set.HasAnimations() || set.first_word != 0 || set.second_word != 0) {
        FrameAnimationSetRecord a;
        a.firstWord = set.first_word;
        a.secondWord = set.second_word;
        a.hasAnimations = set.HasAnimations();
        // List 0 goes to keys12 and list 1 to keys16, each in its own order.
        for (int list : {0, 1})
            for (const auto& k : set.lists[list]) {
                FrameKeyAnimationRecord kr;
                kr.name = k->name;
                kr.keyType = k->key_type;
                kr.keys = k->keys;
                for (const auto& seg : k->segments) kr.segments.push_back({seg.first_key, seg.second_key, seg.value});
                (list == 0 ? a.keys12 : a.keys16).push_back(std::move(kr));
            }
        r.animations = std::move(a);
    }
    return r;
}

TextureRecord CaptureTexture(const kit::Texture& t) {
    TextureRecord r;
    r.filter = t.filter;
    r.addressU = t.address_u;
    r.addressV = t.address_v;
    // Set only when there is an image to judge by; a texture without one leaves the flag false
    // whatever auto_mipmap holds.
    r.noAutoMipmaps = t.image && !t.auto_mipmap;
    r.name = t.name;
    r.mask = t.mask;
    return r;
}

GeometryRecord CaptureGeometry(const kit::Geometry& g) {
    GeometryRecord r;
    // Bits 16 to 23 are cleared from the flags, and the number of texture coordinate sets travels
    // in its own field. Flags of 0x00020076 become 0x00000076.
    r.flags = g.flags & ~0x00FF0000u;
    r.texCoordSets = static_cast<uint32_t>(g.num_tex_sets);
    r.triangleCount = g.num_triangles;
    r.vertexCount = g.num_vertices;
    // The order is ambient, specular, diffuse, here and in the material records below.
    r.surface[0] = g.surface.ambient;
    r.surface[1] = g.surface.specular;
    r.surface[2] = g.surface.diffuse;
    // The record itself is asked, so its fields above must be filled in first. Without vertex
    // data, colours, texture coordinates, triangles, positions and normals stay empty while the
    // counts taken from the geometry remain.
    if (r.HasVertexData()) {
        if (r.flags & kGeoPrelit)
            for (const kit::Rgba& c : g.prelit) r.prelit.insert(r.prelit.end(), {c.r, c.g, c.b, c.a});
        for (int set = 0; set < g.num_tex_sets; ++set) {
            r.texCoords.emplace_back();
            for (const kit::TexCoord& uv : g.tex_coords[static_cast<size_t>(set)])
                r.texCoords.back().insert(r.texCoords.back().end(), {uv.u, uv.v});
        }
        for (const kit::Triangle& t : g.triangles) r.triangles.push_back({{t.v[0], t.v[1], t.v[2]}, t.material});
        // The count follows the triangles really copied, so the two cannot disagree in the record.
        r.triangleCount = static_cast<int32_t>(r.triangles.size());
    }
    // Every morph target yields a record with its bounding sphere, even when no positions or
    // normals are copied.
    for (const kit::MorphTarget& k : g.morph_targets) {
        MorphTargetRecord m;
        Put(k.bounding.center, m.sphere);
        m.sphere[3] = k.bounding.radius;
        if (r.HasVertexData()) {
            for (const kit::V3d& p : k.positions) m.positions.insert(m.positions.end(), {p.x, p.y, p.z});
            if (r.flags & kGeoNormals)
                for (const kit::V3d& n : k.normals) m.normals.insert(m.normals.end(), {n.x, n.y, n.z});
        }
        r.morphTargets.push_back(std::move(m));
    }
    // Materials shared by several slots are captured once. Slots A, B, A give two material records
    // and materialSlots 0, 1, 0.
    std::vector<const kit::Material*> distinct;
    IndexOfObjects<const kit::Material> distinctIndex(distinct);
    for (const kit::Material* m : g.materials.slots) {
        size_t before = distinct.size();
        int32_t index = distinctIndex.Add(distinct, m);
        // The list grew only if Add met this material for the first time, which is when its record
        // is due; records thus stay in step with the positions in distinct.
        if (distinct.size() > before) {
            MaterialRecord mr;
            std::memcpy(mr.color, &m->color, 4);
            mr.surface[0] = m->surface.ambient;
            mr.surface[1] = m->surface.specular;
            mr.surface[2] = m->surface.diffuse;
            if (m->texture) mr.texture = CaptureTexture(*m->texture);
            r.materials.push_back(std::move(mr));
        }
        r.materialSlots.push_back(static_cast<uint32_t>(index));
    }
    if (g.meshes) {
        MeshSetRecord set;
        set.flags = g.meshes->flags;
        // A material that fills several slots resolves to the first of them, so with slots A, B, A
        // a mesh using A gets 0.
        IndexOfObjects<kit::Material> slotIndex(g.materials.slots);
        for (const kit::Mesh& m : g.meshes->meshes) {
            // The list index of the mesh's material, 0 when it is not there.
            int slot = m.material ? slotIndex(m.material) : m.material_index;
            set.meshes.push_back({static_cast<uint32_t>(slot >= 0 && slot < g.materials.Count() ? slot : 0), m.indices});
        }
        r.meshSet = std::move(set);
    }
    if (g.skin) {
        SkinRecord s;
        s.boneCount = static_cast<uint32_t>(g.skin->num_bones);
        // Flattens the per-vertex data to four entries per vertex: those of vertex v lie at 4 * v
        // to 4 * v + 3 in both boneIndices and weights.
        for (size_t v = 0; v < g.skin->bone_indices.size(); ++v)
            for (int k = 0; k < 4; ++k) {
                s.boneIndices.push_back(g.skin->bone_indices[v][static_cast<size_t>(k)]);
                s.weights.push_back(g.skin->weights[v][static_cast<size_t>(k)]);
            }
        for (size_t b = 0; b < static_cast<size_t>(g.skin->num_bones); ++b) {
            const kit::Matrix& m = g.skin->inverse_bone_matrices[b];
            SkinBoneRecord bone;
            bone.word = static_cast<uint32_t>(g.skin->bone_words[b]);
            Put(m.right, bone.rows[0]);
            Put(m.up, bone.rows[1]);
            Put(m.at, bone.rows[2]);
            Put(m.pos, bone.rows[3]);
            // The flags and the three pad words are kept beside the rows, so all sixteen words of
            // the bone matrix reach the record.
            bone.rowWords[0] = m.flags;
            bone.rowWords[1] = m.pad1;
            bone.rowWords[2] = m.pad2;
            bone.rowWords[3] = m.pad3;
            s.bones.push_back(bone);
        }
        r.skin = std::move(s);
    }
    if (g.collision) {
        CollisionRecord c;
        // Packs each split into two words. Axis 2, left type 1 and right type 0 give 2 * 4 << 16 |
        // 1 << 8 | 0 = 0x00080100; left index 3 and right index 5 give 0x00030005.
        for (const auto& s : g.collision->splits)
            c.splits.push_back({uint32_t(s.axis) * 4 << 16 | uint32_t(s.left_type) << 8 | s.right_type,
                                uint32_t(s.left_index) << 16 | s.right_index, s.left_max, s.right_min});
        // The count goes in the high half and the first entry in the low half: count 4 from entry
        // 16 gives 0x00040010.
        for (const auto& leaf : g.collision->leaves) c.leaves.push_back(uint32_t(leaf.count) << 16 | leaf.first);
        c.map = g.collision->map;
        r.collision = std::move(c);
    }
    r.userData = CaptureUserData(g.user_data);
    r.otherPlugins = CaptureOtherPlugins(&g, {kPluginMeshSet, kPluginCollision, kPluginSkin, kPluginUserData});
    return r;
}

}  // namespace

// Fills r from scratch. On false it may hold part of the clump, so callers must not write it.
bool CaptureClump(kit::Clump* clump, ClumpRecord& r) {
    r = {};
    if (!clump || !clump->frame) return BadData("a clump without a root frame cannot be written");
    // The root goes in alone, because its own siblings are not part of the clump; only what lies
    // below it is listed, and the root is always frame 0.
    std::vector<kit::Frame*> frames{clump->frame};
    if (clump->frame->child) ListFrames(clump->frame->child, frames);
    const IndexOfObjects<kit::Frame> frameIndex(frames);
    for (kit::Frame* f : frames) r.frames.push_back(CaptureFrame(f, frameIndex));
    std::vector<kit::Geometry*> geometries;
    IndexOfObjects<kit::Geometry> geometryIndex(geometries);
    // Geometries are gathered before any atomic is captured, in order of first use, so a shared
    // one is captured once. Atomics using G, H, G get indices 0, 1, 0.
    for (kit::Atomic* a : clump->atomics)
        if (a->geometry) geometryIndex.Add(geometries, a->geometry);
    for (kit::Geometry* g : geometries) r.geometries.push_back(CaptureGeometry(*g));
    for (kit::Atomic* a : clump->atomics) {
        AtomicRecord ar;
        ar.frame = frameIndex(a->frame);
        ar.geometry = geometryIndex(a->geometry);
        // An atomic without a geometry ends here too, since null was never listed and looks up as
        // -1.
        if (ar.frame < 0 || ar.geometry < 0) return BadData("an atomic's frame or geometry is not in its clump");
        ar.flags = a->flags;
        if (a->render_plugin_id != 0) {
            ar.hasRenderRights = true;
            ar.rightsPlugin = static_cast<int32_t>(a->render_plugin_id);
            ar.rightsExtra = static_cast<int32_t>(a->render_plugin_data);
        }
        if (a->lod) {
            LevelOfDetailRecord lod;
            lod.installed = a->lod->installed;
            lod.selection = a->lod->selection;
            lod.farRange = a->lod->far_range;
            lod.scale = a->lod->scale;
            lod.ownSlot = a->lod->own_slot;
            for (int i = 0; i < kLodSlots; ++i) {
                kit::Geometry* g = a->lod->slots[static_cast<size_t>(i)];
                lod.markers[static_cast<size_t>(i)] = g ? 1 : 0;
                // The own slot is only marked as filled. The other levels are captured whole
                // inside the atomic's record and do not join the clump's geometry list.
                if (g && i != lod.ownSlot) lod.geometries[static_cast<size_t>(i)] = CaptureGeometry(*g);
            }
            ar.levelOfDetail = std::move(lod);
        }
        if (const char* name = GetAtomicName(a)) ar.name = name;
        ar.otherPlugins =
            CaptureOtherPlugins(a, {kPluginRenderRights, kPluginSkin, kPluginLevelOfDetail, kPluginAtomicName});
        r.atomics.push_back(std::move(ar));
    }
    if (!clump->frame_animations.empty()) r.frameAnimationFlag = 1;
    r.otherPlugins = CaptureOtherPlugins(clump, {kPluginFrameAnimation});
    return true;
}

// Previous keyframes are stored as positions instead of pointers: one pointing at the fourth
// keyframe of the block becomes 3, and one outside it leaves the record's default.
void CaptureAnimation(const kit::Animation& a, AnimationRecord& r) {
    r = {};
    r.scheme = a.scheme_id;
    r.flags = a.flags;
    r.duration = a.duration;
    for (const kit::Keyframe& k : a.keyframes) {
        KeyframeRecord kr;
        kr.time = k.time;
        kr.rotation[0] = k.q.x;
        kr.rotation[1] = k.q.y;
        kr.rotation[2] = k.q.z;
        kr.rotation[3] = k.q.w;
        Put(k.t, kr.translation);
        // Only a pointer into the block names a keyframe.
        if (k.prev >= a.keyframes.data() && k.prev < a.keyframes.data() + a.keyframes.size())
            kr.previous = static_cast<int32_t>(k.prev - a.keyframes.data());
        r.keyframes.push_back(kr);
    }
}

// The capture finishes before the first byte is written, so a clump that cannot be captured leaves
// the stream untouched. Success returns the clump itself, failure null.
kit::Clump* SaveClumpToStream(kit::Clump* clump, ChunkStream* stream) {
    ClumpRecord record;
    return CaptureClump(clump, record) && WriteClumpChunk(stream, record) ? clump : nullptr;
}

// Runs a full capture, plug-in writers included, just to get the size, so it costs about as much
// as preparing a save. 0 means the capture failed.
uint32_t MeasureClumpChunk(kit::Clump* clump) {
    ClumpRecord record;
    return CaptureClump(clump, record) ? MeasureClumpRecord(record) : 0;
}

bool WriteAnimationToStream(const kit::Animation* animation, ChunkStream* stream) {
    if (!animation) return false;
    AnimationRecord record;
    CaptureAnimation(*animation, record);
    return WriteAnimationChunk(stream, record);
}

// Computed from the keyframe count without a capture: 20 bytes plus kKeyframeSize for each
// keyframe. An animation without keyframes measures 20, a null one 0. A change to the written
// layout must be matched here.
uint32_t MeasureAnimation(const kit::Animation* animation) {
    if (!animation) return 0;
    return 20 + kKeyframeSize * static_cast<uint32_t>(animation->keyframes.size());
}

bool WriteAnimationFile(const kit::Animation* animation, const std::string& path) {
    if (!animation) return false;
    AnimationRecord record;
    CaptureAnimation(*animation, record);
    return WriteAnimationRecordFile(path, record);
}

}  // namespace modelfiles
