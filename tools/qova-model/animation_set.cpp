// qova-model animation-set: the demo's unit animations. Every row the
// animation tables define gets a keyframe file at the name the game loads
// it by, lasting (frame count - 1) frames of 67 ms, so the animation clock
// keeps the timing the records imply; plus the two fallback animations.
// Each holds the figure's rest pose of the row's stance, every bone still.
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

enum Stance { Prone, Crouch, Stand };

// The stance a row's animation ends in, by its number within the set.
Stance StanceOf(int row) {
    if (row >= CrewRowsFrom && row < CrewRowsTo) return Stand;
    const int n = (row >= CrewRowsTo ? row - CrewRowsFrom : row) % 500;
    static const int prone[] = {21, 22, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 39, 58, 59, 63, 64, 65, 97,
                                100, 111, 112, 122, 133, 134, 135, 136, 137, 142, 143};
    static const int stand[] = {15, 16, 19, 20, 40, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
                                106, 113, 114, 123, 128, 129, 130, 131, 132, 140, 141};
    for (int p : prone)
        if (n == p) return Prone;
    if (n >= 87 && n <= 96) return Prone;
    for (int s : stand)
        if (n == s) return Stand;
    if (n >= 77 && n <= 86) return Stand;
    return Crouch;
}

// A turn of `degrees` about x.
void AboutX(float degrees, float q[4]) {
    const float half = degrees * 3.14159265f / 360.0f;
    q[0] = std::sin(half), q[1] = 0, q[2] = 0, q[3] = std::cos(half);
}

// Every bone of the figure held still in the stance's pose from 0 to the
// duration.
bool WriteStill(const std::filesystem::path& path, float duration, Stance stance) {
    modelfiles::AnimationRecord a;
    a.duration = duration;
    for (int pass = 0; pass < 2; ++pass)
        for (int b = 0; b < figure::Bones; ++b) {
            modelfiles::KeyframeRecord k;
            k.time = pass == 0 ? 0.0f : duration;
            k.previous = pass == 0 ? -1 : b;
            for (int i = 0; i < 3; ++i) k.translation[i] = figure::Skeleton[b].pos[i];
            const std::string name = figure::Skeleton[b].name;
            if (stance == Prone && name == "pelvis") {
                k.translation[1] = 0.15f;  // lying face down, head forward
                AboutX(90.0f, k.rotation);
            } else if (stance == Crouch && name == "pelvis") {
                k.translation[1] = 0.55f;
            } else if (stance == Crouch && (name == "rthigh" || name == "lthigh")) {
                AboutX(-80.0f, k.rotation);
            } else if (stance == Crouch && (name == "rshin" || name == "lshin")) {
                AboutX(80.0f, k.rotation);
            }
            a.keyframes.push_back(k);
        }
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
        if (!WriteStill(place(name), duration, StanceOf(row))) {
            std::printf("qova-model: %s: %s\n", name.c_str(), modelfiles::PendingModelErrorText().c_str());
            return 1;
        }
        ++written;
    }
    const float fallback = static_cast<float>(FallbackFrames - 1) * FrameSeconds;
    for (const char* name : {anim_row::FallbackAnimation, anim_row::CompanionFallbackAnimation})
        if (!WriteStill(place(name), fallback, Stand)) {
            std::printf("qova-model: %s: %s\n", name, modelfiles::PendingModelErrorText().c_str());
            return 1;
        }
    std::printf("qova-model: %d animations and 2 fallbacks written\n", written);
    return 0;
}
