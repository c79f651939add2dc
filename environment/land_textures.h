#pragma once
// LandTextureSet: the land textures of a world, three sizes an entry, kept
// in the world file and read from it when a tile first asks; a texture no
// tile has asked for in more than five ticks is let go again.
#include <cstdint>
#include <vector>

#include "environment/env_file.h"
#include "environment/world_layout.h"

class TextureManager;
struct ManagedTexture;

struct LandTextureEntry {
    ManagedTexture* textures[world::kTileLevels] = {};
    int32_t id = -1;
    int64_t offsets[world::kTileLevels] = {};  // absolute, at the texture's size
    int32_t idle[world::kTileLevels] = {};
    int32_t loadCount = 0;
};

class LandTextureSet {
public:
    static constexpr int kPathSize = 200;

    LandTextureSet() = default;
    ~LandTextureSet() { Clear(); }
    LandTextureSet(const LandTextureSet&) = delete;
    LandTextureSet& operator=(const LandTextureSet&) = delete;

    // Takes the block the land reader decoded. path names the world file
    // for reads on demand (null: none); version 1 reads every texture now.
    void Read(const world::Land& land, const char* path, int32_t version, TextureManager* manager);
    // The texture of an entry at a level, read on demand; none for a number
    // or level outside the table or a read that fails.
    ManagedTexture* Find(int32_t number, int32_t level);
    // Every tick: lets go of textures idle for more than five ticks.
    void Age();
    void Clear();

    int32_t Count() const { return int32_t(entries_.size()); }
    const LandTextureEntry* Entry(int32_t number) const;

private:
    ManagedTexture* ReadTexture(LandTextureEntry& entry, int level);

    char path_[kPathSize] = {};
    EnvFile file_;
    int64_t fileSize_ = 0;
    TextureManager* manager_ = nullptr;
    std::vector<LandTextureEntry> entries_;
};
