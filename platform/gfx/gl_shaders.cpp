// Shaders reproducing the fixed-function states the game uses: per-vertex
// lighting with 16 lights, two texture stages, linear fog, alpha test.
#include "gfx/gl_shaders.h"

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
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 4) in vec2 aTex0;
layout(location = 5) in vec2 aTex1;
layout(location = 6) in vec2 aTex2;

uniform bool uPreTransformed;
uniform vec4 uViewport;      // x, y, width, height in target pixels, y down
uniform mat4 uWorldView;
uniform mat3 uNormalMatrix;  // inverse transpose of the world-view rotation part
uniform mat4 uProj;
uniform bool uHasNormal;
uniform bool uLighting;
uniform bool uHasDiffuse;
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
uniform int uTexIndex[2];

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
    vec4 diffuse = uHasDiffuse ? aDiffuse : vec4(1.0);
    if (uPreTransformed) {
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
        if (uLighting) {
            vec3 n = uHasNormal ? normalize(uNormalMatrix * aNormal) : vec3(0.0);
            vDiffuse = Light(view.xyz, n, uHasDiffuse ? aDiffuse : uMatDiffuse);
        } else {
            vDiffuse = diffuse;
        }
    }
    vTex0 = TexSet(uTexIndex[0]);
    vTex1 = TexSet(uTexIndex[1]);
}
)";

const char* const FragmentShaderSource = R"(
SHADE in vec4 vDiffuse;
in vec2 vTex0;
in vec2 vTex1;
in float vDepth;

uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform bool uHasTex[2];
uniform int uColorOp[2];
uniform int uColorArg1[2];
uniform int uColorArg2[2];
uniform int uAlphaOp[2];
uniform int uAlphaArg1[2];
uniform int uAlphaArg2[2];
uniform bool uFog;
uniform vec2 uFogRange;
uniform vec3 uFogColor;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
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

vec4 Stage(int i, vec4 tex, vec4 current) {
    vec3 c = Combine(uColorOp[i], Arg(uColorArg1[i], tex, current),
                     Arg(uColorArg2[i], tex, current)).rgb;
    float a = current.a;
    if (uAlphaOp[i] != 1)
        a = Combine(uAlphaOp[i], Arg(uAlphaArg1[i], tex, current),
                    Arg(uAlphaArg2[i], tex, current)).a;
    return vec4(c, a);
}

bool Passes(int a) {
    if (uAlphaFunc == 1) return false;
    if (uAlphaFunc == 2) return a < uAlphaRef;
    if (uAlphaFunc == 3) return a == uAlphaRef;
    if (uAlphaFunc == 4) return a <= uAlphaRef;
    if (uAlphaFunc == 5) return a > uAlphaRef;
    if (uAlphaFunc == 6) return a != uAlphaRef;
    if (uAlphaFunc == 7) return a >= uAlphaRef;
    return true;
}

void main() {
    vec4 current = vDiffuse;
    if (uColorOp[0] != 1) {
        vec4 t0 = uHasTex[0] ? texture(uTex0, vTex0) : vec4(1.0);
        current = Stage(0, t0, current);
        if (uColorOp[1] != 1) {
            vec4 t1 = uHasTex[1] ? texture(uTex1, vTex1) : vec4(1.0);
            current = Stage(1, t1, current);
        }
    }
    if (uAlphaTest && !Passes(int(floor(current.a * 255.0 + 0.5)))) discard;
    if (uFog) {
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

}  // namespace gfx
