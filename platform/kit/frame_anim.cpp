#include "kit/frame_anim.h"

namespace kit {

bool FrameAnimationSet::Add(std::shared_ptr<FrameAnimation> a) {
    if (!a || (a->key_type != 1 && a->key_type != 2)) return false;
    auto& list = lists[a->key_type - 1];
    for (const auto& x : list)
        if (x->name == a->name) return false;
    list.insert(list.begin(), std::move(a));
    return true;
}

}  // namespace kit
