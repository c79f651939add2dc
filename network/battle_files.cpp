// The checksum of the files a battle reads beyond the data bases.
#include "network/battle_files.h"

#include <cctype>
#include <cstdio>

#include <xxhash.h>

#include "presentation/faces.h"
#include "simulation/anim_rows.h"
#include "win/paths.h"

namespace QV_Net {
namespace {

// A folder and the pattern of its files. Numbered: only names whose stem is
// all digits, the models a unit loads by number (the lettered ones are the
// coarser levels of detail, drawn only).
struct BattleFilePattern {
    std::string folder;
    const char* files;
    bool numbered;
};

std::vector<BattleFilePattern> Patterns() {
    std::vector<BattleFilePattern> patterns = {
        {"Data\\Base\\", "*", false},              // every data base, names file and animation table
        {"data\\", "MapSize.txt", false},          // the computer player's grid
        {"game\\battles\\", "default.ext", false}, // the set-up's console lines and enemy table
        {"models\\", "*.dff", true},               // the fallback models
        {"models\\", "*.anm", true},               // and their animations
        {"models\\unit_dff\\", "*.dff", true},
        {"models\\vehicle\\", "*.dff", true},
        {"models\\vehicle\\", "*.anm", false},     // crew animations with their companions
        {"models\\world\\", "*.wld", false},
        {"models\\buildings\\", "*.dff", false},   // parts, footprints and damage stages
    };
    for (const char* folder : anim_row::AnimFolders) {
        bool known = false;
        for (const BattleFilePattern& p : patterns) known = known || p.folder == std::string("models\\") + folder;
        if (!known) patterns.push_back({std::string("models\\") + folder, "*.anm", false});
    }
    return patterns;
}

bool IsNumbered(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos) return false;
    for (size_t i = 0; i < dot; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// XXH3, 64 bits, over the files in their order.
class Checksum {
public:
    Checksum() : state_(XXH3_createState()) { XXH3_64bits_reset(state_); }
    ~Checksum() { XXH3_freeState(state_); }
    Checksum(const Checksum&) = delete;
    Checksum& operator=(const Checksum&) = delete;

    void Bytes(const unsigned char* p, size_t count) { XXH3_64bits_update(state_, p, count); }
    void Number(uint64_t v) {
        unsigned char b[8];
        for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(v >> (8 * k));
        Bytes(b, sizeof b);
    }
    // In lower case: the resolver finds a file in any case.
    void Path(const std::string& path) {
        std::string lower = path;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Bytes(reinterpret_cast<const unsigned char*>(lower.data()), lower.size());
        Number(lower.size());
    }
    uint64_t Value() const { return XXH3_64bits_digest(state_); }

private:
    XXH3_state_t* state_;
};

// The file's bytes and length; a file that cannot be read counts as one of
// no bytes.
void AddFile(Checksum& sum, const std::string& path) {
    uint64_t length = 0;
    if (FILE* file = win::FOpen(path, "rb")) {
        unsigned char block[16384];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
            sum.Bytes(block, got);
            length += got;
        }
        std::fclose(file);
    }
    sum.Number(length);
}

bool g_computed = false;
uint64_t g_checksum = 0;

}  // namespace

std::vector<std::string> BattleFileNames() {
    std::vector<std::string> names;
    for (const BattleFilePattern& p : Patterns())
        for (const std::string& name : win::FindFiles(p.folder + p.files))
            if (!p.numbered || IsNumbered(name)) names.push_back(p.folder + name);
    return names;
}

uint64_t ComputeBattleFileChecksum() {
    Checksum sum;
    for (const std::string& path : BattleFileNames()) {
        sum.Path(path);
        AddFile(sum, path);
    }
    sum.Number(static_cast<uint64_t>(count_face_textures()));
    g_checksum = sum.Value();
    g_computed = true;
    return g_checksum;
}

uint64_t BattleFileChecksum() { return g_computed ? g_checksum : ComputeBattleFileChecksum(); }

}  // namespace QV_Net
