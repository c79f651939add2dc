// Cross-fades of a unit's model: the pair of blend hierarchies made at every
// infantry bind, the step of a running blend, and the shortcut that cuts a
// timed animation entry short to blend into the next animation.
#include <algorithm>

#include "kit/anim.h"
#include "kit/frame.h"
#include "simulation/display_seam.h"
#include "simulation/soldier.h"

namespace {

constexpr float ShortcutBlendSeconds = 0.56f;
constexpr int32_t ShortcutExtraDelayMs = 560;
constexpr int32_t RandomRestRequest = 208;

kit::AnimHierarchy* hierarchy_of(const anim_state& a, int32_t holder) {
    return holder >= 0 && holder < 3 ? static_cast<kit::AnimHierarchy*>(a.hierarchies[holder]) : nullptr;
}

int32_t current_holder(const soldier& u) { return u.model_slot >= 0 && u.model_slot < 3 ? u.model_slot : 0; }

bool is_turn(int32_t n) { return n == 4 || n == 5 || n == 30 || n == 31 || n == 50 || n == 51; }
bool is_rest_request(int32_t r) {
    return r == 1 || r == 17 || r == 22 || r == 41 || (r >= 124 && r <= 137) || r == RandomRestRequest;
}
bool is_stop_walking(int32_t r) { return r == 3 || r == 20 || r == 26; }
bool is_move(int32_t type) { return type >= 20 && type <= 22; }

// A pair fresh like the model: the output on the model's frames.
void attach_blend_pair(kit::AnimHierarchy* output, kit::AnimHierarchy* source, kit::Frame* root,
                       const kit::AnimHierarchy& model) {
    output->AttachLike(root, model);
    output->parent_frame = source->parent_frame = model.parent_frame;
}

}  // namespace

void anim_state::destroy_blend_hierarchies() {
    kit::AnimHierarchy::Destroy(static_cast<kit::AnimHierarchy*>(blend_output));
    kit::AnimHierarchy::Destroy(static_cast<kit::AnimHierarchy*>(blend_source));
    blend_output = blend_source = nullptr;
    blend_pending_holder = -1;
}

bool anim_state::create_blend_hierarchies(soldier& unit) {
    if (unit.is_vehicle_unit()) return false;
    const int32_t h = current_holder(unit);
    // The drawn model may still be skinned by the old output.
    if (blend_output) BattleDisplay().BindModelHierarchy(unit, h, hierarchy_of(*this, h));
    auto* root = static_cast<kit::Frame*>(root_frames[h]);
    kit::AnimHierarchy* model = root ? kit::FindHierarchy(root) : nullptr;
    auto* output = static_cast<kit::AnimHierarchy*>(blend_output);
    auto* source = static_cast<kit::AnimHierarchy*>(blend_source);
    if (!model || !output || !source) destroy_blend_hierarchies();
    if (!model) return false;
    // Every change of animation remakes the pair, but most are changed
    // again before any blend reads them (and most men never blend): made
    // or remade when first read.
    blend_pending_holder = h;
    return true;
}

void anim_state::remake_blend_hierarchies(int32_t h) {
    blend_pending_holder = -1;
    auto* root = static_cast<kit::Frame*>(root_frames[h]);
    kit::AnimHierarchy* model = root ? kit::FindHierarchy(root) : nullptr;
    auto* output = static_cast<kit::AnimHierarchy*>(blend_output);
    auto* source = static_cast<kit::AnimHierarchy*>(blend_source);
    if (!model) return;
    if (output && source) {
        output->ResetLike(*model);
        source->ResetLike(*model);
    } else {
        output = kit::AnimHierarchy::CreateLike(*model);
        source = kit::AnimHierarchy::CreateLike(*model);
        if (!output || !source) {
            kit::AnimHierarchy::Destroy(output);
            kit::AnimHierarchy::Destroy(source);
            return;
        }
        blend_output = output;
        blend_source = source;
    }
    attach_blend_pair(output, source, root, *model);
}

void anim_state::settle_blend_hierarchies(int32_t holder) {
    if (blend_pending_holder >= 0 && (holder < 0 || holder == blend_pending_holder))
        remake_blend_hierarchies(blend_pending_holder);
}

void anim_state::blend_step(float frame_seconds, soldier& unit) {
    if (blend_time_left <= 0.0f) return;
    const int32_t h = current_holder(unit);
    kit::AnimHierarchy* model = hierarchy_of(*this, h);
    // The pair may be made only now.
    settle_blend_hierarchies(-1);
    auto* output = static_cast<kit::AnimHierarchy*>(blend_output);
    auto* source = static_cast<kit::AnimHierarchy*>(blend_source);
    const auto* blended = static_cast<const kit::Animation*>(blend_animation);
    const float alpha = blend_duration > 0.0f ? 1.0f - blend_time_left / blend_duration : 1.0f;
    bool blending = model && output && source && blended;
    if (blending) {
        BattleDisplay().BindModelHierarchy(unit, h, output);
        // The pose blended from: the kept animation's start, held.
        if (source->animation != blended) source->SetAnimation(blended);
        // Two hierarchies of different node counts cannot be blended.
        blending = kit::BlendHierarchies(*output, *source, *model, alpha);
    }
    if (blending) {
        blend_time_left -= frame_seconds;
        update_weapon_nodes(output, unit);
        if (blend_time_left > 0.0f) return;
    }
    blend_time_left = 0.0f;
    if (!model) return;
    BattleDisplay().BindModelHierarchy(unit, h, model);
    model->UpdateMatrices();
    update_weapon_nodes(model, unit);
}

bool soldier::cut_short_for_animation(int32_t id) {
    if (is_vehicle_unit()) return false;
    const int32_t n = id % 500;
    if ((n & 0x200) != 0 || n > 219 || n < 0) return false;
    unit_action& head = actions[0];
    unit_action& next = actions[1];
    if (head.type != -1 || head.value == -1) return false;
    const bool cut = (is_turn(n) && is_move(next.type) && is_rest_request(head.value)) ||
                     (is_stop_walking(head.value) && !is_turn(n)) || n == 14 || n == 18 || n == 24;
    if (!cut) return false;
    next.p1 += head.p1 + ShortcutExtraDelayMs;
    next.p2 = head.p2;
    pop_action();
    anim.blend_duration = anim.blend_time_left = ShortcutBlendSeconds;
    return true;
}
