#pragma once
// Keyframe animations and animation hierarchies.
//
// A hierarchy is a table of nodes in depth-first order. Node flags shape the
// tree: kNodePush means the node has a later sibling (its parent's matrix is
// kept for that sibling), kNodePop means the node has no children (after it
// the most recently kept matrix becomes the parent again). Node i's matrix is
// its local matrix (from the animation) times its parent's; the first node's
// parent is the matrix of the parent of the frame carrying the hierarchy
// (identity for a root frame, or always with kHierarchyLocalSpace).
//
// Standard keyframe layout of an animation of N nodes: keyframes 0..N-1 are
// the first keyframe of nodes 0..N-1 (no previous keyframe), every other
// keyframe names the previous keyframe of its node. The player follows those
// links to find each keyframe's node, orders a node's keyframes by time and
// interpolates between the two that surround the current time: the rotation
// by shortest-arc spherical interpolation, the translation linearly. Before
// the first keyframe the first holds, after the last the last.
#include <cstdint>
#include <utility>
#include <vector>

#include "kit/math.h"

namespace kit {

class Frame;

// Hierarchy flags. 0x1 and 0x2 come from the model files; the others are the
// kit's own switches.
constexpr int32_t kHierarchySub = 0x1;          // written as absent
constexpr int32_t kHierarchyNoMatrices = 0x2;   // no node matrices
constexpr int32_t kHierarchyUpdateModelling = 0x1000;  // write local matrices into the node frames
constexpr int32_t kHierarchyUpdateLtms = 0x2000;       // mark the node frames changed
constexpr int32_t kHierarchyLocalSpace = 0x4000;       // node matrices relative to the hierarchy

constexpr int32_t kNodePop = 0x1;
constexpr int32_t kNodePush = 0x2;

// Owner id of the hierarchy plug-in in the pending error.
constexpr int32_t kHierarchyPluginId = 0x11e;  // kPluginHierarchy, as a pending-error owner

// The standard keyframe: 36 bytes in the files.
struct Keyframe {
    Keyframe* prev = nullptr;  // previous keyframe of the same node
    float time = 0;
    Quat q;
    V3d t{0, 0, 0};
};

// Keyframe operations of an interpolation scheme.
struct InterpolationScheme {
    int32_t type_id = 0;
    int32_t keyframe_size = 0;
    Matrix (*to_matrix)(const Keyframe& k) = nullptr;
    // Mixing of two keyframes by a factor; out may alias an input.
    void (*interpolate)(Keyframe& out, const Keyframe& a, const Keyframe& b, float time) = nullptr;
    void (*blend)(Keyframe& out, const Keyframe& a, const Keyframe& b, float factor) = nullptr;
    void (*add)(Keyframe& out, const Keyframe& a, const Keyframe& b) = nullptr;
    void (*mul_recip)(Keyframe& out, const Keyframe& inverse_of) = nullptr;
};

// At most 16 schemes. Refused (with the pending error {0x11e, 1} for a full
// table, {0x11e, 0} for a type id already present) returns false.
bool RegisterInterpolationScheme(const InterpolationScheme& scheme);
// Null for an unknown id. Type 1 (the standard scheme) is always present.
const InterpolationScheme* FindInterpolationScheme(int32_t type_id);
const InterpolationScheme& StandardScheme();

class Animation {
public:
    // Zeroed keyframes; null for an unknown scheme or a negative count.
    static Animation* Create(int32_t scheme_id, int num_keyframes, int32_t flags, float duration);
    static void Destroy(Animation* animation);

    int32_t scheme_id = 1;
    int32_t flags = 0;
    float duration = 0;
    std::vector<Keyframe> keyframes;

    int NumKeyframes() const { return static_cast<int>(keyframes.size()); }
    // Node count: keyframes without a previous keyframe.
    int NumNodes() const;
    // Node n's keyframe interpolated at time t. False when the node has no
    // keyframes.
    bool Sample(int node, float t, Keyframe& out) const;
    // Sample of nodes 0..count-1 into out[0..count-1]; a node without
    // keyframes leaves its entry as it was.
    void SampleNodes(float t, Keyframe* out, int count) const;
    // Every node below count has keyframes: a sample then fixes them all.
    bool KeysNodes(int count) const;
    // Call after changing keyframe links or times once sampling started.
    void Reindex() const { indexed_ = false; }

    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

private:
    Animation() = default;
    void BuildIndex() const;
    bool SampleIndexed(int node, float t, Keyframe& out, const InterpolationScheme& scheme) const;
    mutable bool indexed_ = false;
    mutable int keyed_nodes_ = 0;  // leading nodes with keyframes
    // Node n's keys, by time, are keys_[node_start_[n] .. node_start_[n + 1]);
    // one table for all nodes, built once per animation.
    mutable std::vector<int> node_start_;
    mutable std::vector<int> keys_;
    // The keys' times in the same order: a sample searches these, not the
    // keyframes they sit in.
    mutable std::vector<float> times_;
    int NodeCount() const { return node_start_.empty() ? 0 : static_cast<int>(node_start_.size()) - 1; }
    int KeyCount(int node) const { return node_start_[node + 1] - node_start_[node]; }
};

struct AnimNode {
    int32_t id = 0;
    int32_t index = 0;
    int32_t flags = 0;
    Frame* frame = nullptr;  // linked by Attach
};

class AnimHierarchy {
public:
    // Node ids and flags may be null (ids 0.., flags 0).
    static AnimHierarchy* Create(int num_nodes, const int32_t* node_ids, const int32_t* node_flags, int32_t flags,
                                 int32_t keyframe_size);
    // Same nodes, flags and keyframe size; no frames, no animation.
    static AnimHierarchy* CreateLike(const AnimHierarchy& other);
    // This hierarchy made what CreateLike(other) returns, keeping its
    // storage for hierarchies remade often.
    void ResetLike(const AnimHierarchy& other);
    static void Destroy(AnimHierarchy* hierarchy);

