// Face and skin textures of the unit models.
#include "presentation/faces.h"
#include "presentation/unit_models.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "battlefield/data_base.h"
#include "core/missing_files.h"
#include "modelfiles/chunk_stream.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "win/paths.h"

namespace {

constexpr char FaceBase[] = "Qv_face_export";
constexpr int NameLength = 14;  // every base name
constexpr int Levels = 10;
constexpr int UniformPosition = 18;  // of a group type
constexpr int32_t FirstLargeModel = 10000;
constexpr char LevelLetters[Levels + 1] = "\0mnopqrstu";

const char* SkinBase(int32_t army) {
    switch (army) {
    case 0: return "us_skin_export";
    case 1: return "br_skin_export";
    case 2: return "cd_skin_export";
    case 3: return "fr_skin_export";
    default: return "ge_skin_export";
    }
}

// Where the names lie in one file: found once, checked on every reuse.
struct NameOffsets {
    bool searched = false;
    long length = 0;
    const char* skinBase = nullptr;  // the army's name searched for
    std::vector<uint32_t> skins, faces;
};
struct CachedModel {
    int32_t model = 0;
    NameOffsets levels[Levels];
};

std::vector<CachedModel> g_cache;
int32_t g_skinCounter = 0;
bool g_skinSelection = false;

// Every start of the name's NameLength characters; the model files are long
// and hold few of its first letter, so memchr finds the candidates.
std::vector<uint32_t> FindAll(const uint8_t* bytes, uint32_t length, const char* name) {
    std::vector<uint32_t> found;
    if (length < NameLength) return found;
    const uint8_t* const last = bytes + (length - NameLength);
    for (const uint8_t* at = bytes; at <= last; ++at) {
        at = static_cast<const uint8_t*>(std::memchr(at, static_cast<uint8_t>(name[0]), static_cast<size_t>(last - at) + 1));
        if (!at) break;
        if (std::memcmp(at + 1, name + 1, NameLength - 1) == 0) found.push_back(static_cast<uint32_t>(at - bytes));
    }
    return found;
}

// The base name with its end replaced by the variant's digits, and its NUL.
// A two-digit skin replaces the last two characters; a two-digit face the
// last character and the NUL, so its name grows by one.
std::string VariantName(const char* base, int variant, bool face) {
    std::string name(base);
    if (face && variant == 0) return name;  // "t": the shared name
    const std::string digits = std::to_string(variant);
    const size_t keep = digits.size() > 1 && !face ? NameLength - 2 : NameLength - 1;
    return name.substr(0, keep) + digits;
}

// Written only where the whole name with its NUL lies inside the file.
void Patch(uint8_t* bytes, uint32_t length, const std::vector<uint32_t>& at, const std::string& name) {
    const uint32_t n = static_cast<uint32_t>(name.size()) + 1;
    for (uint32_t offset : at)
        if (offset <= length && n <= length - offset) std::memcpy(bytes + offset, name.c_str(), n);
}

int32_t UniformOf(const full_group* group) {
    if (!group || !Group_data_base || group->type_row < 0 || group->type_row >= Group_data_base->count) return 0;
    return Group_data_base->rows[group->type_row][UniformPosition];
}

int CacheIndex(int32_t model) {
    const int found = find_cached_model(model);
    if (found >= 0) return found;
    g_cache.push_back(CachedModel{model, {}});
    return static_cast<int>(g_cache.size()) - 1;
}

bool StillThere(const uint8_t* bytes, uint32_t length, const std::vector<uint32_t>& at, const char* name) {
    for (uint32_t offset : at)
        if (offset + NameLength > length || mismatch_length(name, bytes + offset, NameLength) != 0) return false;
    return true;
}

// The model files' bytes by path while unit models are in play: each
// change of a man's model reads the same few files again, and they do not
// change under a battle.
std::map<std::string, std::vector<uint8_t>> g_files;
std::vector<uint8_t> g_read;

// The whole file; null when it cannot be read or is too long for an image
// (a file the buffer's size cannot hold is no model).
const std::vector<uint8_t>* ModelFile(const std::string& path) {
    const bool keep = UnitModelsInPlay();
    if (keep)
        if (auto found = g_files.find(path); found != g_files.end()) return &found->second;
    FILE* f = win::FOpen(path, "rb");
    if (!f) {
        // Logged once, with no box and no second try: every man who takes
        // the model asks again, and each of its coarser levels, and a box
        // at each ask would hold the one loop that runs the battle's tick.
        // The caller falls back to the plain file, then to the default man.
        ReportMissingFile("model", path);
        return nullptr;
    }
    std::fseek(f, 0, SEEK_END);
    const long length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    bool read = length > 0 && length <= 0x7FFFFFFF - 20;
    if (read) {
        g_read.resize(static_cast<size_t>(length));
        read = std::fread(g_read.data(), 1, g_read.size(), f) == g_read.size();
    }
    std::fclose(f);
    if (!read) return nullptr;
    if (!keep) return &g_read;
    return &g_files.emplace(path, g_read).first->second;
}

}  // namespace

