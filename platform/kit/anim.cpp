/*
 * Turns keyframe links into sorted tables, samples them at a time, and multiplies the sampled
 * keyframes down a node tree into matrices. An animation builds its tables at the first sample. A
 * hierarchy follows one animation: setting or moving the time asks for a sample, UpdateMatrices
 * fixes a pose from it, and Matrices reads that pose. Two steps may wait: a sample in sample_
 * until the keyframes are read, a pose behind pending_ until the matrices are read. What waits
 * holds a bare pointer to its animation, so Settle has to run before that animation is destroyed.
 */
#include "kit/anim.h"

#include <algorithm>
#include <cmath>

#include "kit/error.h"
#include "kit/frame.h"

namespace kit {
namespace {

Matrix StdToMatrix(const Keyframe& k) { return QuatToMatrix(k.q, k.t); }

// Both results are complete before out is written, so out may be a or b. The link and time of out
// stay as they were.
void StdBlend(Keyframe& out, const Keyframe& a, const Keyframe& b, float f) {
    Quat q = Slerp(a.q, b.q, f);
    V3d t = a.t + (b.t - a.t) * f;
    out.q = q;
    out.t = t;
}

void StdInterpolate(Keyframe& out, const Keyframe& a, const Keyframe& b, float time) {
    float span = b.time - a.time;
    // Keys at times 2 and 4 asked at 3.5 give 1.5 / 2 = 0.75. Two keys at one time give 0, hence
    // a, instead of a division by zero.
    float f = span > 0 ? (time - a.time) / span : 0.0f;
    StdBlend(out, a, b, f);
    out.time = time;
}

// Rotation and translation are combined separately: b's translation is added as it is, not turned
// by a's rotation.
void StdAdd(Keyframe& out, const Keyframe& a, const Keyframe& b) {
    Quat q = QuatMultiply(a.q, b.q);
    V3d t = a.t + b.t;
    out.q = q;
    out.t = t;
}

// Undoes StdAdd: adding b and then removing b gives back the start, up to rounding, as long as b's
// rotation is of unit length, for the conjugate is the inverse only then.
void StdMulRecip(Keyframe& out, const Keyframe& inverse_of) {
    out.q = QuatMultiply(out.q, QuatConjugate(inverse_of.q));
    out.t = out.t - inverse_of.t;
}

// Counts the standard scheme too, which leaves room for 15 others.
constexpr int kMaxSchemes = 16;

// The standard conversion called directly, so it inlines.
Matrix ToMatrix(Matrix (*to_matrix)(const Keyframe&), const Keyframe& k) {
    return to_matrix == StdToMatrix ? QuatToMatrix(k.q, k.t) : to_matrix(k);
}

// A static inside the function, so the table exists with the standard scheme in it at the first
// call, even one made while other statics are being set up.
std::vector<InterpolationScheme>& Schemes() {
    static std::vector<InterpolationScheme> schemes{StandardScheme()};
    return schemes;
}

}  // namespace

const InterpolationScheme& StandardScheme() {
    static const InterpolationScheme s{1, 36, StdToMatrix, StdInterpolate, StdBlend, StdAdd, StdMulRecip};
    return s;
}

// The full table is tested first, so a known type id offered to a full table reports 1, not 0.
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

// The result points into a vector that a later registration may move. Use it at once or copy what
// is needed, as UpdateMatrices does with to_matrix.
const InterpolationScheme* FindInterpolationScheme(int32_t type_id) {
    for (const InterpolationScheme& s : Schemes())
        if (s.type_id == type_id) return &s;
    return nullptr;
}

// The new keyframes have no links, so each counts as a node of its own until the caller sets prev.
// The caller owns the result and frees it with Destroy.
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
    return NodeCount();
}

