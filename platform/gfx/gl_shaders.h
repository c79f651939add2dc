#pragma once
// The shader sources that stand in for the fixed-function pipeline, and the
// names of their uniforms. Private to platform/gfx.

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

}  // namespace gfx
