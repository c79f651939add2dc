#pragma once
// Named key animations carried by frames (the frame-animation plug-in), and
// the clump's gathered list of them. Shared by reference counting
// (std::shared_ptr); a frame's list holds one reference per entry.
#include <cstdint>
#include <memory>
#include <set>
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

// The animations of one key type, the first entry first. Kept oldest first
// with their names beside them, so that adding to a long list neither
// searches it nor moves it; read-only outside FrameAnimationSet::Add. Most
// frames carry none: an empty list holds no more than a null pointer.
class FrameAnimationList {
    using Items = std::vector<std::shared_ptr<FrameAnimation>>;

public:
    size_t size() const { return held_ ? held_->items.size() : 0; }
    bool empty() const { return size() == 0; }
    const std::shared_ptr<FrameAnimation>& operator[](size_t i) const { return Get()[Get().size() - 1 - i]; }
    const std::shared_ptr<FrameAnimation>& front() const { return Get().back(); }
    auto begin() const { return Get().rbegin(); }
    auto end() const { return Get().rend(); }

private:
    friend struct FrameAnimationSet;
    struct Held {
        Items items;
        std::set<std::string> names;
    };
    const Items& Get() const {
        static const Items kNone;
        return held_ ? held_->items : kNone;
    }
    std::unique_ptr<Held> held_;
};

struct FrameAnimationSet {
    // Two data words kept with the frame and written back unchanged.
    int32_t first_word = 0;
    int32_t second_word = 0;
    // [0]: animations with 12-byte keys (type 1), [1]: 16-byte keys (type 2);
    // the front is the first entry.
    FrameAnimationList lists[2];

    bool HasAnimations() const { return !lists[0].empty() || !lists[1].empty(); }
    // Puts a at the front of its key type's list unless that list already
    // holds one of the same name; false when it was not taken.
    bool Add(std::shared_ptr<FrameAnimation> a);
};

}  // namespace kit
