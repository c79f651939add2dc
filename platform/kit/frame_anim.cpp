#include "kit/frame_anim.h"

namespace kit {

bool FrameAnimationSet::Add(std::shared_ptr<FrameAnimation> a) {
    if (!a || (a->key_type != 1 && a->key_type != 2)) return false;
    FrameAnimationList& list = lists[a->key_type - 1];
    if (!list.names_.insert(a->name).second) return false;
    list.items_.push_back(std::move(a));
    return true;
}

}  // namespace kit
