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

// The standard conversion called directly, so it inlines.
Matrix ToMatrix(Matrix (*to_matrix)(const Keyframe&), const Keyframe& k) {
    return to_matrix == StdToMatrix ? QuatToMatrix(k.q, k.t) : to_matrix(k);
}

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
    // Most files keep each node's keys in time order already.
    for (auto& keys : node_keys_)
        if (!std::is_sorted(keys.begin(), keys.end(), earlier)) std::stable_sort(keys.begin(), keys.end(), earlier);
    keyed_nodes_ = 0;
    while (keyed_nodes_ < static_cast<int>(node_keys_.size()) && !node_keys_[keyed_nodes_].empty()) ++keyed_nodes_;
    node_times_.assign(node_keys_.size(), {});
    for (size_t node = 0; node < node_keys_.size(); ++node)
        for (int k : node_keys_[node]) node_times_[node].push_back(keyframes[k].time);
}

bool Animation::Sample(int node, float t, Keyframe& out) const {
    BuildIndex();
    if (node < 0 || node >= static_cast<int>(node_keys_.size()) || node_keys_[node].empty()) return false;
    return SampleIndexed(node, t, out, *FindInterpolationScheme(scheme_id));
}

void Animation::SampleNodes(float t, Keyframe* out, int count) const {
    BuildIndex();
    const int nodes = std::min(count, static_cast<int>(node_keys_.size()));
    const InterpolationScheme* scheme = nodes > 0 ? FindInterpolationScheme(scheme_id) : nullptr;
    for (int node = 0; node < nodes; ++node)
        if (!node_keys_[node].empty()) SampleIndexed(node, t, out[node], *scheme);
}

bool Animation::KeysNodes(int count) const {
    BuildIndex();
    return count <= keyed_nodes_;
}

bool Animation::SampleIndexed(int node, float t, Keyframe& out, const InterpolationScheme& scheme) const {
    const std::vector<int>& keys = node_keys_[node];
    const std::vector<float>& times = node_times_[node];
    const size_t n = keys.size();
    // A NaN time (asked for or in the keys) takes the first keyframe and never
    // leaves the node's keys.
    if (!(t > times[0]) || n == 1) {
        out = keyframes[keys[0]];
    } else if (!(t < times[n - 1])) {
        out = keyframes[keys[n - 1]];
    } else {
        // First keyframe later than t; the one before it starts the segment.
        const size_t at = static_cast<size_t>(std::upper_bound(times.begin() + 1, times.end() - 1, t) - times.begin());
        const Keyframe& b = keyframes[keys[at]];
        const Keyframe& a = keyframes[keys[at - 1]];
        out = a;
        scheme.interpolate(out, a, b, t);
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
    if (!(flags & kHierarchyNoMatrices)) h->matrices_.assign(num_nodes, IdentityMatrix());
    h->current_.assign(num_nodes, Keyframe{});
    return h;
}

AnimHierarchy* AnimHierarchy::CreateLike(const AnimHierarchy& other) {
    AnimHierarchy* h = new AnimHierarchy();
    h->ResetLike(other);
    return h;
}

void AnimHierarchy::ResetLike(const AnimHierarchy& other) {
    if (&other == this) {
        const AnimHierarchy copy = other;
        ResetLike(copy);
        return;
    }
    std::vector<AnimNode> keptNodes = std::move(nodes);
    std::vector<Matrix> keptMatrices = std::move(matrices_);
    std::vector<Keyframe> keptCurrent = std::move(current_);
    std::vector<int32_t> keptIds = std::move(attach_ids_);
    std::vector<char> keptFirst = std::move(first_of_id_);
    // Every other member as a new hierarchy has it.
    *this = AnimHierarchy();
    attach_ids_ = std::move(keptIds);
    first_of_id_ = std::move(keptFirst);
    flags = other.flags;
    keyframe_size = other.keyframe_size;
    nodes = std::move(keptNodes);
    nodes.assign(other.nodes.begin(), other.nodes.end());
    for (AnimNode& n : nodes) n.frame = nullptr;
    matrices_ = std::move(keptMatrices);
    if (flags & kHierarchyNoMatrices)
        matrices_.clear();
    else
        matrices_.assign(nodes.size(), IdentityMatrix());
    current_ = std::move(keptCurrent);
    current_.assign(nodes.size(), Keyframe{});
}

void AnimHierarchy::Destroy(AnimHierarchy* hierarchy) { delete hierarchy; }

int AnimHierarchy::IndexOfId(int32_t id) const {
    for (int i = 0; i < NumNodes(); ++i)
        if (nodes[i].id == id) return i;
    return -1;
}

void AnimHierarchy::RefreshFirstOfId() {
    const size_t n = nodes.size();
    bool same = attach_ids_.size() == n;
    for (size_t i = 0; same && i < n; ++i) same = attach_ids_[i] == nodes[i].id;
    if (same) return;
    attach_ids_.resize(n);
    first_of_id_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        attach_ids_[i] = nodes[i].id;
        first_of_id_[i] = IndexOfId(nodes[i].id) == static_cast<int>(i);
    }
}

