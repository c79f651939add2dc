// The checksum of the files a battle reads beyond the data bases.
#include "network/battle_files.h"

#include <algorithm>
#include <cctype>
#include <map>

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
std::vector<BattleFileEntry> g_entries;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::map<std::string, uint64_t> ByPath(const std::vector<BattleFileEntry>& entries) {
    std::map<std::string, uint64_t> byPath;
    for (const BattleFileEntry& e : entries) byPath.emplace(Lower(e.path), e.hash);
    return byPath;
}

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
    g_entries.clear();
    for (const std::string& path : BattleFileNames()) {
        QV_Util::FileHash one;
        one.Path(path);
        sum.Path(path);
        sum.Contents(path, &one);
        g_entries.push_back({path, one.Value()});
    }
    const auto faces = static_cast<uint64_t>(count_face_textures());
    sum.Number(faces);
    g_entries.push_back({"face textures", faces});
    g_checksum = sum.Value();
    g_computed = true;
    return g_checksum;
}

uint64_t BattleFileChecksum() { return g_computed ? g_checksum : ComputeBattleFileChecksum(); }

const std::vector<BattleFileEntry>& BattleFileEntries() {
    BattleFileChecksum();
    return g_entries;
}

std::vector<uint8_t> EncodeBattleFiles(const std::vector<BattleFileEntry>& entries) {
    std::vector<uint8_t> bytes;
    for (const BattleFileEntry& e : entries) {
        const size_t length = std::min<size_t>(e.path.size(), 255);
        bytes.push_back(static_cast<uint8_t>(length));
        bytes.insert(bytes.end(), e.path.begin(), e.path.begin() + static_cast<std::ptrdiff_t>(length));
        for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<uint8_t>(e.hash >> (8 * k)));
    }
    return bytes;
}

bool DecodeBattleFiles(const std::vector<uint8_t>& bytes, std::vector<BattleFileEntry>& entries) {
    std::vector<BattleFileEntry> read;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t length = bytes[at++];
        if (bytes.size() - at < length + 8) return false;
        BattleFileEntry e;
        e.path.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        for (int k = 0; k < 8; ++k) e.hash |= static_cast<uint64_t>(bytes[at++]) << (8 * k);
        read.push_back(std::move(e));
    }
    entries = std::move(read);
    return true;
}

std::string FirstDifferingFile(const std::vector<BattleFileEntry>& ours, const std::vector<BattleFileEntry>& theirs,
                               const char* oursName, const char* theirsName) {
    const std::map<std::string, uint64_t> ourPaths = ByPath(ours), theirPaths = ByPath(theirs);
    for (const BattleFileEntry& e : ours) {
        const auto other = theirPaths.find(Lower(e.path));
        if (other == theirPaths.end()) return e.path + " (only on the " + oursName + ")";
        if (other->second != e.hash) return e.path;
    }
    for (const BattleFileEntry& e : theirs)
        if (!ourPaths.count(Lower(e.path))) return e.path + " (only on the " + theirsName + ")";
    return std::string();
}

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