// Example: keyframes 0 and 1 have no link, 2 links to 0, 3 to 1 and 4 to 2. The nodes are then 0 1
// 0 1 0, node_start_ becomes 0 3 5 and keys_ becomes 0 2 4 1 3.
void Animation::BuildIndex() const {
    if (indexed_) return;
    indexed_ = true;
    const int n = NumKeyframes();
    const Keyframe* base = keyframes.data();
    // A null link and one pointing outside this array both give -1, which makes the keyframe the
    // first of a node.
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
    int nodes = 0;
    for (int k = 0; k < n; ++k)
        if (prev_index(k) < 0) node_of[k] = nodes++;
    std::vector<int> path;
    for (int k = 0; k < n; ++k) {
        int node = -1;
        path.clear();
        for (int s = k;;) {
            // The mark can only come from this walk, since each finished path is overwritten with
            // its result. If 5 links to 6 and 6 to 5, the walk from 5 comes back to 5 and both get
            // -1.
            if (node_of[s] == kOnPath) break;  // a loop
            if (node_of[s] != kUnknown) {
                node = node_of[s];
                break;
            }
            node_of[s] = kOnPath;
            path.push_back(s);
            s = prev_index(s);  // never a first keyframe: those are known
        }
        // Later walks stop as soon as they meet one of these keyframes, which keeps the whole
        // search linear.
        for (int s : path) node_of[s] = node;
    }
    // Each node's keys in keyframe order, then by time.
    node_start_.assign(static_cast<size_t>(nodes) + 1, 0);
    // Counts go one place up so that the running sum turns them into starts: counts 3 and 2 are
    // stored as 0 3 2 and become 0 3 5.
    for (int k = 0; k < n; ++k)
        if (node_of[k] >= 0) ++node_start_[static_cast<size_t>(node_of[k]) + 1];
    for (int node = 0; node < nodes; ++node) node_start_[node + 1] += node_start_[node];
    keys_.resize(static_cast<size_t>(node_start_[nodes]));
    // The next free place of each node, in a copy because node_start_ must keep the starts.
    std::vector<int> fill(node_start_.begin(), node_start_.end() - 1);
    for (int k = 0; k < n; ++k)
        if (node_of[k] >= 0) keys_[fill[node_of[k]]++] = k;
    // NaN times sort first so the order stays strict.
    auto earlier = [&](int a, int b) {
        float ta = keyframes[a].time, tb = keyframes[b].time;
        if (std::isnan(tb)) return false;
        return std::isnan(ta) || ta < tb;
    };
    // Most files keep each node's keys in time order already.
    for (int node = 0; node < nodes; ++node) {
        const auto first = keys_.begin() + node_start_[node], last = keys_.begin() + node_start_[node + 1];
        // The sort is stable, so keys with equal times stay in keyframe order.
        if (!std::is_sorted(first, last, earlier)) std::stable_sort(first, last, earlier);
    }
    keyed_nodes_ = 0;
    while (keyed_nodes_ < nodes && KeyCount(keyed_nodes_) > 0) ++keyed_nodes_;
    times_.resize(keys_.size());
    for (size_t i = 0; i < keys_.size(); ++i) times_[i] = keyframes[keys_[i]].time;
}

bool Animation::Sample(int node, float t, Keyframe& out) const {
    BuildIndex();
    if (node < 0 || node >= NodeCount() || KeyCount(node) == 0) return false;
    // Create refuses an unknown scheme id and schemes are not removed again, so the lookup finds
    // one as long as scheme_id is left as created.
    return SampleIndexed(node, t, out, *FindInterpolationScheme(scheme_id));
}

// Entries past the animation's last node are left alone as well, which is why UpdateKeyframes must
// not put off a sample that covers too few nodes.
void Animation::SampleNodes(float t, Keyframe* out, int count) const {
    BuildIndex();
    const int nodes = std::min(count, NodeCount());
    const InterpolationScheme* scheme = nodes > 0 ? FindInterpolationScheme(scheme_id) : nullptr;
    for (int node = 0; node < nodes; ++node)
        if (KeyCount(node) > 0) SampleIndexed(node, t, out[node], *scheme);
}

// A hierarchy of 20 nodes with an animation of 18 gets false: its last two keyframes depend on
// what was there before.
bool Animation::KeysNodes(int count) const {
    BuildIndex();
    return count <= keyed_nodes_;
}

