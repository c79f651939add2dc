#include "kit/frame.h"

#include "kit/anim.h"

namespace kit {

Frame* Frame::Create() {
    Frame* f = new Frame();
    f->modelling.flags = kMatrixOrthonormal | kMatrixIdentity;
    Registry(kKind).Construct(f, f->plugin);
    return f;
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
    Registry(kKind).Destruct(frame, frame->plugin);
    AnimHierarchy::Destroy(frame->hierarchy);
    delete frame;
}

void Frame::DestroyHierarchy(Frame* frame) {
    if (!frame) return;
    frame->RemoveFromParent();
    while (frame->child) DestroyHierarchy(frame->child);
    Destroy(frame);
}

const Matrix& Frame::GetLTM() {
    if (dirty_) {
        ltm_ = parent ? Multiply(modelling, parent->GetLTM()) : modelling;
        dirty_ = false;
    }
    return ltm_;
}

void Frame::UpdateObjects() {
    dirty_ = true;
    for (Frame* c = child; c; c = c->next) c->UpdateObjects();
}

Frame* Frame::AddChild(Frame* c) {
    if (!c || c == this) return this;
    for (Frame* a = parent; a; a = a->parent)
        if (a == c) return this;  // would make a loop
    c->RemoveFromParent();
    c->parent = this;
    c->next = child;
    child = c;
    c->UpdateObjects();
    return this;
}

void Frame::RemoveFromParent() {
    if (!parent) return;
    Frame** link = &parent->child;
    while (*link && *link != this) link = &(*link)->next;
    if (*link) *link = next;
    parent = nullptr;
    next = nullptr;
    UpdateObjects();
}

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

int Frame::Count() const {
    int n = 1;
    for (const Frame* c = child; c; c = c->next) n += c->Count();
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
