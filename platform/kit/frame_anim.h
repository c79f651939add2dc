#pragma once
// Named key animations carried by frames (the frame-animation plug-in), and
// the clump's gathered list of them. Shared by reference counting
// (std::shared_ptr); a frame's list holds one reference per entry.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

struct FrameAnimSegment {
    int32_t first_key = 0;
    int32_t second_key = 0;
    float value = 0;
};

struct FrameAnimation {
    std::string name;      // at most 63 characters
    int32_t key_type = 1;  // 1: keys of 3 reals, 2: keys of 4 reals
    std::vector<float> keys;  // key count x (3 or 4) reals
    std::vector<FrameAnimSegment> segments;

    int RealsPerKey() const { return key_type == 2 ? 4 : 3; }
    int KeyCount() const { return static_cast<int>(keys.size()) / RealsPerKey(); }
};

struct FrameAnimationSet {
    // Two data words kept with the frame and written back unchanged.
    int32_t first_word = 0;
    int32_t second_word = 0;
    // [0]: animations with 12-byte keys (type 1), [1]: 16-byte keys (type 2);
    // the front is the first entry.
    std::vector<std::shared_ptr<FrameAnimation>> lists[2];

    bool HasAnimations() const { return !lists[0].empty() || !lists[1].empty(); }
    // Puts a at the front of its key type's list unless that list already
    // holds one of the same name; false when it was not taken.
    bool Add(std::shared_ptr<FrameAnimation> a);
};

}  // namespace kit
