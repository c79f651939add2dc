// The land textures, read from the world file on demand.
#include "environment/land_textures.h"

#include <cstdio>

#include "environment/texture_cache.h"

void LandTextureSet::Read(const world::Land& land, const char* path, int32_t version, TextureManager* manager) {
    Clear();
    manager_ = manager;
    // A longer path is cut and then fails to open: the land goes untextured.
    if (path) std::snprintf(path_, sizeof path_, "%s", path);
    entries_.resize(land.entries.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        LandTextureEntry& e = entries_[i];
        e.id = land.entries[i].id;
        for (int l = 0; l < world::kTileLevels; ++l) {
            size_t k = i * world::kTileLevels + size_t(l);
            // The decoder found each texture, in either layout; its pixels
            // follow the 8 bytes of its size.
            e.offsets[l] = k < land.textures.size() ? land.textures[k].pixelOffset - 8 : -1;
        }
    }
    if (version != world::kOldTextureVersion) return;
    // Old files hand every texture over at load; ageing lets them go and the
    // kept offsets bring them back.
    for (LandTextureEntry& e : entries_)
        for (int l = 0; l < world::kTileLevels; ++l) e.textures[l] = ReadTexture(e, l);
}

ManagedTexture* LandTextureSet::ReadTexture(LandTextureEntry& entry, int level) {
    if (!manager_ || path_[0] == 0) return nullptr;
    if (!file_.IsOpen()) {
        if (!file_.Open(path_, "rb")) return nullptr;
        fileSize_ = file_.Seek(0, SEEK_END) ? file_.Tell() : 0;
    }
    const int64_t offset = entry.offsets[level];
    if (offset < 0 || offset + 8 > fileSize_ || !file_.Seek(long(offset), SEEK_SET)) return nullptr;
    return manager_->Load16GeneratedTexture(file_);
}

ManagedTexture* LandTextureSet::Find(int32_t number, int32_t level) {
    if (number < 0 || number >= Count() || level < 0 || level >= world::kTileLevels) return nullptr;
    LandTextureEntry& e = entries_[size_t(number)];
    if (!e.textures[level]) {
        e.textures[level] = ReadTexture(e, level);
        if (e.textures[level]) ++e.loadCount;
    }
    e.idle[level] = 0;
    return e.textures[level];
}

void LandTextureSet::Age() {
    for (LandTextureEntry& e : entries_) {
        for (int l = 0; l < world::kTileLevels; ++l) {
            if (e.idle[l] > 5 && e.textures[l]) {
                // The count is the entry's, so a sibling level still in use
                // keeps this one too.
                if (--e.loadCount <= 0) {
                    e.loadCount = 0;
                    if (manager_) manager_->Release(e.textures[l]);
                    e.textures[l] = nullptr;
                }
            }
            ++e.idle[l];
        }
    }
}

void LandTextureSet::Clear() {
    file_.Close();
    fileSize_ = 0;
    for (LandTextureEntry& e : entries_)
        for (ManagedTexture*& t : e.textures)
            if (t) {
                if (manager_) manager_->Release(t);
                t = nullptr;
            }
    entries_.clear();
    path_[0] = 0;
}

const LandTextureEntry* LandTextureSet::Entry(int32_t number) const {
    return number >= 0 && number < Count() ? &entries_[size_t(number)] : nullptr;
}