    int32_t flags = 0;
    int32_t keyframe_size = 36;
    std::vector<AnimNode> nodes;
    Frame* parent_frame = nullptr;  // the frame that carries it
    const Animation* animation = nullptr;  // not owned
    float time = 0;

    int NumNodes() const { return static_cast<int>(nodes.size()); }
    // Index of the node with that id, -1 when none.
    int IndexOfId(int32_t id) const;

    // Links every node to the frame below root (root included) with its id.
    void Attach(Frame* root);
    // Attach(root) for a hierarchy with other's node ids, taking other's
    // frames when other was last attached to root: a model's frames do not
    // change once built.
    void AttachLike(Frame* root, const AnimHierarchy& other);
    void Detach();
    // Current animation, playback at its start.
    bool SetAnimation(const Animation* a);
    // Clamped to 0..duration.
    void SetTime(float t);
    // Forward play wraps around the duration, backward play too.
    void AddTime(float dt);
    void SubTime(float dt);
    // Samples the animation at the current time into the current keyframes.
    void UpdateKeyframes();
    // The interpolated keyframe of every node at the current time. A sample
    // that keys every node is taken only when these are read: the battle
    // plays every man's animation each tick, and only blends and drawing
    // read them.
    std::vector<Keyframe>& Current();
    const std::vector<Keyframe>& Current() const;
    // Takes every sample and pose still waiting; before the animation they
    // were made from is destroyed.
    void Settle();
    // Poses the nodes from the current keyframes: the node frames' local matrices with
    // kHierarchyUpdateModelling at once, the node matrices when first read.
    void UpdateMatrices();
    // Posed node matrices (empty with kHierarchyNoMatrices). The battle
    // poses every man each tick, but only the drawn ones need these, so
    // they are multiplied out on first read after a pose.
    std::vector<Matrix>& Matrices();
    const std::vector<Matrix>& Matrices() const;
    int MatrixCount() const { return static_cast<int>(matrices_.size()); }
    // Where node's matrix is kept, without multiplying a pose out: its
    // value is read through Matrices().
    const Matrix* MatrixSlot(int node) const {
        return node >= 0 && node < MatrixCount() ? &matrices_[static_cast<size_t>(node)] : nullptr;
    }
    // Node's matrix with the scale applied before it, as of the last pose.
    void ScaleNodeMatrix(int node, float scale);

private:
    AnimHierarchy() = default;
    void TakeSample() const;
    void MultiplyOut() const;
    void RefreshFirstOfId();
    // IndexOfId from the table RefreshFirstOfId made.
    int AttachIndexOfId(int32_t id) const;

    // A sample of an animation at a time; no animation: none.
    struct Sampled {
        const Animation* animation = nullptr;
        float time = 0;
    };
    mutable std::vector<Keyframe> current_;
    mutable Sampled sample_;  // waiting to be taken into current_

    mutable std::vector<Matrix> matrices_;
    // The pose not yet multiplied out: its sample, else its keyframes, and
    // their scheme's conversion, the matrix above the first node, and node
    // scales in the order asked.
    Sampled posed_sample_;
    std::vector<Keyframe> posed_;
    Matrix (*to_matrix_)(const Keyframe&) = nullptr;
    Matrix root_;
    std::vector<std::pair<int, float>> scales_;
    mutable bool pending_ = false;
    // Attach meets the frames mostly in node order: a node is taken at
    // once when it is the first of its id. Kept for the ids it was made for.
    std::vector<int32_t> attach_ids_;
    std::vector<char> first_of_id_;
    // Every id with the first node that has it, by id: the others are
    // searched for here.
    std::vector<std::pair<int32_t, int32_t>> first_by_id_;
    Frame* attached_root_ = nullptr;  // of the last Attach
};

// The hierarchy carried by a frame, or by the first frame below it that
// carries one (depth first); null when none.
AnimHierarchy* FindHierarchy(Frame* frame);
// out = a blended toward b by factor (0 gives a, 1 gives b), node by node
// from their current keyframes; then out's matrices are updated. False when
// the node counts differ.
bool BlendHierarchies(AnimHierarchy& out, const AnimHierarchy& a, const AnimHierarchy& b, float factor);

}  // namespace kit
