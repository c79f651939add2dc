// The kit's objects built from checked model records.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "kit/kit.h"
#include "modelfiles/model_chunks.h"
#include "modelfiles/model_kit.h"
#include "modelfiles/modelfiles.h"

namespace modelfiles {
namespace {

// What the end of an object's extension chunk does: the data of plug-ins
// this folder does not read goes to the stream reader their plug-in
// registered with the kit, then every always handler of the kind runs, in
// attachment order.
template <typename Object>
bool FinishExtension(Object* object, const std::vector<PluginBlobRecord>& blobs) {
    for (const PluginBlobRecord& b : blobs) {
        const kit::PluginEntry* e = kit::Registry(Object::kKind).Find(b.id);
        // A blob whose plug-in is not registered, or has no reader, is passed over and does not
        // fail the object.
        if (!e || !e->read) continue;
        uint32_t size = static_cast<uint32_t>(b.bytes.size());
        // The block wants a writable pointer, but the stream is opened for reading.
        StreamMemoryBlock block{const_cast<uint8_t*>(b.bytes.data()), size};
        ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamRead, &block);
        bool ok = e->read(s, static_cast<int32_t>(size), object, e->offset, e->size) != nullptr;
        // Closed before the result is looked at, so both outcomes release the stream.
        CloseChunkStream(s);
        if (!ok) {
            RecordModelErrorf(kErrBadData, "plug-in 0x%x data cannot be read", b.id);
            return false;
        }
    }
    // These handlers run whether or not the file had data for their plug-in. The first refusal
    // ends the loop, and the caller then has to dispose of the object.
    for (const kit::PluginEntry& e : kit::Registry(Object::kKind).Entries())
        if (e.always && !e.always(object, e.offset, e.size)) {
            RecordModelErrorf(kErrBadData, "plug-in 0x%x refused the object", e.id);
            return false;
        }
    return true;
}

// The kit holds each animation at the front of its list unless the list
// already holds one of that name.
void BuildFrameAnimations(const FrameAnimationSetRecord& r, kit::FrameAnimationSet& set) {
    set.first_word = r.firstWord;
    set.second_word = r.secondWord;
    // The 12-byte-key animations are added before the 16-byte ones, each list in record order.
    for (const auto* list : {&r.keys12, &r.keys16})
        for (const FrameKeyAnimationRecord& a : *list) {
            auto k = std::make_shared<kit::FrameAnimation>();
            k->name = a.name;
            k->key_type = a.keyType;
            k->keys = a.keys;
            for (const auto& seg : a.segments) k->segments.push_back({seg.first, seg.second, seg.value});
            set.Add(std::move(k));
        }
}

// Every frame's animations from the root down: a frame's 16-byte-key list
// first, then its 12-byte one, then its children.
void GatherFrameAnimations(kit::Frame* root, std::vector<std::shared_ptr<kit::FrameAnimation>>& out) {
    // The pointers are shared, so the clump's list and the frames' lists hold the same animation
    // objects.
    for (kit::Frame* f = root; f; f = f->NextInWalk(root))
        for (int list : {1, 0})
            for (const auto& a : f->animations.lists[list]) out.push_back(a);
}

kit::V3d Vec(const float* v) { return kit::V3d(v[0], v[1], v[2]); }

// The three value arrays are copied whatever the format says. Geometries and frames both use this.
kit::UserDataList BuildUserData(const std::vector<UserDataArrayRecord>& arrays) {
    kit::UserDataList list;
    for (const UserDataArrayRecord& a : arrays) {
        kit::UserDataArray k;
        k.name = a.name;
        k.format = static_cast<kit::UserDataFormat>(a.format);
        k.ints = a.ints;
        k.reals = a.reals;
        k.strings = a.strings;
        list.arrays.push_back(std::move(k));
    }
    return list;
}

// The kit's texture for a material, read with the sampling switches of the
// chunk; a texture the kit cannot find leaves the material untextured.
kit::Texture* BuildTexture(const TextureRecord& t) {
    // The two switches belong to the kit as a whole, so they are saved here and put back below,
    // also when no texture is found.
    bool mipmapping = kit::GetMipmapping(), automatic = kit::GetAutoMipmapping();
    // Filters 3 to 6 count as mipmapped. Filter 2 turns both switches off; filter 4 with
    // noAutoMipmaps set turns mipmapping on and automatic mipmaps off.
    bool mipmapped = t.filter >= 3 && t.filter <= 6;
    kit::SetMipmapping(mipmapped);
    kit::SetAutoMipmapping(mipmapped && !t.noAutoMipmaps);
    kit::Texture* texture = kit::ReadTexture(t.name, t.mask);
    // A count of 1 means that the reference just returned is the only one, so nobody else is using
    // the texture's settings.
    if (texture && texture->ref_count == 1) {
        // Newly read: the chunk's settings; a loaded texture keeps its own.
        texture->filter = static_cast<uint8_t>(t.filter);
        texture->address_u = static_cast<uint8_t>(t.addressU);
        texture->address_v = static_cast<uint8_t>(t.addressV);
    }
    kit::SetMipmapping(mipmapping);
    kit::SetAutoMipmapping(automatic);
    return texture;
}

// Returned with one reference, which BuildGeometry drops once its material list holds the object.
kit::Material* BuildMaterial(const MaterialRecord& m) {
    kit::Material* material = kit::Material::Create();
    material->color = {m.color[0], m.color[1], m.color[2], m.color[3]};
    material->surface = {m.surface[0], m.surface[1], m.surface[2]};
    if (m.texture) {
        if (kit::Texture* texture = BuildTexture(*m.texture)) {
            material->SetTexture(texture);
            // Gives up the reference that came with BuildTexture; the material's is taken in
            // SetTexture.
            texture->Release();
        }
    }
    return material;
}

// The record's arrays are flat with four entries per vertex, so entry 1 of vertex 2 is at index 9.
// They must hold 4 * num_vertices entries, which nothing here checks again. If the skin cannot be
// created, the geometry stays without one and the build goes on.
void BuildSkin(const SkinRecord& s, kit::Geometry* g) {
    g->skin = kit::SkinData::Create(g->num_vertices, static_cast<int>(s.boneCount));
    if (!g->skin) return;
    for (int v = 0; v < g->num_vertices; ++v)
        for (int k = 0; k < 4; ++k) {
            g->skin->bone_indices[v][k] = s.boneIndices[4 * size_t(v) + k];
            g->skin->weights[v][k] = s.weights[4 * size_t(v) + k];
        }
    for (size_t b = 0; b < s.bones.size(); ++b) {
        const SkinBoneRecord& bone = s.bones[b];
        kit::Matrix& m = g->skin->inverse_bone_matrices[b];
        m.right = Vec(bone.rows[0]);
        m.up = Vec(bone.rows[1]);
        m.at = Vec(bone.rows[2]);
        m.pos = Vec(bone.rows[3]);
        // The four row words are carried over whole, unlike the flags in BuildFrame, which are
        // masked.
        m.flags = bone.rowWords[0];
        m.pad1 = bone.rowWords[1];
        m.pad2 = bone.rowWords[2];
        m.pad3 = bone.rowWords[3];
        g->skin->bone_words[b] = static_cast<int32_t>(bone.word);
    }
}

void BuildCollision(const CollisionRecord& c, kit::Geometry* g) {
    auto tree = std::make_unique<kit::CollisionTree>();
    for (const CollisionSplitRecord& s : c.splits) {
        kit::CollisionTree::Split split;
        // The high half of the type word is four times the axis, and the two low bytes are the
        // left and right types: 0x00080102 gives axis 2, left type 1, right type 2. The index word
        // holds the left index in its high half and the right one in its low half.
        split.axis = static_cast<uint8_t>((s.typeWord >> 16) / 4);
        split.left_type = static_cast<uint8_t>(s.typeWord >> 8);
        split.right_type = static_cast<uint8_t>(s.typeWord);
        split.left_index = static_cast<uint16_t>(s.indexWord >> 16);
        split.right_index = static_cast<uint16_t>(s.indexWord);
        split.left_max = s.leftMax;
        split.right_min = s.rightMin;
        tree->splits.push_back(split);
    }
    // Packed the same way: 0x00050010 becomes 5 and 16.
    for (uint32_t leaf : c.leaves) tree->leaves.push_back({static_cast<uint16_t>(leaf >> 16), static_cast<uint16_t>(leaf)});
    tree->map = c.map;
    g->collision = std::move(tree);
}

// Returns a geometry with one reference for the caller to release, or null. The record's arrays
// are copied without further checks, so it has to come from the reader.
kit::Geometry* BuildGeometry(const GeometryRecord& r) {
    // Triangles only where vertices are: a geometry without vertex data
    // builds none, so no mesh can name a vertex that is not there.
    int triangles = static_cast<int>(r.triangles.size());
    // Morph targets hold only the arrays the file carries, so a count of
    // vertices or targets without their data costs nothing.
    kit::Geometry* g = kit::Geometry::Create(r.vertexCount, triangles, r.flags | (r.texCoordSets << 16),
                                             kit::Geometry::VertexArrays::Empty);
    if (!g) return nullptr;
    // A new geometry already has its first morph target, so three recorded ones add two.
    if (r.morphTargets.size() > 1) g->AddMorphTargets(static_cast<int>(r.morphTargets.size()) - 1);
    g->surface = {r.surface[0], r.surface[1], r.surface[2]};
    // The second test stops at the end of the recorded colours, so a record without any leaves the
    // kit's values alone.
    for (size_t v = 0; v < g->prelit.size() && 4 * v + 3 < r.prelit.size(); ++v)
        g->prelit[v] = {r.prelit[4 * v], r.prelit[4 * v + 1], r.prelit[4 * v + 2], r.prelit[4 * v + 3]};
    // Coordinates lie in pairs, vertex v at 2v and 2v + 1. The kit's sets exist because the count
    // went into bits 16 and up of the flags given to Create.
    for (size_t set = 0; set < r.texCoords.size(); ++set)
        for (size_t v = 0; v < g->tex_coords[set].size(); ++v)
            g->tex_coords[set][v] = {r.texCoords[set][2 * v], r.texCoords[set][2 * v + 1]};
    for (int t = 0; t < triangles; ++t) {
        const TriangleRecord& tri = r.triangles[static_cast<size_t>(t)];
        g->triangles[static_cast<size_t>(t)] = {{tri.vertex[0], tri.vertex[1], tri.vertex[2]}, tri.material};
    }
    for (size_t i = 0; i < r.morphTargets.size(); ++i) {
        const MorphTargetRecord& m = r.morphTargets[i];
        kit::MorphTarget& k = g->morph_targets[i];
        k.bounding = {kit::V3d(m.sphere[0], m.sphere[1], m.sphere[2]), m.sphere[3]};
        for (auto [from, to] : {std::pair{&m.positions, &k.positions}, std::pair{&m.normals, &k.normals}}) {
            // An absent array stays empty in the kit too. A present one has three reals per
            // vertex, so 12 reals become four vectors.
            if (from->empty()) continue;
            to->resize(from->size() / 3);
            for (size_t v = 0; v < to->size(); ++v) (*to)[v] = Vec(&(*from)[3 * v]);
        }
    }
    // One material object per distinct record, in the order of first use; a
    // slot naming it again takes one more reference.
    std::vector<kit::Material*> built(r.materials.size(), nullptr), finished;
    // The list gets one entry per slot, repeats included, so the triangles' material numbers fit
    // it unchanged. Slots 0, 1, 0 build two objects and append the first one twice.
    for (uint32_t slot : r.materialSlots) {
        kit::Material*& m = built[slot];
        if (m) {
            g->materials.Append(m);
            continue;
        }
        m = BuildMaterial(r.materials[slot]);
        g->materials.Append(m);
        // The list now holds the material, so the creation reference goes. The plain pointers in
        // built and finished stay good for as long as the geometry lives.
        m->Release();
        finished.push_back(m);
    }
    // Skin, collision and user data are in place before FinishExtension, so the plug-in handlers
    // meet a geometry that has them.
    if (r.skin) BuildSkin(*r.skin, g);
    if (r.collision) BuildCollision(*r.collision, g);
    g->user_data = BuildUserData(r.userData);
    // As in the file: each material's extension ends when the material is
    // read, the geometry's before its meshes are built.
    bool accepted = true;
    // Materials get no blobs, so only the always handlers run for them. After one refusal the
    // remaining materials and the geometry are not offered to any handler.
    for (kit::Material* m : finished) accepted = accepted && FinishExtension(m, {});
    accepted = accepted && FinishExtension(g, r.otherPlugins);
    if (!accepted) {
        g->Release();
        return nullptr;
    }
    // A recorded mesh set is taken over as it stands, with a new serial number from the kit.
    // Without one the kit builds the meshes itself.
    if (r.meshSet) {
        auto set = std::make_unique<kit::MeshSet>();
        set->flags = r.meshSet->flags;
        set->serial = kit::NextMeshSetSerial();
        for (const MeshRecord& m : r.meshSet->meshes) {
            kit::Mesh mesh;
            mesh.material_index = static_cast<uint16_t>(m.material);
            // Looked up in the geometry's own list, which must therefore be filled by now; the
            // number is a slot, not an index into the record's materials.
            mesh.material = g->materials.Get(static_cast<int>(m.material));
            mesh.indices = m.indices;
            set->meshes.push_back(std::move(mesh));
        }
        g->meshes = std::move(set);
    } else if (!g->BuildMeshes()) {
        g->Release();
        RecordModelError(kErrOutOfMemory, "meshes could not be built");
        return nullptr;
    }
    return g;
}

// The frame comes back without a parent; BuildClumpOf links it.
kit::Frame* BuildFrame(const FrameRecord& r) {
    kit::Frame* f = kit::Frame::Create();
    f->modelling.right = Vec(r.right);
    f->modelling.up = Vec(r.up);
    f->modelling.at = Vec(r.at);
    f->modelling.pos = Vec(r.position);
    // Only the orthonormal flag is taken from the file; other bits are dropped.
    f->modelling.flags = r.matrixFlags & kit::kMatrixOrthonormal;
    // -1 stands for a frame that has no node id in the file.
    f->node_id = r.nodeId.value_or(-1);
    if (r.hierarchy) {
        std::vector<int32_t> ids, flags;
        for (const HierarchyNodeRecord& n : r.hierarchy->nodes) {
            ids.push_back(n.id);
            flags.push_back(n.flags);
        }
        f->hierarchy = kit::AnimHierarchy::Create(static_cast<int>(ids.size()), ids.data(), flags.data(),
                                                  r.hierarchy->flags, r.hierarchy->keyframeSize);
        if (f->hierarchy) {
            // Create is given ids and flags but no indices, so those are filled in afterwards.
            for (size_t i = 0; i < ids.size(); ++i) f->hierarchy->nodes[i].index = r.hierarchy->nodes[i].index;
            f->hierarchy->parent_frame = f;
        }
    }
    f->user_data = BuildUserData(r.userData);
    if (r.animations) BuildFrameAnimations(*r.animations, f->animations);
    f->UpdateObjects();
    return f;
}

// The record takes one reference per slot; the own slot holds the atomic's
// geometry.
void BuildLevelOfDetail(const LevelOfDetailRecord& r, const std::vector<kit::Geometry*>& lodGeometries,
                        kit::Atomic* a) {
    auto lod = std::make_unique<kit::LevelOfDetail>();
    for (int i = 0; i < kLodSlots; ++i) {
        // The atomic must have its geometry by now. BuildAtomic leaves the own slot null in
        // lodGeometries, so it is never read from there.
        kit::Geometry* g = i == r.ownSlot ? a->geometry : lodGeometries[static_cast<size_t>(i)];
        if (g) g->AddRef();
        lod->slots[static_cast<size_t>(i)] = g;
    }
    lod->far_range = r.farRange;
    lod->scale = r.scale;
    lod->own_slot = r.ownSlot;
    lod->selection = r.selection;
    a->SetLod(std::move(lod));
}

// Frames and geometries are picked by the record's indices without a check. Null means that a
// level-of-detail geometry failed or a plug-in refused the atomic, and the atomic is destroyed by
// then.
kit::Atomic* BuildAtomic(const AtomicRecord& r, const std::vector<kit::Frame*>& frames,
                         const std::vector<kit::Geometry*>& geometries) {
    kit::Atomic* a = kit::Atomic::Create();
    a->flags = r.flags;
    a->SetFrame(frames[static_cast<size_t>(r.frame)]);
    a->SetGeometry(geometries[static_cast<size_t>(r.geometry)]);
    if (r.levelOfDetail) {
        std::vector<kit::Geometry*> slots(kLodSlots, nullptr);
        bool ok = true;
        // The own slot is skipped, as it shares the atomic's geometry and a second copy would be
        // wasted. After a failure ok stays false and no further slot is built.
        for (int i = 0; i < kLodSlots; ++i)
            if (r.levelOfDetail->geometries[static_cast<size_t>(i)] && i != r.levelOfDetail->ownSlot)
                ok = ok && (slots[static_cast<size_t>(i)] = BuildGeometry(*r.levelOfDetail->geometries[static_cast<size_t>(i)]));
        if (ok) BuildLevelOfDetail(*r.levelOfDetail, slots, a);
        // BuildLevelOfDetail took its own references, so these go in either case; after a failure
        // this is what frees the slots already built.
        for (kit::Geometry* g : slots)
            if (g) g->Release();
        if (!ok) {
            kit::Atomic::Destroy(a);
            return nullptr;
        }
    }
    // Stored before FinishExtension, so the atomic's plug-in handlers can already find the name.
    if (r.name) StoreAtomicName(a, *r.name);
    if (!FinishExtension(a, r.otherPlugins)) {
        kit::Atomic::Destroy(a);
        return nullptr;
    }
    // The recorded rights are handed on once the whole extension is read.
    if (r.hasRenderRights && r.rightsPlugin != 0) {
        a->render_plugin_id = static_cast<uint32_t>(r.rightsPlugin);
        a->render_plugin_data = static_cast<uint32_t>(r.rightsExtra);
        kit::Registry(kit::ObjectKind::Atomic).CallRights(a->render_plugin_id, a, a->render_plugin_data);
    }
    return a;
}

// Built from the record, the geometries too unless shared ones are given.
kit::Clump* BuildClumpOf(const ClumpRecord& r, const std::vector<kit::Geometry*>* shared) {
    // Comes before the first atomic is created, since BuildAtomic stores names on them.
    RegisterAtomicNamePlugin();
    std::vector<kit::Frame*> frames;
    // A parent must stand earlier in the record than its children, because its index is looked up
    // among the frames built so far. Parents -1, 0, 0 give a root with two children.
    for (const FrameRecord& f : r.frames) {
        frames.push_back(BuildFrame(f));
        // Children are kept newest first.
        if (f.parent >= 0) frames[static_cast<size_t>(f.parent)]->AddChild(frames.back());
    }
    kit::Clump* clump = kit::Clump::Create();
    clump->SetFrame(frames.empty() ? nullptr : frames[0]);
    // A missing flag counts as zero. The walk needs the frames linked, so it comes after the loop
    // above.
    if (r.frameAnimationFlag.value_or(0) != 0 && clump->frame) GatherFrameAnimations(clump->frame, clump->frame_animations);
    std::vector<kit::Geometry*> geometries;
    // Handlers run for the clump first, then for its frames, and the geometries and atomics
    // follow. Once ok is false, no later step builds anything or calls a handler.
    bool ok = FinishExtension(clump, r.otherPlugins);
    for (size_t i = 0; i < frames.size(); ++i) ok = ok && FinishExtension(frames[i], r.frames[i].otherPlugins);
    if (shared) {
        // One more reference each, so that the release loop below serves both cases and the
        // template keeps its own.
        geometries = *shared;
        for (kit::Geometry* g : geometries) g->AddRef();
    } else {
        for (const GeometryRecord& g : r.geometries) {
            // After a failure nulls are pushed for the rest, which the release loop passes over.
            geometries.push_back(ok ? BuildGeometry(g) : nullptr);
            ok = ok && geometries.back();
        }
    }
    // Each new atomic goes to the front, all of them at once.
    std::vector<kit::Atomic*> atomics;
    for (size_t i = 0; ok && i < r.atomics.size(); ++i) {
        kit::Atomic* a = BuildAtomic(r.atomics[i], frames, geometries);
        if (a) atomics.push_back(a);
        ok = a != nullptr;
    }
    // Done after a failure too, so that the atomics already built belong to the clump and go when
    // it is destroyed.
    clump->AddAtomics(atomics);
    // The atomics hold their own references by now; these were only for the time of building.
    for (kit::Geometry* g : geometries)
        if (g) g->Release();
    if (!ok) {
        kit::Clump::Destroy(clump);
        return nullptr;
    }
    return clump;
}

}  // namespace

