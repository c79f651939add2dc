// qova-model animation-set: the demo's unit animations. Every row the
// animation tables define gets a keyframe file at the name the game loads
// it by, lasting (frame count - 1) frames of 67 ms, so the animation clock
// keeps the timing the records imply; plus the two fallback animations.
// Each moves the figure as the row's common number says (motions.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modelfiles/modelfiles.h"
#include "simulation/anim_rows.h"
#include "figure.h"
#include "motions.h"
#include "tool.h"

namespace {

// Turns tab-separated animation tables into keyframe files. WriteAnimationSet reads the tables
// into one map keyed by row number, then gives each named row a path through PlaceInModels and a
// motion through WriteMotion, and ends with the two fallbacks. The map is shared by the tables, so
// a later line with the same number replaces the earlier one. The first failure ends the run with
// 1 and leaves the files already written in place.
constexpr int FallbackFrames = 20;
// Fields count from 0. FramesField is the highest of the three, so one size check against it
// covers the others.
constexpr int FireFrameField = 1;  // of a table line
constexpr int StrideField = 3;
constexpr int FramesField = 6;
// Half open: 8000 to 15999 are crew rows, 16000 is not.
constexpr int CrewRowsFrom = 8000, CrewRowsTo = 16000;

}  // namespace

// Empty fields between tabs are kept so columns stay aligned, but an empty field after a last tab
// is lost: "a", tab, "b", tab gives two fields.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

// Cuts the length of the prefix without comparing it, so the name must start with "models\".
std::filesystem::path PlaceInModels(const std::filesystem::path& modelsFolder, std::string game_name) {
    // "models\\rifle\\010.anm" lands at <folder>/rifle/010.anm.
    game_name.erase(0, std::string("models\\").size());
    std::replace(game_name.begin(), game_name.end(), '\\', '/');
    return modelsFolder / game_name;
}

bool ReadAnimationTables(const std::vector<std::string>& tables, std::map<int, motion::Row>& rows) {
    for (const std::string& t : tables)
        if (!ReadAnimationTable(t, rows)) {
            std::printf("qova-model: %s: cannot be read\n", t.c_str());
            return false;
        }
    return true;
}

// False means the file did not open. Lines that do not parse are passed over without a message.
bool ReadAnimationTable(const std::string& path, std::map<int, motion::Row>& rows) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // The binary stream keeps the carriage return of a CRLF line, which would otherwise stay
        // in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> f = SplitTabs(line);
        // Needs at least seven fields. A letter at the start marks a heading line.
        if (f.size() <= FramesField || f[0].empty() || std::isalpha(static_cast<unsigned char>(f[0][0]))) continue;
        char* end = nullptr;
        const long id = std::strtol(f[0].c_str(), &end, 10);
        // No digits read, or a number outside the record range.
        if (end == f[0].c_str() || id < 0 || id >= MaxAnimRecords) continue;
        motion::Row& row = rows[static_cast<int>(id)];
        row.id = static_cast<int>(id);
        // Text without a number gives 0 frames, which the duration below and WriteSampled both
        // allow for.
        row.frames = static_cast<int>(std::strtol(f[FramesField].c_str(), nullptr, 10));
        row.fireFrame = static_cast<int>(std::strtol(f[FireFrameField].c_str(), nullptr, 10));
        row.stride = std::strtof(f[StrideField].c_str(), nullptr);
    }
    return true;
}

namespace {

// The row's motion: every bone of the figure.
bool WriteMotion(const std::filesystem::path& path, const motion::Row& row, float duration) {
    return motion::WriteSampled(path.string(), row.frames, duration, figure::Bones, [&](float t, motion::BoneKey* out) {
        // Sample wants an array of exactly figure::Bones keys while the callback gets a bare
        // pointer, hence the local pose and the copy.
        motion::BoneKey pose[figure::Bones];
        motion::Sample(row, t, pose);
        std::copy(std::begin(pose), std::end(pose), out);
    });
}

}  // namespace

int WriteAnimationSet(const std::vector<std::string>& tables, const std::string& modelsFolder) {
    std::map<int, motion::Row> rows;
    if (!ReadAnimationTables(tables, rows)) return 1;
    const std::filesystem::path root(modelsFolder);
    const auto place = [&](const std::string& game_name) { return PlaceInModels(root, game_name); };
    int written = 0;
    for (const auto& [id, row] : rows) {
        const std::string name = anim_row::file_name(id, id >= CrewRowsFrom && id < CrewRowsTo);
        // A row without a file name is neither written nor counted.
        if (name.empty()) continue;
        // 31 frames span 30 intervals; 0 frames give 0, not a negative time.
        const float duration = static_cast<float>(std::max(row.frames - 1, 0)) * motion::FrameSeconds;
        if (!WriteMotion(place(name), row, duration)) {
            std::printf("qova-model: %s: %s\n", name.c_str(), modelfiles::PendingModelErrorText().c_str());
            return 1;
        }
        ++written;
    }
    motion::Row rest;
    // PoseAt has no case for 41, so it ends in the breathing rest.
    rest.id = 41;  // a standing rest
    rest.frames = FallbackFrames;
    const float fallback = static_cast<float>(FallbackFrames - 1) * motion::FrameSeconds;
    for (const char* name : {anim_row::FallbackAnimation, anim_row::CompanionFallbackAnimation})
        if (!WriteMotion(place(name), rest, fallback)) {
            std::printf("qova-model: %s: %s\n", name, modelfiles::PendingModelErrorText().c_str());
            return 1;
        }
    std::printf("qova-model: %d animations and 2 fallbacks written\n", written);
    return 0;
}