void AnimHierarchy::Attach(Frame* root) {
    Detach();
    RefreshFirstOfId();
    // Every frame from the root down in the kit's walk order; of two frames
    // with one id, the later wins.
    int next = 0;
    for (Frame* f = root; f; f = f->NextInWalk(root)) {
        if (f->node_id < 0) continue;  // a frame of no node
        const bool guessed = next < NumNodes() && nodes[next].id == f->node_id && first_of_id_[next];
        const int i = guessed ? next : IndexOfId(f->node_id);
        if (i < 0) continue;
        nodes[i].frame = f;
        next = i + 1;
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
    // Keying every node, the sample does not depend on any earlier one.
    if (animation->KeysNodes(NumNodes())) {
        sample_ = {animation, time};
        return;
    }
    TakeSample();
    animation->SampleNodes(time, current_.data(), NumNodes());
}

void AnimHierarchy::TakeSample() const {
    if (!sample_.animation) return;
    sample_.animation->SampleNodes(sample_.time, current_.data(), NumNodes());
    sample_ = {};
}

std::vector<Keyframe>& AnimHierarchy::Current() {
    TakeSample();
    return current_;
}

const std::vector<Keyframe>& AnimHierarchy::Current() const {
    TakeSample();
    return current_;
}

void AnimHierarchy::Settle() {
    TakeSample();
    MultiplyOut();
}

void AnimHierarchy::UpdateMatrices() {
    const InterpolationScheme* scheme = FindInterpolationScheme(animation ? animation->scheme_id : 1);
    if (!scheme) scheme = &StandardScheme();
    const bool keep = !matrices_.empty();
    const bool frames = flags & (kHierarchyUpdateModelling | kHierarchyUpdateLtms);
    if (!keep && !frames) return;
    root_ = IdentityMatrix();
    if (!(flags & kHierarchyLocalSpace) && parent_frame && parent_frame->parent) root_ = parent_frame->parent->GetLTM();
    to_matrix_ = scheme->to_matrix;
    if (flags & kHierarchyUpdateModelling) TakeSample();
    for (int i = 0; frames && i < NumNodes(); ++i) {
        Frame* f = nodes[i].frame;
        if (f && (flags & kHierarchyUpdateModelling)) {
            f->modelling = ToMatrix(to_matrix_, current_[i]);
            f->UpdateObjects();
        } else if (f && (flags & kHierarchyUpdateLtms)) {
            f->UpdateObjects();
        }
    }
    if (keep) {
        posed_sample_ = sample_;
        if (!sample_.animation) posed_ = current_;
    }
    scales_.clear();
    pending_ = keep;
}

void AnimHierarchy::MultiplyOut() const {
    if (!pending_) return;
    pending_ = false;
    thread_local std::vector<Matrix> stack;
    stack.clear();
    // A pose from a sample that keyed every node is that sample alone.
    thread_local std::vector<Keyframe> sampled;
    const Keyframe* keys = posed_.data();
    if (posed_sample_.animation) {
        sampled.resize(static_cast<size_t>(NumNodes()));
        posed_sample_.animation->SampleNodes(posed_sample_.time, sampled.data(), NumNodes());
        keys = sampled.data();
    }
    Matrix parent = root_;
    for (int i = 0; i < NumNodes(); ++i) {
        const Matrix m = Multiply(ToMatrix(to_matrix_, keys[i]), parent);
        matrices_[i] = m;
        if (nodes[i].flags & kNodePush) stack.push_back(parent);
        if (nodes[i].flags & kNodePop) {
            if (stack.empty()) {
                parent = root_;
            } else {
                parent = stack.back();
                stack.pop_back();
            }
        } else {
            parent = m;
        }
    }
    for (const auto& [node, scale] : scales_) Scale(matrices_[node], V3d(scale, scale, scale), CombineOp::Precombine);
}

std::vector<Matrix>& AnimHierarchy::Matrices() {
    MultiplyOut();
    return matrices_;
}

const std::vector<Matrix>& AnimHierarchy::Matrices() const {
    MultiplyOut();
    return matrices_;
}

void AnimHierarchy::ScaleNodeMatrix(int node, float scale) {
    if (node < 0 || node >= MatrixCount()) return;
    if (pending_)
        scales_.emplace_back(node, scale);
    else
        Scale(matrices_[node], V3d(scale, scale, scale), CombineOp::Precombine);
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
    std::vector<Keyframe>& to = out.Current();
    const std::vector<Keyframe>& from = a.Current();
    const std::vector<Keyframe>& toward = b.Current();
    for (int i = 0; i < n; ++i) scheme.blend(to[i], from[i], toward[i], factor);
    out.UpdateMatrices();
    return true;
}

}  // namespace kit
