#pragma once
// The kit's immediate-mode primitives: 2D vertices in screen pixels and 3D
// vertices in world space (optionally through a matrix), pre-lit, drawn
// straight through the device with lighting off.
#include <optional>
#include <vector>

#include "gfx/device.h"

namespace gfx {

// 2D: pre-transformed vertices; the caller's states apply.
void Im2DRenderPrimitive(Device& device, Primitive type, const ScreenVertex* vertices, int count);
void Im2DRenderIndexedPrimitive(Device& device, Primitive type, const ScreenVertex* vertices,
                                int count, const uint16_t* indices, int indexCount);

// 3D: Transform takes the vertices (and the matrix that places them, none
// for world space); the Render calls draw them; End forgets them and gives
// the device back its lighting and world transform.
class Im3D {
public:
    explicit Im3D(Device& device) : device_(device) {}
    ~Im3D() { End(); }
    bool Transform(const ColouredTexturedVertex* vertices, int count, const Matrix* placement = nullptr);
    void RenderPrimitive(Primitive type);
    void RenderIndexedPrimitive(Primitive type, const uint16_t* indices, int indexCount);
    void End();

private:
    void Begin();
    Device& device_;
    std::vector<ColouredTexturedVertex> vertices_;
    Matrix placement_;
    std::optional<SavedStates> saved_;  // from the first draw to End
};

}  // namespace gfx
