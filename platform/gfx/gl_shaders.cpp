// Shaders reproducing the fixed-function states the game uses: per-vertex
// lighting with 16 lights, two texture stages, linear fog, alpha test.
//
// Each state the code branches on is a knob: a uniform in the general
// program, and a constant (#defined ahead of the text, SPECIAL set) in one
// built for a single combination, where the compiler folds the branches
// away. Both are the same text, so they compute the same arithmetic.
#include "gfx/gl_shaders.h"

#include <algorithm>
#include <utility>

namespace gfx {

const char* const UniformNames[UniformCount] = {
    "uPreTransformed", "uViewport", "uWorldView", "uNormalMatrix", "uProj", "uHasNormal", "uLighting",
    "uHasDiffuse", "uMatDiffuse", "uMatAmbient", "uMatEmissive", "uAmbient", "uLightCount",
    "uLightType", "uLightDiffuse", "uLightAmbient", "uLightPos", "uLightDir", "uLightAtten",
    "uLightSpot", "uTexIndex", "uTex0", "uTex1", "uHasTex", "uColorOp", "uColorArg1",
    "uColorArg2", "uAlphaOp", "uAlphaArg1", "uAlphaArg2", "uFog", "uFogRange", "uFogColor",
    "uAlphaTest", "uAlphaFunc", "uAlphaRef",
};

// SHADE is "flat" or "smooth" (prepended at compile time).
const char* const VertexShaderSource = R"(
#ifndef SPECIAL
uniform bool uPreTransformed;
uniform bool uHasNormal;
uniform bool uLighting;
uniform bool uHasDiffuse;
uniform int uTexIndex[2];
#define PRE_TRANSFORMED uPreTransformed
#define HAS_NORMAL uHasNormal
#define LIGHTING uLighting
#define HAS_DIFFUSE uHasDiffuse
#define TEX_INDEX0 uTexIndex[0]
#define TEX_INDEX1 uTexIndex[1]
#endif
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 4) in vec2 aTex0;
layout(location = 5) in vec2 aTex1;
layout(location = 6) in vec2 aTex2;

uniform vec4 uViewport;      // x, y, width, height in target pixels, y down
uniform mat4 uWorldView;
uniform mat3 uNormalMatrix;  // inverse transpose of the world-view rotation part
uniform mat4 uProj;
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatEmissive;
uniform vec4 uAmbient;
uniform int uLightCount;
uniform int uLightType[16];  // 1 point, 2 spot, 3 directional
uniform vec4 uLightDiffuse[16];
uniform vec4 uLightAmbient[16];
uniform vec3 uLightPos[16];  // view space
uniform vec3 uLightDir[16];  // view space, the way the light travels
uniform vec4 uLightAtten[16];  // attenuation 0, 1, 2, range
uniform vec3 uLightSpot[16];   // cos(theta / 2), cos(phi / 2), falloff

SHADE out vec4 vDiffuse;
out vec2 vTex0;
out vec2 vTex1;
out float vDepth;

vec2 TexSet(int i) {
    if (i == 1) return aTex1;
    if (i == 2) return aTex2;
    return aTex0;
}

vec4 Light(vec3 p, vec3 n, vec4 matDiffuse) {
    vec3 colour = uMatEmissive.rgb + uAmbient.rgb * uMatAmbient.rgb;
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float atten = 1.0;
        if (uLightType[i] == 3) {
            l = -normalize(uLightDir[i]);
        } else {
            vec3 d = uLightPos[i] - p;
            float dist = length(d);
            if (dist > uLightAtten[i].w) continue;
            l = d / max(dist, 1e-6);
            float k = uLightAtten[i].x + uLightAtten[i].y * dist + uLightAtten[i].z * dist * dist;
            atten = k > 0.0 ? 1.0 / k : 1.0;
            if (uLightType[i] == 2) {
                float rho = dot(-l, normalize(uLightDir[i]));
                vec3 s = uLightSpot[i];
                if (rho <= s.y) continue;
                if (rho < s.x) atten *= pow(clamp((rho - s.y) / max(s.x - s.y, 1e-6), 0.0, 1.0), s.z);
            }
        }
        float ndotl = max(dot(n, l), 0.0);
        colour += atten * (uLightAmbient[i].rgb * uMatAmbient.rgb +
                           ndotl * uLightDiffuse[i].rgb * matDiffuse.rgb);
    }
    return vec4(clamp(colour, 0.0, 1.0), matDiffuse.a);
}

