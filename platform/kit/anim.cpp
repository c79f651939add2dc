#include "kit/anim.h"

#include <algorithm>
#include <cmath>

#include "kit/error.h"
#include "kit/frame.h"

namespace kit {
namespace {

Matrix StdToMatrix(const Keyframe& k) { return QuatToMatrix(k.q, k.t); }

void StdBlend(Keyframe& out, const Keyframe& a, const Keyframe& b, float f) {
    Quat q = Slerp(a.q, b.q, f);
    V3d t = a.t + (b.t - a.t) * f;
    out.q = q;
    out.t = t;
}

void StdInterpolate(Keyframe& out, const Keyframe& a, const Keyframe& b, float time) {
    float span = b.time - a.time;
    float f = span > 0 ? (time - a.time) / span : 0.0f;
    StdBlend(out, a, b, f);
    out.time = time;
}

void StdAdd(Keyframe& out, const Keyframe& a, const Keyframe& b) {
    Quat q = QuatMultiply(a.q, b.q);
    V3d t = a.t + b.t;
    out.q = q;
    out.t = t;
}

void StdMulRecip(Keyframe& out, const Keyframe& inverse_of) {
    out.q = QuatMultiply(out.q, QuatConjugate(inverse_of.q));
    out.t = out.t - inverse_of.t;
}

constexpr int kMaxSchemes = 16;

std::vector<InterpolationScheme>& Schemes() {
    static std::vector<InterpolationScheme> schemes{StandardScheme()};
    return schemes;
}

}  // namespace

const InterpolationScheme& StandardScheme() {
    static const InterpolationScheme s{1, 36, StdToMatrix, StdInterpolate, StdBlend, StdAdd, StdMulRecip};
    return s;
}

bool RegisterInterpolationScheme(const InterpolationScheme& scheme) {
    auto& schemes = Schemes();
    if (static_cast<int>(schemes.size()) >= kMaxSchemes) {
        SetError(kHierarchyPluginId, 1);
        return false;
    }
    if (FindInterpolationScheme(scheme.type_id)) {
        SetError(kHierarchyPluginId, 0);
        return false;
    }
    schemes.push_back(scheme);
    return true;
}

const InterpolationScheme* FindInterpolationScheme(int32_t type_id) {
    for (const InterpolationScheme& s : Schemes())
        if (s.type_id == type_id) return &s;
    return nullptr;
}

Animation* Animation::Create(int32_t scheme_id, int num_keyframes, int32_t flags, float duration) {
    if (num_keyframes < 0 || !FindInterpolationScheme(scheme_id)) return nullptr;
    Animation* a = new Animation();
    a->scheme_id = scheme_id;
    a->flags = flags;
    a->duration = duration;
    a->keyframes.resize(num_keyframes);
    return a;
}

void Animation::Destroy(Animation* animation) { delete animation; }

int Animation::NumNodes() const {
    BuildIndex();
    return static_cast<int>(node_keys_.size());
}

void Animation::BuildIndex() const {
    if (indexed_) return;
    indexed_ = true;
    node_keys_.clear();
    const int n = NumKeyframes();
    const Keyframe* base = keyframes.data();
    auto prev_index = [&](int k) -> int {
        const Keyframe* p = keyframes[k].prev;
        if (!p || p < base || p >= base + n) return -1;
        return static_cast<int>(p - base);
    };
    // Node of every keyframe, found by following its links back to a first
    // keyframe; each keyframe is walked once. A keyframe whose links run into
    // a loop belongs to no node and is left out.
    constexpr int kUnknown = -2, kOnPath = -3;
    std::vector<int> node_of(n, kUnknown);
    for (int k = 0; k < n; ++k)
        if (prev_index(k) < 0) {
            node_of[k] = static_cast<int>(node_keys_.size());
            node_keys_.emplace_back();
        }
    std::vector<int> path;
    for (int k = 0; k < n; ++k) {
        int node = -1;
        path.clear();
        for (int s = k;;) {
            if (node_of[s] == kOnPath) break;  // a loop
            if (node_of[s] != kUnknown) {
                node = node_of[s];
                break;
            }
            node_of[s] = kOnPath;
            path.push_back(s);
            s = prev_index(s);  // never a first keyframe: those are known
        }
        for (int s : path) node_of[s] = node;
    }
    for (int k = 0; k < n; ++k)
        if (node_of[k] >= 0) node_keys_[node_of[k]].push_back(k);
    // NaN times sort first so the order stays strict.
    auto earlier = [&](int a, int b) {
        float ta = keyframes[a].time, tb = keyframes[b].time;
        if (std::isnan(tb)) return false;
        return std::isnan(ta) || ta < tb;
    };
    for (auto& keys : node_keys_) std::stable_sort(keys.begin(), keys.end(), earlier);
}

bool Animation::Sample(int node, float t, Keyframe& out) const {
    BuildIndex();
    if (node < 0 || node >= static_cast<int>(node_keys_.size()) || node_keys_[node].empty()) return false;
    const std::vector<int>& keys = node_keys_[node];
    const InterpolationScheme* scheme = FindInterpolationScheme(scheme_id);
    const Keyframe& first = keyframes[keys.front()];
    const Keyframe& last = keyframes[keys.back()];
    // A NaN time (asked for or in the keys) takes the first keyframe and never
    // leaves the node's keys.
    if (!(t > first.time) || keys.size() == 1) {
        out = first;
    } else if (!(t < last.time)) {
        out = last;
    } else {
        // First keyframe later than t; the one before it starts the segment.
        auto it = std::upper_bound(keys.begin() + 1, keys.end() - 1, t,
                                   [&](float v, int k) { return v < keyframes[k].time; });
        const Keyframe& b = keyframes[*it];
        const Keyframe& a = keyframes[*(it - 1)];
        out = a;
        scheme->interpolate(out, a, b, t);
    }
    out.prev = nullptr;
    out.time = t;
    return true;
}

AnimHierarchy* AnimHierarchy::Create(int num_nodes, const int32_t* node_ids, const int32_t* node_flags, int32_t flags,
                                     int32_t keyframe_size) {
    if (num_nodes < 0 || num_nodes > 0x10000) return nullptr;
    AnimHierarchy* h = new AnimHierarchy();
    h->flags = flags;
    h->keyframe_size = keyframe_size;
    h->nodes.resize(num_nodes);
    for (int i = 0; i < num_nodes; ++i) {
        h->nodes[i].id = node_ids ? node_ids[i] : i;
        h->nodes[i].index = i;
        h->nodes[i].flags = node_flags ? node_flags[i] : 0;
    }
    if (!(flags & kHierarchyNoMatrices)) h->matrices.assign(num_nodes, IdentityMatrix());
    h->current.assign(num_nodes, Keyframe{});
    return h;
}

AnimHierarchy* AnimHierarchy::CreateLike(const AnimHierarchy& other) {
    AnimHierarchy* h = Create(other.NumNodes(), nullptr, nullptr, other.flags, other.keyframe_size);
    for (int i = 0; i < other.NumNodes(); ++i) {
        h->nodes[i] = other.nodes[i];
        h->nodes[i].frame = nullptr;
    }
    return h;
}

void AnimHierarchy::Destroy(AnimHierarchy* hierarchy) { delete hierarchy; }

int AnimHierarchy::IndexOfId(int32_t id) const {
    for (int i = 0; i < NumNodes(); ++i)
        if (nodes[i].id == id) return i;
    return -1;
}

void AnimHierarchy::Attach(Frame* root) {
    Detach();
    // Every frame from the root down in the kit's walk order; of two frames
    // with one id, the later wins.
    for (Frame* f = root; f; f = f->NextInWalk(root)) {
        int i = IndexOfId(f->node_id);
        if (i >= 0 && f->node_id >= 0) nodes[i].frame = f;
    }
}

void AnimHierarchy::Detach() {
    for (AnimNode& n : nodes) n.frame = nullptr;
}

bool AnimHierarchy::SetAnimation(const Animation* a) {
    animation = a;
    time = 0;
    UpdateKeyframes();
    return a != nullptr;
}

void AnimHierarchy::SetTime(float t) {
    float d = animation ? animation->duration : 0.0f;
    time = std::clamp(t, 0.0f, std::max(d, 0.0f));
    UpdateKeyframes();
}

void AnimHierarchy::AddTime(float dt) {
    float d = animation ? animation->duration : 0.0f;
    time += dt;
    if (!(d > 0))
        time = 0;
    else if (time > d)
        time = std::fmod(time, d);
    UpdateKeyframes();
}

void AnimHierarchy::SubTime(float dt) {
    float d = animation ? animation->duration : 0.0f;
    time -= dt;
    if (!(d > 0))
        time = 0;
    else if (time < 0)
        time = std::fmod(time, d) + d;
    UpdateKeyframes();
}

void AnimHierarchy::UpdateKeyframes() {
    if (!animation) return;
    for (int i = 0; i < NumNodes(); ++i) animation->Sample(i, time, current[i]);
}

void AnimHierarchy::UpdateMatrices() {
    const InterpolationScheme* scheme = FindInterpolationScheme(animation ? animation->scheme_id : 1);
    if (!scheme) scheme = &StandardScheme();
    Matrix root = IdentityMatrix();
    if (!(flags & kHierarchyLocalSpace) && parent_frame && parent_frame->parent) root = parent_frame->parent->GetLTM();
    // Kept between calls: every man's pose is worked out each tick.
    thread_local std::vector<Matrix> stack;
    stack.clear();
    Matrix parent = root;
    for (int i = 0; i < NumNodes(); ++i) {
        Matrix local = scheme->to_matrix(current[i]);
        Matrix m = Multiply(local, parent);
        if (!matrices.empty()) matrices[i] = m;
        Frame* f = nodes[i].frame;
        if (f && (flags & kHierarchyUpdateModelling)) {
            f->modelling = local;
            f->UpdateObjects();
        } else if (f && (flags & kHierarchyUpdateLtms)) {
            f->UpdateObjects();
        }
        if (nodes[i].flags & kNodePush) stack.push_back(parent);
        if (nodes[i].flags & kNodePop) {
            if (stack.empty()) {
                parent = root;
            } else {
                parent = stack.back();
                stack.pop_back();
            }
        } else {
            parent = m;
        }
    }
}

AnimHierarchy* FindHierarchy(Frame* frame) {
    for (Frame* f = frame; f; f = f->NextInWalk(frame))
        if (f->hierarchy) return f->hierarchy;
    return nullptr;
}

bool BlendHierarchies(AnimHierarchy& out, const AnimHierarchy& a, const AnimHierarchy& b, float factor) {
    int n = out.NumNodes();
    if (a.NumNodes() != n || b.NumNodes() != n) return false;
    const InterpolationScheme& scheme = StandardScheme();
    for (int i = 0; i < n; ++i) scheme.blend(out.current[i], a.current[i], b.current[i], factor);
    out.UpdateMatrices();
    return true;
}

}  // namespace kit
