#pragma once
// The seconds of the keyframe files units bind, by file name, so that a
// change of animation does not read its file again. The running battle owns
// one, AnimationLengths; while that is null every file is read.
#include <map>
#include <string>

class animation_lengths {
public:
    // Seconds of the file; false (seconds left alone) when it cannot be read.
    bool length(const std::string& path, float& seconds);
    // Files are kept as first read: the installation does not change during
    // a battle. Whoever rewrites one mid-battle (a test) forgets them all.
    void forget() { files_.clear(); }

private:
    struct known {
        bool read;
        float seconds;
    };
    std::map<std::string, known> files_;
};
extern animation_lengths* AnimationLengths;
