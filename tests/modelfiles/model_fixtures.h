#pragma once
// Model records and byte buffers shared by the model-file tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"

#include "tools/lib/model_recipe.h"
#include "modelfiles/modelfiles.h"

namespace fixtures {

// A skinned figure on a skeleton, a textured crate with level of detail and
// a collision tree, user data and frame animations.
inline const char* kFigureRecipe = R"(
frame root
frame hip parent=root pos=0,1,0 node=10
frame chest parent=hip pos=0,0.6,0 node=11
frame head parent=chest pos=0,0.4,0 node=12
frame arm parent=chest pos=0.3,0,0 node=13
frame shelf parent=root pos=2,0,0
hierarchy hip
box body frame=root size=0.6,1.6,0.3 at=0,1.2,0 color=90,110,60,255 texture=uniform skin=hip,chest
box crate frame=shelf size=1,1,1 texture=wood mask=woodmask collision lod=80
box marker frame=shelf at=0,1,0 size=0.1,0.1,0.1 hidden
userdata root tag ints=22001
userdata crate kind strings=ammo,,rifle
frameanimation arm swing keys=0,0,0;0,1,0
)";

inline modelfiles::ClumpRecord Figure() {
    modelfiles::ClumpRecord clump;
    std::string error;
    if (!modelfiles::ParseModelRecipe(kFigureRecipe, clump, error)) std::abort();
    // Payloads the recipe does not make: a mesh set and render rights of 4 bytes.
    modelfiles::GeometryRecord& crate = clump.geometries[1];
    modelfiles::MeshSetRecord set;
    set.meshes.push_back({0, {0, 2, 1, 1, 2, 3}});
    crate.meshSet = set;
    modelfiles::UserDataArrayRecord reals;
    reals.format = modelfiles::kUserDataReals;
    reals.reals = {0.5f, -2.0f};
    crate.userData.push_back(reals);
    return clump;
}

// Writes through a memory stream.
template <typename Write>
std::vector<uint8_t> WriteToMemory(Write write) {
    modelfiles::ChunkStream* s = modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamWrite, nullptr);
    bool ok = write(s);
    modelfiles::StreamMemoryBlock out;
    modelfiles::CloseChunkStream(s, &out);
    std::vector<uint8_t> bytes(out.buffer, out.buffer + out.size);
    std::free(out.buffer);
    if (!ok) bytes.clear();
    return bytes;
}

inline std::vector<uint8_t> ClumpBytes(const modelfiles::ClumpRecord& clump, bool legacy = false) {
    return WriteToMemory([&](modelfiles::ChunkStream* s) { return modelfiles::WriteClumpChunk(s, clump, legacy); });
}

// Finds the root chunk in the bytes and reads it with the given reader.
template <typename Read>
bool ReadFromMemory(std::vector<uint8_t>& bytes, uint32_t rootType, Read read) {
    modelfiles::StreamMemoryBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
    modelfiles::ChunkStream* s = modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamRead, &block);
    uint32_t size = 0;
    bool ok = modelfiles::SeekChunkOfType(s, rootType, &size, nullptr);
    if (ok) {
        modelfiles::StreamLimit fence(s, size);
        ok = fence.ok() && read(s);
    }
    modelfiles::CloseChunkStream(s);
    return ok;
}

inline bool ReadClump(std::vector<uint8_t>& bytes, modelfiles::ClumpRecord& clump) {
    return ReadFromMemory(bytes, modelfiles::kChunkClump,
                          [&](modelfiles::ChunkStream* s) { return modelfiles::ReadClumpChunk(s, clump); });
}

inline void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t GetWord(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + i]) << (8 * i);
    return v;
}

// Offset of the first chunk header of a type at or after from whose payload
// size looks sane (a linear scan; good enough for small fixtures).
inline size_t FindHeader(const std::vector<uint8_t>& bytes, uint32_t type, size_t from = 0) {
    for (size_t at = from; at + 12 <= bytes.size(); ++at)
        if (GetWord(bytes, at) == type && GetWord(bytes, at + 8) == 0x0401FFFF && GetWord(bytes, at + 4) <= bytes.size())
            return at;
    return std::string::npos;
}

inline std::unique_ptr<kit::Image> AnyImage(const std::string&) { return kit::Image::Create(2, 2); }

// Every named image exists, as a one-word file of a test format in the
// image search path, for as long as the object lives.
class TextureFolder {
public:
    explicit TextureFolder(std::initializer_list<const char*> names) {
        kit::RegisterImageFormat("tst", AnyImage);
        kit::SetImagePath(testing::TempDir());
        for (const char* name : names) std::ofstream(testing::TempDir() + "/" + name + ".tst") << "x";
    }
    ~TextureFolder() { kit::SetImagePath(""); }
    TextureFolder(const TextureFolder&) = delete;
    TextureFolder& operator=(const TextureFolder&) = delete;
};

}  // namespace fixtures
