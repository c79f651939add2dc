// The markers' flat quad and the states their passes keep.
#include "presentation/marker_quad.h"

#include "environment/render_list.h"
#include "gfx/kit_render.h"

const gfx::LitTexturedVertex kMarkerQuad[4] = {
    {-kMarkerQuadHalfSide, 0, -kMarkerQuadHalfSide, 0, 1, 0, 0, 0},
    {kMarkerQuadHalfSide, 0, -kMarkerQuadHalfSide, 0, 1, 0, 1, 0},
    {-kMarkerQuadHalfSide, 0, kMarkerQuadHalfSide, 0, 1, 0, 0, 1},
    {kMarkerQuadHalfSide, 0, kMarkerQuadHalfSide, 0, 1, 0, 1, 1},
};
const uint16_t kMarkerQuadIndices[6] = {0, 2, 3, 0, 3, 1};

void DrawMarkerQuad(gfx::Device& device, const gfx::Matrix& world, kit::Texture* texture) {
    device.SetTransform(gfx::Transform::World, world);
    SetDeviceTexture(texture);
    device.DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, kMarkerQuad, 4,
                                kMarkerQuadIndices, 6);
}

MarkerPassStates::MarkerPassStates(const gfx::Device& d)
    : srcBlend(d.GetRenderState(gfx::RenderState::SrcBlend)),
      destBlend(d.GetRenderState(gfx::RenderState::DestBlend)),
      alphaBlend(d.GetRenderState(gfx::RenderState::AlphaBlendEnable)),
      zWrite(gfx::GetKitRenderState(d, gfx::KitState::ZWriteEnable)),
      zTest(gfx::GetKitRenderState(d, gfx::KitState::ZTestEnable)),
      world(d.GetTransform(gfx::Transform::World)) {}

void MarkerPassStates::Restore(gfx::Device& d) const {
    d.SetTransform(gfx::Transform::World, world);
    gfx::SetKitRenderState(d, gfx::KitState::ZWriteEnable, zWrite);
    gfx::SetKitRenderState(d, gfx::KitState::ZTestEnable, zTest);
    d.SetRenderState(gfx::RenderState::AlphaBlendEnable, alphaBlend);
    d.SetRenderState(gfx::RenderState::SrcBlend, srcBlend);
    d.SetRenderState(gfx::RenderState::DestBlend, destBlend);
}

void SetMarkerDepth(gfx::Device& d, bool on) {
    gfx::SetKitRenderState(d, gfx::KitState::ZWriteEnable, on ? 1 : 0);
    gfx::SetKitRenderState(d, gfx::KitState::ZTestEnable, on ? 1 : 0);
}