// r came from the reader, so every count, size and index in it holds.
kit::Clump* BuildCheckedClump(const ClumpRecord& r) { return BuildClumpOf(r, nullptr); }

// Drops only the template's references. Clumps built from it hold their own through their atomics
// and may outlive it.
ClumpTemplate::~ClumpTemplate() {
    for (kit::Geometry* g : geometries) g->Release();
}

// After a failure, out keeps the geometries built so far, and its destructor releases them.
// Geometries are appended, so out should start empty.
bool LoadClumpTemplateFromStream(ChunkStream* stream, ClumpTemplate& out) {
    if (!ReadClumpChunk(stream, out.record)) return false;
    for (const GeometryRecord& g : out.record.geometries) {
        kit::Geometry* built = BuildGeometry(g);
        if (!built) return false;
        out.geometries.push_back(built);
    }
    return true;
}

// Each call makes new frames, materials excepted with the shared geometries, and new atomics;
// level-of-detail geometries are built afresh for each clump. A template left half loaded, say
// with three recorded geometries and two built, gives null, because the atomics' geometry indices
// could run past the end.
kit::Clump* BuildClumpFromTemplate(const ClumpTemplate& model) {
    if (model.geometries.size() != model.record.geometries.size()) return nullptr;
    return BuildClumpOf(model.record, &model.geometries);
}

