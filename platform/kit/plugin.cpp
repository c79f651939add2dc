/*
 * Keeps an ordered plug-in table for each object kind and hands out offsets into the data block
 * its objects carry. Attach reserves room by growing data_size_; Construct later allocates a block
 * of that size and runs the constructors. Because At tests a range against the block's real size,
 * Destruct and Copy can pass over plug-ins whose bytes an older object lacks.
 */
#include "kit/plugin.h"

#include <cstddef>

namespace kit {

// Rounds up to whole 64-bit words and zeroes them: 12 bytes take 2 words.
void PluginData::Allocate(int32_t bytes) { words_.assign(static_cast<std::size_t>(bytes + 7) / 8, 0); }

void* PluginData::At(int32_t offset, int32_t size) {
    // Both values are widened before the addition, so their sum cannot overflow int32_t.
    if (offset < 0 || size < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(size) > words_.size() * 8)
        return nullptr;
    return reinterpret_cast<unsigned char*>(words_.data()) + offset;
}

const void* PluginData::At(int32_t offset, int32_t size) const {
    return const_cast<PluginData*>(this)->At(offset, size);
}

int32_t PluginRegistry::Attach(uint32_t id, int32_t size, PluginConstructor ctor, PluginDestructor dtor,
                               PluginCopier copy) {
    if (Find(id) || size < 0) return -1;
    PluginEntry e;
    e.id = id;
    e.offset = data_size_;
    e.size = size;
    e.constructor = ctor;
    e.destructor = dtor;
    e.copier = copy;
    // The next offset stays 8-byte aligned: a size of 12 at offset 0 puts the next plug-in at 16,
    // while e.size remains 12.
    data_size_ += (size + 7) / 8 * 8;
    entries_.push_back(e);
    return e.offset;
}

PluginEntry* PluginRegistry::FindMutable(uint32_t id) {
    for (PluginEntry& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

const PluginEntry* PluginRegistry::Find(uint32_t id) const { return const_cast<PluginRegistry*>(this)->FindMutable(id); }

int32_t PluginRegistry::SetStreamHandlers(uint32_t id, PluginStreamRead read, PluginStreamWrite write,
                                          PluginStreamSize size) {
    PluginEntry* e = FindMutable(id);
    if (!e) return -1;
    e->read = read;
    e->write = write;
    e->get_size = size;
    return e->offset;
}

bool PluginRegistry::SetAlwaysHandler(uint32_t id, PluginStreamAlways handler) {
    PluginEntry* e = FindMutable(id);
    if (!e) return false;
    e->always = handler;
    return true;
}

bool PluginRegistry::SetRightsHandler(uint32_t id, PluginStreamRights handler) {
    PluginEntry* e = FindMutable(id);
    if (!e) return false;
    e->rights = handler;
    return true;
}

bool PluginRegistry::CallRights(uint32_t id, void* object, uint32_t extra) const {
    const PluginEntry* e = Find(id);
    if (!e || !e->rights) return false;
    return e->rights(object, e->offset, e->size, extra) != 0;
}

void PluginRegistry::Construct(void* object, PluginData& data) const {
    data.Allocate(data_size_);
    for (const PluginEntry& e : entries_)
        if (e.constructor) e.constructor(object, e.offset, e.size);
}

void PluginRegistry::Destruct(void* object, PluginData& data) const {
    // Reverse order lets a destructor still use the data of plug-ins attached before its own.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->destructor && data.At(it->offset, it->size)) it->destructor(object, it->offset, it->size);
}

void PluginRegistry::Copy(void* dst, PluginData& dst_data, const void* src) const {
    for (const PluginEntry& e : entries_)
        if (e.copier && dst_data.At(e.offset, e.size)) e.copier(dst, src, e.offset, e.size);
}

void PluginRegistry::Clear() {
    entries_.clear();
    // Offsets start from 0 again, so blocks laid out under the old table no longer match.
    data_size_ = 0;
}

PluginRegistry& Registry(ObjectKind kind) {
    // Built on the first call, so start-up code in other files can attach plug-ins whatever the
    // initialisation order.
    static PluginRegistry registries[static_cast<int>(ObjectKind::Count)];
    return registries[static_cast<int>(kind)];
}

}  // namespace kit
