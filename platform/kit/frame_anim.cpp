/*
 * Sorts animations into lists by key type; push_back makes an entry the front because the list
 * reads its vector from the back.
 */
#include "kit/frame_anim.h"

namespace kit {

bool FrameAnimationSet::Add(std::shared_ptr<FrameAnimation> a) {
    if (!a || (a->key_type != 1 && a->key_type != 2)) return false;
    FrameAnimationList& list = lists[a->key_type - 1];
    if (!list.held_) list.held_ = std::make_unique<FrameAnimationList::Held>();
    if (!list.held_->names.insert(a->name).second) return false;
    list.held_->items.push_back(std::move(a));
    return true;
}

}  // namespace kit
