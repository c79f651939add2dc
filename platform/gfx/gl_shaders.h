#pragma once
// The shader sources that stand in for the fixed-function pipeline, the
// names of their uniforms, and the keys of the programs specialised to one
// combination of states. Private to platform/gfx.
#include <cstdint>
#include <string>

#include "gfx/device.h"

namespace gfx {

enum Uniform {
    UPreTransformed, UViewport, UWorldView, UNormalMatrix, UProj, UHasNormal, ULighting, UHasDiffuse,
    UMatDiffuse, UMatAmbient, UMatEmissive, UAmbient, ULightCount, ULightType, ULightDiffuse,
    ULightAmbient, ULightPos, ULightDir, ULightAtten, ULightSpot, UTexIndex, UTex0, UTex1,
    UHasTex, UColorOp, UColorArg1, UColorArg2, UAlphaOp, UAlphaArg1, UAlphaArg2, UFog,
    UFogRange, UFogColor, UAlphaTest, UAlphaFunc, UAlphaRef, UniformCount
};

extern const char* const UniformNames[UniformCount];
extern const char* const VertexShaderSource;
extern const char* const FragmentShaderSource;
extern const char* const BlitVertexSource;
extern const char* const BlitFragmentSource;
extern const char* const CopyFragmentSource;

// The states a draw's shaders branch on, packed; equal keys draw alike.
uint64_t ProgramKey(const DeviceState& state, const VertexLayout& layout);
// The text put ahead of both shaders (after the version line) that makes
// them the program of a key.
std::string ProgramDefines(uint64_t key);

}  // namespace gfx