kit::Animation* BuildAnimation(const AnimationRecord& r) {
    kit::Animation* a = kit::Animation::Create(r.scheme, static_cast<int>(r.keyframes.size()), r.flags, r.duration);
    if (!a) {
        // The failure is reported twice, through the kit's own error and through this folder's.
        kit::SetError(kit::kHierarchyPluginId, 2);
        RecordModelErrorf(kErrBadData, "no interpolation scheme %d", r.scheme);
        return nullptr;
    }
    for (size_t i = 0; i < r.keyframes.size(); ++i) {
        const KeyframeRecord& k = r.keyframes[i];
        kit::Keyframe& out = a->keyframes[i];
        // A previous of -1, or one past the end, gives a null pointer. Create made the array at
        // full size, so the pointer may also name a keyframe not filled in yet; the array must not
        // be resized afterwards.
        bool named = k.previous >= 0 && static_cast<size_t>(k.previous) < r.keyframes.size();
        out.prev = named ? &a->keyframes[static_cast<size_t>(k.previous)] : nullptr;
        out.time = k.time;
        out.q = {k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3]};
        out.t = Vec(k.translation);
    }
    return a;
}

// For records that did not come from the reader. The clump is built from the checked copy, never
// from the record passed in.
kit::Clump* BuildClump(const ClumpRecord& record) {
    ClumpRecord checked;
    return CheckClumpRecord(record, checked) ? BuildCheckedClump(checked) : nullptr;
}

