/*
 * Manages atomics, clumps and the level-of-detail drawing that swaps an atomic's geometry by
 * depth. Atomics and LOD slots each hold their own geometry reference, while an atomic and its
 * clump point at each other and must be linked and unlinked together. When a record is installed,
 * LodAtomicRender takes over the render callback, picks a slot, then passes on to the drawing
 * saved in the record.
 */
#include "kit/clump.h"

#include <algorithm>
#include <cmath>

#include "kit/world.h"

namespace kit {
namespace {
AtomicRenderCallback g_default_renderer = nullptr;
DepthOfPoint g_depth_source = nullptr;
}  // namespace

void SetDefaultAtomicRenderer(AtomicRenderCallback renderer) { g_default_renderer = renderer; }

Atomic* DefaultAtomicRender(Atomic* atomic) { return g_default_renderer ? g_default_renderer(atomic) : atomic; }

LevelOfDetail::~LevelOfDetail() {
    for (Geometry*& g : slots)
        if (g) {
            g->Release();
            g = nullptr;
        }
}

// With a far range of 50 the scale is 0.2, so depth 12 gives 2.4 and slot 2, and depths from 45 up
// give slot 9. Clamping before the cast keeps huge values from overflowing the int.
int LodSlotForDepth(float depth, float scale) {
    float s = depth * scale;
    if (!(s > 0)) return 0;  // negative and NaN
    if (s >= kLodSlots - 1) return kLodSlots - 1;
    return static_cast<int>(s);
}

Atomic* Atomic::Create() {
    Atomic* a = new Atomic();
    Registry(kKind).Construct(a, a->plugin);
    return a;
}

Atomic::~Atomic() = default;

void Atomic::Destroy(Atomic* atomic) {
    if (!atomic) return;
    if (atomic->clump) atomic->clump->RemoveAtomic(atomic);
    // Plug-in destructors run while the geometry and LOD record are still alive, so they may read
    // them.
    Registry(kKind).Destruct(atomic, atomic->plugin);
    atomic->lod.reset();
    if (atomic->geometry) atomic->geometry->Release();
    delete atomic;
}

Atomic* Atomic::SetFrame(Frame* f) {
    // Watchers above both the old and the new frame are told, since the atomic leaves one tree and
    // enters the other.
    if (frame) frame->TellWatchers();
    frame = f;
    if (frame) frame->TellWatchers();
    return this;
}

Atomic* Atomic::SetGeometry(Geometry* g) {
    // Referenced before the release, so setting the same geometry again cannot free it.
    if (g) g->AddRef();
    if (geometry) geometry->Release();
    geometry = g;
    // Forces a new sphere: another geometry could reuse the old address with an equal revision.
    sphere_geometry_ = nullptr;
    if (frame) frame->TellWatchers();
    return this;
}

AtomicRenderCallback Atomic::SetRenderCallback(AtomicRenderCallback callback) {
    AtomicRenderCallback old = render_callback;
    render_callback = callback ? callback : DefaultAtomicRender;
    return old;
}

const Sphere& Atomic::GetBoundingSphere() {
    if (!geometry) {
        sphere_ = Sphere{};
    } else if (sphere_geometry_ != geometry || sphere_revision_ != geometry->revision) {
        // The geometry must have at least one morph target here.
        const MorphTarget& mt = geometry->morph_targets.front();
        // Computed here, not stored: the morph target keeps the sphere its
        // file gave, and writes it back unchanged.
        sphere_ = mt.positions.empty() ? mt.bounding : SphereAround(mt.positions);
        sphere_geometry_ = geometry;
        sphere_revision_ = geometry->revision;
    }
    return sphere_;
}

Sphere Atomic::GetWorldBoundingSphere() {
    Sphere s = GetBoundingSphere();
    if (!frame) return s;
    const Matrix& m = frame->GetLTM();
    // The largest scale keeps the sphere big enough under uneven scaling: scales 1, 2 and 3 turn
    // radius 2 into 6.
    float scale = std::max({glm::length(m.right), glm::length(m.up), glm::length(m.at)});
    return Sphere{TransformPoint(m, s.center), s.radius * scale};
}

void Atomic::SetLod(std::unique_ptr<LevelOfDetail> record) {
    // Read before the old record is destroyed by the move. Taking its saved drawing, not the
    // current callback, keeps LodAtomicRender from being saved as its own successor.
    AtomicRenderCallback saved = lod ? lod->saved_render : render_callback;
    lod = std::move(record);
    // A null record removes level of detail and puts the saved drawing back.
    if (!lod) {
        render_callback = saved ? saved : DefaultAtomicRender;
        return;
    }
    lod->saved_render = saved;
    lod->installed = 1;
    render_callback = LodAtomicRender;
}

bool Atomic::SetLodGeometry(int slot, Geometry* g) {
    if (slot < 0 || slot >= kLodSlots) return false;
    EnsureLod();
    if (g) g->AddRef();
    if (lod->slots[slot]) lod->slots[slot]->Release();
    lod->slots[slot] = g;
    return true;
}

bool Atomic::SetLodRange(float range) {
    if (!(range > 0)) return false;
    EnsureLod();
    lod->far_range = range;
    lod->scale = 10.0f / range;
    return true;
}

bool Atomic::SelectLodForDepth(float depth) {
    if (!lod) return geometry != nullptr;
    Geometry* g = lod->slots[LodSlotForDepth(depth, lod->scale)];
    if (!g) return false;
    // Skipped when unchanged, which keeps the cached sphere and spares the frame's watchers a call
    // on every draw.
    if (g != geometry) SetGeometry(g);
    return true;
}

void SetLodDepthSource(DepthOfPoint source) { g_depth_source = source; }

Atomic* LodAtomicRender(Atomic* atomic) {
    float depth = 0;
    if (g_depth_source && atomic->frame) depth = g_depth_source(atomic->frame->GetLTM().pos);
    if (!atomic->SelectLodForDepth(depth)) return atomic;
    AtomicRenderCallback saved = atomic->lod ? atomic->lod->saved_render : nullptr;
    // The second test prevents endless recursion if the saved handler is this function.
    if (saved && saved != LodAtomicRender) return saved(atomic);
    return atomic;
}

Clump* Clump::Create() {
    Clump* c = new Clump();
    Registry(kKind).Construct(c, c->plugin);
    return c;
}

void Clump::Destroy(Clump* clump) {
    if (!clump) return;
    if (clump->world) clump->world->RemoveClump(clump);
    Registry(kKind).Destruct(clump, clump->plugin);
    std::vector<Atomic*> atomics;
    // Emptying the list and clearing each back pointer stops Atomic::Destroy from calling
    // RemoveAtomic during the loop. The frames go last, so atomics never outlive them here.
    atomics.swap(clump->atomics);
    for (Atomic* a : atomics) {
        a->clump = nullptr;
        Atomic::Destroy(a);
    }
    Frame::DestroyHierarchy(clump->frame);
    delete clump;
}

Clump* Clump::AddAtomic(Atomic* a) {
    if (!a || a->clump == this) return this;
    if (a->clump) a->clump->RemoveAtomic(a);
    atomics.insert(atomics.begin(), a);
    a->clump = this;
    return this;
}

Clump* Clump::AddAtomics(const std::vector<Atomic*>& list) {
    std::vector<Atomic*> fresh;
    for (Atomic* a : list) {
        if (!a || a->clump == this) continue;
        if (a->clump) a->clump->RemoveAtomic(a);
        // Set at once, so a duplicate later in the list is skipped.
        a->clump = this;
        fresh.push_back(a);
    }
    // Reversed to match repeated front insertion: adding A, B before C gives B, A, C.
    atomics.insert(atomics.begin(), fresh.rbegin(), fresh.rend());
    return this;
}

Clump* Clump::RemoveAtomic(Atomic* a) {
    auto it = std::find(atomics.begin(), atomics.end(), a);
    if (it != atomics.end()) {
        atomics.erase(it);
        a->clump = nullptr;
    }
    return this;
}

Clump* Clump::ForAllAtomics(AtomicCallback callback, void* data) {
    // Only pointers are copied, so the callback may unlink atomics but must not destroy one still
    // to be visited.
    std::vector<Atomic*> copy = atomics;  // the callback may change the list
    for (Atomic* a : copy)
        if (!callback(a, data)) break;
    return this;
}

}  // namespace kit
