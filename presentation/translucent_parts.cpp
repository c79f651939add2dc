// Translucent model parts drawn after the world, sorted by distance.
#include "presentation/translucent_parts.h"

#include "battlefield/mini_data.h"
#include "environment/environment.h"
#include "environment/static_models.h"
#include "gfx/kit_render.h"
#include "kit/camera.h"
#include "kit/clump.h"
#include "kit/geometry.h"
#include "kit/texture.h"

// Decides at draw time whether a model part is dropped, drawn at once or put off, and later draws
// the put-off ones in order. SortingRender, once installed as an atomic's drawing handler, makes
// that choice. It queues only atomics found in g_registry, so registering a part and installing
// the handler are separate steps and deferral needs both. AlphaSortRenderDeferred then empties the
// queue. Both lists own their nodes but not the atomics, which must outlive their entries.
uint32_t AlphaSortCulledCount = 0;
uint32_t AlphaSortDrawnAtOnceCount = 0;

namespace {

struct RegistryNode {
    kit::Atomic* atomic;
    RegistryNode* next;
};

struct DeferredNode {
    kit::Atomic* atomic;
    float distanceSq;
    DeferredNode* next;
};

// Level-of-detail parts carry 22000 + their band in their first user data.
constexpr int kLodPartThousands = 22;

RegistryNode* g_registry = nullptr;
int g_registryCount = 0;
DeferredNode* g_deferred = nullptr;

bool InRegistry(const kit::Atomic* atomic) {
    for (const RegistryNode* n = g_registry; n; n = n->next)
        if (n->atomic == atomic) return true;
    return false;
}

// Looks at the fourth byte of each four-byte pixel and stops at the first alpha below 255.
bool ImageHasTranslucentTexel(const kit::Texture* texture) {
    // A texture without an image counts as opaque.
    if (!texture || !texture->image) return false;
    // Pixels the drawing let go of leave their alpha flag.
    if (texture->image->pixels.empty()) return texture->image->has_alpha;
    const std::vector<uint8_t>& pixels = texture->image->pixels;
    for (size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] < 255) return true;
    return false;
}

// Vertex alpha counts only when the prelit flag is set. The texel scan comes last for each
// material, so a translucent colour spares it.
bool HasTransparency(const kit::Geometry& g) {
    if (g.flags & kit::kGeometryPrelit)
        for (size_t i = g.prelit.size(); i-- > 0;)
            if (g.prelit[i].a < 255) return true;
    for (int m = 0; m < g.materials.Count(); ++m) {
        const kit::Material* material = g.materials.Get(m);
        if (!material) continue;
        if (material->color.a < 255) return true;
        if (ImageHasTranslucentTexel(material->texture)) return true;
    }
    return false;
}

// Prefers the camera now being rendered through, so distances match the view on screen. Outside a
// camera update the environment's camera stands in.
kit::V3d CameraPosition() {
    gfx::KitRenderer* renderer = gfx::KitRenderer::Current();
    kit::Camera* camera = renderer ? renderer->UpdatingCamera() : nullptr;
    if (camera && camera->frame) return camera->frame->GetLTM().pos;
    float x = 0, y = 0, z = 0;
    GetEnvironmentCamera(&x, &y, &z);
    return {x, y, z};
}

// Returns 0 when there is no geometry or no integer data, which SortingRender reads as a part
// without a distance band.
int FirstUserDataInt(const kit::Atomic& atomic) {
    if (!atomic.geometry) return 0;
    const kit::UserDataArray* first = atomic.geometry->user_data.Get(0);
    return first && first->format == kit::UserDataFormat::Int ? first->GetInt(0) : 0;
}

// Farthest first; a new node goes before nodes of equal distance.
void Defer(kit::Atomic* atomic, float distanceSq) {
    // Walks the links rather than the nodes, so inserting at the head, middle or tail is the same
    // assignment. With 900, 400 and 100 queued, 500 stops at the link to 400.
    DeferredNode** at = &g_deferred;
    while (*at && (*at)->distanceSq > distanceSq) at = &(*at)->next;
    *at = new DeferredNode{atomic, distanceSq, *at};
}