void ForgetModelFiles() {
    g_files.clear();
    g_read = {};
}

int mismatch_length(const char* text, const uint8_t* bytes, int n) {
    for (int i = 0; i < n; ++i)
        if (static_cast<uint8_t>(text[i]) != bytes[i]) return n - i;
    return 0;
}

int find_cached_model(int32_t model) {
    for (size_t i = 0; i < g_cache.size(); ++i)
        if (g_cache[i].model == model) return static_cast<int>(i);
    return -1;
}

void SetSkinSelectionFlag(bool set) { g_skinSelection = set; }
bool SkinSelectionFlag() { return g_skinSelection; }
int32_t SkinCounter() { return g_skinCounter; }
void SetSkinCounter(int32_t value) { g_skinCounter = value; }

void ResetFaceSkinStateForTest() {
    // The shared levels were read from images of the old state.
    ReleaseUnitModelLevels();
    g_cache.clear();
    g_skinCounter = 0;
    g_skinSelection = false;
}

bool NameFaceSkinModelImage(int32_t model, const soldier& unit, int level, FaceSkinImageName& name) {
    if (level < 0 || level >= Levels) return false;
    const full_group* group = group_at(unit.group);
    int skin = 0;
    if (g_skinSelection)
        skin = UniformOf(group) % 100;
    else
        skin = g_skinCounter % (model < FirstLargeModel ? 4 : 6);
    if (skin < 0) skin = -skin;
    const char* skinBase = SkinBase(group ? group->army_code : -1);
    const int face = unit.anim.face_variant >= 0 ? unit.anim.face_variant % MostFaceTextures : 0;
    const int index = CacheIndex(model);

    const char* folder = model >= 7999 && model <= 11999 ? "models\\vehicle\\" : "models\\unit_dff\\";
    std::string path = folder + std::to_string(model);
    if (LevelLetters[level]) path += LevelLetters[level];
    path += ".dff";
    if (level == 9) ++g_skinCounter;

    // The default figures lie as plain files in the models folder, never
    // as images; a look for one would only log a file nobody needs.
    if (model == 22001 || model == 22002) return false;
    const std::vector<uint8_t>* file = ModelFile(path);
    if (!file) return false;
    name.file = file;
    name.cache = index;
    name.level = level;
    name.skinBase = skinBase;
    name.skin = VariantName(skinBase, skin, false);
    name.face = level != 9 ? VariantName(FaceBase, face, true) : std::string();
    name.text = path + '\n' + name.skin + '\n' + name.face;
    return true;
}

bool BuildNamedImage(const FaceSkinImageName& name, modelfiles::StreamMemoryBlock* image) {
    if (!image || !name.file || name.cache < 0 || static_cast<size_t>(name.cache) >= g_cache.size()) return false;
    const long length = static_cast<long>(name.file->size());
    const uint32_t size = static_cast<uint32_t>(length);
    auto* bytes = static_cast<uint8_t*>(std::malloc(size + 20u));
    if (!bytes) return false;
    std::memcpy(bytes, name.file->data(), size);
    std::memset(bytes + size, 0, 20u);

    const char* skinBase = name.skinBase;
    NameOffsets& names = g_cache[static_cast<size_t>(name.cache)].levels[name.level];
    if (!names.searched || names.length != length || names.skinBase != skinBase || !StillThere(bytes, size, names.skins, skinBase) ||
        !StillThere(bytes, size, names.faces, FaceBase)) {
        names.searched = true;
        names.length = length;
        names.skinBase = skinBase;
        names.skins = FindAll(bytes, size, skinBase);
        names.faces = FindAll(bytes, size, FaceBase);
    }
    Patch(bytes, size, names.skins, name.skin);
    if (name.level != 9) Patch(bytes, size, names.faces, name.face);
    image->buffer = bytes;
    image->size = size + 20u;
    return true;
}

bool BuildFaceSkinModelImage(int32_t model, const soldier& unit, modelfiles::StreamMemoryBlock* image, int level) {
    FaceSkinImageName name;
    return image && NameFaceSkinModelImage(model, unit, level, name) && BuildNamedImage(name, image);
}
