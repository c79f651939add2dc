// The kit's own plug-ins in attachment order, and skinned-drawing set-up.
#include "kit/clump.h"
#include "kit/plugin.h"

namespace kit {
namespace {

// Skinned drawing needs the geometry's skin; the atomic records the skin
// plug-in as its drawing set-up (written back as its render rights).
int32_t SetupSkinnedAtomic(void* object, int32_t, int32_t) {
    Atomic* a = static_cast<Atomic*>(object);
    if (a->geometry && a->geometry->skin) a->render_plugin_id = kPluginSkin;
    return 1;
}

int32_t SkinRights(void* object, int32_t offset, int32_t size, uint32_t extra) {
    Atomic* a = static_cast<Atomic*>(object);
    SetupSkinnedAtomic(object, offset, size);
    if (a->render_plugin_id == kPluginSkin) a->render_plugin_data = extra;
    return 1;
}

bool Ensure(ObjectKind kind, uint32_t id) {
    PluginRegistry& r = Registry(kind);
    return r.Find(id) || r.Attach(id, 0, nullptr, nullptr, nullptr) >= 0;
}

}  // namespace

bool AttachStandardPlugins() {
    bool ok = true;
    // Core of the kit.
    ok &= Ensure(ObjectKind::Atomic, kPluginRenderRights);
    ok &= Ensure(ObjectKind::Geometry, kPluginMeshSet);
    ok &= Ensure(ObjectKind::Geometry, kPluginNativeData);
    // Then in the start-up order: collision, frame animation, hierarchical
    // animation, skinning, level of detail, user data.
    ok &= Ensure(ObjectKind::Geometry, kPluginCollision);
    ok &= Ensure(ObjectKind::Frame, kPluginFrameAnimation);
    ok &= Ensure(ObjectKind::Clump, kPluginFrameAnimation);
    ok &= Ensure(ObjectKind::Frame, kPluginHierarchy);
    ok &= Ensure(ObjectKind::Atomic, kPluginSkin);
    ok &= Ensure(ObjectKind::Geometry, kPluginSkin);
    ok &= Ensure(ObjectKind::Atomic, kPluginLevelOfDetail);
    ok &= Ensure(ObjectKind::Frame, kPluginUserData);
    ok &= Ensure(ObjectKind::Geometry, kPluginUserData);
    PluginRegistry& atomics = Registry(ObjectKind::Atomic);
    ok &= atomics.SetAlwaysHandler(kPluginSkin, SetupSkinnedAtomic);
    ok &= atomics.SetRightsHandler(kPluginSkin, SkinRights);
    return ok;
}

}  // namespace kit