void main() {
    vec4 diffuse = HAS_DIFFUSE ? aDiffuse : vec4(1.0);
    if (PRE_TRANSFORMED) {
        float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;
        // Pixel centres sit on whole coordinates; GL's sit on halves.
        vec2 ndc = vec2((aPos.x + 0.5 - uViewport.x) / uViewport.z * 2.0 - 1.0,
                        1.0 - (aPos.y + 0.5 - uViewport.y) / uViewport.w * 2.0);
        gl_Position = vec4(ndc * w, (aPos.z * 2.0 - 1.0) * w, w);
        vDepth = w;
        vDiffuse = diffuse;
    } else {
        vec4 view = uWorldView * vec4(aPos.xyz, 1.0);
        vec4 clip = uProj * view;
        clip.z = clip.z * 2.0 - clip.w;  // depth 0..1 to GL's -1..1
        gl_Position = clip;
        vDepth = view.z;
        if (LIGHTING) {
            vec3 n = HAS_NORMAL ? normalize(uNormalMatrix * aNormal) : vec3(0.0);
            vDiffuse = Light(view.xyz, n, HAS_DIFFUSE ? aDiffuse : uMatDiffuse);
        } else {
            vDiffuse = diffuse;
        }
    }
    vTex0 = TexSet(TEX_INDEX0);
    vTex1 = TexSet(TEX_INDEX1);
}
)";

const char* const FragmentShaderSource = R"(
#ifndef SPECIAL
uniform bool uHasTex[2];
uniform int uColorOp[2];
uniform int uColorArg1[2];
uniform int uColorArg2[2];
uniform int uAlphaOp[2];
uniform int uAlphaArg1[2];
uniform int uAlphaArg2[2];
uniform bool uFog;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
#define HAS_TEX0 uHasTex[0]
#define HAS_TEX1 uHasTex[1]
#define STAGE0 uColorOp[0], uColorArg1[0], uColorArg2[0], uAlphaOp[0], uAlphaArg1[0], uAlphaArg2[0]
#define STAGE1 uColorOp[1], uColorArg1[1], uColorArg2[1], uAlphaOp[1], uAlphaArg1[1], uAlphaArg2[1]
#define COLOR_OP0 uColorOp[0]
#define COLOR_OP1 uColorOp[1]
#define FOG uFog
#define ALPHA_TEST uAlphaTest
#define ALPHA_FUNC uAlphaFunc
#endif
SHADE in vec4 vDiffuse;
in vec2 vTex0;
in vec2 vTex1;
in float vDepth;

uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec2 uFogRange;
uniform vec3 uFogColor;
uniform int uAlphaRef;

out vec4 fragColour;

vec4 Arg(int arg, vec4 tex, vec4 current) {
    if (arg == 2) return tex;
    if (arg == 1) return current;
    return vDiffuse;
}

vec4 Combine(int op, vec4 a, vec4 b) {
    if (op == 2) return a;
    if (op == 3) return b;
    if (op == 4) return a * b;
    if (op == 5) return clamp(a * b * 2.0, 0.0, 1.0);
    if (op == 6) return clamp(a * b * 4.0, 0.0, 1.0);
    if (op == 7) return clamp(a + b, 0.0, 1.0);
    if (op == 8) return clamp(a + b - 0.5, 0.0, 1.0);
    return a;
}

