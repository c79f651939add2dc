// The markers' flat quad and the states their passes keep.
#include "presentation/marker_quad.h"

#include "environment/render_list.h"
#include "gfx/kit_render.h"

// Supplies the shared quad mesh, draws it under a caller's world transform and texture, and names
// the device states a marker pass must save.
const gfx::LitTexturedVertex kMarkerQuad[4] = {
    {-kMarkerQuadHalfSide, 0, -kMarkerQuadHalfSide, 0, 1, 0, 0, 0},
    {kMarkerQuadHalfSide, 0, -kMarkerQuadHalfSide, 0, 1, 0, 1, 0},
    {-kMarkerQuadHalfSide, 0, kMarkerQuadHalfSide, 0, 1, 0, 0, 1},
    {kMarkerQuadHalfSide, 0, kMarkerQuadHalfSide, 0, 1, 0, 1, 1},
};
// Both triangles share the diagonal from corner 0 to corner 3 and wind the same way, so a cull
// mode keeps or drops the quad as a whole.
const uint16_t kMarkerQuadIndices[6] = {0, 2, 3, 0, 3, 1};

void DrawMarkerQuad(gfx::Device& device, const gfx::Matrix& world, kit::Texture* texture) {
    device.SetTransform(gfx::Transform::World, world);
    SetDeviceTexture(texture);
    device.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, kMarkerQuad, 4,
                                kMarkerQuadIndices, 6);
}

// The kit's z-write and z-test are the device's.
MarkerPassStates::MarkerPassStates(gfx::Device& d) : gfx::SavedStates(d) {
    // Only what is listed here and the world transform below is put back, so a pass that changes
    // another state has to restore it itself.
    Keep({gfx::RenderState::SrcBlend, gfx::RenderState::DestBlend, gfx::RenderState::AlphaBlendEnable,
          gfx::RenderState::ZWriteEnable, gfx::RenderState::ZEnable});
    Keep(gfx::Transform::World);
}

void SetMarkerDepth(gfx::Device& d, bool on) {
    gfx::SetKitRenderState(d, gfx::KitState::ZWriteEnable, on ? 1 : 0);
    gfx::SetKitRenderState(d, gfx::KitState::ZTestEnable, on ? 1 : 0);
}
