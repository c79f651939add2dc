// The checksum of the files a battle reads beyond the data bases.
#include "network/battle_files.h"

#include <algorithm>
#include <cctype>

#include "core/face_textures.h"
#include "core/file_hash.h"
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
        {"models\\world\\", "*.cov", false},       // the cover caches the battles read
        {"models\\world\\", "*.cvs", false},       // and their seals, which decide whether they are read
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

bool g_computed = false;
uint64_t g_checksum = 0;
uint64_t g_joinScenario = 0;

}  // namespace

std::vector<std::string> BattleFileNames() {
    std::vector<std::string> names;
    for (const BattleFilePattern& p : Patterns())
        for (const std::string& name : win::FindFiles(p.folder + p.files))
            if (!p.numbered || IsNumbered(name)) names.push_back(p.folder + name);
    return names;
}

uint64_t ComputeBattleFileChecksum() {
    QV_Util::FileHash sum;
    for (const std::string& path : BattleFileNames()) sum.File(path);
    sum.Number(static_cast<uint64_t>(count_face_textures()));
    g_checksum = sum.Value();
    g_computed = true;
    return g_checksum;
}

uint64_t BattleFileChecksum() { return g_computed ? g_checksum : ComputeBattleFileChecksum(); }

void SetJoinScenarioHash(uint64_t hash) { g_joinScenario = hash; }

uint64_t JoinScenarioHash() { return g_joinScenario; }

std::string BattleFileSpellingError() {
    // The folders of the checksum and the scenarios' folders; under
    // "models" every folder, as battles name models of many.
    static const std::pair<const char*, bool> folders[] = {
        {"Data\\Base", false},    {"data", false},           {"game\\battles", false},
        {"game\\operations", false}, {"game\\campaigns", false}, {"game\\save", true},
        {"models", true},           {"textures\\models", false},
    };
    std::vector<win::SpellingClash> clashes;
    for (const auto& [folder, deep] : folders)
        for (win::SpellingClash& clash : win::FindSpellingClashes(folder, deep)) clashes.push_back(std::move(clash));
    if (clashes.empty()) return std::string();
    // A clash on the way to two folders is one.
    std::sort(clashes.begin(), clashes.end());
    clashes.erase(std::unique(clashes.begin(), clashes.end()), clashes.end());
    std::string text = "Two spellings of one name in the installation, the battle could read either: \"" +
                       clashes.front().first + "\" and \"" + clashes.front().second + "\"";
    if (clashes.size() > 1) text += " (and " + std::to_string(clashes.size() - 1) + " more)";
    return text + ". Keep one of them.";
}

}  // namespace QV_Net