vec4 Stage(int colorOp, int colorArg1, int colorArg2, int alphaOp, int alphaArg1, int alphaArg2,
           vec4 tex, vec4 current) {
    vec3 c = Combine(colorOp, Arg(colorArg1, tex, current), Arg(colorArg2, tex, current)).rgb;
    float a = current.a;
    if (alphaOp != 1)
        a = Combine(alphaOp, Arg(alphaArg1, tex, current), Arg(alphaArg2, tex, current)).a;
    return vec4(c, a);
}

bool Passes(int func, int a) {
    if (func == 1) return false;
    if (func == 2) return a < uAlphaRef;
    if (func == 3) return a == uAlphaRef;
    if (func == 4) return a <= uAlphaRef;
    if (func == 5) return a > uAlphaRef;
    if (func == 6) return a != uAlphaRef;
    if (func == 7) return a >= uAlphaRef;
    return true;
}

void main() {
    vec4 current = vDiffuse;
    if (COLOR_OP0 != 1) {
        vec4 t0 = HAS_TEX0 ? texture(uTex0, vTex0) : vec4(1.0);
        current = Stage(STAGE0, t0, current);
        if (COLOR_OP1 != 1) {
            vec4 t1 = HAS_TEX1 ? texture(uTex1, vTex1) : vec4(1.0);
            current = Stage(STAGE1, t1, current);
        }
    }
    if (ALPHA_TEST && !Passes(ALPHA_FUNC, int(floor(current.a * 255.0 + 0.5)))) discard;
    if (FOG) {
        float span = uFogRange.y - uFogRange.x;
        float f = span != 0.0 ? clamp((uFogRange.y - vDepth) / span, 0.0, 1.0)
                              : (vDepth < uFogRange.y ? 1.0 : 0.0);
        current.rgb = mix(uFogColor, current.rgb, f);
    }
    fragColour = current;
}
)";

const char* const BlitVertexSource = R"(
out vec2 vUv;
void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// At the frame's own size and the plain ramp the present is a copy: one
// texel a pixel, which costs the software rasteriser far less per pixel.
// Nearest sampling at the texel centres (the caller's sampler) reads the
// same texels as a fetch at the pixel, on the rasteriser's quicker path.
const char* const CopyFragmentSource = R"(
in vec2 vUv;
uniform sampler2D uFrame;
out vec4 fragColour;
void main() {
    fragColour = vec4(texture(uFrame, vUv).rgb, 1.0);
}
)";

// The gamma ramp is a 256 x 1 texture of 16-bit red, green and blue.
const char* const BlitFragmentSource = R"(
in vec2 vUv;
uniform sampler2D uFrame;
uniform sampler2D uGamma;
out vec4 fragColour;
void main() {
    vec3 c = texture(uFrame, vUv).rgb;
    ivec3 i = ivec3(floor(c * 255.0 + 0.5));
    fragColour = vec4(texelFetch(uGamma, ivec2(i.r, 0), 0).r,
                      texelFetch(uGamma, ivec2(i.g, 0), 0).g,
                      texelFetch(uGamma, ivec2(i.b, 0), 0).b, 1.0);
}
)";

namespace {

// Bit places of the key's fields; a stage takes StageBits from its place.
enum KeyBit {
    KFlat = 0, KPreTransformed = 1, KHasNormal = 2, KLighting = 3, KHasDiffuse = 4, KTexIndex = 5,
    KStage = 9, StageBits = 17, KFog = KStage + 2 * StageBits, KAlphaTest, KAlphaFunc
};

// Values the shaders treat alike fold into one: an unknown op combines as
// SelectArg1, an unknown argument is the diffuse colour, an unknown compare
// passes.
uint64_t Op(uint32_t op) { return op >= OpDisable && op <= OpAddSigned ? op : OpSelectArg1; }
uint64_t Arg(uint32_t arg) { return arg == ArgCurrent || arg == ArgTexture ? arg : ArgDiffuse; }

// An op that reads its two arguments alike (products and sums) gives the
// same bits whichever comes first, so the pair is kept in one order and
// "diffuse times texture" shares the program of "texture times diffuse".
void PutPair(uint64_t op, uint64_t a, uint64_t b, int at, uint64_t& key) {
    if (op >= OpModulate && op <= OpAddSigned && a > b) std::swap(a, b);
    key |= op << at | a << (at + 4) | b << (at + 6);
}

uint64_t Field(uint64_t key, int at, int bits) { return (key >> at) & ((uint64_t(1) << bits) - 1); }

}  // namespace