bool CheckClumpRecord(const ClumpRecord& record, ClumpRecord& checked) {
    // Cleared before record is read, so the two must not be the same object. After a failed read
    // it may be partly filled.
    checked = ClumpRecord{};
    // A record made elsewhere passes through the writer and the reader, which
    // check what the builder relies on.
    ChunkStream* out = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
    bool written = WriteClumpChunk(out, record);
    StreamMemoryBlock bytes;
    // Closing hands over the written buffer, which this function then has to free, also when the
    // write failed.
    CloseChunkStream(out, &bytes);
    bool ok = false;
    if (written) {
        StreamMemoryBlock in{bytes.buffer, bytes.size};
        ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamRead, &in);
        uint32_t size = 0;
        // ReadClumpChunk starts behind the chunk's header, so the header is found and consumed
        // first.
        ok = SeekChunkOfType(s, kChunkClump, &size, nullptr) && ReadClumpChunk(s, checked);
        CloseChunkStream(s);
    }
    // Freed only after the reading stream over the same bytes is closed.
    std::free(bytes.buffer);
    return ok;
}

// The stream must stand just behind the clump's header. The record comes straight from the reader,
// so the round trip of CheckClumpRecord is not needed.
kit::Clump* LoadClumpFromStream(ChunkStream* stream) {
    ClumpRecord record;
    if (!ReadClumpChunk(stream, record)) return nullptr;
    return BuildCheckedClump(record);
}

// Null means either that the chunk could not be read or that BuildAnimation found no such
// interpolation scheme.
kit::Animation* LoadAnimationFromStream(ChunkStream* stream) {
    AnimationRecord record;
    if (!ReadAnimationChunk(stream, record)) return nullptr;
    return BuildAnimation(record);
}

// Differs from the stream version only in where the record comes from; the same two failures give
// null.
kit::Animation* LoadAnimationFile(const std::string& path) {
    AnimationRecord record;
    if (!ReadAnimationRecordFile(path, record)) return nullptr;
    return BuildAnimation(record);
}

}  // namespace modelfiles
