#include "kit/frame.h"

#include <iterator>
#include <vector>

#include "kit/anim.h"
#include "kit/frame_watch.h"

namespace kit {

namespace {
int g_watched = 0;  // frames with a watcher
void (*g_watchOverflow)() = nullptr;
// Model trees are a few frames deep; a longer chain is walked no further.
constexpr int kWatchWalkBound = 256;
}  // namespace

Frame* Frame::Create() {
    Frame* f = new Frame();
    f->modelling.flags = kMatrixOrthonormal | kMatrixIdentity;
    Registry(kKind).Construct(f, f->plugin);
    return f;
}

void Frame::Free(Frame* frame) {
    Registry(kKind).Destruct(frame, frame->plugin);
    AnimHierarchy::Destroy(frame->hierarchy);
    delete frame;
}

void Frame::Destroy(Frame* frame) {
    if (!frame) return;
    frame->RemoveFromParent();
    for (Frame* c = frame->child; c;) {
        Frame* n = c->next;
        c->parent = nullptr;
        c->next = nullptr;
        c->UpdateObjects();
        c = n;
    }
    frame->child = nullptr;
    Free(frame);
}

void Frame::DestroyHierarchy(Frame* frame) {
    if (!frame) return;
    frame->RemoveFromParent();
    // Children before their parent, the first child first; each frame is
    // unlinked as it goes, so nothing below is marked again.
    Frame* f = frame;
    for (;;) {
        while (f->child) f = f->child;
        if (f == frame) break;
        Frame* p = f->parent;
        p->child = f->next;
        f->parent = nullptr;
        f->next = nullptr;
        Free(f);
        f = p;
    }
    Free(frame);
}

const Matrix& Frame::GetLTM() {
    if (!dirty_) return ltm_;
    // The marked frames from here up to the first clean one, worked out from
    // the top down.
    Frame* near[16];
    std::vector<Frame*> far;
    size_t n = 0;
    for (Frame* f = this; f && f->dirty_; f = f->parent) {
        if (n < std::size(near))
            near[n] = f;
        else
            far.push_back(f);
        ++n;
    }
    while (n-- > 0) {
        Frame* f = n < std::size(near) ? near[n] : far[n - std::size(near)];
        f->ltm_ = f->parent ? Multiply(f->modelling, f->parent->ltm_) : f->modelling;
        f->dirty_ = false;
    }
    return ltm_;
}

void Frame::UpdateObjects() {
    // A marked frame's whole subtree is marked (marks go down to every frame
    // below, and GetLTM clears a frame only with all above it), so the walk
    // skips what is marked already: a model placed by several steps in a
    // row walks its frames once. A frame marked already has told its
    // watchers then.
    if (!dirty_ && parent) parent->TellWatchers();
    Frame* f = this;
    while (f) {
        if (!f->dirty_) {
            f->dirty_ = true;
            if (f->watcher) f->watcher->FrameChanged();
            if (f->child) {
                f = f->child;
                continue;
            }
        }
        const Frame* g = f;
        f = nullptr;
        for (; g != this; g = g->parent)
            if (g->next) {
                f = g->next;
                break;
            }
    }
}

bool Frame::IsBelow(const Frame* c) const {
    // Up from here, one step for each frame below c: c at k steps up has at
    // least k frames below it, so the walk ends by the smaller of the depth
    // and c's frames, and a new leaf joins a deep chain in one step.
    const Frame* up = parent;
    for (const Frame* below = c->child; up && below; up = up->parent, below = below->NextInWalk(c))
        if (up == c) return true;
    return false;
}

Frame* Frame::AddChild(Frame* c) {
    if (!c || c == this) return this;
    if (IsBelow(c)) return this;  // would make a loop
    c->RemoveFromParent();
    c->parent = this;
    c->next = child;
    child = c;
    c->UpdateObjects();
    TellWatchers();
    return this;
}

void Frame::RemoveFromParent() {
    if (!parent) return;
    parent->TellWatchers();
    Frame** link = &parent->child;
    while (*link && *link != this) link = &(*link)->next;
    if (*link) *link = next;
    parent = nullptr;
    next = nullptr;
    UpdateObjects();
}

void Frame::TellWatchers() {
    if (g_watched == 0) return;
    int steps = 0;
    for (Frame* f = this; f; f = f->parent) {
        if (++steps > kWatchWalkBound) {
            if (g_watchOverflow) g_watchOverflow();
            return;
        }
        if (f->watcher) f->watcher->FrameChanged();
    }
}

void CountFrameWatcher(int change) { g_watched += change; }
void SetWatchOverflow(void (*hook)()) { g_watchOverflow = hook; }

Frame* Frame::Root() {
    Frame* f = this;
    while (f->parent) f = f->parent;
    return f;
}

Frame* Frame::ForAllChildren(FrameCallback callback, void* data) {
    for (Frame* c = child; c;) {
        Frame* n = c->next;  // the callback may move c
        if (!callback(c, data)) break;
        c = n;
    }
    return this;
}

Frame* Frame::NextInWalk(const Frame* root) const {
    if (child) return child;
    for (const Frame* f = this; f != root; f = f->parent)
        if (f->next) return f->next;
    return nullptr;
}

int Frame::Count() const {
    int n = 0;
    for (const Frame* f = this; f; f = f->NextInWalk(this)) ++n;
    return n;
}

Frame* Frame::Transform(const Matrix& m, CombineOp op) {
    kit::Transform(modelling, m, op);
    UpdateObjects();
    return this;
}

Frame* Frame::Rotate(V3d axis, float degrees, CombineOp op) { return Transform(RotationMatrix(axis, degrees), op); }

Frame* Frame::Translate(V3d offset, CombineOp op) { return Transform(TranslationMatrix(offset), op); }

Frame* Frame::Scale(V3d scale, CombineOp op) { return Transform(ScaleMatrix(scale), op); }

Frame* Frame::MarkGeneral() {
    kit::MarkGeneral(modelling);
    UpdateObjects();
    return this;
}

}  // namespace kit