uint64_t ProgramKey(const DeviceState& state, const VertexLayout& layout) {
    auto rs = [&](RenderState r) { return state.render[size_t(r)]; };
    uint64_t key = 0;
    auto put = [&](uint64_t value, int at) { key |= value << at; };
    put(rs(RenderState::ShadeMode) == ShadeFlat, KFlat);
    put(layout.preTransformed, KPreTransformed);
    put(layout.normal >= 0, KHasNormal);
    put(rs(RenderState::Lighting) && !layout.preTransformed, KLighting);
    put(layout.diffuse >= 0, KHasDiffuse);
    for (int i = 0; i < StageCount; ++i) {
        const auto& st = state.stage[i];
        auto ss = [&](StageState s) { return st[size_t(s)]; };
        const int at = KStage + StageBits * i;
        // A disabled stage ends the chain: what it and those after it hold
        // reads nothing.
        if (ss(StageState::ColorOp) == OpDisable) {
            put(OpDisable, at);
            break;
        }
        put(std::min<uint32_t>(ss(StageState::TexCoordIndex), 2), KTexIndex + 2 * i);
        PutPair(Op(ss(StageState::ColorOp)), Arg(ss(StageState::ColorArg1)), Arg(ss(StageState::ColorArg2)), at,
                key);
        PutPair(Op(ss(StageState::AlphaOp)), Arg(ss(StageState::AlphaArg1)), Arg(ss(StageState::AlphaArg2)),
                at + 8, key);
        put(state.texture[i] != nullptr, at + 16);
    }
    put(rs(RenderState::FogEnable) && rs(RenderState::FogTableMode) == FogLinear, KFog);
    // Without the test its compare is never read.
    if (rs(RenderState::AlphaTestEnable)) {
        put(1, KAlphaTest);
        const uint32_t func = rs(RenderState::AlphaFunc);
        put(func >= CmpNever && func <= CmpAlways ? func : CmpAlways, KAlphaFunc);
    }
    return key;
}

std::string ProgramDefines(uint64_t key) {
    auto flag = [&](int at) { return Field(key, at, 1) ? "true" : "false"; };
    auto number = [&](int at, int bits) { return std::to_string(Field(key, at, bits)); };
    std::string d = std::string("#define SHADE ") + (Field(key, KFlat, 1) ? "flat" : "smooth") +
                    "\n#define SPECIAL\n";
    auto define = [&](const std::string& name, const std::string& value) {
        d += "#define " + name + " " + value + "\n";
    };
    define("PRE_TRANSFORMED", flag(KPreTransformed));
    define("HAS_NORMAL", flag(KHasNormal));
    define("LIGHTING", flag(KLighting));
    define("HAS_DIFFUSE", flag(KHasDiffuse));
    for (int i = 0; i < StageCount; ++i) {
        const std::string n = std::to_string(i);
        const int at = KStage + StageBits * i;
        define("TEX_INDEX" + n, number(KTexIndex + 2 * i, 2));
        define("HAS_TEX" + n, flag(at + 16));
        define("COLOR_OP" + n, number(at, 4));
        define("STAGE" + n, number(at, 4) + ", " + number(at + 4, 2) + ", " + number(at + 6, 2) + ", " +
                                number(at + 8, 4) + ", " + number(at + 12, 2) + ", " + number(at + 14, 2));
    }
    define("FOG", flag(KFog));
    define("ALPHA_TEST", flag(KAlphaTest));
    define("ALPHA_FUNC", number(KAlphaFunc, 4));
    return d;
}

}  // namespace gfx
