// The game's own atomic-name plug-in: a name kept with each atomic.
#include <string>

#include "kit/kit.h"
#include "modelfiles/model_kit.h"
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

}  // namespace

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

void StoreAtomicName(kit::Atomic* atomic, const std::string& name) { AtomicNameSlot::Set(atomic, kPluginAtomicName, name); }

}  // namespace modelfiles
