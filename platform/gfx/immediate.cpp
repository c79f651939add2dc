// Immediate-mode 2D and 3D primitives over the device.
#include "gfx/immediate.h"

namespace gfx {

// Passes 2D vertices straight to the device, but keeps a copy of 3D ones between Transform and
// End. Each 3D draw goes through Begin, which sets lighting off and the placement as world
// transform.
void Im2DRenderPrimitive(Device& device, Primitive type, const ScreenVertex* vertices, int count) {
    device.DrawPrimitive(type, FvfScreen, vertices, count);
}

void Im2DRenderIndexedPrimitive(Device& device, Primitive type, const ScreenVertex* vertices,
                                int count, const uint16_t* indices, int indexCount) {
    device.DrawIndexedPrimitive(type, FvfScreen, vertices, count, indices, indexCount);
}

bool Im3D::Transform(const ColouredTexturedVertex* vertices, int count, const Matrix* placement) {
    // A refused call leaves the earlier vertices and placement in force.
    if (!vertices || count <= 0 || count > 65535) return false;
    vertices_.assign(vertices, vertices + count);
    placement_ = placement ? *placement : Matrix();
    return true;
}

void Im3D::Begin() {
    // Saved only at the first draw, so later draws before End don't replace the caller's states
    // with Im3D's own.
    if (!saved_) saved_.emplace(device_);
    saved_->Set(RenderState::Lighting, 0);
    saved_->Set(gfx::Transform::World, placement_);
}

void Im3D::RenderPrimitive(Primitive type) {
    if (vertices_.empty()) return;
    Begin();
    device_.DrawPrimitive(type, FvfColouredTextured, vertices_.data(), int(vertices_.size()));
}

void Im3D::RenderIndexedPrimitive(Primitive type, const uint16_t* indices, int indexCount) {
    if (vertices_.empty()) return;
    Begin();
    device_.DrawIndexedPrimitive(type, FvfColouredTextured, vertices_.data(), int(vertices_.size()),
                                 indices, indexCount);
}

void Im3D::End() {
    // Render calls after this draw nothing until Transform succeeds again.
    vertices_.clear();
    saved_.reset();
}

}  // namespace gfx
