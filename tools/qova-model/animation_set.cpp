// qova-model animation-set: the demo's unit animations. Every row the
// animation tables define gets a keyframe file at the name the game loads
// it by, lasting (frame count - 1) frames of 67 ms, so the animation clock
// keeps the timing the records imply; plus the two fallback animations.
#include <algorithm>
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
#include "tool.h"

namespace {

constexpr float FrameSeconds = 0.067f;
constexpr int FallbackFrames = 20;
constexpr int FramesField = 6;  // of a table line
constexpr int CrewRowsFrom = 8000, CrewRowsTo = 16000;

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

bool ReadTable(const std::string& path, std::map<int, int>& frames) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() <= FramesField || f[0].empty() || std::isalpha(static_cast<unsigned char>(f[0][0]))) continue;
        char* end = nullptr;
        const long id = std::strtol(f[0].c_str(), &end, 10);
        if (end == f[0].c_str() || id < 0 || id >= MaxAnimRecords) continue;
        frames[static_cast<int>(id)] = static_cast<int>(std::strtol(f[FramesField].c_str(), nullptr, 10));
    }
    return true;
}

// One node held still from 0 to the duration.
bool WriteStill(const std::filesystem::path& path, float duration) {
    modelfiles::AnimationRecord a;
    a.duration = duration;
    modelfiles::KeyframeRecord first, last;
    last.time = duration;
    last.previous = 0;
    a.keyframes = {first, last};
    std::filesystem::create_directories(path.parent_path());
    return modelfiles::WriteAnimationRecordFile(path.string(), a);
}

}  // namespace

int WriteAnimationSet(const std::vector<std::string>& tables, const std::string& modelsFolder) {
    std::map<int, int> frames;
    for (const std::string& t : tables)
        if (!ReadTable(t, frames)) {
            std::printf("qova-model: %s: cannot be read\n", t.c_str());
            return 1;
        }
    const std::filesystem::path root(modelsFolder);
    const auto place = [&](std::string game_name) {
        // "models\\rifle\\010.anm" lands at <folder>/rifle/010.anm.
        game_name.erase(0, std::string("models\\").size());
        std::replace(game_name.begin(), game_name.end(), '\\', '/');
        return root / game_name;
    };
    int written = 0;
    for (const auto& [row, count] : frames) {
        const std::string name = anim_row::file_name(row, row >= CrewRowsFrom && row < CrewRowsTo);
        if (name.empty()) continue;
        const float duration = static_cast<float>(std::max(count - 1, 0)) * FrameSeconds;
        if (!WriteStill(place(name), duration)) {
            std::printf("qova-model: %s: %s\n", name.c_str(), modelfiles::PendingModelErrorText().c_str());
            return 1;
        }
        ++written;
    }
    const float fallback = static_cast<float>(FallbackFrames - 1) * FrameSeconds;
    for (const char* name : {anim_row::FallbackAnimation, anim_row::CompanionFallbackAnimation})
        if (!WriteStill(place(name), fallback)) {
            std::printf("qova-model: %s: %s\n", name, modelfiles::PendingModelErrorText().c_str());
            return 1;
        }
    std::printf("qova-model: %d animations and 2 fallbacks written\n", written);
    return 0;
}
