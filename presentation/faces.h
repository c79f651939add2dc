#pragma once
// Face and skin textures of the unit models. The model files name shared
// texture names; before a model is parsed its bytes are read into memory
// and those names rewritten to the army's uniform and the unit's face.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/face_textures.h"

class soldier;
namespace modelfiles { struct StreamMemoryBlock; }


// The image of a unit's model file at level 0-9 with its skin and face
// names patched: a std::malloc'd buffer of file length + 20 bytes, the
// block's size the same (ReadDffClumpFromMemory frees it). False, with the
// block untouched, when the file cannot be read.
bool BuildFaceSkinModelImage(int32_t model, const soldier& unit, modelfiles::StreamMemoryBlock* image, int level);

// The same in two steps: the image named (the skin counter counts it),
// then built. While unit models are in play the file's bytes are kept, so
// that the name's text tells the image apart from every other.
struct FaceSkinImageName {
    const std::vector<uint8_t>* file = nullptr;  // the file's bytes
    int cache = -1;                              // the model's name offsets
    int level = 0;
    const char* skinBase = nullptr;
    std::string skin, face;                      // the names patched in
    std::string text;                            // path, skin and face
};
// False, the file reported missing where it is, when it cannot be read.
bool NameFaceSkinModelImage(int32_t model, const soldier& unit, int level, FaceSkinImageName& name);
bool BuildNamedImage(const FaceSkinImageName& name, modelfiles::StreamMemoryBlock* image);

// The model files' bytes kept while unit models are in play are let go.
void ForgetModelFiles();

// Of the n bytes compared with text, how many remain from the first one
// that differs on (0 when all n match).
int mismatch_length(const char* text, const uint8_t* bytes, int n);
// The cache index of a model number's name offsets, -1 when none.
int find_cached_model(int32_t model);

// Set by every battle build: skins follow the group type's uniform value
// rather than the counter.
void SetSkinSelectionFlag(bool set);
bool SkinSelectionFlag();
// Counts the level-9 images built; picks skins while the flag is clear.
int32_t SkinCounter();
void SetSkinCounter(int32_t value);
// Tests start with no cached offsets, counter 0 and the flag clear.
void ResetFaceSkinStateForTest();