// Needs a built index and a node in range with at least one key, since the first and last times
// are read without a test. The callers check both.
bool Animation::SampleIndexed(int node, float t, Keyframe& out, const InterpolationScheme& scheme) const {
    const int* keys = keys_.data() + node_start_[node];
    const float* times = times_.data() + node_start_[node];
    const size_t n = static_cast<size_t>(KeyCount(node));
    // A NaN time (asked for or in the keys) takes the first keyframe and never
    // leaves the node's keys.
    if (!(t > times[0]) || n == 1) {
        out = keyframes[keys[0]];
    } else if (!(t < times[n - 1])) {
        out = keyframes[keys[n - 1]];
    } else {
        // First keyframe later than t; the one before it starts the segment.
        const size_t at = static_cast<size_t>(std::upper_bound(times + 1, times + n - 1, t) - times);
        // With times 0, 2, 5 and t = 3 the search covers just the 2, finds nothing later and ends
        // on the last key, so the segment is 2 to 5. With times 0, 1, 1, 3 and t = 1 the segment
        // starts at the second of the equal keys.
        const Keyframe& b = keyframes[keys[at]];
        const Keyframe& a = keyframes[keys[at - 1]];
        // Gives out a complete keyframe first, so anything a scheme's interpolate does not set
        // comes from the earlier key.
        out = a;
        scheme.interpolate(out, a, b, t);
    }
    // The copied link belongs to the animation's own chain. The time is the one asked for, even
    // where the first or last key was held.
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
    // From here on an empty matrices_, not the flag, tells UpdateMatrices and ScaleNodeMatrix that
    // there are no matrices to keep.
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
        // Reset from itself, the source would be cleared while it is read, so a copy stands in for
        // it.
        const AnimHierarchy copy = other;
        ResetLike(copy);
        return;
    }
    // Every member as a new hierarchy has it, member by member so that the
    // storage stays; the attach tables stay as they are kept by ids.
    flags = other.flags;
    keyframe_size = other.keyframe_size;
    nodes.assign(other.nodes.begin(), other.nodes.end());
    for (AnimNode& n : nodes) n.frame = nullptr;
    parent_frame = nullptr;
    animation = nullptr;
    time = 0;
    // A waiting sample or pose is dropped, not taken, so the former animation is not read here.
    sample_ = {};
    posed_sample_ = {};
    posed_.clear();
    to_matrix_ = nullptr;
    root_ = Matrix{};
    scales_.clear();
    pending_ = false;
    attached_root_ = nullptr;
    // Copied from tables of fresh values: a block copy, not one by one.
    static const std::vector<Matrix> identities(0x100, IdentityMatrix());
    static const std::vector<Keyframe> fresh(0x100, Keyframe{});
    const size_t n = nodes.size();
    if (flags & kHierarchyNoMatrices)
        matrices_.clear();
    else if (n <= identities.size())
        matrices_.assign(identities.begin(), identities.begin() + static_cast<std::ptrdiff_t>(n));
    else
        matrices_.assign(n, IdentityMatrix());
    if (n <= fresh.size())
        current_.assign(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(n));
    else
        current_.assign(n, Keyframe{});
}

void AnimHierarchy::Destroy(AnimHierarchy* hierarchy) { delete hierarchy; }

int AnimHierarchy::IndexOfId(int32_t id) const {
    for (int i = 0; i < NumNodes(); ++i)
        if (nodes[i].id == id) return i;
    return -1;
}

// Ids 5, 3, 5 give first_by_id_ the pairs (3, 1) and (5, 0), and first_of_id_ the values 1, 1, 0.
// The ids are compared each time because nodes is public and may change between attaches.
void AnimHierarchy::RefreshFirstOfId() {
    const size_t n = nodes.size();
    bool same = attach_ids_.size() == n;
    for (size_t i = 0; same && i < n; ++i) same = attach_ids_[i] == nodes[i].id;
    if (same) return;
    attach_ids_.resize(n);
    first_by_id_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        attach_ids_[i] = nodes[i].id;
        first_by_id_[i] = {nodes[i].id, static_cast<int32_t>(i)};
    }
    // By id, then index: the first of a run of one id is its first node.
    std::sort(first_by_id_.begin(), first_by_id_.end());
    first_by_id_.erase(std::unique(first_by_id_.begin(), first_by_id_.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       first_by_id_.end());
    first_of_id_.assign(n, 0);
    for (const auto& [id, i] : first_by_id_) first_of_id_[static_cast<size_t>(i)] = 1;
}

int AnimHierarchy::AttachIndexOfId(int32_t id) const {
    // The smallest index sorts before any real one, so the search lands on the pair with this id
    // if there is one.
    const auto it = std::lower_bound(first_by_id_.begin(), first_by_id_.end(), std::make_pair(id, INT32_MIN));
    return it != first_by_id_.end() && it->first == id ? it->second : -1;
}

void AnimHierarchy::Attach(Frame* root) {
    Detach();
    attached_root_ = root;
    RefreshFirstOfId();
    // Every frame from the root down in the kit's walk order; of two frames
    // with one id, the later wins.
    int next = 0;
    for (Frame* f = root; f; f = f->NextInWalk(root)) {
        if (f->node_id < 0) continue;  // a frame of no node
        // With ids 5, 3, 5 the guess after node 1 is node 2, but id 5 belongs to node 0. Testing
        // first_of_id_ makes the guess agree with the search.
        const bool guessed = next < NumNodes() && nodes[next].id == f->node_id && first_of_id_[next];
        const int i = guessed ? next : AttachIndexOfId(f->node_id);
        if (i < 0) continue;
        nodes[i].frame = f;
        next = i + 1;
    }
}

