// The kit's objects built from checked model records, and captured back into
// records for writing; the plug-in data this folder keeps on kit objects.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <memory>

#include "kit/kit.h"
#include "modelfiles/model_chunks.h"
#include "modelfiles/modelfiles.h"

namespace modelfiles {
namespace {

// Plug-in data of ours on a kit object: one owned pointer, null at first.
template <typename Object, typename Data>
struct OwnedSlot {
    static Data** At(const Object* object, int32_t offset, int32_t size) {
        auto* o = const_cast<Object*>(object);
        return static_cast<Data**>(o->plugin.At(offset, size));
    }
    static void* Construct(void* object, int32_t offset, int32_t size) {
        if (Data** p = At(static_cast<Object*>(object), offset, size)) *p = nullptr;
        return object;
    }
    static void* Destruct(void* object, int32_t offset, int32_t size) {
        if (Data** p = At(static_cast<Object*>(object), offset, size)) {
            delete *p;
            *p = nullptr;
        }
        return object;
    }
    // Attaches the plug-in unless it is; the offset, or -1 when another
    // plug-in holds the id.
    static int32_t Attach(uint32_t id) {
        kit::PluginRegistry& registry = kit::Registry(Object::kKind);
        if (const kit::PluginEntry* e = registry.Find(id)) return e->constructor == &Construct ? e->offset : -1;
        return registry.Attach(id, sizeof(Data*), &Construct, &Destruct, nullptr);
    }
    // Null when the plug-in is not ours or the object predates it.
    static Data** Get(const Object* object, uint32_t id) {
        const kit::PluginEntry* e = kit::Registry(Object::kKind).Find(id);
        if (!e || e->constructor != &Construct) return nullptr;
        return At(object, e->offset, e->size);
    }
    static void Set(const Object* object, uint32_t id, Data value) {
        if (Data** p = Get(object, id)) {
            delete *p;
            *p = new Data(std::move(value));
        }
    }
};

using AtomicNameSlot = OwnedSlot<kit::Atomic, std::string>;

// What the end of an object's extension chunk does: the data of plug-ins
// this folder does not read goes to the stream reader their plug-in
// registered with the kit, then every always handler of the kind runs, in
// attachment order.
template <typename Object>
bool FinishExtension(Object* object, const std::vector<PluginBlobRecord>& blobs) {
    for (const PluginBlobRecord& b : blobs) {
        const kit::PluginEntry* e = kit::Registry(Object::kKind).Find(b.id);
        if (!e || !e->read) continue;
        uint32_t size = static_cast<uint32_t>(b.bytes.size());
        StreamMemoryBlock block{const_cast<uint8_t*>(b.bytes.data()), size};
        ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamRead, &block);
        bool ok = e->read(s, static_cast<int32_t>(size), object, e->offset, e->size) != nullptr;
        CloseChunkStream(s);
        if (!ok) {
            RecordModelErrorf(kErrBadData, "plug-in 0x%x data cannot be read", b.id);
            return false;
        }
    }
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
void GatherFrameAnimations(kit::Frame* f, std::vector<std::shared_ptr<kit::FrameAnimation>>& out) {
    for (int list : {1, 0})
        for (const auto& a : f->animations.lists[list]) out.push_back(a);
    for (kit::Frame* c = f->child; c; c = c->next) GatherFrameAnimations(c, out);
}

kit::V3d Vec(const float* v) { return kit::V3d(v[0], v[1], v[2]); }
void Put(const kit::V3d& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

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

// The kit's texture for a material, read with the sampling switches of the
// chunk; a texture the kit cannot find leaves the material untextured.
kit::Texture* BuildTexture(const TextureRecord& t) {
    bool mipmapping = kit::GetMipmapping(), automatic = kit::GetAutoMipmapping();
    bool mipmapped = t.filter >= 3 && t.filter <= 6;
    kit::SetMipmapping(mipmapped);
    kit::SetAutoMipmapping(mipmapped && !t.noAutoMipmaps);
    kit::Texture* texture = kit::ReadTexture(t.name, t.mask);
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

kit::Material* BuildMaterial(const MaterialRecord& m) {
    kit::Material* material = kit::Material::Create();
    material->color = {m.color[0], m.color[1], m.color[2], m.color[3]};
    material->surface = {m.surface[0], m.surface[1], m.surface[2]};
    if (m.texture) {
        if (kit::Texture* texture = BuildTexture(*m.texture)) {
            material->SetTexture(texture);
            texture->Release();
        }
    }
    return material;
}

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
        split.axis = static_cast<uint8_t>((s.typeWord >> 16) / 4);
        split.left_type = static_cast<uint8_t>(s.typeWord >> 8);
        split.right_type = static_cast<uint8_t>(s.typeWord);
        split.left_index = static_cast<uint16_t>(s.indexWord >> 16);
        split.right_index = static_cast<uint16_t>(s.indexWord);
        split.left_max = s.leftMax;
        split.right_min = s.rightMin;
        tree->splits.push_back(split);
    }
    for (uint32_t leaf : c.leaves) tree->leaves.push_back({static_cast<uint16_t>(leaf >> 16), static_cast<uint16_t>(leaf)});
    tree->map = c.map;
    g->collision = std::move(tree);
}

uint16_t g_meshSerial = 0;

kit::Geometry* BuildGeometry(const GeometryRecord& r) {
    // Triangles only where vertices are: a geometry without vertex data
    // builds none, so no mesh can name a vertex that is not there.
    int triangles = static_cast<int>(r.triangles.size());
    kit::Geometry* g = kit::Geometry::Create(r.vertexCount, triangles, r.flags | (r.texCoordSets << 16));
    if (!g) return nullptr;
    if (r.morphTargets.size() > 1) g->AddMorphTargets(static_cast<int>(r.morphTargets.size()) - 1);
    g->surface = {r.surface[0], r.surface[1], r.surface[2]};
    for (size_t v = 0; v < g->prelit.size() && 4 * v + 3 < r.prelit.size(); ++v)
        g->prelit[v] = {r.prelit[4 * v], r.prelit[4 * v + 1], r.prelit[4 * v + 2], r.prelit[4 * v + 3]};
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
            if (from->empty()) continue;
            to->resize(from->size() / 3);
            for (size_t v = 0; v < to->size(); ++v) (*to)[v] = Vec(&(*from)[3 * v]);
        }
    }
    for (uint32_t slot : r.materialSlots) {
        // One material object per distinct record; a slot naming it again
        // takes one more reference.
        size_t first = std::find(r.materialSlots.begin(), r.materialSlots.end(), slot) - r.materialSlots.begin();
        if (first < static_cast<size_t>(g->materials.Count())) {
            g->materials.Append(g->materials.Get(static_cast<int>(first)));
            continue;
        }
        kit::Material* m = BuildMaterial(r.materials[slot]);
        g->materials.Append(m);
        m->Release();
    }
    if (r.skin) BuildSkin(*r.skin, g);
    if (r.collision) BuildCollision(*r.collision, g);
    g->user_data = BuildUserData(r.userData);
    if (r.meshSet) {
        auto set = std::make_unique<kit::MeshSet>();
        set->flags = r.meshSet->flags;
        set->serial = ++g_meshSerial;
        for (const MeshRecord& m : r.meshSet->meshes) {
            kit::Mesh mesh;
            mesh.material_index = static_cast<uint16_t>(m.material);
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
    bool accepted = FinishExtension(g, r.otherPlugins);
    for (kit::Material* m : g->materials.slots) accepted = accepted && FinishExtension(m, {});
    if (!accepted) {
        g->Release();
        return nullptr;
    }
    return g;
}

kit::Frame* BuildFrame(const FrameRecord& r) {
    kit::Frame* f = kit::Frame::Create();
    f->modelling.right = Vec(r.right);
    f->modelling.up = Vec(r.up);
    f->modelling.at = Vec(r.at);
    f->modelling.pos = Vec(r.position);
    f->modelling.flags = r.matrixFlags & kit::kMatrixOrthonormal;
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

kit::Atomic* BuildAtomic(const AtomicRecord& r, const std::vector<kit::Frame*>& frames,
                         const std::vector<kit::Geometry*>& geometries) {
    kit::Atomic* a = kit::Atomic::Create();
    a->flags = r.flags;
    a->SetFrame(frames[static_cast<size_t>(r.frame)]);
    a->SetGeometry(geometries[static_cast<size_t>(r.geometry)]);
    if (r.levelOfDetail) {
        std::vector<kit::Geometry*> slots(kLodSlots, nullptr);
        bool ok = true;
        for (int i = 0; i < kLodSlots; ++i)
            if (r.levelOfDetail->geometries[static_cast<size_t>(i)] && i != r.levelOfDetail->ownSlot)
                ok = ok && (slots[static_cast<size_t>(i)] = BuildGeometry(*r.levelOfDetail->geometries[static_cast<size_t>(i)]));
        if (ok) BuildLevelOfDetail(*r.levelOfDetail, slots, a);
        for (kit::Geometry* g : slots)
            if (g) g->Release();
        if (!ok) {
            kit::Atomic::Destroy(a);
            return nullptr;
        }
    }
    if (r.name) AtomicNameSlot::Set(a, kPluginAtomicName, *r.name);
    if (r.hasRenderRights && r.rightsPlugin != 0) {
        a->render_plugin_id = static_cast<uint32_t>(r.rightsPlugin);
        a->render_plugin_data = static_cast<uint32_t>(r.rightsExtra);
        kit::Registry(kit::ObjectKind::Atomic).CallRights(a->render_plugin_id, a, a->render_plugin_data);
    }
    if (!FinishExtension(a, r.otherPlugins)) {
        kit::Atomic::Destroy(a);
        return nullptr;
    }
    return a;
}

}  // namespace

// r came from the reader, so every count, size and index in it holds.
kit::Clump* BuildCheckedClump(const ClumpRecord& r) {
    RegisterAtomicNamePlugin();
    std::vector<kit::Frame*> frames;
    for (const FrameRecord& f : r.frames) {
        frames.push_back(BuildFrame(f));
        // Children are kept newest first.
        if (f.parent >= 0) frames[static_cast<size_t>(f.parent)]->AddChild(frames.back());
    }
    kit::Clump* clump = kit::Clump::Create();
    clump->SetFrame(frames.empty() ? nullptr : frames[0]);
    if (r.frameAnimationFlag.value_or(0) != 0 && clump->frame) GatherFrameAnimations(clump->frame, clump->frame_animations);
    std::vector<kit::Geometry*> geometries;
    bool ok = FinishExtension(clump, r.otherPlugins);
    for (size_t i = 0; i < frames.size(); ++i) ok = ok && FinishExtension(frames[i], r.frames[i].otherPlugins);
    for (const GeometryRecord& g : r.geometries) {
        geometries.push_back(ok ? BuildGeometry(g) : nullptr);
        ok = ok && geometries.back();
    }
    for (size_t i = 0; ok && i < r.atomics.size(); ++i) {
        kit::Atomic* a = BuildAtomic(r.atomics[i], frames, geometries);
        if (a) clump->AddAtomic(a);
        ok = a != nullptr;
    }
    for (kit::Geometry* g : geometries)
        if (g) g->Release();
    if (!ok) {
        kit::Clump::Destroy(clump);
        return nullptr;
    }
    return clump;
}

namespace {

// The data of kit plug-ins that write their own, for ids this folder does
// not write itself.
template <typename Object>
std::vector<PluginBlobRecord> CaptureOtherPlugins(const Object* object, std::initializer_list<uint32_t> ours) {
    std::vector<PluginBlobRecord> blobs;
    for (const kit::PluginEntry& e : kit::Registry(Object::kKind).Entries()) {
        if (!e.write || !e.get_size || std::find(ours.begin(), ours.end(), e.id) != ours.end()) continue;
        if (e.get_size(object, e.offset, e.size) <= 0) continue;
        ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
        bool ok = e.write(s, e.get_size(object, e.offset, e.size), object, e.offset, e.size) != nullptr;
        StreamMemoryBlock out;
        CloseChunkStream(s, &out);
        if (ok) blobs.push_back({e.id, std::vector<uint8_t>(out.buffer, out.buffer + out.size)});
        std::free(out.buffer);
    }
    return blobs;
}

// A frame before its next siblings, those before their children, so every
// parent comes before its children.
void ListFrames(kit::Frame* first, std::vector<kit::Frame*>& list) {
    for (kit::Frame* f = first; f; f = f->next) list.push_back(f);
    for (kit::Frame* f = first; f; f = f->next)
        if (f->child) ListFrames(f->child, list);
}

template <typename T, typename U>
int32_t IndexOf(const std::vector<T*>& list, const U* item) {
    auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

FrameRecord CaptureFrame(kit::Frame* f, const std::vector<kit::Frame*>& frames) {
    FrameRecord r;
    Put(f->modelling.right, r.right);
    Put(f->modelling.up, r.up);
    Put(f->modelling.at, r.at);
    Put(f->modelling.pos, r.position);
    r.parent = f->parent ? IndexOf(frames, f->parent) : -1;
    r.matrixFlags = f->modelling.flags;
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
    if (set.HasAnimations() || set.first_word != 0 || set.second_word != 0) {
        FrameAnimationSetRecord a;
        a.firstWord = set.first_word;
        a.secondWord = set.second_word;
        a.hasAnimations = set.HasAnimations();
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
    r.noAutoMipmaps = t.image && !t.auto_mipmap;
    r.name = t.name;
    r.mask = t.mask;
    return r;
}

GeometryRecord CaptureGeometry(const kit::Geometry& g) {
    GeometryRecord r;
    r.flags = g.flags & ~0x00FF0000u;
    r.texCoordSets = static_cast<uint32_t>(g.num_tex_sets);
    r.triangleCount = g.num_triangles;
    r.vertexCount = g.num_vertices;
    r.surface[0] = g.surface.ambient;
    r.surface[1] = g.surface.specular;
    r.surface[2] = g.surface.diffuse;
    if (r.HasVertexData()) {
        if (r.flags & kGeoPrelit)
            for (const kit::Rgba& c : g.prelit) r.prelit.insert(r.prelit.end(), {c.r, c.g, c.b, c.a});
        for (int set = 0; set < g.num_tex_sets; ++set) {
            r.texCoords.emplace_back();
            for (const kit::TexCoord& uv : g.tex_coords[static_cast<size_t>(set)])
                r.texCoords.back().insert(r.texCoords.back().end(), {uv.u, uv.v});
        }
        for (const kit::Triangle& t : g.triangles) r.triangles.push_back({{t.v[0], t.v[1], t.v[2]}, t.material});
        r.triangleCount = static_cast<int32_t>(r.triangles.size());
    }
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
    std::vector<const kit::Material*> distinct;
    for (const kit::Material* m : g.materials.slots) {
        int32_t index = IndexOf(distinct, m);
        if (index < 0) {
            index = static_cast<int32_t>(distinct.size());
            distinct.push_back(m);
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
        for (const kit::Mesh& m : g.meshes->meshes) {
            // The list index of the mesh's material, 0 when it is not there.
            int slot = m.material ? g.materials.Find(m.material) : m.material_index;
            set.meshes.push_back({static_cast<uint32_t>(slot >= 0 && slot < g.materials.Count() ? slot : 0), m.indices});
        }
        r.meshSet = std::move(set);
    }
    if (g.skin) {
        SkinRecord s;
        s.boneCount = static_cast<uint32_t>(g.skin->num_bones);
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
        for (const auto& s : g.collision->splits)
            c.splits.push_back({uint32_t(s.axis) * 4 << 16 | uint32_t(s.left_type) << 8 | s.right_type,
                                uint32_t(s.left_index) << 16 | s.right_index, s.left_max, s.right_min});
        for (const auto& leaf : g.collision->leaves) c.leaves.push_back(uint32_t(leaf.count) << 16 | leaf.first);
        c.map = g.collision->map;
        r.collision = std::move(c);
    }
    r.userData = CaptureUserData(g.user_data);
    r.otherPlugins = CaptureOtherPlugins(&g, {kPluginMeshSet, kPluginCollision, kPluginSkin, kPluginUserData});
    return r;
}

}  // namespace

bool CaptureClump(kit::Clump* clump, ClumpRecord& r) {
    r = {};
    if (!clump || !clump->frame) return BadData("a clump without a root frame cannot be written");
    std::vector<kit::Frame*> frames{clump->frame};
    if (clump->frame->child) ListFrames(clump->frame->child, frames);
    for (kit::Frame* f : frames) r.frames.push_back(CaptureFrame(f, frames));
    std::vector<kit::Geometry*> geometries;
    for (kit::Atomic* a : clump->atomics)
        if (a->geometry && IndexOf(geometries, a->geometry) < 0) geometries.push_back(a->geometry);
    for (kit::Geometry* g : geometries) r.geometries.push_back(CaptureGeometry(*g));
    for (kit::Atomic* a : clump->atomics) {
        AtomicRecord ar;
        ar.frame = IndexOf(frames, a->frame);
        ar.geometry = IndexOf(geometries, a->geometry);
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

kit::Animation* BuildAnimation(const AnimationRecord& r) {
    kit::Animation* a = kit::Animation::Create(r.scheme, static_cast<int>(r.keyframes.size()), r.flags, r.duration);
    if (!a) {
        kit::SetError(kit::kHierarchyPluginId, 2);
        RecordModelErrorf(kErrBadData, "no interpolation scheme %d", r.scheme);
        return nullptr;
    }
    for (size_t i = 0; i < r.keyframes.size(); ++i) {
        const KeyframeRecord& k = r.keyframes[i];
        kit::Keyframe& out = a->keyframes[i];
        bool named = k.previous >= 0 && static_cast<size_t>(k.previous) < r.keyframes.size();
        out.prev = named ? &a->keyframes[static_cast<size_t>(k.previous)] : nullptr;
        out.time = k.time;
        out.q = {k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3]};
        out.t = Vec(k.translation);
    }
    return a;
}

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

int32_t RegisterAtomicNamePlugin() { return AtomicNameSlot::Attach(kPluginAtomicName); }

kit::Atomic* SetAtomicName(kit::Atomic* atomic, const char* text) {
    if (!atomic || !text || !*text || !AtomicNameSlot::Get(atomic, kPluginAtomicName)) return nullptr;
    AtomicNameSlot::Set(atomic, kPluginAtomicName, text);
    return atomic;
}

const char* GetAtomicName(const kit::Atomic* atomic) {
    std::string** name = atomic ? AtomicNameSlot::Get(atomic, kPluginAtomicName) : nullptr;
    return name && *name ? (*name)->c_str() : nullptr;
}

kit::Clump* BuildClump(const ClumpRecord& record) {
    // A record made elsewhere passes through the writer and the reader, which
    // check what the builder relies on.
    ChunkStream* out = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
    bool written = WriteClumpChunk(out, record);
    StreamMemoryBlock bytes;
    CloseChunkStream(out, &bytes);
    ClumpRecord checked;
    bool ok = false;
    if (written) {
        StreamMemoryBlock in{bytes.buffer, bytes.size};
        ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamRead, &in);
        uint32_t size = 0;
        ok = SeekChunkOfType(s, kChunkClump, &size, nullptr) && ReadClumpChunk(s, checked);
        CloseChunkStream(s);
    }
    std::free(bytes.buffer);
    return ok ? BuildCheckedClump(checked) : nullptr;
}

kit::Clump* LoadClumpFromStream(ChunkStream* stream) {
    ClumpRecord record;
    if (!ReadClumpChunk(stream, record)) return nullptr;
    return BuildCheckedClump(record);
}

kit::Clump* SaveClumpToStream(kit::Clump* clump, ChunkStream* stream) {
    ClumpRecord record;
    return CaptureClump(clump, record) && WriteClumpChunk(stream, record) ? clump : nullptr;
}

uint32_t MeasureClumpChunk(kit::Clump* clump) {
    ClumpRecord record;
    return CaptureClump(clump, record) ? MeasureClumpRecord(record) : 0;
}

kit::Animation* LoadAnimationFromStream(ChunkStream* stream) {
    AnimationRecord record;
    if (!ReadAnimationChunk(stream, record)) return nullptr;
    return BuildAnimation(record);
}

kit::Animation* LoadAnimationFile(const std::string& path) {
    AnimationRecord record;
    if (!ReadAnimationRecordFile(path, record)) return nullptr;
    return BuildAnimation(record);
}

bool WriteAnimationToStream(const kit::Animation* animation, ChunkStream* stream) {
    if (!animation) return false;
    AnimationRecord record;
    CaptureAnimation(*animation, record);
    return WriteAnimationChunk(stream, record);
}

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
