#pragma once
// The keyframe files and model frames units bind, by file name, so that a
// change of animation does not read its file again. The running battle owns
// one, AnimationLengths; while that is null every file is read.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modelfiles/model_records.h"

namespace kit { class Animation; }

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
    // The frames of a model file with its geometry left out; null when it
    // cannot be read.
    const modelfiles::ClumpRecord* model_frames(const std::string& path);
    // Files are kept as first read: the installation does not change during
    // a battle. Whoever rewrites one mid-battle (a test) forgets them all;
    // animations units still play stay alive until the cache goes.
    void forget();

private:
    struct known {
        kit::Animation* animation = nullptr;  // owned
        float seconds = 0;
    };
    known& find(const std::string& path);
    std::map<std::string, known> files_;
    std::vector<kit::Animation*> retired_;
    std::map<std::string, std::unique_ptr<modelfiles::ClumpRecord>> models_;
};
extern animation_lengths* AnimationLengths;

// Reads a model file's frames and bone hierarchy, leaving its atomics and
// geometry out; false when it cannot be read.
bool read_model_frames(const std::string& path, modelfiles::ClumpRecord& frames);
