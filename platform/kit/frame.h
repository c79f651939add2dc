#pragma once
// Frames: a local matrix in a hierarchy of parents and children, and the
// world matrix derived from it.
//
// The operations below mark the frame changed themselves. Code that writes
// `modelling` directly calls UpdateObjects() afterwards; until then the world
// matrix keeps its old value.
#include <cstdint>

#include "kit/frame_anim.h"
#include "kit/math.h"
#include "kit/plugin.h"
#include "kit/user_data.h"

namespace kit {

class AnimHierarchy;
class Frame;

// Told when a frame at or below the watched one is marked changed, joins or
// leaves the tree, or an atomic on it changes geometry, so that a model
// placed once need not be looked at again until then.
class FrameWatcher {
public:
    virtual void FrameChanged() = 0;

protected:
    ~FrameWatcher() = default;
};

// Returning null stops the walk.
using FrameCallback = Frame* (*)(Frame* frame, void* data);

class Frame {
public:
    static constexpr ObjectKind kKind = ObjectKind::Frame;

    // Identity with flags 0x20003, no parent.
    static Frame* Create();
    // Destroys this frame only; it leaves its parent, its children lose theirs.
    static void Destroy(Frame* frame);
    // Destroys the frame and every frame below it.
    static void DestroyHierarchy(Frame* frame);

    // Local matrix, relative to the parent.
    Matrix modelling;
    Frame* parent = nullptr;
    Frame* child = nullptr;  // first child
    Frame* next = nullptr;   // next sibling

    // Animation node id (hierarchy plug-in); -1 when none was given.
    int32_t node_id = -1;
    // The animation hierarchy this frame carries, owned by the frame.
    AnimHierarchy* hierarchy = nullptr;

    // Named key animations (frame-animation plug-in).
    FrameAnimationSet animations;
    UserDataList user_data;
    PluginData plugin;

    // World matrix, recomputed when this frame or an ancestor was marked.
    const Matrix& GetLTM();
    // Marks this frame and every frame below it changed.
    void UpdateObjects();
    // The watcher of this frame's tree of frames, told of changes (null: none).
    FrameWatcher* watcher = nullptr;
    // Tells the watchers of this frame and of every frame above it.
    void TellWatchers();
    // Whether the frame is marked changed since its world matrix was last
    // worked out.
    bool IsMarked() const { return dirty_; }

    // Makes c the first child of this frame (taking it from its old parent).
    Frame* AddChild(Frame* c);
    // Takes this frame from its parent; it becomes a root.
    void RemoveFromParent();
    Frame* Root();
    // Walks the direct children; stops at the first null from the callback.
    Frame* ForAllChildren(FrameCallback callback, void* data);
    // This frame and every frame below it.
    int Count() const;
    // The frame after this one in a walk of root and every frame below it (a
    // frame before its children, children in list order); null at the end.
    // The walk follows the links, so a chain of any depth stays off the stack.
    Frame* NextInWalk(const Frame* root) const;

    Frame* Rotate(V3d axis, float degrees, CombineOp op);
    Frame* Translate(V3d offset, CombineOp op);
    Frame* Scale(V3d scale, CombineOp op);
    Frame* Transform(const Matrix& m, CombineOp op);
    // Clears the orthonormal and identity flags of the local matrix.
    Frame* MarkGeneral();

private:
    Frame() = default;
    ~Frame() = default;
    // Runs the plug-in destructors and deletes; the links are already cut.
    static void Free(Frame* frame);
    // True when c is an ancestor of this frame.
    bool IsBelow(const Frame* c) const;
    Matrix ltm_;
    bool dirty_ = true;
};

}  // namespace kit
