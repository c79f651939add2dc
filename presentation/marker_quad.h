#pragma once
// The flat quad the soldier markers, order-marker shadows and shell holes
// are drawn with (side 2.2, centred on the origin, normal up), and the
// device states those passes read before they draw and put back after.
#include <cstdint>

#include "gfx/device.h"

namespace kit { class Texture; }

constexpr float kMarkerQuadHalfSide = 1.1f;
extern const gfx::LitTexturedVertex kMarkerQuad[4];
extern const uint16_t kMarkerQuadIndices[6];

// Sets the world transform, puts the texture on stage 0 (none: untextured)
// and draws the quad.
void DrawMarkerQuad(gfx::Device& device, const gfx::Matrix& world, kit::Texture* texture);

// SRCBLEND, DESTBLEND, ALPHABLENDENABLE, the kit's z-write and z-test and
// the world transform, put back when the pass ends.
class MarkerPassStates : public gfx::SavedStates {
public:
    explicit MarkerPassStates(gfx::Device& device);
};

// The kit's z-write and z-test together.
void SetMarkerDepth(gfx::Device& device, bool on);