void AnimHierarchy::AttachLike(Frame* root, const AnimHierarchy& other) {
    // The ids other was attached with, not what it holds now.
    bool same = root && other.attached_root_ == root && other.attach_ids_.size() == nodes.size();
    for (size_t i = 0; same && i < nodes.size(); ++i) same = other.attach_ids_[i] == nodes[i].id;
    if (!same) {
        Attach(root);
        return;
    }
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i].frame = other.nodes[i].frame;
    attached_root_ = root;
}

void AnimHierarchy::Detach() {
    for (AnimNode& n : nodes) n.frame = nullptr;
    // Keeps AttachLike from taking the null frames of a detached hierarchy.
    attached_root_ = nullptr;
}

// Null is allowed: the current keyframes then keep their last sample, taken or still waiting, and
// the result is false.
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

// With duration 2, time 1.5 plus 1 becomes 0.5. A time exactly at the duration stays there, so the
// last keyframe can be shown. Only the upper end wraps.
void AnimHierarchy::AddTime(float dt) {
    float d = animation ? animation->duration : 0.0f;
    time += dt;
    if (!(d > 0))
        time = 0;
    else if (time > d)
        time = std::fmod(time, d);
    UpdateKeyframes();
}

// With duration 2, time 0.5 minus 1 gives -0.5, whose remainder is still -0.5, and adding the
// duration makes it 1.5.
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
    // The nodes this animation does not key keep their earlier values, so an earlier sample still
    // waiting has to be written first.
    TakeSample();
    animation->SampleNodes(time, current_.data(), NumNodes());
}

void AnimHierarchy::TakeSample() const {
    if (!sample_.animation) return;
    sample_.animation->SampleNodes(sample_.time, current_.data(), NumNodes());
    // Cleared so that changes made through Current() are not overwritten by the same sample at the
    // next read.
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

// Leaves animation set, so whoever destroys it must also set another or null before the hierarchy
// is played or posed again.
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
    // Read now, not when the matrices are multiplied out, because the frames may have moved by
    // then.
    if (!(flags & kHierarchyLocalSpace) && parent_frame && parent_frame->parent) root_ = parent_frame->parent->GetLTM();
    to_matrix_ = scheme->to_matrix;
    // Only the modelling matrices are made from current_ here; otherwise the sample can go on
    // waiting.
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
        // The pose must not follow later changes of time or keyframes. A waiting sample is enough
        // to make it again; without one the keyframes themselves are copied.
        posed_sample_ = sample_;
        if (!sample_.animation) posed_ = current_;
    }
    scales_.clear();
    pending_ = keep;
}

// Example: node 0 has children 1 (push and pop) and 2 (pop). Node 0 becomes the parent, node 1
// keeps it and takes it back, node 2 uses it and then finds the stack empty, which returns to
// root_.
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
        // Sampled into its own buffer, since current_ may already stand at another time.
        posed_sample_.animation->SampleNodes(posed_sample_.time, sampled.data(), NumNodes());
        keys = sampled.data();
    }
    Matrix parent = root_;
    for (int i = 0; i < NumNodes(); ++i) {
        const Matrix m = Multiply(ToMatrix(to_matrix_, keys[i]), parent);
        matrices_[i] = m;
        // Push has to come before pop: a childless node with a later sibling does both, and must
        // get back the parent it has just kept.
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
    // Done after the whole walk, so a scaled node does not pass its scale on to its children, just
    // as when ScaleNodeMatrix works on finished matrices.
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

// Scales add up by multiplication: 2 and then 3 on one node give 6, whether queued or applied at
// once. The next UpdateMatrices drops them.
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

// Uses the standard scheme whatever the animations were made with. As blend works node by node and
// allows aliasing, out may also be a or b.
bool BlendHierarchies(AnimHierarchy& out, const AnimHierarchy& a, const AnimHierarchy& b, float factor) {
    int n = out.NumNodes();
    if (a.NumNodes() != n || b.NumNodes() != n) return false;
    const InterpolationScheme& scheme = StandardScheme();
    // Reading out's keyframes first also takes its waiting sample, which would otherwise replace
    // the blend later.
    std::vector<Keyframe>& to = out.Current();
    const std::vector<Keyframe>& from = a.Current();
    const std::vector<Keyframe>& toward = b.Current();
    for (int i = 0; i < n; ++i) scheme.blend(to[i], from[i], toward[i], factor);
    out.UpdateMatrices();
    return true;
}

}  // namespace kit
