#pragma once
// Plug-in registry: per object kind, the plug-ins attached at start-up in
// attachment order, each with a block of data inside every object of that
// kind and optional stream handlers. The stream is the caller's own stream
// object (the model-file reader's), passed through untouched as void*.
#include <cstdint>
#include <vector>

namespace kit {

enum class ObjectKind { Frame, Clump, Atomic, Geometry, Material, Texture, Count };

// Object handlers get the object, the plug-in's data offset and size.
using PluginConstructor = void* (*)(void* object, int32_t offset, int32_t size);
using PluginDestructor = void* (*)(void* object, int32_t offset, int32_t size);
using PluginCopier = void* (*)(void* dst, const void* src, int32_t offset, int32_t size);

// Stream handlers (extension data of the model files).
// read/write return the stream, or null on failure.
using PluginStreamRead = void* (*)(void* stream, int32_t length, void* object, int32_t offset, int32_t size);
using PluginStreamWrite = void* (*)(void* stream, int32_t length, const void* object, int32_t offset, int32_t size);
// Payload size to write; 0 or less writes nothing.
using PluginStreamSize = int32_t (*)(const void* object, int32_t offset, int32_t size);
// Run after every extension chunk of the kind is read; non-zero on success.
using PluginStreamAlways = int32_t (*)(void* object, int32_t offset, int32_t size);
using PluginStreamRights = int32_t (*)(void* object, int32_t offset, int32_t size, uint32_t extra);

struct PluginEntry {
    uint32_t id = 0;
    int32_t offset = 0;
    int32_t size = 0;
    PluginConstructor constructor = nullptr;
    PluginDestructor destructor = nullptr;
    PluginCopier copier = nullptr;
    PluginStreamRead read = nullptr;
    PluginStreamWrite write = nullptr;
    PluginStreamSize get_size = nullptr;
    PluginStreamAlways always = nullptr;
    PluginStreamRights rights = nullptr;
};

// Per-object data block. Offsets are 8-byte aligned.
class PluginData {
public:
    PluginData() = default;
    PluginData(const PluginData&) = delete;
    PluginData& operator=(const PluginData&) = delete;

    void Allocate(int32_t bytes);
    // Null when the object was made before the plug-in was attached.
    void* At(int32_t offset, int32_t size = 1);
    const void* At(int32_t offset, int32_t size = 1) const;

private:
    std::vector<uint64_t> words_;
};

class PluginRegistry {
public:
    // Returns the data offset, or -1 when the id is already attached.
    int32_t Attach(uint32_t id, int32_t size, PluginConstructor ctor, PluginDestructor dtor, PluginCopier copy);
    // Returns the plug-in's data offset, or -1 when the id is not attached.
    int32_t SetStreamHandlers(uint32_t id, PluginStreamRead read, PluginStreamWrite write, PluginStreamSize size);
    bool SetAlwaysHandler(uint32_t id, PluginStreamAlways handler);
    bool SetRightsHandler(uint32_t id, PluginStreamRights handler);
    // Runs the rights handler of an id; false when there is none or it fails.
    bool CallRights(uint32_t id, void* object, uint32_t extra) const;

    const PluginEntry* Find(uint32_t id) const;
    // In attachment order.
    const std::vector<PluginEntry>& Entries() const { return entries_; }

    // Object life: allocate the block and run the constructors in
    // attachment order; destructors run in reverse order.
    // Plug-ins attached after an object was made are skipped for it.
    void Construct(void* object, PluginData& data) const;
    void Destruct(void* object, PluginData& data) const;
    void Copy(void* dst, PluginData& dst_data, const void* src) const;

    // Drops every plug-in (tests).
    void Clear();

private:
    PluginEntry* FindMutable(uint32_t id);
    std::vector<PluginEntry> entries_;
    int32_t data_size_ = 0;
};

PluginRegistry& Registry(ObjectKind kind);

// Plug-in ids of the kit's own extensions.
constexpr uint32_t kPluginRenderRights = 0x1f;
constexpr uint32_t kPluginFrameAnimation = 0x108;
constexpr uint32_t kPluginLevelOfDetail = 0x112;
constexpr uint32_t kPluginSkin = 0x116;
constexpr uint32_t kPluginCollision = 0x11d;
constexpr uint32_t kPluginHierarchy = 0x11e;
constexpr uint32_t kPluginUserData = 0x11f;
constexpr uint32_t kPluginMeshSet = 0x50e;
constexpr uint32_t kPluginNativeData = 0x510;

// Attaches the kit's plug-ins at start-up, in the kit's order, so that the
// registries list them as: frame 0x108, 0x11e, 0x11f; clump 0x108; atomic
// 0x1f, 0x116, 0x112; geometry 0x50e, 0x510, 0x11d, 0x116, 0x11f. Their data
// lives in the objects' own fields (so each takes no plug-in bytes); the
// registrations are there for the stream handlers of the model files. The
// skin plug-in's always and rights handlers set up skinned drawing. Safe to
// call again (what is attached stays); false only when a registration fails.
bool AttachStandardPlugins();

}  // namespace kit