kit::Atomic* SortingRender(kit::Atomic* atomic) {
    // Tested on each draw, so switching it takes effect without installing handlers again. When it
    // is off, band culling and the tallies are skipped too.
    if (!TreeAlphaSort) return kit::DefaultAtomicRender(atomic);
    const bool registered = InRegistry(atomic);
    const kit::V3d centre = atomic->GetWorldBoundingSphere().center;
    const kit::V3d eye = CameraPosition();
    const float dx = centre.x - eye.x, dy = centre.y - eye.y, dz = centre.z - eye.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const int tag = FirstUserDataInt(*atomic);
    // A tag of 22003 gives 22 by division and band 3 by remainder. Culling comes before deferral,
    // so a part outside its band never enters the list.
    if (tag / 1000 == kLodPartThousands && !IsInDistanceBand(d2, tag % 10)) {
        ++AlphaSortCulledCount;
        return atomic;
    }
    if (registered) {
        Defer(atomic, d2);
        return atomic;
    }
    ++AlphaSortDrawnAtOnceCount;
    return kit::DefaultAtomicRender(atomic);
}

kit::Atomic* PassThroughRender(kit::Atomic* atomic) { return kit::DefaultAtomicRender(atomic); }

kit::Atomic* RegisterAtomic(kit::Atomic* atomic, void*) {
    AlphaSortAddAtomic(atomic);
    return atomic;
}

kit::Atomic* RegisterTranslucent(kit::Atomic* atomic, void*) {
    if (atomic->geometry && HasTransparency(*atomic->geometry)) AlphaSortAddAtomic(atomic);
    return atomic;
}

kit::Atomic* InstallCallback(kit::Atomic* atomic, void* data) {
    const kit::AtomicRenderCallback callback = *static_cast<kit::AtomicRenderCallback*>(data);
    // An atomic with the kit's level-of-detail drawing keeps it: the slot is
    // chosen first, then our drawing runs in place of the one it saved.
    if (atomic->lod) atomic->lod->saved_render = callback;
    else atomic->SetRenderCallback(callback);
    return atomic;
}

}  // namespace

void AlphaSortAddAtomic(kit::Atomic* atomic) {
    if (!atomic) return;
    // Duplicates are not filtered: adding an atomic twice makes two nodes and counts two.
    g_registry = new RegistryNode{atomic, g_registry};
    ++g_registryCount;
}

void AlphaSortAddAllAtomics(kit::Clump* clump) {
    if (clump) clump->ForAllAtomics(RegisterAtomic, nullptr);
}

void AlphaSortAddTranslucentAtomics(kit::Clump* clump) {
    if (clump) clump->ForAllAtomics(RegisterTranslucent, nullptr);
}

void AlphaSortSetRenderCallback(kit::Clump* clump, bool deferred) {
    if (!clump) return;
    kit::AtomicRenderCallback callback = deferred ? SortingRender : PassThroughRender;
    clump->ForAllAtomics(InstallCallback, &callback);
}

void AlphaSortRenderDeferred() {
    while (DeferredNode* node = g_deferred) {
        // Calls the default drawing directly, not SortingRender, which could queue the part again.
        kit::DefaultAtomicRender(node->atomic);
        g_deferred = node->next;
        delete node;
    }
}

// Parts already deferred stay queued, since they have nodes of their own.
void AlphaSortFreeRegistry() {
    while (RegistryNode* node = g_registry) {
        g_registry = node->next;
        delete node;
    }
    g_registryCount = 0;
}

int AlphaSortRegisteredCount() { return g_registryCount; }
bool AlphaSortIsRegistered(const kit::Atomic* atomic) { return InRegistry(atomic); }

int AlphaSortDeferredCount() {
    int n = 0;
    for (const DeferredNode* node = g_deferred; node; node = node->next) ++n;
    return n;
}
