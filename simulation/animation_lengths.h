#pragma once
// The keyframe files and model frames units bind, by file name, so that a
// change of animation does not read its file again. The running battle owns
// one, AnimationLengths; while that is null every file is read.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "modelfiles/model_records.h"

namespace kit {
class Animation;
class Clump;
}  // namespace kit

// An atomic of a model file as the battle keeps it: the frame it sits on,
// by its place in the walk of the built frames (root 0, -1 none), and
// whether its geometry carries skin data. File order.
struct model_atomic {
    int32_t walk_index = -1;
    bool skinned = false;
};

// A model file's frames and bone hierarchy, its atomics reduced to where
// they sit.
struct model_frames_record {
    modelfiles::ClumpRecord frames;
    std::vector<model_atomic> atomics;
    // The frames as checked for building, when the cache read them: built
    // at every change of model. Null when they do not hold.
    std::unique_ptr<modelfiles::ClumpRecord> checked;
};

class animation_lengths {
public:
    animation_lengths() = default;
    animation_lengths(const animation_lengths&) = delete;
    animation_lengths& operator=(const animation_lengths&) = delete;
    ~animation_lengths();

    // Seconds of the file; false (seconds left alone) when it cannot be read.
    bool length(const std::string& path, float& seconds);
    // The file's animation, kept by the cache for as long as it lives; null
    // when it cannot be read.
    const kit::Animation* animation(const std::string& path);
    // The animation file of an animation row (anim_row::file_name), kept by
    // row so that a change of animation makes no name.
    const kit::Animation* row_animation(int32_t row, bool crew);
    // The same for the companion's file of the row (companion_file_name).
    const kit::Animation* companion_animation(int32_t row, bool crew);
    // The frames of a model file with its geometry left out; null when it
    // cannot be read.
    const model_frames_record* model_frames(const std::string& path);
    // The file's frames built once more ahead of a unit's load of them, as
    // BuildCheckedClump builds them; false when the file has none to build.
    bool prepare_frames(const std::string& path);
    // Frames built ahead for the record, taken over; null when none wait.
    kit::Clump* take_prepared(const model_frames_record& record);
    // True the first time the battle asks for the animation set starting at
    // this id: its files are then read once for all its men.
    bool first_ask_of_set(int32_t base) { return sets_.insert(base).second; }
    // Files are kept as first read: the installation does not change during
    // a battle. Whoever rewrites one mid-battle (a test) forgets them all;
    // animations units still play stay alive until the cache goes. Every
    // cache, and so every later battle, takes what an earlier one read,
    // unless the file was written again since (win::StampOfFile); forget()
    // drops that keep too.
    void forget();

private:
    // What forget() drops but the process's keep.
    void release();
    struct known {
        std::shared_ptr<kit::Animation> animation;  // shared with the process's keep
        float seconds = 0;
    };
    known& find(const std::string& path);
    std::map<std::string, known> files_;
    std::unordered_map<int64_t, const kit::Animation*> rows_;  // row * 4 + crew * 2 + companion
    std::vector<std::shared_ptr<kit::Animation>> retired_;
    std::map<std::string, std::unique_ptr<model_frames_record>> models_;
    std::unordered_map<const model_frames_record*, std::vector<kit::Clump*>> prepared_;  // owned
    std::set<int32_t> sets_;
};
extern animation_lengths* AnimationLengths;

// Reads a model file's frames and bone hierarchy, leaving its atomics and
// geometry out; false when it cannot be read.
bool read_model_frames(const std::string& path, model_frames_record& frames);

// The companion's animation file of a row: the row's file with a "b"
// before its extension; empty when the row has no file.
std::string companion_file_name(int32_t row, bool crew);
